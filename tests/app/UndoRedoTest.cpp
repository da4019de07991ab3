// Edit ▸ Undo and Redo through the real window: every kind of step, several
// slots in a row, merged flag typing, what records nothing, the history
// across Open and Save, its limit, and drops of files and picture data.

#include "WindowFixture.h"

#include "Imaging.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The kinds of step Perform can make on the current slot. Each is expected to record one undo step
// named after its kind, and both drops put the same picture as OpenPicture and Paste onto the tile
// under the pointer.
enum class TCommand { OpenPicture, Paste, Mirror, ReMip, Revert, FlagTyped, DropFile, DropData };

// Builds the 80 by 70 picture used by Open…, Paste and both drops, so that their results can be
// compared with each other. Red and green stay below 256 without masking: x * 3 reaches 237 at x =
// 79, and y * 3 reaches 207 at y = 69. Blue is masked because x * y grows well past 255.
QImage Gradient()
{
    QImage Picture(80, 70, QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            Picture.setPixel(x, y, qRgb(x * 3, y * 3, (x * y) & 0xff));
    return Picture;
}

// Encodes the picture as PNG in memory, the form a picture-data drag carries under image/png.
QByteArray PngBytes(const QImage &Picture)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Picture.save(&Buffer, "PNG");
    return Bytes;
}

// Looks a child up by object name. qFatal ends the whole run if it is missing, so a renamed widget
// or action fails at once instead of leading to a null pointer later.
template <class T>
T *Child(const TMain &Main, const QString &Name)
{
    T *Found = Main.findChild<T *>(Name);
    if (!Found)
        qFatal("no child %s", qPrintable(Name));
    return Found;
}

QAction *UndoAction(const TMain &Main)
{
    return Child<QAction>(Main, u"mEditUndo"_s);
}

QAction *RedoAction(const TMain &Main)
{
    return Child<QAction>(Main, u"mEditRedo"_s);
}

TAtlasView *AtlasView(const TMain &Main)
{
    return Child<TAtlasView>(Main, u"pbAtlas"_s);
}

// The point in the middle of Slot's tile, in the atlas view's own pixels.
QPoint TileCentre(int Slot)
{
    // Tiles sit eight to a row. Slot 63 covering pixels 448 to 511 in the outline test puts a tile
    // at 64 pixels, so the + 32 lands mid-tile: slot 37 is column 5, row 4, which gives (352,
    // 288).
    return {(Slot % 8) * TileSide + 32, (Slot / 8) * TileSide + 32};
}

// What one drag-and-drop reported at each stage, so a test can tell a refused enter from a refused
// drop.
struct TDragOutcome {
    bool EnterAccepted = false;
    // -1 means no tile was outlined.
    int Outline = -1; // the tile outlined while over Point
    bool DropAccepted = false;
};

// The platform hands drag events to the window; Qt passes them on to the
// widget under the pointer that takes drops, as it does for a real drag.
// Returns whether the event was accepted.
template <class TEvent>
bool SendDragEvent(TMain &Main, QWidget *Over, QPoint Point, const QMimeData &Data)
{
    // Drag events go to the window handle, so the window must be shown and exposed before the
    // first one can be delivered.
    if (!Main.isVisible()) {
        Main.show();
        if (!QTest::qWaitForWindowExposed(&Main))
            qFatal("the window was never exposed");
    }
    // The event is sent to the window, not to Over, so the point is moved into window coordinates
    // for Qt to find the widget under it again.
    const QPoint InWindow = Over->mapTo(&Main, Point);
    TEvent Event(InWindow, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Main.windowHandle(), &Event);
    // Accepted only if the widget that Qt chose under the pointer took the event.
    return Event.isAccepted();
}

void SendDragLeave(TMain &Main)
{
    // A leave carries no position. The outline test expects it to clear the atlas's drop target.
    QDragLeaveEvent Leave;
    QApplication::sendEvent(Main.windowHandle(), &Leave);
}

// Drags Data over Point of the widget Over and drops it there, then runs what
// the drop left queued.
TDragOutcome DragAndDrop(TMain &Main, QWidget *Over, QPoint Point, const QMimeData &Data)
{
    TDragOutcome Outcome;
    // Enter and move must both be accepted for the drag to count as taken; the &= keeps a refused
    // enter from being hidden by an accepted move.
    Outcome.EnterAccepted = SendDragEvent<QDragEnterEvent>(Main, Over, Point, Data);
    Outcome.EnterAccepted &= SendDragEvent<QDragMoveEvent>(Main, Over, Point, Data);
    // Read between the move and the drop, because after a drop the outline is expected to be gone
    // again (dropTarget() of -1).
    Outcome.Outline = AtlasView(Main)->dropTarget();
    Outcome.DropAccepted = SendDragEvent<QDropEvent>(Main, Over, Point, Data);
    // Runs the work the drop left in the event queue, so the document and the message script
    // already show its result when this returns.
    QCoreApplication::processEvents();
    return Outcome;
}

std::unique_ptr<QMimeData> FileDrag(const QList<QString> &Paths)
{
    // One local file URL per path. Two paths make the two-file drag that refusedDrags expects to
    // be turned down.
    auto Data = std::make_unique<QMimeData>();
    QList<QUrl> Urls;
    for (const QString &Path : Paths)
        Urls << QUrl::fromLocalFile(Path);
    Data->setUrls(Urls);
    return Data;
}

