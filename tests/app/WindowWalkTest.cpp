// Seeded random walks through the real window, each step checked against a
// plain model of the file: the bytes of every slot, flag and trailer, the
// history as a list of those files with the name of each step, the point the
// file was saved at, the selected slot and the two entries the brush paints
// with. After every step the document must hold the model's bytes, and the
// caption's "*" and the Undo item must say what the model says.
//
// The steps are every command a user gives: strokes on every level with
// either button, strokes cut short by a command or a dialog (accepted or
// cancelled, with the button's release lost to the dialog, as it is on the
// screen), fills, picks, remaps, swaps, copies, reverts, picture imports,
// pastes, flags, Mirror, Re-Mip, undo, redo, save, reload and Import Folder.
//
// A failing walk is cut down to the shortest sequence of its steps that
// still fails, which is printed with the seed. VORREL_WINDOW_WALK_SEED
// repeats one walk; VORREL_WINDOW_WALKS and VORREL_WINDOW_WALK_STEPS make the
// run longer.

#include "WindowFixture.h"

#include "Imaging.h"
#include "PaintTools.h"
#include "Painting.h"
#include "Remap.h"
#include "TiledPreviewWindow.h"
#include "ToolViews.h"
#include "UndoSteps.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// --- the plain model ---

TSlotPixels SlotPixelsOf(const QByteArray &Image, int Slot)
{
    TSlotPixels Pixels{};
    std::memcpy(Pixels.data(), Image.constData() + FlagBytes + Slot * SlotRecordBytes, SlotPixelBytes);
    return Pixels;
}

void SetSlotPixels(QByteArray &Image, int Slot, const TSlotPixels &Pixels)
{
    std::memcpy(Image.data() + FlagBytes + Slot * SlotRecordBytes, Pixels.data(), SlotPixelBytes);
}

// Pixels, trailer and flag: everything the file holds of a slot.
QByteArray SlotRecordOf(const QByteArray &Image, int Slot)
{
    return Image.mid(FlagBytes + Slot * SlotRecordBytes, SlotRecordBytes) + Image.mid(Slot, 1);
}

void SetSlotRecord(QByteArray &Image, int Slot, const QByteArray &Record)
{
    Image.replace(FlagBytes + Slot * SlotRecordBytes, SlotRecordBytes, Record.left(SlotRecordBytes));
    Image[Slot] = Record[SlotRecordBytes];
}

struct TModel {
    QByteArray Image;
    // As last read from the file: what Revert brings back.
    QByteArray Loaded;
    QByteArray Disk;
    // The history: the file after 0, 1, 2... steps, each step's name and
    // the slot its undo and redo select (-1 for none).
    std::vector<QByteArray> States;
    std::vector<QString> Texts;
    std::vector<int> Selects;
    int Index = 0;
    int Clean = 0;
    int Current = 0;
    int Primary = 0;
    int Secondary = 255;

    void Read(const QByteArray &File)
    {
        Image = Loaded = Disk = File;
        States = {File};
        Texts.clear();
        Selects.clear();
        Index = Clean = 0;
        Current = 0;
    }
    bool Modified() const { return Index != Clean; }
    void DropRedo()
    {
        States.resize(static_cast<std::size_t>(Index) + 1);
        Texts.resize(static_cast<std::size_t>(Index));
        Selects.resize(static_cast<std::size_t>(Index));
        if (Clean > Index)
            Clean = -1;
    }
    // A step that turns the file into After; nothing changed records nothing.
    void Push(const QByteArray &After, const QString &Text, int Select)
    {
        if (After == Image)
            return;
        DropRedo();
        States.push_back(After);
        Texts.push_back(Text);
        Selects.push_back(Select);
        Image = After;
        ++Index;
    }
    void PushPixels(int Slot, const TSlotPixels &Pixels, const QString &Text)
    {
        QByteArray After = Image;
        SetSlotPixels(After, Slot, Pixels);
        Push(After, Text, Slot);
    }
    // Flag edits of one slot typed one after another are one step, unless
    // the file was saved in between; typed back to where they began, none.
    void SetFlag(int Value)
    {
        if (static_cast<std::uint8_t>(Image[Current]) == Value)
            return;
        QByteArray After = Image;
        After[Current] = static_cast<char>(Value);
        const QString Text = SlotEditText(TSlotEdit::Flag, Current);
        if (Index == 0 || Texts[Index - 1] != Text || Index == Clean) {
            Push(After, Text, Current);
            return;
        }
        DropRedo();
        Image = States[Index] = After;
        if (After == States[Index - 1]) {
            States.pop_back();
            Texts.pop_back();
            Selects.pop_back();
            --Index;
        }
    }
    void Undo()
    {
        if (Index == 0)
            return;
        if (Selects[Index - 1] >= 0)
            Current = Selects[Index - 1];
        Image = States[--Index];
    }
    void Redo()
    {
        if (Index + 1 >= int(States.size()))
            return;
        Image = States[++Index];
        if (Selects[Index - 1] >= 0)
            Current = Selects[Index - 1];
    }
    QString UndoText() const { return Index == 0 ? u"&Undo"_s : u"&Undo "_s + Texts[Index - 1]; }
};

