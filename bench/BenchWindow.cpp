// Each window command as the user triggers it, on the offscreen platform,
// with its dialogs answered by a script: the figure is the command's own work
// plus the repaint it asks for, i.e. everything but the time the user spends
// in a dialog.

#include "AtlasView.h"
#include "Fixtures.h"
#include "FloorViewWindow.h"
#include "Imaging.h"
#include "MainWindow.h"
#include "Remap.h"
#include "TiledPreviewWindow.h"
#include "ToolViews.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void Fail(const QString &What)
{
    std::fprintf(stderr, "window benchmark: %s\n", qPrintable(What));
    std::abort();
}

// Answers every file dialog with the path scripted for its title, the
// question about unsaved edits with Discard and every other box with Yes; an
// error box means the benchmark measures the wrong thing.
class TScriptedDialogs final : public TDialogs {
public:
    std::map<QString, QString> PathByTitle;

    bool RunRemapDialog(TRemapDialog &) override { return false; }
    int AskChoice(QWidget *, const QString &, const QString &Text, const QStringList &, int, int) override
    {
        Fail(u"the command asked: "_s + Text);
    }

    bool RunFileDialog(QWidget *, TFileDialog &Dialog) override
    {
        const auto Found = PathByTitle.find(Dialog.Title);
        if (Found == PathByTitle.end())
            Fail(u"no scripted answer for the dialog "_s + Dialog.Title);
        Dialog.FileName = Found->second;
        return true;
    }

    QMessageBox::StandardButton ShowMessage(QWidget *, QMessageBox::Icon Icon, const QString &, const QString &Text,
                                            QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton,
                                            const QString & = QString()) override
    {
        if (Icon == QMessageBox::Critical)
            Fail(u"the command reported an error: "_s + Text);
        // Edits of earlier rows are let go, so Open is measured as an Open.
        return Buttons.testFlag(QMessageBox::Discard) ? QMessageBox::Discard : QMessageBox::Yes;
    }
};

QTemporaryDir *Folder = nullptr;
TMain *Main = nullptr;

// A control of the window's form, by its object name; looked up before a timed loop, never in it.
template <class T>
T *Control(const char *Name)
{
    T *Found = Main->findChild<T *>(QString::fromLatin1(Name));
    if (!Found)
        Fail(u"the window has no "_s + QString::fromLatin1(Name));
    return Found;
}

// Selects Slot as the user does, by a click in the middle of its tile.
void SelectSlot(int Slot)
{
    QTest::mouseClick(Control<TAtlasView>("pbAtlas"), Qt::LeftButton, {},
                      QPoint((Slot % 8) * 64 + 32, (Slot / 8) * 64 + 32));
    if (Main->document().current() != Slot)
        Fail(u"the click did not select slot "_s + QString::number(Slot));
}

// The repaint a command asks for happens through the event loop; running it
// here puts the painting of the atlas view and the preview into the figure.
void FinishCommand()
{
    QCoreApplication::processEvents();
}

void BM_CommandOpen(benchmark::State &State)
{
    QAction *const Open = Control<QAction>("mFileOpen");
    for (auto _ : State) {
        Open->trigger();
        FinishCommand();
    }
}

void BM_CommandMirror(benchmark::State &State)
{
    QPushButton *const Mirror = Control<QPushButton>("btMirror");
    for (auto _ : State) {
        Mirror->click();
        FinishCommand();
    }
}

void BM_CommandReMip(benchmark::State &State)
{
    QPushButton *const ReMip = Control<QPushButton>("btReMip");
    for (auto _ : State) {
        ReMip->click();
        FinishCommand();
    }
}

void BM_CommandImport(benchmark::State &State)
{
    QPushButton *const Import = Control<QPushButton>("btOpen");
    for (auto _ : State) {
        Import->click(); // the picture file is read and decoded inside
        FinishCommand();
    }
}