std::unique_ptr<QMimeData> PictureDataDrag(const QByteArray &Png)
{
    auto Data = std::make_unique<QMimeData>();
    // As a browser offers it: the address it came from and the picture itself.
    Data->setUrls({QUrl(u"https://example.org/floor.png"_s)});
    // The URL is a web address, so only the image/png bytes can give the picture. The "web" row of
    // refusedDrags shows that the same kind of URL without data is refused.
    Data->setData(u"image/png"_s, Png);
    return Data;
}

// The atlas, the preview and the flag editor show the document as it stands.
void CheckViews(const TMain &Main)
{
    // Draws the atlas and the preview afresh from the document and the current palette and
    // compares them pixel for pixel with what the window shows. It also checks that the flag spin
    // box holds the current slot's flag.
    const TFloorSet &Set = Main.document().floorSet();
    const int Current = Main.document().current();
    QImage Atlas;
    DrawAtlas(Atlas, Set, Main.gamePalette());
    QCOMPARE(Main.atlas(), Atlas);
    QImage Preview;
    DrawPreview(Preview, Set.Textures[Current].Pixels, Main.gamePalette());
    QCOMPARE(Main.preview(), Preview);
    QCOMPARE(Child<QSpinBox>(Main, u"seFlag"_s)->value(), int(Set.Flags[Current]));
}

} // namespace

// Each test opens its own editor. Several open a FLOORS file first, so the history starts empty
// before the steps under test.
class UndoRedoTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each starts with a fresh folder holding gradient.png and
    // an empty clipboard.
    void init();

    void editMenuSitsBetweenFileAndView();
    void shortcutsUndoAndRedo();

    void everyKindOfStep_data();
    void everyKindOfStep();
    void stepsOverSeveralSlots();
    void typedFlagIsOneStep();

    void changesNothingRecordsNothing_data();
    void changesNothingRecordsNothing();
    void openStartsANewHistory();
    void failedOpenKeepsTheHistory();
    void saveMarksTheCleanPoint();
    void historyKeepsTheLatestThousandSteps();

    void dropPictureOnATile_data();
    void dropPictureOnATile();
    void dropOfAnUnreadablePicture();
    void pictureOffTheAtlasIsRefused();
    void dropPaletteFile();
    void dropFloorsFileAnywhere();
    void refusedDrags_data();
    void refusedDrags();

private:
    // Replaced in init, so files written by one test never reach the next.
    std::unique_ptr<QTemporaryDir> Folder;
    // Every file a test writes or opens lives in this test's temporary folder.
    QString PathOf(const QString &Name) const { return Folder->filePath(Name); }
    // Opens a FLOORS file made from MakeFloorsBytes(Seed) through File ▸ Open.
    void OpenFloors(TEditor &Editor, int Seed, const QString &Name = u"FLOORS"_s);
    // Drives one command through the window's own buttons, spin box or drag events, queuing any
    // file or message answer it needs first.
    void Perform(TEditor &Editor, TCommand Command);
};

void UndoRedoTest::init()
{
    // The old folder, and the files in it, are released when the new one takes its place.
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
    QVERIFY(Gradient().save(PathOf(u"gradient.png"_s)));
    // A picture left on the clipboard would let a later Paste, or the "paste text" row, see stale
    // data.
    QGuiApplication::clipboard()->clear();
}

void UndoRedoTest::OpenFloors(TEditor &Editor, int Seed, const QString &Name)
{
    // The answer is queued before File ▸ Open is triggered, because the scripted dialog takes it
    // when it opens. The comparison of file names confirms that the open succeeded.
    QVERIFY(WriteBytes(PathOf(Name), MakeFloorsBytes(Seed)));
    Editor.Script->FileAnswers << PathOf(Name);
    Editor.mFileOpen->trigger();
    QCOMPARE(Editor.Main.document().fileName(), PathOf(Name));
}

void UndoRedoTest::Perform(TEditor &Editor, TCommand Command)
{
    TMain &Main = Editor.Main;
    switch (Command) {
    case TCommand::OpenPicture:
        // The file answer for the picture dialog must be queued before the click.
        Editor.Script->FileAnswers << PathOf(u"gradient.png"_s);
        Child<QPushButton>(Main, u"btOpen"_s)->click();
        break;
    case TCommand::Paste:
        QGuiApplication::clipboard()->setImage(Gradient());
        Child<QPushButton>(Main, u"btPaste"_s)->click();
        break;
    case TCommand::Mirror:
        Child<QPushButton>(Main, u"btMirror"_s)->click();
        break;
    case TCommand::ReMip:
        Child<QPushButton>(Main, u"btReMip"_s)->click();
        break;
    case TCommand::Revert:
        // Revert asks first, so Yes is queued. everyKindOfStep expects exactly this one message
        // for the Revert row.
        Editor.Script->MessageAnswers << QMessageBox::Yes;
        Child<QPushButton>(Main, u"btRevert"_s)->click();
        break;
    case TCommand::FlagTyped: {
        QSpinBox *Flag = Child<QSpinBox>(Main, u"seFlag"_s);
        // selectAll makes the typed digits replace the value. Adding 100 modulo 256 always gives a
        // different value in range: 200 becomes 44.
        Flag->selectAll();
        QTest::keyClicks(Flag, QString::number((Flag->value() + 100) % 256));
        break;
    }
    case TCommand::DropFile: {
        const auto Data = FileDrag({PathOf(u"gradient.png"_s)});
        // Dropped on the current tile, so the step lands on the same slot as the button commands
        // do.
        DragAndDrop(Main, AtlasView(Main), TileCentre(Main.document().current()), *Data);
        break;
    }
    case TCommand::DropData: {
        const auto Data = PictureDataDrag(PngBytes(Gradient()));
        DragAndDrop(Main, AtlasView(Main), TileCentre(Main.document().current()), *Data);
        break;
    }
    }
}