// --- the steps ---

enum class TKind {
    Select,
    Stroke,
    CutStroke,
    Fill,
    Pick,
    Remap,
    Swap,
    Copy,
    Revert,
    OpenPicture,
    Paste,
    Flag,
    Mirror,
    ReMip,
    Undo,
    Redo,
    Save,
    Reload,
    ImportFolder,
    Count
};

// What cuts a stroke short: a command, with or without a dialog, and how
// the dialog is answered.
enum class TCut {
    RemapOk,
    RemapCancel,
    OpenCancelled,
    OpenAccepted,
    SaveAsCancelled,
    RevertYes,
    RevertNo,
    ExportPngCancelled,
    OpenPictureOk,
    OpenPictureCancelled,
    ImportFolderOk,
    ImportFolderCancelled,
    About,
    UndoKey,
    Count
};

const char *const KindNames[] = {
    "select", "stroke", "stroke cut short", "fill",   "pick", "remap", "swap", "copy",   "revert",       "open picture",
    "paste",  "flag",   "mirror",           "re-mip", "undo", "redo",  "save", "reload", "import folder"};
const char *const CutNames[] = {"Remap Colours, OK",
                                "Remap Colours, Cancel",
                                "Open, cancelled",
                                "Open, accepted",
                                "Save As, cancelled",
                                "Revert, Yes",
                                "Revert, No",
                                "Export PNG, cancelled",
                                "Open picture, OK",
                                "Open picture, cancelled",
                                "Import Folder, OK",
                                "Import Folder, cancelled",
                                "About",
                                "Ctrl+Z"};
const char *const RemapTexts[] = {"0:127=128:255", "5=9", "112:127=176:191, 200=1", "0:255=255:0", "7=7"};

struct TStep {
    TKind Kind = TKind::Select;
    int Slot = 0;
    int Level = 0;
    bool Right = false;
    QList<QPoint> Path;
    TCut Cut = TCut::About;
    int Value = 0; // a flag, a remap text, a direction, a slot, an answer
    bool All = false;

    QString Describe() const
    {
        QString Text = QString::fromLatin1(KindNames[int(Kind)]);
        switch (Kind) {
        case TKind::Select:
        case TKind::Paste:
            return Text + u" slot %1"_s.arg(Slot);
        case TKind::Stroke:
        case TKind::CutStroke:
        case TKind::Fill:
        case TKind::Pick: {
            QStringList Points;
            for (const QPoint P : Path)
                Points << u"(%1, %2)"_s.arg(P.x()).arg(P.y());
            Text += u" on level %1 with the %2 button: %3"_s.arg(Level)
                        .arg(Right ? u"right"_s : u"left"_s)
                        .arg(Points.join(u' '));
            return Kind == TKind::CutStroke ? Text + u", cut by "_s + QString::fromLatin1(CutNames[int(Cut)]) : Text;
        }
        case TKind::Remap:
            return Text + u" \"%1\" %2"_s.arg(QString::fromLatin1(RemapTexts[Value]), All ? u"all"_s : u"selected"_s);
        case TKind::Swap:
            return Text + u" towards "_s + QStringList{u"right"_s, u"left"_s, u"down"_s, u"up"_s}[Value];
        case TKind::Copy:
            return Text + u" slot %1 onto %2"_s.arg(Slot).arg(Value);
        case TKind::Flag:
            return Text + u" %1"_s.arg(Value);
        case TKind::Revert:
            return Text + (All ? u", Yes"_s : u", No"_s);
        case TKind::Reload:
            return Text + (All ? u", saving first"_s : u", letting edits go"_s);
        default:
            return Text;
        }
    }
};

