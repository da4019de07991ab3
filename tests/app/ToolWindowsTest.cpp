// View ▸ Tiled Preview and View ▸ Palette: the menu items, the tool windows
// they open, how the windows follow the document, and their status lines.

#include "Painting.h"
#include "WindowFixture.h"

#include "PaletteWindow.h"
#include "TiledPreviewWindow.h"
#include "ToolViews.h"

#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// What the main window holds, as the windows should be showing it.
const TSlotPixels &CurrentPixels(const TMain &Main)
{
    // The pixels of whichever slot is current; each tool window is expected to draw exactly these.
    return Main.document().floorSet().Textures[Main.document().current()].Pixels;
}

const TPalette &GamePalette(const TMain &Main)
{
    // The palette the main window holds, default or loaded from a .pal file.
    return Main.gamePalette();
}

TTiledPreviewWindow *TiledWindow(TMain &Main)
{
    // Null until the window is first wanted, which viewItemsAreCheckableAndStartUnchecked relies
    // on.
    return Main.findChild<TTiledPreviewWindow *>();
}

TPaletteWindow *PaletteWindow(TMain &Main)
{
    return Main.findChild<TPaletteWindow *>();
}

// Through the tool window, as the pointer would, so that leaving a widget is noticed too.
void PointAt(QWidget *Widget, QPoint Point)
{
    // The point is mapped into the top-level window's coordinates and the move is sent to that
    // window's handle, so Qt delivers enter and leave events itself.
    QTest::mouseMove(Widget->window()->windowHandle(), Widget->mapTo(Widget->window(), Point));
}

// The pictures are drawn in device pixels: on a scaled screen (the suite also
// runs these tests with QT_SCALE_FACTOR=2) a zoom covers more of them.
int DeviceZoom(int Zoom)
{
    // For example zoom 3 at a device pixel ratio of 2 gives 6, and at ratio 1 stays 3; qRound
    // keeps fractional ratios whole.
    return qRound(Zoom * qApp->devicePixelRatio());
}

QImage ExpectedTiled(const TMain &Main, int Level, int Zoom)
{
    QImage Picture;
    // DrawTiledLevel fills Picture from scratch, giving an independent reference to compare the
    // window's picture with.
    DrawTiledLevel(Picture, CurrentPixels(Main), GamePalette(Main), Level, DeviceZoom(Zoom));
    return Picture;
}

QImage ExpectedGrid(const TMain &Main)
{
    QImage Picture;
    // The cell never shrinks below DefaultPaletteCell: at ratio 2 it doubles, while at a ratio
    // under 1 it stays at the default.
    const int Cell = std::max(DefaultPaletteCell, qRound(DefaultPaletteCell * qApp->devicePixelRatio()));
    // The entries the current slot uses are passed so the reference marks them as the window does.
    DrawPaletteGrid(Picture, GamePalette(Main), UsedEntries(CurrentPixels(Main)), Cell);
    // The painting entries as every start has them: primary 0, secondary 255.
    FrameBrushEntries(Picture, Cell, 0, 255);
    return Picture;
}

// A palette file whose 6-bit values make every entry differ from the default.
QByteArray MakePaletteBytes()
{
    // Masking with 63 keeps each byte in 0..63; for example i = 0 gives 3 and i = 13 gives 68 & 63
    // = 4.
    QByteArray Bytes(PaletteFileBytes, '\0');
    for (int i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<char>((i * 5 + 3) & 63);
    return Bytes;
}

} // namespace

// Drives the View menu items, keys and pointer through TEditor and compares what the windows show
// with pictures drawn here by the same painting functions.
class ToolWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so each one gets a fresh, empty temporary folder.
    void init();

    void viewItemsAreCheckableAndStartUnchecked();
    void itemsOpenAndCloseTheirWindowsInStep();
    void shortcutsToggleTheWindows();
    void windowsAreToolWindowsOfTheMainWindow();

    void windowsFollowTheDocument();
    void closedWindowsDoNoWorkAndCatchUpWhenOpened();
    void zoomAndLevelRedrawTheSameArea();

    void tiledStatusNamesThePixelUnderThePointer_data();
    void tiledStatusNamesThePixelUnderThePointer();
    void paletteStatusNamesTheSwatchUnderThePointer_data();
    void paletteStatusNamesTheSwatchUnderThePointer();