void UndoRedoTest::editMenuSitsBetweenFileAndView()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    // Exactly four top menus, with Edit second.
    const QList<QAction *> Top = Main.menuBar()->actions();
    QCOMPARE(Top.size(), 4);
    QCOMPARE(Top[0]->menu()->objectName(), u"mFile"_s);
    QCOMPARE(Top[1]->menu()->objectName(), u"mEdit"_s);
    QCOMPARE(Top[1]->text(), u"&Edit"_s);
    QCOMPARE(Top[2]->menu()->objectName(), u"mView"_s);
    QCOMPARE(Top[3]->menu()->objectName(), u"mHelp"_s);

    // Undo and Redo lead the menu; the commands for the modder's loop follow.
    QCOMPARE(Top[1]->menu()->actions().mid(0, 2), (QList<QAction *>{UndoAction(Main), RedoAction(Main)}));
    QCOMPARE(UndoAction(Main)->text(), u"&Undo"_s);
    QCOMPARE(RedoAction(Main)->text(), u"&Redo"_s);
    // Ctrl+Z undoes. Redo answers to both Ctrl+Shift+Z and Ctrl+Y, in that order.
    QCOMPARE(UndoAction(Main)->shortcuts(), QList<QKeySequence>{QKeySequence(u"Ctrl+Z"_s)});
    QCOMPARE(RedoAction(Main)->shortcuts(),
             (QList<QKeySequence>{QKeySequence(u"Ctrl+Shift+Z"_s), QKeySequence(u"Ctrl+Y"_s)}));
    QVERIFY(!UndoAction(Main)->isEnabled());
    QVERIFY(!RedoAction(Main)->isEnabled());

    // The step labels carry the command and the slot. Undoing the only step disables Undo, drops
    // the name from its label and moves the name to Redo.
    OpenFloors(Editor, 4);
    Editor.ClickSlot(12);
    Perform(Editor, TCommand::Mirror);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo Mirror (slot 12)"_s);
    QVERIFY(UndoAction(Main)->isEnabled());
    QVERIFY(!RedoAction(Main)->isEnabled());
    UndoAction(Main)->trigger();
    QCOMPARE(UndoAction(Main)->text(), u"&Undo"_s);
    QCOMPARE(RedoAction(Main)->text(), u"&Redo Mirror (slot 12)"_s);
    QVERIFY(!UndoAction(Main)->isEnabled());
    QVERIFY(RedoAction(Main)->isEnabled());
}

void UndoRedoTest::shortcutsUndoAndRedo()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 3);
    // The key clicks below reach the window's shortcuts only while it is the active window.
    QVERIFY(Editor.ShowActive());
    const TFloorSet AsRead = Main.document().floorSet();
    Perform(Editor, TCommand::Mirror);
    const TFloorSet Mirrored = Main.document().floorSet();

    // Undo and redo alternate with both redo shortcuts, so each must bring back exactly the state
    // before or after the Mirror.
    QTest::keyClick(&Main, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Main.document().floorSet() == AsRead);
    QTest::keyClick(&Main, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Main.document().floorSet() == Mirrored);
    QTest::keyClick(&Main, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(Main.document().floorSet() == AsRead);
    QTest::keyClick(&Main, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(Main.document().floorSet() == Mirrored);
}

void UndoRedoTest::everyKindOfStep_data()
{
    QTest::addColumn<TCommand>("Command");
    QTest::addColumn<QString>("Name");
    // Name is the text that the Undo label must show after "&Undo ". Both kinds of drop share the
    // label Drop Picture.
    QTest::newRow("Open…") << TCommand::OpenPicture << u"Open Picture"_s;
    QTest::newRow("Paste") << TCommand::Paste << u"Paste"_s;
    QTest::newRow("Mirror") << TCommand::Mirror << u"Mirror"_s;
    QTest::newRow("Re-Mip") << TCommand::ReMip << u"Re-Mip"_s;
    QTest::newRow("Revert") << TCommand::Revert << u"Revert"_s;
    QTest::newRow("flag typed") << TCommand::FlagTyped << u"Flag"_s;
    QTest::newRow("picture file dropped") << TCommand::DropFile << u"Drop Picture"_s;
    QTest::newRow("picture data dropped") << TCommand::DropData << u"Drop Picture"_s;
}

void UndoRedoTest::everyKindOfStep()
{
    QFETCH(TCommand, Command);
    QFETCH(QString, Name);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 7);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(12);
    // Revert changes only a slot that differs from what was read, so a Mirror and a typed flag are
    // made first. For this row StepsBefore is therefore 2.
    if (Command == TCommand::Revert) {
        // Something to revert: pixels and flag away from what was read.
        Perform(Editor, TCommand::Mirror);
        Perform(Editor, TCommand::FlagTyped);
    }
    const int StepsBefore = Main.undoStack().count();
    // Kept as file bytes as well, so the undo can also be checked against the exact image the
    // document would write, not only against operator==.
    const QByteArray FileBefore = FloorsImage(Main.document().floorSet());
    const TFloorSet Before = Main.document().floorSet();

    Perform(Editor, Command);
    const TFloorSet After = Main.document().floorSet();
    QVERIFY(!(After == Before));
    QCOMPARE(Main.undoStack().count(), StepsBefore + 1);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo "_s + Name + u" (slot 12)"_s);
    // Only Revert shows a message, its question.
    QVERIFY(Editor.Script->Messages.size() == (Command == TCommand::Revert ? 1 : 0));

    // From another slot: undo and redo bring slot 12 back into view.
    Editor.ClickSlot(50);
    UndoAction(Main)->trigger();
    QVERIFY(Main.document().floorSet() == Before);
    QVERIFY(DocumentEquals(Main.document().floorSet(), FileBefore));
    QCOMPARE(Main.document().current(), 12);
    QCOMPARE(AtlasView(Main)->dropTarget(), -1);
    CheckViews(Main);
    QCOMPARE(RedoAction(Main)->text(), u"&Redo "_s + Name + u" (slot 12)"_s);

    // The redo also comes from a different slot. It must reselect slot 12 and leave the step count
    // unchanged.
    Editor.ClickSlot(51);
    RedoAction(Main)->trigger();
    QVERIFY(Main.document().floorSet() == After);
    QCOMPARE(Main.document().current(), 12);
    CheckViews(Main);
    QCOMPARE(Main.undoStack().count(), StepsBefore + 1);
}