TStep RandomStep(std::mt19937 &Random)
{
    const auto Below = [&Random](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); };
    // Strokes and their interruptions most often: they are what the walk is for.
    static const TKind Weighted[] = {
        TKind::Select,    TKind::Select,    TKind::Stroke, TKind::Stroke,      TKind::Stroke,      TKind::CutStroke,
        TKind::CutStroke, TKind::CutStroke, TKind::Fill,   TKind::Pick,        TKind::Remap,       TKind::Swap,
        TKind::Copy,      TKind::Revert,    TKind::Revert, TKind::OpenPicture, TKind::Paste,       TKind::Flag,
        TKind::Flag,      TKind::Mirror,    TKind::ReMip,  TKind::Undo,        TKind::Undo,        TKind::Undo,
        TKind::Redo,      TKind::Redo,      TKind::Save,   TKind::Reload,      TKind::ImportFolder};
    TStep Step;
    Step.Kind = Weighted[Below(int(std::size(Weighted)))];
    Step.Slot = Below(SlotCount);
    Step.Level = Below(MipLevelCount);
    Step.Right = Below(3) == 0;
    Step.Cut = static_cast<TCut>(Below(int(TCut::Count)));
    Step.All = Below(2) == 0;
    const int Span = 3 * MipLevels[Step.Level].Side;
    const int Points = Step.Kind == TKind::Fill || Step.Kind == TKind::Pick ? 1 : 1 + Below(4);
    for (int i = 0; i < Points; ++i)
        Step.Path << QPoint(Below(Span), Below(Span));
    switch (Step.Kind) {
    case TKind::Remap:
        Step.Value = Below(int(std::size(RemapTexts)));
        break;
    case TKind::Swap:
        Step.Value = Below(4);
        break;
    case TKind::Copy:
        Step.Value = Below(SlotCount);
        break;
    case TKind::Flag:
        // Often one of a few, so that flags go back to where they were.
        Step.Value = Below(2) == 0 ? Below(3) : Below(256);
        break;
    default:
        break;
    }
    return Step;
}

// Sends a mouse event straight to the picture, with the buttons held as a
// pointer would hold them while dragging.
void SendMouse(QWidget *Widget, QEvent::Type Type, QPoint Position, Qt::MouseButton Button, Qt::MouseButtons Held,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QMouseEvent Event(Type, QPointF(Position), Widget->mapToGlobal(QPointF(Position)), Button, Held, Modifiers);
    QApplication::sendEvent(Widget, &Event);
}

// One walk: a window with a file open and the Tiled Preview shown, its model,
// and the steps run one by one until one of them leaves the window other than
// the model says.
class TWalk {
public:
    // Folder holds the folder form of File, or is where it is written first.
    TWalk(const QByteArray &File, const QString &FormFolder)
        : Folder(FormFolder)
    {
        if (!E.OpenFloorsBytes(File) || !E.ShowActive() || !Scratch.isValid()) {
            Failure = u"the walk could not begin"_s;
            return;
        }
        M.Read(File);
        FirstOpened = File;
        FileName = E.Main.document().fileName();
        E.mViewTiledPreview->trigger();
        Tiled = E.Main.findChild<TTiledPreviewWindow *>();
        if (!Tiled || !QTest::qWaitForWindowExposed(Tiled)) {
            Failure = u"no Tiled Preview"_s;
            return;
        }
        Picture = Tiled->findChild<QWidget *>(u"pbTiled"_s);
        Tiled->findChild<QSpinBox *>(u"seZoom"_s)->setValue(1);
        // The keys go to the main window, as they do when its menu commands are used.
        if (!E.ShowActive()) {
            Failure = u"the window could not be made active"_s;
            return;
        }
        // The folder Import Folder reads back: the file as opened, written
        // once for all the walks from it.
        if (!QFileInfo::exists(Folder)) {
            E.Script->FileAnswers << Folder;
            E.Main.findChild<QAction *>(u"mFileExportFolder"_s)->trigger();
        }
        // A picture for Open…
        PicturePath = Scratch.filePath(u"picture.png"_s);
        QImage Made(70, 50, QImage::Format_RGB32);
        for (int Y = 0; Y < Made.height(); ++Y)
            for (int X = 0; X < Made.width(); ++X)
                Made.setPixel(X, Y, qRgb(X * 3, Y * 5, (X ^ Y) * 4));
        if (!Made.save(PicturePath) || !E.Script->Messages.isEmpty())
            Failure = u"the walk could not begin: %1 boxes"_s.arg(E.Script->Messages.size());
    }