private:
    // Held by pointer so init can replace it; the old folder is removed when it is replaced.
    std::unique_ptr<QTemporaryDir> Folder;
    QString PathOf(const QString &Name) const { return Folder->filePath(Name); }
    // Opens both tool windows through their menu items, on a document whose every slot differs.
    void OpenFloorsAndWindows(TEditor &Editor, int Seed);
};

void ToolWindowsTest::init()
{
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
}

void ToolWindowsTest::OpenFloorsAndWindows(TEditor &Editor, int Seed)
{
    QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(Seed)));
    QVERIFY(Editor.ShowActive());
    Editor.mViewTiledPreview->trigger();
    Editor.mViewPalette->trigger();
    QVERIFY(TiledWindow(Editor.Main) && TiledWindow(Editor.Main)->isVisible());
    QVERIFY(PaletteWindow(Editor.Main) && PaletteWindow(Editor.Main)->isVisible());
}

void ToolWindowsTest::viewItemsAreCheckableAndStartUnchecked()
{
    TEditor Editor;
    // The menu bar ends with View, Help, whatever menus come before them.
    const QList<QAction *> Top = Editor.MainMenu1->actions();
    QVERIFY(Top.size() >= 3);
    // The second-to-last top-level action carries the View menu.
    QCOMPARE(Top[Top.size() - 2]->menu(), Editor.mView);
    QCOMPARE(Top.last()->menu(), Editor.mHelp);

    // View holds exactly these three items, in this order.
    QCOMPARE(Editor.mView->actions(),
             (QList<QAction *>{Editor.mViewTiledPreview, Editor.mViewPalette,
                               Editor.Main.findChild<QAction *>(u"mViewFloorView"_s)}));
    for (QAction *Item : Editor.mView->actions()) {
        QVERIFY(Item->isCheckable());
        QVERIFY(!Item->isChecked()); // closed at every start
    }
    // Nothing is made before it is first wanted.
    QVERIFY(!TiledWindow(Editor.Main));
    QVERIFY(!PaletteWindow(Editor.Main));
}

void ToolWindowsTest::itemsOpenAndCloseTheirWindowsInStep()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());
    struct TCase {
        QAction *Item;
        QString Title;
        // Looked up after the trigger, since the window does not exist before its first use.
        std::function<QWidget *(TMain &)> Window;
    };
    const TCase Cases[] = {
        {Editor.mViewTiledPreview, u"Tiled Preview"_s, [](TMain &Main) { return TiledWindow(Main); }},
        {Editor.mViewPalette, u"Palette"_s, [](TMain &Main) { return PaletteWindow(Main); }},
    };
    for (const TCase &Case : Cases) {
        QAction *Item = Case.Item;

        Item->trigger();
        QWidget *Window = Case.Window(Editor.Main);
        QVERIFY(Window);
        QVERIFY(Window->isVisible());
        QVERIFY(Item->isChecked());
        QCOMPARE(Window->windowTitle(), Case.Title);

        Item->trigger();
        QVERIFY(!Window->isVisible());
        QVERIFY(!Item->isChecked());

        Item->trigger();
        // Reopening shows the same window object rather than making a new one.
        QCOMPARE(Case.Window(Editor.Main), Window); // the same window again
        QVERIFY(Window->isVisible());

        // Closing the window the way its title bar does unchecks the item.
        QVERIFY(Window->close());
        QVERIFY(!Window->isVisible());
        QVERIFY(!Item->isChecked());

        Item->trigger();
        QVERIFY(Window->isVisible());
        QVERIFY(Item->isChecked());
    }
    // Each item minds its own window only.
    Editor.mViewPalette->trigger();
    QVERIFY(TiledWindow(Editor.Main)->isVisible());
    QVERIFY(!PaletteWindow(Editor.Main)->isVisible());
}