void UndoRedoTest::stepsOverSeveralSlots()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 11);
    QVERIFY(Editor.ShowActive());
    // Slots 3 and 40 are edited more than once with other slots in between. Each undo and redo
    // must restore the right slot and select it.
    const std::pair<int, TCommand> Steps[] = {
        {3, TCommand::Mirror},      {40, TCommand::Paste},  {3, TCommand::FlagTyped}, {63, TCommand::ReMip},
        {3, TCommand::OpenPicture}, {40, TCommand::Revert}, {0, TCommand::DropFile},  {3, TCommand::Mirror},
    };
    // States[i] is the document before step i, and States[i + 1] is the document after it.
    QList<TFloorSet> States{Main.document().floorSet()};
    for (const auto &[Slot, Command] : Steps) {
        Editor.ClickSlot(Slot);
        Perform(Editor, Command);
        States << Main.document().floorSet();
    }
    QCOMPARE(Main.undoStack().count(), int(std::size(Steps)));

    // Undoing step i must give States[i] and select Steps[i].first. Undoing all eight then leaves
    // nothing to undo.
    for (int i = int(std::size(Steps)) - 1; i >= 0; --i) {
        UndoAction(Main)->trigger();
        QVERIFY2(Main.document().floorSet() == States[i], qPrintable(u"after undoing step %1"_s.arg(i)));
        QCOMPARE(Main.document().current(), Steps[i].first);
        CheckViews(Main);
    }
    QVERIFY(!UndoAction(Main)->isEnabled());
    for (int i = 0; i < int(std::size(Steps)); ++i) {
        RedoAction(Main)->trigger();
        QVERIFY2(Main.document().floorSet() == States[i + 1], qPrintable(u"after redoing step %1"_s.arg(i)));
        QCOMPARE(Main.document().current(), Steps[i].first);
        CheckViews(Main);
    }
    QVERIFY(!RedoAction(Main)->isEnabled());
}

void UndoRedoTest::typedFlagIsOneStep()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 5);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(9);
    const std::uint8_t Read = Main.document().floorSet().Flags[9];
    QSpinBox *Flag = Child<QSpinBox>(Main, u"seFlag"_s);

    // Typing 123 sends three keystrokes, with 1, 12 and 123 passing through the spin box, yet the
    // count of 1 shows that they make a single step.
    Flag->selectAll();
    QTest::keyClicks(Flag, Read == 123 ? u"124"_s : u"123"_s);
    const std::uint8_t Typed = Main.document().floorSet().Flags[9];
    QCOMPARE(Main.undoStack().count(), 1);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo Flag (slot 9)"_s);

    // Another slot's flag is a step of its own.
    Editor.ClickSlot(10);
    Flag->selectAll();
    QTest::keyClicks(Flag, u"7"_s);
    QCOMPARE(Main.undoStack().count(), 2);

    // Two undos return to slot 9 as read. Showing the restored flag in the spin box must not
    // itself record a step.
    UndoAction(Main)->trigger();
    UndoAction(Main)->trigger();
    QCOMPARE(Main.document().current(), 9);
    QCOMPARE(Main.document().floorSet().Flags[9], Read);
    QCOMPARE(Flag->value(), int(Read));
    QCOMPARE(Main.undoStack().count(), 2); // showing the undone flag records nothing
    // After the redo, slot 10's flag is still waiting to be redone.
    RedoAction(Main)->trigger();
    QCOMPARE(Main.document().floorSet().Flags[9], Typed);
    QCOMPARE(Flag->value(), int(Typed));

    // Typed away and back again: the joined step changes nothing and goes.
    // (The redo of slot 10's flag goes too: typing is a change of its own.)
    Editor.ClickSlot(11);
    const std::uint8_t Was = Main.document().floorSet().Flags[11];
    Flag->selectAll();
    QTest::keyClicks(Flag, Was == 5 ? u"6"_s : u"5"_s);
    QCOMPARE(Main.undoStack().count(), 2);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo Flag (slot 11)"_s);
    Flag->selectAll();
    QTest::keyClicks(Flag, QString::number(Was));
    QCOMPARE(Main.document().floorSet().Flags[11], Was);
    QCOMPARE(Main.undoStack().count(), 1);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo Flag (slot 9)"_s);
    QVERIFY(!RedoAction(Main)->isEnabled());
}