    // The steps in turn; the number of the first that fails, -1 for none.
    int Run(const std::vector<TStep> &Steps)
    {
        if (!Failure.isEmpty())
            return 0;
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            E.Script->Messages.clear();
            Boxes = 0;
            Do(Steps[i]);
            Check();
            if (!Failure.isEmpty())
                return int(i);
        }
        return -1;
    }

    QString Failure;

private:
    QPoint PointOf(int Level, QPoint P) const
    {
        const int Block = TiledPixelSize(Level, 1);
        return {P.x() * Block + Block / 2, P.y() * Block + Block / 2};
    }
    Qt::MouseButton ButtonOf(const TStep &Step) const { return Step.Right ? Qt::RightButton : Qt::LeftButton; }
    int EntryOf(const TStep &Step) const { return Step.Right ? M.Secondary : M.Primary; }
    void ChooseTool(const char *Name) const
    {
        QTest::mouseClick(Tiled->findChild<QToolButton *>(QString::fromLatin1(Name)), Qt::LeftButton);
    }
    TSlotPixels Current() const { return SlotPixelsOf(M.Image, M.Current); }

    // Presses and drags along the path; the model paints what the stroke would.
    void BeginStroke(const TStep &Step)
    {
        Tiled->setLevel(Step.Level);
        const Qt::MouseButton Button = ButtonOf(Step);
        SendMouse(Picture, QEvent::MouseButtonPress, PointOf(Step.Level, Step.Path.first()), Button, Button);
        for (qsizetype i = 1; i < Step.Path.size(); ++i)
            SendMouse(Picture, QEvent::MouseMove, PointOf(Step.Level, Step.Path[i]), Qt::NoButton, Button);
        TSlotPixels Pixels = Current();
        QPoint Last = Step.Path.first();
        bool Changed = false;
        for (const QPoint P : Step.Path) {
            Changed = PaintLevelLine(Pixels, Step.Level, Last, P, static_cast<std::uint8_t>(EntryOf(Step))) || Changed;
            Last = P;
        }
        if (Changed && Step.Level == 0)
            RebuildMipLevels(Pixels, E.Main.gamePalette());
        PendingStroke = Pixels;
    }
    void StrokeEnds() { M.PushPixels(M.Current, PendingStroke, SlotEditText(TSlotEdit::Paint, M.Current)); }

    void Do(const TStep &Step)
    {
        switch (Step.Kind) {
        case TKind::Select:
            E.ClickSlot(Step.Slot);
            M.Current = Step.Slot;
            break;
        case TKind::Stroke:
            BeginStroke(Step);
            SendMouse(Picture, QEvent::MouseButtonRelease, PointOf(Step.Level, Step.Path.last()), ButtonOf(Step),
                      Qt::NoButton);
            StrokeEnds();
            break;
        case TKind::CutStroke:
            BeginStroke(Step);
            if (Step.Cut == TCut::UndoKey && M.Index == 0) {
                // Nothing to undo: the key is no command, and the stroke goes on to its release.
                QTest::keyClick(&E.Main, Qt::Key_Z, Qt::ControlModifier);
                SendMouse(Picture, QEvent::MouseButtonRelease, PointOf(Step.Level, Step.Path.last()), ButtonOf(Step),
                          Qt::NoButton);
                StrokeEnds();
                break;
            }
            // The stroke is its own step before whatever cuts it short; the
            // release goes to the dialog, and the preview never sees it.
            StrokeEnds();
            Cut(Step);
            break;
        case TKind::Fill: {
            ChooseTool("btFill");
            Tiled->setLevel(Step.Level);
            const QPoint At = PointOf(Step.Level, Step.Path.first());
            SendMouse(Picture, QEvent::MouseButtonPress, At, ButtonOf(Step), ButtonOf(Step));
            SendMouse(Picture, QEvent::MouseButtonRelease, At, ButtonOf(Step), Qt::NoButton);
            ChooseTool("btPencil");
            TSlotPixels Pixels = Current();
            if (FillLevelRegion(Pixels, Step.Level, Step.Path.first(), static_cast<std::uint8_t>(EntryOf(Step)))) {
                if (Step.Level == 0)
                    RebuildMipLevels(Pixels, E.Main.gamePalette());
                M.PushPixels(M.Current, Pixels, SlotEditText(TSlotEdit::Fill, M.Current));
            }
            break;
        }
        case TKind::Pick: {
            Tiled->setLevel(Step.Level);
            const QPoint At = PointOf(Step.Level, Step.Path.first());
            SendMouse(Picture, QEvent::MouseButtonPress, At, ButtonOf(Step), ButtonOf(Step), Qt::ControlModifier);
            SendMouse(Picture, QEvent::MouseButtonRelease, At, ButtonOf(Step), Qt::NoButton, Qt::ControlModifier);
            const int Entry = LevelEntryAt(Current(), Step.Level, Step.Path.first());
            (Step.Right ? M.Secondary : M.Primary) = Entry;
            break;
        }
        case TKind::Remap:
            Remap(Step, true);
            break;
        case TKind::Swap: {
            const Qt::Key Keys[] = {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up};
            QTest::keyClick(E.pbAtlas, Keys[Step.Value], Qt::ControlModifier | Qt::ShiftModifier);
            const int Column = M.Current % AtlasColumns;
            const int Row = M.Current / AtlasColumns;
            const bool Edge = (Step.Value == 0 && Column == AtlasColumns - 1) || (Step.Value == 1 && Column == 0)
                || (Step.Value == 2 && Row == AtlasColumns - 1) || (Step.Value == 3 && Row == 0);
            if (Edge)
                break;
            const int Other = M.Current + std::array{1, -1, AtlasColumns, -AtlasColumns}[Step.Value];
            QByteArray After = M.Image;
            SetSlotRecord(After, M.Current, SlotRecordOf(M.Image, Other));
            SetSlotRecord(After, Other, SlotRecordOf(M.Image, M.Current));
            M.Push(After, SwapFloorsText(M.Current, Other), -1);
            M.Current = Other;
            break;
        }
        case TKind::Copy:
            Copy(Step.Slot, Step.Value);
            break;
        case TKind::Revert:
            Revert(Step.All);
            break;
        case TKind::OpenPicture:
            OpenPicture(true);
            break;
        case TKind::Paste: {
            const TSlotPixels Source = Current();
            QTest::mouseClick(E.btCopy, Qt::LeftButton);
            E.ClickSlot(Step.Slot);
            M.Current = Step.Slot;
            QTest::mouseClick(E.btPaste, Qt::LeftButton);
            Import(RenderTexture(Source, E.Main.gamePalette()), TSlotEdit::Paste);
            break;
        }
        case TKind::Flag:
            E.seFlag->setValue(Step.Value);
            M.SetFlag(Step.Value);
            break;
        case TKind::Mirror: {
            QTest::mouseClick(E.btMirror, Qt::LeftButton);
            TSlotPixels Pixels = Current();
            MirrorLevel0(Pixels);
            RebuildMipLevels(Pixels, E.Main.gamePalette());
            M.PushPixels(M.Current, Pixels, SlotEditText(TSlotEdit::Mirror, M.Current));
            break;
        }
        case TKind::ReMip: {
            QTest::mouseClick(E.btReMip, Qt::LeftButton);
            TSlotPixels Pixels = Current();
            RebuildMipLevels(Pixels, E.Main.gamePalette());
            M.PushPixels(M.Current, Pixels, SlotEditText(TSlotEdit::ReMip, M.Current));
            break;
        }
        case TKind::Undo:
            QTest::keyClick(&E.Main, Qt::Key_Z, Qt::ControlModifier);
            M.Undo();
            break;
        case TKind::Redo:
            QTest::keyClick(&E.Main, Qt::Key_Y, Qt::ControlModifier);
            M.Redo();
            break;
        case TKind::Save:
            QTest::keyClick(&E.Main, Qt::Key_S, Qt::ControlModifier);
            M.Clean = M.Index;
            M.Disk = M.Image;
            break;
        case TKind::Reload:
            Reload(true, Step.All);
            break;
        case TKind::ImportFolder:
            ImportFolder(true);
            break;
        case TKind::Count:
            break;
        }
    }

    void Cut(const TStep &Step)
    {
        switch (Step.Cut) {
        case TCut::RemapOk:
        case TCut::RemapCancel: {
            TStep Remapping = Step;
            Remapping.Value = Step.Path.size() % int(std::size(RemapTexts));
            Remap(Remapping, Step.Cut == TCut::RemapOk);
            break;
        }
        case TCut::OpenCancelled:
        case TCut::OpenAccepted:
            Reload(Step.Cut == TCut::OpenAccepted, Step.All);
            break;
        case TCut::SaveAsCancelled:
            E.mFileSaveAs->trigger();
            break;
        case TCut::RevertYes:
        case TCut::RevertNo:
            Revert(Step.Cut == TCut::RevertYes);
            break;
        case TCut::ExportPngCancelled:
            E.mFileExportPNG->trigger();
            break;
        case TCut::OpenPictureOk:
        case TCut::OpenPictureCancelled:
            OpenPicture(Step.Cut == TCut::OpenPictureOk);
            break;
        case TCut::ImportFolderOk:
        case TCut::ImportFolderCancelled:
            ImportFolder(Step.Cut == TCut::ImportFolderOk);
            break;
        case TCut::About:
            E.mHelpAbout->trigger();
            ++Boxes;
            break;
        case TCut::UndoKey:
            QTest::keyClick(&E.Main, Qt::Key_Z, Qt::ControlModifier);
            M.Undo();
            break;
        case TCut::Count:
            break;
        }
    }

    void Remap(const TStep &Step, bool Ok)
    {
        const QString Text = QString::fromLatin1(RemapTexts[Step.Value]);
        if (Ok)
            E.Script->RemapAnswers << [Text, All = Step.All](TRemapDialog &Dialog) {
                Dialog.mapEdit()->setText(Text);
                (All ? Dialog.allFloors() : Dialog.selectedFloor())->setChecked(true);
                return true;
            };
        E.Main.findChild<QAction *>(u"mEditRemapColours"_s)->trigger();
        if (!Ok)
            return;
        TRemapTable Table{};
        if (!ParseRemap(Text, Table)) {
            Failure = u"the walk's remap text does not read"_s;
            return;
        }
        if (!Step.All) {
            TSlotPixels Pixels = Current();
            if (RemapPixels(Pixels, Table))
                M.PushPixels(M.Current, Pixels, SlotEditText(TSlotEdit::RemapColours, M.Current));
            return;
        }
        QByteArray After = M.Image;
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            TSlotPixels Pixels = SlotPixelsOf(After, Slot);
            RemapPixels(Pixels, Table);
            SetSlotPixels(After, Slot, Pixels);
        }
        M.Push(After, RemapAllText(), -1);
    }

    void Copy(int From, int To)
    {
        std::unique_ptr<QMimeData> Data(E.pbAtlas->tileDragData(From));
        const QPoint Start = E.pbAtlas->mapTo(&E.Main, TEditor::TileCentre(From));
        const QPoint End = E.pbAtlas->mapTo(&E.Main, TEditor::TileCentre(To));
        const auto Send = [this](QEvent &Event) { QApplication::sendEvent(E.Main.windowHandle(), &Event); };
        QDragEnterEvent Enter(Start, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::ControlModifier);
        QDragMoveEvent Move(End, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::ControlModifier);
        QDropEvent Drop(End, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::ControlModifier);
        Send(Enter);
        Send(Move);
        Send(Drop);
        QByteArray After = M.Image;
        SetSlotRecord(After, To, SlotRecordOf(M.Image, From));
        if (From == To || After == M.Image)
            return;
        M.Push(After, CopyFloorText(From, To), -1);
        M.Current = To;
    }

    void Revert(bool Yes)
    {
        E.Script->MessageAnswers << (Yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(E.btRevert, Qt::LeftButton);
        ++Boxes;
        if (!Yes)
            return;
        QByteArray After = M.Image;
        SetSlotRecord(After, M.Current, SlotRecordOf(M.Loaded, M.Current));
        M.Push(After, SlotEditText(TSlotEdit::Revert, M.Current), M.Current);
    }

    void Import(const QImage &Source, TSlotEdit Kind)
    {
        TSlotPixels Pixels = Current();
        QuantizePictureIntoLevel0(Pixels, Source, E.Main.gamePalette());
        RebuildMipLevels(Pixels, E.Main.gamePalette());
        M.PushPixels(M.Current, Pixels, SlotEditText(Kind, M.Current));
    }

    void OpenPicture(bool Ok)
    {
        if (Ok)
            E.Script->FileAnswers << PicturePath;
        QTest::mouseClick(E.btOpen, Qt::LeftButton);
        if (!Ok)
            return;
        QImage Source;
        if (!ReadPictureForImport(PicturePath, {}, Source))
            Failure = u"the walk's picture does not read"_s;
        Import(Source, TSlotEdit::OpenPicture);
    }

    // File ▸ Open of the document's own file, the unsaved edits saved first or let go.
    void Reload(bool Accept, bool Save)
    {
        if (M.Modified()) {
            E.Script->MessageAnswers << (Save ? QMessageBox::Save : QMessageBox::Discard);
            ++Boxes;
            if (Save) {
                M.Disk = M.Image;
                M.Clean = M.Index;
            }
        }
        if (Accept)
            E.Script->FileAnswers << FileName;
        E.mFileOpen->trigger();
        if (Accept)
            M.Read(M.Disk);
    }

    void ImportFolder(bool Ok)
    {
        if (Ok)
            E.Script->FileAnswers << Folder;
        E.Main.findChild<QAction *>(u"mFileImportFolder"_s)->trigger();
        if (!Ok)
            return;
        // The folder holds the file as first opened: pixels, trailers and flags.
        M.Push(FirstOpened, ImportFolderText(), -1);
    }

    void Check()
    {
        if (!Failure.isEmpty())
            return;
        const QByteArray Shown = FloorsImage(E.Main.document().floorSet());
        if (Shown != M.Image) {
            QStringList Slots;
            for (int Slot = 0; Slot < SlotCount && Slots.size() < 8; ++Slot) {
                const QByteArray A = SlotRecordOf(Shown, Slot);
                const QByteArray B = SlotRecordOf(M.Image, Slot);
                if (A == B)
                    continue;
                QStringList What;
                if (A.left(SlotPixelBytes) != B.left(SlotPixelBytes))
                    What << u"pixels"_s;
                if (A.mid(SlotPixelBytes, TrailerBytes) != B.mid(SlotPixelBytes, TrailerBytes))
                    What << u"trailer"_s;
                if (A.back() != B.back())
                    What << u"flag"_s;
                Slots << u"slot %1 (%2)"_s.arg(Slot).arg(What.join(u", "_s));
            }
            Failure = u"the document differs from the model in "_s + Slots.join(u"; "_s)
                + u" (Undo reads \"%1\", the model's \"%2\")"_s.arg(E.mEditUndo->text(), M.UndoText());
            return;
        }
        if (const QString Stale = StaleTile(); !Stale.isEmpty()) {
            Failure = Stale;
            return;
        }
        const QString Caption = u"Vorrel Floor Editor - %1%2"_s.arg(TDocumentManager::displayName(FileName),
                                                                    M.Modified() ? u"*"_s : QString());
        if (ShownTitle(E.Main) != Caption)
            Failure = u"the caption is \"%1\", not \"%2\""_s.arg(ShownTitle(E.Main), Caption);
        else if (E.mEditUndo->text() != M.UndoText())
            Failure = u"Undo reads \"%1\", not \"%2\""_s.arg(E.mEditUndo->text(), M.UndoText());
        else if (E.Main.document().current() != M.Current)
            Failure = u"slot %1 is selected, not %2"_s.arg(E.Main.document().current()).arg(M.Current);
        else if (E.Script->Messages.size() != Boxes)
            Failure = u"%1 boxes were shown, not %2: %3"_s.arg(E.Script->Messages.size())
                          .arg(Boxes)
                          .arg(E.Script->Messages.isEmpty() ? QString() : E.Script->Messages.last().Text);
        else if (E.Main.document().isModified() != M.Modified())
            Failure = u"the document says it is %1modified"_s.arg(M.Modified() ? u"not "_s : QString());
    }

    // The atlas view takes only the tiles said to have changed: a tile it
    // shows must be what the document holds. The current tile's frame and
    // rings and the marks of tiles out in another program are left out.
    QString StaleTile() const
    {
        QImage Expected = MakeBlankAtlas();
        DrawAtlas(Expected, E.Main.document().floorSet(), E.Main.document().palette());
        Expected = Expected.convertToFormat(QImage::Format_RGB32);
        const QImage Shown = E.pbAtlas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (Shown.size() != Expected.size())
            return u"the atlas view shows a picture of %1 x %2"_s.arg(Shown.width()).arg(Shown.height());
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            if (E.pbAtlas->isMarked(Slot))
                continue;
            const int Inset = Slot == E.Main.document().current() ? 4 : 0;
            const QRect Tile =
                QRect(TileOrigin(Slot), QSize(TileSide, TileSide)).adjusted(Inset, Inset, -Inset, -Inset);
            for (int y = Tile.top(); y <= Tile.bottom(); ++y)
                if (std::memcmp(Shown.constScanLine(y) + 4 * Tile.left(), Expected.constScanLine(y) + 4 * Tile.left(),
                                4 * static_cast<std::size_t>(Tile.width()))
                    != 0)
                    return u"the atlas view shows slot %1 other than the document holds it"_s.arg(Slot);
        }
        return {};
    }

    TEditor E;
    TModel M;
    QTemporaryDir Scratch;
    QString FileName;
    QString Folder;
    QString PicturePath;
    TTiledPreviewWindow *Tiled = nullptr;
    QWidget *Picture = nullptr;
    QByteArray FirstOpened;
    TSlotPixels PendingStroke{};
    qsizetype Boxes = 0;
};