void ToolWindowsTest::shortcutsToggleTheWindows()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());

    QTest::keyClick(&Editor.Main, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(TiledWindow(Editor.Main) && TiledWindow(Editor.Main)->isVisible());
    // The main window is made active again before each shortcut so the key press reaches it.
    QApplication::setActiveWindow(&Editor.Main);
    QTest::keyClick(&Editor.Main, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(PaletteWindow(Editor.Main) && PaletteWindow(Editor.Main)->isVisible());

    QApplication::setActiveWindow(&Editor.Main);
    QTest::keyClick(&Editor.Main, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!TiledWindow(Editor.Main)->isVisible());
    QVERIFY(!Editor.mViewTiledPreview->isChecked());
    QVERIFY(PaletteWindow(Editor.Main)->isVisible());

    // From the palette window itself: the main window's shortcuts reach through its tool
    // windows, so Ctrl+L closes it and Ctrl+T opens the tiled preview.
    QApplication::setActiveWindow(PaletteWindow(Editor.Main));
    QVERIFY(QTest::qWaitForWindowActive(PaletteWindow(Editor.Main)));
    QTest::keyClick(PaletteWindow(Editor.Main), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(TiledWindow(Editor.Main)->isVisible());
    QTest::keyClick(PaletteWindow(Editor.Main), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!PaletteWindow(Editor.Main)->isVisible());
    QVERIFY(!Editor.mViewPalette->isChecked());
}

void ToolWindowsTest::windowsAreToolWindowsOfTheMainWindow()
{
    // Held by pointer so the editor can be destroyed in the middle of the test.
    auto Editor = std::make_unique<TEditor>();
    QVERIFY(Editor->ShowActive());
    Editor->mViewTiledPreview->trigger();
    Editor->mViewPalette->trigger();
    const QList<QWidget *> Windows = {TiledWindow(Editor->Main), PaletteWindow(Editor->Main)};
    for (QWidget *Window : Windows) {
        QVERIFY(Window->isWindow());
        QCOMPARE(Window->windowType(), Qt::Tool);
        QCOMPARE(Window->parentWidget(), &Editor->Main);
        QVERIFY(!Window->isModal());
    }
    // The main window stays usable while they are open.
    Editor->ClickSlot(9);
    QCOMPARE(Editor->Main.document().current(), 9);

    // They go with the main window.
    QPointer<QWidget> Tiled = Windows[0];
    QPointer<QWidget> Palette = Windows[1];
    Editor.reset();
    QVERIFY(Tiled.isNull());
    QVERIFY(Palette.isNull());
}

void ToolWindowsTest::windowsFollowTheDocument()
{
    TEditor Editor;
    OpenFloorsAndWindows(Editor, 3);
    TTiledPreviewWindow *Tiled = TiledWindow(Editor.Main);
    TPaletteWindow *Palette = PaletteWindow(Editor.Main);
    // Compares both windows with freshly drawn references; Step names the stage in any failure
    // message.
    const auto Check = [&](const char *Step) {
        QVERIFY2(Tiled->picture() == ExpectedTiled(Editor.Main, 0, DefaultTiledZoom), Step);
        QVERIFY2(Palette->picture() == ExpectedGrid(Editor.Main), Step);
        QVERIFY2(Palette->usedEntries() == UsedEntries(CurrentPixels(Editor.Main)), Step);
        // The used-entries text must match the count of entries the current slot uses.
        QVERIFY2(Palette->usedText() == UsedEntriesText(static_cast<int>(Palette->usedEntries().count())), Step);
    };
    Check("after opening");
    QImage Before = Tiled->picture();

    Editor.ClickSlot(20);
    QCOMPARE(Editor.Main.document().current(), 20);
    Check("after selecting slot 20");
    // The document's slots all differ, so slot 20's tiled picture differs from slot 0's.
    QVERIFY(Tiled->picture() != Before);

    Before = Tiled->picture();
    Editor.btMirror->click();
    Check("after Mirror");
    // mirrored(true, false) flips left to right, so Mirror on the slot flips the whole tiled
    // picture that way.
    QCOMPARE(Tiled->picture(), Before.mirrored(true, false));
    Editor.mEditUndo->trigger();
    Check("after Undo");
    QCOMPARE(Tiled->picture(), Before);
    Editor.mEditRedo->trigger();
    Check("after Redo");
    QCOMPARE(Tiled->picture(), Before.mirrored(true, false));

    QVERIFY(WriteBytes(PathOf(u"game.pal"_s), MakePaletteBytes()));
    const QImage GridBefore = Palette->picture();
    // The queued answer stands in for the file chosen in the open dialog.
    Editor.Script->FileAnswers << PathOf(u"game.pal"_s);
    Editor.mFileOpenPALFile->trigger();
    QVERIFY(Editor.Script->Messages.isEmpty());
    Check("after loading a palette");
    // Every entry of the loaded palette differs from the default, so the grid must change.
    QVERIFY(Palette->picture() != GridBefore);

    // Another file: the selection goes back to slot 0, in the loaded palette.
    QVERIFY(WriteBytes(PathOf(u"FLOORS.2"_s), MakeFloorsBytes(11)));
    Before = Tiled->picture();
    Editor.Script->FileAnswers << PathOf(u"FLOORS.2"_s);
    Editor.mFileOpen->trigger();
    QCOMPARE(Editor.Main.document().current(), 0);
    Check("after opening another file");
    QVERIFY(Tiled->picture() != Before);

    // A Yes is queued for a message box; the Mirror before it gives Revert an edit to throw away.
    Editor.Script->MessageAnswers << QMessageBox::Yes;
    Editor.btMirror->click();
    Editor.btRevert->click();
    Check("after Revert");
}

void ToolWindowsTest::closedWindowsDoNoWorkAndCatchUpWhenOpened()
{
    TEditor Editor;
    OpenFloorsAndWindows(Editor, 5);
    TTiledPreviewWindow *Tiled = TiledWindow(Editor.Main);
    TPaletteWindow *Palette = PaletteWindow(Editor.Main);
    // Triggering both items again closes both windows.
    Editor.mViewTiledPreview->trigger();
    Editor.mViewPalette->trigger();
    // cacheKey changes whenever an image is redrawn, so an unchanged key shows that no drawing
    // happened while closed.
    const qint64 TiledKey = Tiled->picture().cacheKey();
    const qint64 GridKey = Palette->picture().cacheKey();
    const QString UsedBefore = Palette->usedText();

    Editor.ClickSlot(40);
    Editor.btMirror->click();
    QCOMPARE(Tiled->picture().cacheKey(), TiledKey);
    QCOMPARE(Palette->picture().cacheKey(), GridKey);
    QCOMPARE(Palette->usedText(), UsedBefore);

    // Reopening must redraw to the document's present state, slot 40 mirrored.
    Editor.mViewTiledPreview->trigger();
    Editor.mViewPalette->trigger();
    QCOMPARE(Tiled->picture(), ExpectedTiled(Editor.Main, 0, DefaultTiledZoom));
    QCOMPARE(Palette->picture(), ExpectedGrid(Editor.Main));
}

void ToolWindowsTest::zoomAndLevelRedrawTheSameArea()
{
    TEditor Editor;
    OpenFloorsAndWindows(Editor, 7);
    TTiledPreviewWindow *Tiled = TiledWindow(Editor.Main);
    auto *Zoom = Tiled->findChild<QSpinBox *>(u"seZoom"_s);
    auto *Level = Tiled->findChild<QComboBox *>(u"cbLevel"_s);
    QVERIFY(Zoom && Level);
    QCOMPARE(Zoom->minimum(), 1);
    QCOMPARE(Zoom->maximum(), 8);
    QCOMPARE(Zoom->value(), 2);
    // Four levels to choose from, starting at level 0.
    QCOMPARE(Level->count(), 4);
    QCOMPARE(Level->currentIndex(), 0);

    // The loop ends on zoom 3, which the size check after it relies on.
    for (const int Z : {1, 8, 3}) {
        Zoom->setValue(Z);
        for (int L = 0; L < MipLevelCount; ++L) {
            Level->setCurrentIndex(L);
            // Each picture pixel covers DeviceZoom(Z) device pixels; at zoom 8 and ratio 1 the
            // picture is 1536 x 1536.
            QCOMPARE(Tiled->picture().size(), QSize(192 * DeviceZoom(Z), 192 * DeviceZoom(Z)));
            QVERIFY2(Tiled->picture() == ExpectedTiled(Editor.Main, L, Z), qPrintable(QString::number(L)));
        }
    }
    // The shown picture is the drawn one, one picture pixel to one device pixel.
    auto *View = Tiled->findChild<QWidget *>(u"pbTiled"_s);
    QVERIFY(View);
    // In logical pixels the view is 192 times the zoom, whatever the device pixel ratio.
    QCOMPARE(View->size(), QSize(192 * 3, 192 * 3));
    QImage Shown = View->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Shown.setDevicePixelRatio(1); // compared as device pixels
    QCOMPARE(Shown, Tiled->picture());
}

void ToolWindowsTest::tiledStatusNamesThePixelUnderThePointer_data()
{
    QTest::addColumn<int>("Level");
    QTest::addColumn<QPoint>("Point");
    QTest::addColumn<QPoint>("Pixel");

    // Zoom 2: a level-0 pixel is 2 x 2, a level-2 pixel 8 x 8; copies repeat every 128.
    QTest::newRow("level 0, first copy") << 0 << QPoint(25, 81) << QPoint(12, 40);
    // 128 * 2 + 25 = 281, and 281 - 256 = 25 falls on the same level-0 pixel 12 as the first row;
    // likewise 128 + 81 = 209 gives 81 and pixel 40.
    QTest::newRow("level 0, last copy") << 0 << QPoint(128 * 2 + 25, 128 + 81) << QPoint(12, 40);
    // 383 - 256 = 127 and 127 / 2 = 63: the last pixel of the third copy in each direction.
    QTest::newRow("level 0, far corner") << 0 << QPoint(383, 383) << QPoint(63, 63);
    // At level 2 a pixel is 8 x 8, so 100 / 8 = 12 and 31 / 8 = 3.
    QTest::newRow("level 2") << 2 << QPoint(100, 31) << QPoint(12, 3);
    // 255 - 128 = 127, and at level 3 a pixel is 16 wide at zoom 2, so 127 / 16 = 7.
    QTest::newRow("level 3, second copy") << 3 << QPoint(128 + 127, 0) << QPoint(7, 0);
}

void ToolWindowsTest::tiledStatusNamesThePixelUnderThePointer()
{
    QFETCH(int, Level);
    QFETCH(QPoint, Point);
    QFETCH(QPoint, Pixel);
    TEditor Editor;
    OpenFloorsAndWindows(Editor, 9);
    TTiledPreviewWindow *Tiled = TiledWindow(Editor.Main);
    // The level is set before the pointer moves, so the status is read at that level.
    Tiled->setLevel(Level);
    auto *View = Tiled->findChild<QWidget *>(u"pbTiled"_s);
    auto *Status = Tiled->findChild<QLabel *>(u"lbStatus"_s);
    QVERIFY(View && Status);
    QVERIFY(QTest::qWaitForWindowExposed(Tiled));
    // Nothing is named before the pointer first enters the picture.
    QCOMPARE(Status->text(), QString());

    PointAt(View, Point);
    // PixelAddress turns a level and a pixel into a position in the slot's pixels, whose value is
    // the palette index.
    const int Index = CurrentPixels(Editor.Main)[PixelAddress(Level, Pixel.x(), Pixel.y())];
    const TPalette &Palette = GamePalette(Editor.Main);
    const QString Expected = u"x %1, y %2 — index %3 (%4, %5, %6)"_s.arg(Pixel.x())
                                 .arg(Pixel.y())
                                 .arg(Index)
                                 .arg(Palette.Red[Index])
                                 .arg(Palette.Green[Index])
                                 .arg(Palette.Blue[Index]);
    // QTRY waits, since the pointer events may arrive only after the event loop runs.
    QTRY_COMPARE(Status->text(), Expected);
    QCOMPARE(Tiled->statusText(), Expected);

    // An edit under a still pointer shows at once.
    Editor.btMirror->click();
    const int Mirrored = CurrentPixels(Editor.Main)[PixelAddress(Level, Pixel.x(), Pixel.y())];
    // Only the index is checked; the colour follows from it in the same palette.
    QVERIFY(Status->text().contains(u"index "_s + QString::number(Mirrored) + u" ("_s));

    // Off the picture, onto the level chooser: nothing is named.
    PointAt(Tiled->findChild<QComboBox *>(u"cbLevel"_s), QPoint(5, 5));
    QTRY_COMPARE(Status->text(), QString());
}

void ToolWindowsTest::paletteStatusNamesTheSwatchUnderThePointer_data()
{
    QTest::addColumn<QPoint>("Point");
    QTest::addColumn<QString>("Expected");

    // C is the cell size in logical pixels; the rows imply 16 entries a row, so row 3, column 12
    // is entry 60 and row 12, column 0 is entry 192.
    const int C = DefaultPaletteCell;
    QTest::newRow("entry 0, top left") << QPoint(
        1, 1) << u"index 0: %1, %2, %3"_s.arg(DefaultPalette[0][0]).arg(DefaultPalette[0][1]).arg(DefaultPalette[0][2]);
    QTest::newRow("entry 60, shared with 165")
        << QPoint(12 * C + 10, 3 * C + 10) << u"index 60: 100, 8, 8 — same as 165"_s;
    QTest::newRow("entry 192, shared twice")
        << QPoint(0 * C + 5, 12 * C + 19) << u"index 192: 20, 20, 12 — same as 96, 112"_s;
    // x = C lies on the line between cells 0 and 1, so no entry is named.
    QTest::newRow("grid line") << QPoint(C, 10) << QString();
}

void ToolWindowsTest::paletteStatusNamesTheSwatchUnderThePointer()
{
    QFETCH(QPoint, Point);
    QFETCH(QString, Expected);
    TEditor Editor;
    OpenFloorsAndWindows(Editor, 13);
    TPaletteWindow *Palette = PaletteWindow(Editor.Main);
    auto *View = Palette->findChild<QWidget *>(u"pbPalette"_s);
    auto *Entry = Palette->findChild<QLabel *>(u"lbEntry"_s);
    QVERIFY(View && Entry);
    QVERIFY(QTest::qWaitForWindowExposed(Palette));

    // Moved in from elsewhere first, so that a blank expectation is not met by default.
    PointAt(View, QPoint(2 * DefaultPaletteCell + 5, 5));
    // The pointer first rests on entry 2, in the third cell of the top row.
    QTRY_VERIFY(Entry->text().startsWith(u"index 2: "_s));
    PointAt(View, Point);
    QTRY_COMPARE(Entry->text(), Expected);
    // entryText() must agree with the label the window shows.
    QCOMPARE(Palette->entryText(), Expected);
}

// QTEST_MAIN makes the application object and runs init before every test slot.
QTEST_MAIN(ToolWindowsTest)
#include "ToolWindowsTest.moc"