void UndoRedoTest::changesNothingRecordsNothing_data()
{
    QTest::addColumn<QString>("What");
    QTest::newRow("Open… cancelled") << u"open cancelled"_s;
    QTest::newRow("Open… of a file that is no picture") << u"open unreadable"_s;
    QTest::newRow("Paste with text on the clipboard") << u"paste text"_s;
    QTest::newRow("Paste of data that does not decode") << u"paste broken"_s;
    QTest::newRow("Revert answered No") << u"revert no"_s;
    QTest::newRow("Revert of a slot as read") << u"revert unchanged"_s;
    QTest::newRow("Re-Mip of rebuilt levels") << u"remip twice"_s;
    QTest::newRow("palette loaded") << u"palette"_s;
    QTest::newRow("palette that fails to load") << u"palette short"_s;
    QTest::newRow("Save As…") << u"save"_s;
    QTest::newRow("slot selected") << u"select"_s;
}

void UndoRedoTest::changesNothingRecordsNothing()
{
    QFETCH(QString, What);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 2);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(20);
    // Re-Mip first for the case that needs rebuilt levels, then one step
    // undone, so that a step recorded by mistake would also drop the redo.
    if (What == u"remip twice"_s)
        Perform(Editor, TCommand::ReMip);
    Perform(Editor, TCommand::Mirror);
    UndoAction(Main)->trigger();
    const int Steps = Main.undoStack().count();
    const TFloorSet Before = Main.document().floorSet();

    // A 768-byte palette with every entry i % 64, below 64. Its first 100 bytes make the short
    // palette that must fail to load.
    QByteArray Pal(768, '\0');
    for (int i = 0; i < Pal.size(); ++i)
        Pal[i] = char(i % 64);
    QVERIFY(WriteBytes(PathOf(u"game.pal"_s), Pal));
    QVERIFY(WriteBytes(PathOf(u"short.pal"_s), Pal.left(100)));
    QVERIFY(WriteBytes(PathOf(u"notes.png"_s), "not a picture"));

    if (What == u"open cancelled"_s) {
        // No file answer is queued, which this row treats as Open… cancelled.
        Child<QPushButton>(Main, u"btOpen"_s)->click();
    } else if (What == u"open unreadable"_s) {
        Editor.Script->FileAnswers << PathOf(u"notes.png"_s);
        Child<QPushButton>(Main, u"btOpen"_s)->click();
        CheckLastErrorBox(*Editor.Script, u"Failed to open the image file "_s + PathOf(u"notes.png"_s));
    } else if (What == u"paste text"_s) {
        QGuiApplication::clipboard()->setText(u"floor"_s);
        Child<QPushButton>(Main, u"btPaste"_s)->click();
        QCOMPARE(Editor.Script->Messages.last().Text, u"No image in the clipboard"_s);
    } else if (What == u"paste broken"_s) {
        // Allocated with new because the clipboard takes ownership of the data it is given.
        auto *Data = new QMimeData;
        Data->setData(u"application/x-qt-image"_s, "broken");
        QGuiApplication::clipboard()->setMimeData(Data);
        Child<QPushButton>(Main, u"btPaste"_s)->click();
        CheckLastErrorBox(*Editor.Script, u"Failed to paste the image"_s);
    } else if (What == u"revert no"_s) {
        Editor.Script->MessageAnswers << QMessageBox::No;
        Child<QPushButton>(Main, u"btRevert"_s)->click();
    } else if (What == u"revert unchanged"_s) {
        // After the undone Mirror, slot 20 matches what was read, so there is nothing to revert
        // and no answer is queued.
        Child<QPushButton>(Main, u"btRevert"_s)->click();
    } else if (What == u"remip twice"_s) {
        Child<QPushButton>(Main, u"btReMip"_s)->click();
    } else if (What == u"palette"_s || What == u"palette short"_s) {
        Editor.Script->FileAnswers << PathOf(What == u"palette"_s ? u"game.pal"_s : u"short.pal"_s);
        Editor.mFileOpenPALFile->trigger();
    } else if (What == u"save"_s) {
        Editor.Script->FileAnswers << PathOf(u"FLOORS.saved"_s);
        Editor.mFileSaveAs->trigger();
        QVERIFY(QFile::exists(PathOf(u"FLOORS.saved"_s)));
    } else if (What == u"select"_s) {
        // Selecting another slot and coming back changes the selection twice but no pixels.
        Editor.ClickSlot(21);
        Editor.ClickSlot(20);
    }

    // The same count, a Redo still available and an unchanged document together show that nothing
    // was recorded.
    QCOMPARE(Main.undoStack().count(), Steps);
    QVERIFY(RedoAction(Main)->isEnabled());
    QVERIFY(Main.document().floorSet() == Before);
}