// The file a walk starts from: every slot, flag and trailer its own.
QByteArray StartingFile(unsigned Seed)
{
    QByteArray Bytes = MakeFloorsBytes(int(Seed % 251));
    std::mt19937 Random(Seed);
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        for (int i = 0; i < TrailerBytes; ++i)
            Bytes[FlagBytes + Slot * SlotRecordBytes + SlotPixelBytes + i] = static_cast<char>(Random());
    return Bytes;
}

// Runs Steps in a fresh window; the number of the failing step (-1 for none) and why.
int RunWalk(unsigned Seed, const std::vector<TStep> &Steps, QString *Why)
{
    static QTemporaryDir Forms;
    const QByteArray File = StartingFile(Seed);
    TWalk Walk(File, Forms.filePath(QString::number(Seed)));
    const int Failed = Walk.Run(Steps);
    if (Why)
        *Why = Walk.Failure;
    return Failed;
}

// The shortest sequence found that still fails: the failing step's prefix,
// then runs of steps dropped, halving the runs down to single steps, while
// the walk still fails without them. A few hundred walks at most.
std::vector<TStep> Shrink(unsigned Seed, std::vector<TStep> Steps, int Failed)
{
    Steps.resize(static_cast<std::size_t>(Failed) + 1);
    int Runs = 0;
    constexpr int MaxRuns = 300;
    std::size_t Chunk = std::max<std::size_t>(1, Steps.size() / 2);
    while (Runs < MaxRuns && Steps.size() > 1) {
        bool Dropped = false;
        for (std::size_t i = 0; i < Steps.size() && Steps.size() > 1 && Runs < MaxRuns;) {
            std::vector<TStep> Without = Steps;
            const auto First = Without.begin() + std::ptrdiff_t(i);
            Without.erase(First, First + std::ptrdiff_t(std::min(Chunk, Steps.size() - i)));
            ++Runs;
            const int Again = Without.empty() ? -1 : RunWalk(Seed, Without, nullptr);
            if (Again >= 0) {
                Without.resize(static_cast<std::size_t>(Again) + 1);
                Steps = Without;
                Dropped = true;
            } else {
                i += Chunk;
            }
        }
        if (!Dropped) {
            if (Chunk == 1)
                break;
            Chunk /= 2;
        }
    }
    return Steps;
}

} // namespace