void BM_CommandRevert(benchmark::State &State)
{
    QPushButton *const Revert = Control<QPushButton>("btRevert");
    for (auto _ : State) {
        Revert->click();
        FinishCommand();
    }
}

void BM_CommandOpenPALFile(benchmark::State &State)
{
    QAction *const OpenPal = Control<QAction>("mFileOpenPALFile");
    for (auto _ : State) {
        OpenPal->trigger();
        FinishCommand();
    }
}

// Undo of a Mirror through Edit ▸ Undo; the redo that makes the next undo
// possible is not timed. The step is made first, since Open empties the history.
void BM_CommandUndo(benchmark::State &State)
{
    QAction *const Undo = Control<QAction>("mEditUndo");
    QAction *const Redo = Control<QAction>("mEditRedo");
    Control<QPushButton>("btMirror")->click();
    FinishCommand();
    if (!Undo->isEnabled())
        Fail(u"Mirror left no step to undo"_s);
    for (auto _ : State) {
        Undo->trigger();
        FinishCommand();
        State.PauseTiming();
        Redo->trigger();
        FinishCommand();
        State.ResumeTiming();
    }
}

// Redo of a Mirror through Edit ▸ Redo, the undo between two redos not timed.
void BM_CommandRedo(benchmark::State &State)
{
    QAction *const Undo = Control<QAction>("mEditUndo");
    QAction *const Redo = Control<QAction>("mEditRedo");
    Control<QPushButton>("btMirror")->click();
    FinishCommand();
    if (!Undo->isEnabled())
        Fail(u"Mirror left no step to undo"_s);
    for (auto _ : State) {
        State.PauseTiming();
        Undo->trigger();
        FinishCommand();
        State.ResumeTiming();
        Redo->trigger();
        FinishCommand();
    }
}

// A left click on a tile, alternating between two slots so that every click
// really changes the selection.
void BM_CommandSelectSlot(benchmark::State &State)
{
    bool Far = false;
    TAtlasView *const View = Control<TAtlasView>("pbAtlas");
    for (auto _ : State) {
        Far = !Far;
        QTest::mouseClick(View, Qt::LeftButton, {}, Far ? QPoint(330, 200) : QPoint(10, 10));
        FinishCommand();
    }
    if (Main->document().current() != 0 && Main->document().current() != 29)
        Fail(u"the clicks did not select the slots they aimed at"_s);
}

// Opens or closes the three tool windows through their View items, so that
// every command is measured with them closed and, in the "WithToolWindows"
// rows, open.
void SetToolWindows(bool Open)
{
    for (const char *Name : {"mViewTiledPreview", "mViewPalette", "mViewFloorView"}) {
        QAction *const Item = Control<QAction>(Name);
        if (Item->isChecked() != Open)
            Item->trigger();
    }
    FinishCommand();
    for (const char *Name : {"TiledPreviewWindow", "PaletteWindow", "FloorViewWindow"}) {
        const auto *Window = Main->findChild<QWidget *>(QString::fromLatin1(Name));
        if ((Window && Window->isVisible()) != Open)
            Fail(QString::fromLatin1(Name) + (Open ? u" did not open"_s : u" did not close"_s));
    }
}

// CPU time of the whole process: Qt converts and paints large images partly on
// worker threads, which a per-thread clock would miss.
// The slot whose level 0 is one entry throughout, for the whole-level fill.
constexpr int UniformSlot = 63;