void UndoRedoTest::openStartsANewHistory()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 1);
    Editor.ClickSlot(4);
    Perform(Editor, TCommand::Mirror);
    Perform(Editor, TCommand::ReMip);
    UndoAction(Main)->trigger();
    // A history with a pending redo, so the open below must drop both the done and the undone
    // steps.
    QVERIFY(Main.undoStack().count() > 0);

    OpenFloors(Editor, 2, u"FLOORS.002"_s);
    QCOMPARE(Main.undoStack().count(), 0);
    QVERIFY(Main.undoStack().isClean());
    QVERIFY(!UndoAction(Main)->isEnabled());
    QVERIFY(!RedoAction(Main)->isEnabled());
    QCOMPARE(UndoAction(Main)->text(), u"&Undo"_s);
    QVERIFY(DocumentEquals(Main.document().floorSet(), MakeFloorsBytes(2)));
}

void UndoRedoTest::failedOpenKeepsTheHistory()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 1);
    const TFloorSet AsRead = Main.document().floorSet();
    Editor.ClickSlot(4);
    Perform(Editor, TCommand::Mirror);

    // The first 1000 bytes of a FLOORS file fail to load. The test expects slot 0 to be selected,
    // yet the Mirror is still in the history, and undoing it brings slot 4 back into view.
    QVERIFY(WriteBytes(PathOf(u"FLOORS.short"_s), MakeFloorsBytes(3).left(1000)));
    Editor.Script->FileAnswers << PathOf(u"FLOORS.short"_s);
    Editor.mFileOpen->trigger();
    CheckLastErrorBox(*Editor.Script, u"Error loading data from "_s + PathOf(u"FLOORS.short"_s));
    QCOMPARE(Main.document().current(), 0);
    QCOMPARE(Main.undoStack().count(), 1);

    UndoAction(Main)->trigger();
    QVERIFY(Main.document().floorSet() == AsRead);
    QCOMPARE(Main.document().current(), 4);
}

void UndoRedoTest::saveMarksTheCleanPoint()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 1);
    // The saved point follows the history: undoing back to it clears the * from the title, and
    // undoing past it makes the document unsaved again.
    QVERIFY(Main.undoStack().isClean());
    Perform(Editor, TCommand::Mirror);
    QVERIFY(!Main.undoStack().isClean());
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS*"_s);
    Main.findChild<QAction *>(u"mFileSave"_s)->trigger();
    QVERIFY(Main.undoStack().isClean());
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS"_s);
    QCOMPARE(Main.undoStack().count(), 1); // saving keeps the history
    Perform(Editor, TCommand::FlagTyped);
    QVERIFY(!Main.undoStack().isClean());
    UndoAction(Main)->trigger();
    QVERIFY(Main.undoStack().isClean());
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS"_s);
    UndoAction(Main)->trigger();
    QVERIFY(!Main.undoStack().isClean());
    // Before the saved point is as unsaved as after it.
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS*"_s);
}

void UndoRedoTest::historyKeepsTheLatestThousandSteps()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 6);
    // The window's stack uses the shared limit, and the limit is 1000.
    QCOMPARE(Main.undoStack().undoLimit(), UndoHistoryLimit);
    QCOMPARE(UndoHistoryLimit, 1000);
    QPushButton *Mirror = Child<QPushButton>(Main, u"btMirror"_s);
    // 1001 Mirrors in all: the first on the slot selected after opening, then one each on slots i
    // % SlotCount. With room for 1000 steps, the first one falls out.
    Mirror->click();
    const TFloorSet AfterFirst = Main.document().floorSet();
    for (int i = 1; i < UndoHistoryLimit + 1; ++i) {
        Editor.ClickSlot(i % SlotCount);
        Mirror->click();
    }
    QCOMPARE(Main.undoStack().count(), UndoHistoryLimit);
    int Undone = 0;
    while (UndoAction(Main)->isEnabled()) {
        UndoAction(Main)->trigger();
        ++Undone;
    }
    // Undoing all 1000 kept steps stops after the first of them, made at i = 1 on slot 1. Slot 0
    // therefore stays mirrored once, and slot 1 is current.
    QCOMPARE(Undone, UndoHistoryLimit);
    // The first Mirror of slot 0 is gone: slot 0 stays mirrored once.
    QVERIFY(Main.document().floorSet() == AfterFirst);
    QCOMPARE(Main.document().current(), 1);
}

void UndoRedoTest::dropPictureOnATile_data()
{
    QTest::addColumn<bool>("AsFile");
    QTest::newRow("picture file") << true;
    QTest::newRow("picture data") << false;
}