class WindowWalkTest : public QObject {
    Q_OBJECT
private slots:
    void walksAgreeWithTheModel()
    {
        const bool OneSeed = qEnvironmentVariableIsSet("VORREL_WINDOW_WALK_SEED");
        const unsigned FirstSeed = OneSeed ? unsigned(qEnvironmentVariableIntValue("VORREL_WINDOW_WALK_SEED")) : 3501u;
        const int Walks = OneSeed                              ? 1
            : qEnvironmentVariableIsSet("VORREL_WINDOW_WALKS") ? qEnvironmentVariableIntValue("VORREL_WINDOW_WALKS")
                                                               : 5;
        const int Length = qEnvironmentVariableIsSet("VORREL_WINDOW_WALK_STEPS")
            ? qEnvironmentVariableIntValue("VORREL_WINDOW_WALK_STEPS")
            : 100;
        for (int Walk = 0; Walk < Walks; ++Walk) {
            const unsigned Seed = FirstSeed + unsigned(Walk);
            std::mt19937 Random(Seed);
            std::vector<TStep> Steps;
            for (int i = 0; i < Length; ++i)
                Steps.push_back(RandomStep(Random));
            QString Why;
            const int Failed = RunWalk(Seed, Steps, &Why);
            if (Failed < 0)
                continue;
            const std::vector<TStep> Shortest = Shrink(Seed, Steps, Failed);
            QString Shortened;
            RunWalk(Seed, Shortest, &Shortened);
            QStringList Lines{
                u"seed %1 (VORREL_WINDOW_WALK_SEED=%1 repeats it): step %2 of the walk fails: %3"_s.arg(Seed)
                    .arg(Failed)
                    .arg(Why),
                u"the shortest sequence found that fails (%1 steps), with: %2"_s.arg(Shortest.size()).arg(Shortened)};
            for (std::size_t i = 0; i < Shortest.size(); ++i)
                Lines << u"  %1. %2"_s.arg(i + 1).arg(Shortest[i].Describe());
            QFAIL(qPrintable(Lines.join(u'\n')));
        }
    }
};

QTEST_MAIN(WindowWalkTest)
#include "WindowWalkTest.moc"