void SendToPicture(QWidget *Picture, QEvent::Type Type, QPoint Point, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    QMouseEvent Event(Type, QPointF(Point), Picture->mapToGlobal(QPointF(Point)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(Picture, &Event);
}

// The Tiled Preview at Zoom on level 0 with Tool chosen; returns its picture.
QWidget *PaintingPicture(int Zoom, const char *Tool)
{
    SetToolWindows(true);
    auto *Tiled = Main->findChild<TTiledPreviewWindow *>();
    if (!Tiled)
        Fail(u"no Tiled Preview"_s);
    Tiled->findChild<QSpinBox *>(u"seZoom"_s)->setValue(Zoom);
    Tiled->findChild<QToolButton *>(QString::fromLatin1(Tool))->click();
    FinishCommand();
    return Tiled->findChild<QWidget *>(u"pbTiled"_s);
}

// One pointer move of a Pencil stroke at 8x: a new pixel each time, with
// the atlas, the preview and the three tool windows following.
// Every 4096 moves the stroke ends (untimed) and the next paints with the
// other button, so that each move really changes a pixel.
void BM_CommandPencilMove8x(benchmark::State &State)
{
    constexpr int Zoom = 8;
    QWidget *const Picture = PaintingPicture(Zoom, "btPencil");
    SelectSlot(0);
    FinishCommand();
    int Step = 0;
    Qt::MouseButton Button = Qt::LeftButton;
    const auto Centre = [](int Pixel) {
        return QPoint((Pixel % 64) * Zoom + Zoom / 2, (Pixel / 64) * Zoom + Zoom / 2);
    };
    SendToPicture(Picture, QEvent::MouseButtonPress, Centre(0), Button, Button);
    for (auto _ : State) {
        if (++Step == 4096) {
            State.PauseTiming();
            SendToPicture(Picture, QEvent::MouseButtonRelease, Centre(4095), Button, Qt::NoButton);
            Button = Button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
            Step = 0;
            SendToPicture(Picture, QEvent::MouseButtonPress, Centre(0), Button, Button);
            FinishCommand();
            State.ResumeTiming();
            continue;
        }
        SendToPicture(Picture, QEvent::MouseMove, Centre(Step), Qt::NoButton, Button);
        FinishCommand();
    }
    SendToPicture(Picture, QEvent::MouseButtonRelease, Centre(Step), Button, Qt::NoButton);
    FinishCommand();
    // Back to the default zoom, so that the rows interleaved with this one
    // measure the tool windows as they open.
    PaintingPicture(DefaultTiledZoom, "btPencil");
    FinishCommand();
}

// A Fill that covers a whole 64 x 64 level, alternating the two entries, as
// one step with the mips rebuilt and every view following.
void BM_CommandFillWholeLevel(benchmark::State &State)
{
    QWidget *const Picture = PaintingPicture(1, "btFill");
    SelectSlot(UniformSlot);
    FinishCommand();
    bool Right = false;
    for (auto _ : State) {
        Right = !Right;
        const Qt::MouseButton Button = Right ? Qt::RightButton : Qt::LeftButton;
        SendToPicture(Picture, QEvent::MouseButtonPress, QPoint(10, 10), Button, Button);
        SendToPicture(Picture, QEvent::MouseButtonRelease, QPoint(10, 10), Button, Qt::NoButton);
        FinishCommand();
    }
    if (Main->document().floorSet().Textures[UniformSlot].Pixels[4095]
        != Main->document().floorSet().Textures[UniformSlot].Pixels[0])
        Fail(u"the fill did not cover the whole level"_s);
    SelectSlot(0);
    PaintingPicture(DefaultTiledZoom, "btPencil");
    FinishCommand();
}

// Walking in the Floor View at its first size for five seconds, with the
// other tool windows open too: the frames drawn, which at the display's rate
// (60 a second on the offscreen screen) are 300.
void BM_FloorViewWalkFrames(benchmark::State &State)
{
    SetToolWindows(true);
    auto *Window = Main->findChild<TFloorViewWindow *>();
    if (!Window)
        Fail(u"no Floor View"_s);
    for (auto _ : State) {
        const long First = Window->framesDrawn();
        QEventLoop Loop;
        QTimer::singleShot(5000, &Loop, &QEventLoop::quit);
        Window->setWalking(true);
        Loop.exec();
        Window->setWalking(false);
        State.counters["frames"] = static_cast<double>(Window->framesDrawn() - First);
    }
    Window->returnToStart();
    FinishCommand();
}

// The remap of every pixel of all 64 slots, all four levels, through a table
// that changes every entry.
void BM_RemapAllSlots(benchmark::State &State)
{
    static TFloorSet Set;
    FillFloorSet(Set);
    TRemapTable Table{};
    if (!ParseRemap(u"0:255=255:0"_s, Table))
        Fail(u"remap text"_s);
    for (auto _ : State) {
        for (TFloorTexture &Texture : Set.Textures)
            RemapPixels(Texture.Pixels, Table);
        benchmark::DoNotOptimize(Set.Textures[0].Pixels[0]);
    }
}

void RegisterCommands()
{
    benchmark::RegisterBenchmark("BM_CommandPencilMove8x", BM_CommandPencilMove8x)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_CommandFillWholeLevel", BM_CommandFillWholeLevel)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_RemapAllSlots", BM_RemapAllSlots)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_FloorViewWalkFrames", BM_FloorViewWalkFrames)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseRealTime();

    using TCommand = void (*)(benchmark::State &);
    const std::pair<const char *, TCommand> Commands[] = {
        {"Open", BM_CommandOpen},
        {"Mirror", BM_CommandMirror},
        {"ReMip", BM_CommandReMip},
        {"Import", BM_CommandImport},
        {"Revert", BM_CommandRevert},
        {"OpenPALFile", BM_CommandOpenPALFile},
        {"SelectSlot", BM_CommandSelectSlot},
        {"Undo", BM_CommandUndo},
        {"Redo", BM_CommandRedo},
    };
    for (const auto &[Name, Command] : Commands)
        for (const bool Open : {false, true}) {
            const std::string Label = std::string("BM_Command") + Name + (Open ? "WithToolWindows" : "");
            benchmark::RegisterBenchmark(Label.c_str(), [Command, Open](benchmark::State &State) {
                SetToolWindows(Open);
                Command(State);
            })->MeasureProcessCPUTime();
        }
}

void PrepareWindow()
{
    Folder = new QTemporaryDir;
    if (!Folder->isValid())
        Fail(u"temporary folder"_s);
    const QDir Dir(Folder->path());

    auto Set = std::make_unique<TFloorSet>();
    FillFloorSet(*Set);
    for (std::uint8_t &Pixel : LevelBytes(Set->Textures[UniformSlot].Pixels, 0))
        Pixel = 7;
    std::vector<std::uint8_t> Image(FloorsFileBytes);
    Set->SerializeTo(std::span<std::uint8_t, FloorsFileBytes>(Image));
    const QString FloorsPath = Dir.filePath(u"FLOORS.bench"_s);
    WriteWholeFile(FloorsPath, Image.data(), Image.size());

    const QString PicturePath = Dir.filePath(u"picture.png"_s);
    if (!MakeImportPicture().save(PicturePath, "PNG"))
        Fail(u"save picture"_s);

    // A .pal file of 6-bit values: the default palette, slightly shifted so
    // that loading it changes the colours drawn.
    std::uint8_t Pal[PaletteFileBytes];
    for (int i = 0; i < PaletteSize; ++i)
        for (int c = 0; c < 3; ++c)
            Pal[3 * i + c] = static_cast<std::uint8_t>(((DefaultPalette[i][c] >> 2) + 1) & 63);
    const QString PalPath = Dir.filePath(u"bench.pal"_s);
    WriteWholeFile(PalPath, Pal, sizeof Pal);

    auto Dialogs = std::make_unique<TScriptedDialogs>();
    Dialogs->PathByTitle = {
        {u"Open FLOORS file"_s, FloorsPath},
        {u"Open image file"_s, PicturePath},
        {u"Open PAL file"_s, PalPath},
    };
    Main = new TMain(std::move(Dialogs));
    Main->show();
    if (!QTest::qWaitForWindowExposed(Main))
        Fail(u"the window was never exposed"_s);
    // Start from a loaded document, as a user would.
    Control<QAction>("mFileOpen")->trigger();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    PrepareWindow();
    RegisterCommands();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Main;
    delete Folder;
    return 0;
}