void UndoRedoTest::dropPictureOnATile()
{
    QFETCH(bool, AsFile);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    Editor.ClickSlot(5);
    const TFloorSet Before = Main.document().floorSet();

    // What Open… does with the same picture, in a second window.
    TEditor Reference;
    OpenFloors(Reference, 8);
    Reference.ClickSlot(37);
    Perform(Reference, TCommand::OpenPicture);

    const auto Data = AsFile ? FileDrag({PathOf(u"gradient.png"_s)}) : PictureDataDrag(PngBytes(Gradient()));
    // TileCentre(37) is (352, 288), and the offset moves the point to (377, 258), still inside
    // tile 37 (x 320 to 383, y 256 to 319). So the tile is found from the pointer, not from the
    // centre.
    const TDragOutcome Outcome = DragAndDrop(Main, AtlasView(Main), TileCentre(37) + QPoint(25, -30), *Data);
    QVERIFY(Outcome.EnterAccepted);
    QCOMPARE(Outcome.Outline, 37);
    QVERIFY(Outcome.DropAccepted);
    // The outline is cleared once the drop is done.
    QCOMPARE(AtlasView(Main)->dropTarget(), -1);

    QCOMPARE(Main.document().current(), 37);
    QVERIFY(Main.document().floorSet() == Reference.Main.document().floorSet());
    QVERIFY(Editor.Script->Messages.isEmpty());
    QCOMPARE(Main.undoStack().count(), 1);
    QCOMPARE(UndoAction(Main)->text(), u"&Undo Drop Picture (slot 37)"_s);
    CheckViews(Main);

    UndoAction(Main)->trigger();
    QVERIFY(Main.document().floorSet() == Before);
    QCOMPARE(Main.document().current(), 37);
}

void UndoRedoTest::dropOfAnUnreadablePicture()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    const TFloorSet Before = Main.document().floorSet();
    // broken.png holds a few bytes that are no readable picture.
    QVERIFY(WriteBytes(PathOf(u"broken.png"_s), "\x89PNG\r\n\x1a\n and nothing else"));
    const auto Data = FileDrag({PathOf(u"broken.png"_s)});
    const TDragOutcome Outcome = DragAndDrop(Main, AtlasView(Main), TileCentre(9), *Data);
    // The drop is taken and the tile selected, but the picture fails to open: an error box appears
    // and nothing is recorded.
    QVERIFY(Outcome.DropAccepted);
    CheckLastErrorBox(*Editor.Script, u"Failed to open the image file "_s + PathOf(u"broken.png"_s));
    QCOMPARE(Main.document().current(), 9);
    QCOMPARE(Main.undoStack().count(), 0);
    QVERIFY(Main.document().floorSet() == Before);
}

void UndoRedoTest::pictureOffTheAtlasIsRefused()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    const TFloorSet Before = Main.document().floorSet();
    const auto Data = FileDrag({PathOf(u"gradient.png"_s)});
    // A button refuses a picture drag at enter, so nothing is outlined and no message appears.
    QPushButton *Copy = Child<QPushButton>(Main, u"btCopy"_s);
    const TDragOutcome Outcome = DragAndDrop(Main, Copy, QPoint(5, 5), *Data);
    QVERIFY(!Outcome.EnterAccepted);
    QCOMPARE(Outcome.Outline, -1);
    QVERIFY(!Outcome.DropAccepted);
    QVERIFY(Main.document().floorSet() == Before);
    QVERIFY(Editor.Script->Messages.isEmpty());

    // Over the atlas the tile is outlined, and the outline follows the
    // pointer; leaving the window takes it away.
    QVERIFY(SendDragEvent<QDragEnterEvent>(Main, AtlasView(Main), TileCentre(63), *Data));
    QCOMPARE(AtlasView(Main)->dropTarget(), 63);
    // Drawn on the view only, inside the tile's outer ring, where the red frame goes.
    const QImage Shown = AtlasView(Main)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage Atlas = Main.atlas().convertToFormat(QImage::Format_RGB32);
    int Outlined = 0;
    for (int y = 448; y < 512; ++y)
        for (int x = 448; x < 512; ++x) {
            const bool Ring = x == 448 || x == 511 || y == 448 || y == 511;
            const bool Outline = !Ring && (x <= 450 || x >= 509 || y <= 450 || y >= 509);
            if (Outline)
                Outlined += Shown.pixel(x, y) != Atlas.pixel(x, y);
            else
                QCOMPARE(Shown.pixel(x, y), Atlas.pixel(x, y));
        }
    QVERIFY2(Outlined > 200, qPrintable(u"%1 outline pixels differ from the tile"_s.arg(Outlined)));
    // Slot 0 is selected after opening, and its red frame still shows during the drag.
    QCOMPARE(Shown.pixel(0, 0), qRgb(255, 0, 0)); // the frame of slot 0 stays where it is
    // Moving onto the button refuses the move and clears the outline.
    QVERIFY(!SendDragEvent<QDragMoveEvent>(Main, Copy, QPoint(5, 5), *Data));
    QCOMPARE(AtlasView(Main)->dropTarget(), -1);
    // (70, 511) is column 70 / 64 = 1 and row 511 / 64 = 7, so 7 * 8 + 1 = 57: the outline follows
    // the pointer to slot 57.
    QVERIFY(SendDragEvent<QDragMoveEvent>(Main, AtlasView(Main), QPoint(70, 511), *Data));
    QCOMPARE(AtlasView(Main)->dropTarget(), 57);
    SendDragLeave(Main);
    QCOMPARE(AtlasView(Main)->dropTarget(), -1);
}

void UndoRedoTest::dropPaletteFile()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    Editor.ClickSlot(3);
    Perform(Editor, TCommand::Mirror);
    const TFloorSet Before = Main.document().floorSet();
    // Expected comes from the same loader, so the comparison checks that the drop loaded this file
    // and nothing else.
    QByteArray Pal(768, '\0');
    for (int i = 0; i < Pal.size(); ++i)
        Pal[i] = char((i * 5) % 64);
    QVERIFY(WriteBytes(PathOf(u"GAME.PAL"_s), Pal));
    TPalette Expected;
    QVERIFY(LoadPalette(Expected, PathOf(u"GAME.PAL"_s)));

    // Dropped anywhere, the atlas included: a palette is no picture.
    const auto Data = FileDrag({PathOf(u"GAME.PAL"_s)});
    // A palette file is taken even over the atlas, but no tile is outlined. The palette changes,
    // while the pixels and the single Mirror step stay as they were.
    const TDragOutcome Outcome = DragAndDrop(Main, AtlasView(Main), TileCentre(30), *Data);
    QVERIFY(Outcome.EnterAccepted);
    QCOMPARE(Outcome.Outline, -1);
    QVERIFY(Outcome.DropAccepted);
    QVERIFY(Main.gamePalette() == Expected);
    QVERIFY(Main.document().floorSet() == Before);
    QCOMPARE(Main.undoStack().count(), 1);
    CheckViews(Main);
}

void UndoRedoTest::dropFloorsFileAnywhere()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    Editor.ClickSlot(3);
    Perform(Editor, TCommand::Mirror);
    QVERIFY(WriteBytes(PathOf(u"FLOORS.009"_s), MakeFloorsBytes(9)));
    QVERIFY(WriteBytes(PathOf(u"FLOORS.bad"_s), MakeFloorsBytes(10).left(5000)));

    // A file of another size is no FLOORS file: the drop says why and keeps the history.
    auto Data = FileDrag({PathOf(u"FLOORS.bad"_s)});
    TDragOutcome Outcome = DragAndDrop(Main, Child<QPushButton>(Main, u"btRevert"_s), QPoint(3, 3), *Data);
    QVERIFY(Outcome.DropAccepted);
    CheckLastErrorBox(*Editor.Script,
                      PathOf(u"FLOORS.bad"_s) + u" is not a FLOORS file: 5000 bytes, a FLOORS file has 352320"_s);
    QCOMPARE(Main.undoStack().count(), 1);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS*"_s);

    // The Mirror is unsaved, so opening another file asks first. Discard is queued so the open
    // goes ahead.
    Editor.Script->MessageAnswers << QMessageBox::Discard;
    Data = FileDrag({PathOf(u"FLOORS.009"_s)});
    // A dropped FLOORS file opens like File ▸ Open: new name and title, slot 0 selected and an
    // empty history.
    Outcome = DragAndDrop(Main, AtlasView(Main), TileCentre(20), *Data);
    QVERIFY(Outcome.EnterAccepted);
    QCOMPARE(Outcome.Outline, -1);
    QVERIFY(DocumentEquals(Main.document().floorSet(), MakeFloorsBytes(9)));
    QCOMPARE(Main.document().fileName(), PathOf(u"FLOORS.009"_s));
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS.009"_s);
    QCOMPARE(Main.document().current(), 0);
    QCOMPARE(Main.undoStack().count(), 0);
    CheckViews(Main);
}

void UndoRedoTest::refusedDrags_data()
{
    QTest::addColumn<QString>("What");
    QTest::newRow("two files") << u"two"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a web address without data") << u"web"_s;
    QTest::newRow("text") << u"text"_s;
}

void UndoRedoTest::refusedDrags()
{
    QFETCH(QString, What);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, 8);
    const TFloorSet Before = Main.document().floorSet();
    QVERIFY(WriteBytes(PathOf(u"FLOORS.009"_s), MakeFloorsBytes(9)));

    // Four payloads that neither the atlas nor a button may take: two files, a folder, a web
    // address with no picture data, and plain text naming a FLOORS file.
    std::unique_ptr<QMimeData> Data;
    if (What == u"two"_s) {
        Data = FileDrag({PathOf(u"gradient.png"_s), PathOf(u"FLOORS.009"_s)});
    } else if (What == u"folder"_s) {
        Data = FileDrag({Folder->path()});
    } else if (What == u"web"_s) {
        Data = std::make_unique<QMimeData>();
        Data->setUrls({QUrl(u"https://example.org/FLOORS"_s)});
    } else {
        Data = std::make_unique<QMimeData>();
        Data->setText(PathOf(u"FLOORS.009"_s));
    }
    // Tried over the atlas and over a button, so the refusal does not depend on where the drag
    // enters.
    for (QWidget *Target : {static_cast<QWidget *>(AtlasView(Main)), Child<QWidget>(Main, u"btCopy"_s)}) {
        const TDragOutcome Outcome = DragAndDrop(Main, Target, QPoint(40, 10), *Data);
        QVERIFY(!Outcome.EnterAccepted);
        QCOMPARE(Outcome.Outline, -1);
        QVERIFY(!Outcome.DropAccepted);
    }
    // A refused drag leaves the document unchanged and shows no message.
    QVERIFY(Main.document().floorSet() == Before);
    QVERIFY(Editor.Script->Messages.isEmpty());
}

QTEST_MAIN(UndoRedoTest)
#include "UndoRedoTest.moc"
