// The main window: start-up state, selection by clicks, the frame, the flag
// editor, the caption, and the layout with its menu and dialog settings.

#include "WindowFixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// A FLOORS file whose levels differ from slot to slot and pixel to pixel.
QByteArray PatternFile()
{
    // Each slot's record starts SlotRecordBytes apart after the FlagBytes flag area, and only its
    // first SlotPixelBytes get the pattern; the rest stays zero. The value (i + Slot * 5) % 254
    // shifts by 5 per slot and wraps below 254, so slot 1 pixel 0 is 5 and slot 0 pixel 254 is 0
    // again.
    QByteArray Bytes(FloorsFileBytes, '\0');
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        for (int i = 0; i < SlotPixelBytes; ++i)
            Bytes[FlagBytes + Slot * SlotRecordBytes + i] = static_cast<char>((i + Slot * 5) % 254);
    return Bytes;
}

// A FLOORS file of zeros but for the flags given.
QByteArray FileWithFlags(const QList<std::pair<int, int>> &Flags)
{
    // The flag of a slot sits at byte offset Slot, so the pairs write straight into the leading
    // flag area; a flag above 127, such as 200, is kept as its raw byte by the cast.
    QByteArray Bytes(FloorsFileBytes, '\0');
    for (const auto &[Slot, Flag] : Flags)
        Bytes[Slot] = static_cast<char>(Flag);
    return Bytes;
}

// Slots are 64x64 tiles in 8 columns, so slot 10 spans x 128..191 and y 64..127; true only on that
// tile's one-pixel border ring.
bool OnFrame(int X, int Y, int Slot)
{
    const int Left = (Slot % 8) * 64, Top = (Slot / 8) * 64;
    const bool InTile = X >= Left && X <= Left + 63 && Y >= Top && Y <= Top + 63;
    return InTile && (X == Left || X == Left + 63 || Y == Top || Y == Top + 63);
}

// The colour the selection frame must be drawn in on the view.
const QColor Red(255, 0, 0);

// One file of every kind the dialogs tell apart, sorted as the listings are compared.
QStringList AllSampleFiles()
{
    // Sorted by code unit, so the upper-case FLOORS names come before the lower-case ones, which
    // matches a QStringList::sort of the listed rows.
    return {u"FLOORS"_s, u"FLOORS.001"_s, u"FLOORS.bak"_s, u"FLOORSX"_s,   u"a.png"_s, u"b.jpg"_s,
            u"c.jpeg"_s, u"d.bmp"_s,      u"e.gif"_s,      u"notes.txt"_s, u"x.pal"_s};
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows that its
// namesake fetches with QFETCH.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void clickSelectsSlot_data();
    void clickSelectsSlot();
    void otherButtonsAndPressesBeyondTheAtlasSelectNothing();
    void clickOnCurrentTileRequestsNoRepaint();
    void frameOnTheView_data();
    void frameOnTheView();
    void flagEditorFollowsTheSelection();
    void typedFlagIsBroughtIntoRange_data();
    void typedFlagIsBroughtIntoRange();
    void caption_data();
    void caption();
    void captionUntouchedForTheSamePath();
    void layoutCaptionsAndGeometry();
    void menuAndShortcuts();
    void shortcutsReachTheirCommands();
    void tabOrder();
    void dialogSettings();
    void realFileDialogFollowsItsDescription();
    void realFileDialogShowsCaptionsAndFilters_data();
    void realFileDialogShowsCaptionsAndFilters();
    void realFileDialogRefusesAMissingFolder();
    void realQuestionBoxEscapeIsNotYes();
};

// A fresh editor must start untitled, on slot 0 with flag 0, with an all-white 512x512 atlas and
// the frame on slot 0.
void MainWindowTest::startUpState()
{
    TEditor Editor;
    TMain &Main = Editor.Main;

    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor"_s);
    QCOMPARE(Editor.seFlag->value(), 0);
    QCOMPARE(Main.document().current(), 0);
    QVERIFY(Main.document().fileName().isEmpty());

    QCOMPARE(Main.atlas().size(), QSize(512, 512));
    const QImage Atlas = Main.atlas().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            QCOMPARE(Atlas.pixel(x, y), qRgb(255, 255, 255));

    // Every pixel is index 0, (4, 4, 4); the areas the levels do not cover are black.
    const QImage Preview = Editor.PreviewShown();
    // The preview is 64 wide and 96 tall; the condition below keeps the full 64x64 square plus
    // bands 32, 48 and 56 wide ending at rows 96, 80 and 72. For example (40, 70) falls in the
    // 48-wide band and must be index 0's colour, while (40, 85) lies past every band and must be
    // black.
    QCOMPARE(Preview.size(), QSize(64, 96));
    const QColor Entry0(4, 4, 4), Black(0, 0, 0);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool Level = y < 64 || (x < 32 && y < 96) || (x < 48 && y < 80) || (x < 56 && y < 72);
            QCOMPARE(ColorAt(Preview, x, y), Level ? Entry0 : Black);
        }

    // The view shows the white atlas with the frame around slot 0.
    Main.show();
    // Waiting for exposure makes the grab below show the view as it is really painted.
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    // grab() renders the view widget itself, frame included, so it is compared pixel by pixel with
    // the white atlas and the ring.
    const QImage View = Editor.pbAtlas->grab().toImage();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            QCOMPARE(ColorAt(View, x, y), OnFrame(x, y, 0) ? Red : QColor(Qt::white));
}

void MainWindowTest::clickSelectsSlot_data()
{
    QTest::addColumn<QPoint>("Position");
    QTest::addColumn<int>("Slot");
    // The slot is (y / 64) * 8 + x / 64: (511, 511) gives 7 * 8 + 7 = 63, and (130, 70) gives 1 *
    // 8 + 2 = 10.
    QTest::newRow("top left corner") << QPoint(0, 0) << 0;
    QTest::newRow("bottom right corner") << QPoint(511, 511) << 63;
    QTest::newRow("column 2, row 1") << QPoint(130, 70) << 10;
    QTest::newRow("first pixel of slot 1") << QPoint(64, 0) << 1;
    QTest::newRow("first pixel of slot 8") << QPoint(0, 64) << 8;
}

void MainWindowTest::clickSelectsSlot()
{
    QFETCH(QPoint, Position);
    QFETCH(int, Slot);
    TEditor Editor;
    TMain &Main = Editor.Main;
    // Each slot gets its own flag 100 + i, at most 163, so the spin box value tells which slot was
    // picked and any stray write would show.
    QList<std::pair<int, int>> Flags;
    for (int i = 0; i < SlotCount; ++i)
        Flags.append({i, 100 + i});
    QVERIFY(Editor.OpenFloorsBytes(FileWithFlags(Flags)));
    // Starting from 37, which no row expects, makes every click a real change of selection, so a
    // repaint must follow.
    Editor.ClickSlot(37);
    QCOMPARE(Main.document().current(), 37);

    const int Before = Editor.Repaints();
    Editor.ClickAtlas(Position.x(), Position.y());
    QCOMPARE(Main.document().current(), Slot);
    QCOMPARE(Editor.seFlag->value(), 100 + Slot);
    QVERIFY(Editor.Repaints() > Before);
    // Selecting only reads flags; every one must be as loaded.
    for (int i = 0; i < SlotCount; ++i)
        QCOMPARE(Main.document().floorSet().Flags[i], 100 + i);
}

void MainWindowTest::otherButtonsAndPressesBeyondTheAtlasSelectNothing()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    // (200, 200) is column 3, row 3, so slot 27.
    Editor.ClickAtlas(200, 200);
    QCOMPARE(Main.document().current(), 27);

    const int Before = Editor.Repaints();
    // Right and middle buttons must neither select nor repaint; the count is checked after the
    // presses beyond the atlas too.
    Editor.ClickAtlas(130, 70, Qt::RightButton);
    Editor.ClickAtlas(130, 70, Qt::MiddleButton);
    QCOMPARE(Main.document().current(), 27);

    // A larger view (a scaled screen) would deliver presses beyond the atlas;
    // they must never name a slot outside 0..63.
    // Sent to the view itself, since the window's pointer cannot reach there.
    for (const QPoint Beyond : {QPoint(512, 10), QPoint(10, 512), QPoint(700, 900), QPoint(-1, 5)}) {
        // The positions are in the view's own coordinates, one pixel past each edge and far off,
        // and -1 on the left; none may move the selection from 27.
        QTest::mouseClick(Editor.pbAtlas, Qt::LeftButton, {}, Beyond);
        QCOMPARE(Main.document().current(), 27);
    }
    QCOMPARE(Editor.Repaints(), Before);
}

void MainWindowTest::clickOnCurrentTileRequestsNoRepaint()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));
    // (130, 70) selects slot 10.
    Editor.ClickAtlas(130, 70);
    QCOMPARE(Main.document().current(), 10);

    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();
    // (190, 127) is still column 2, row 1, the bottom-right corner of slot 10, so this click names
    // the current slot.
    Editor.ClickAtlas(190, 127);
    // The double click goes to the window handle, so the point inside slot 10 is mapped from the
    // view to window coordinates first.
    QTest::mouseDClick(Main.windowHandle(), Qt::LeftButton, {}, Editor.pbAtlas->mapTo(&Main, QPoint(129, 64)));
    QCOMPARE(Main.document().current(), 10);
    QCOMPARE(Editor.Repaints(), Repaints);
    // The preview key staying the same shows the preview was not rebuilt for a click on the
    // current tile.
    QCOMPARE(Editor.PreviewKey(), Preview);
}

void MainWindowTest::frameOnTheView_data()
{
    QTest::addColumn<int>("Slot");
    QTest::addColumn<QPoint>("TopLeft");
    QTest::addColumn<QPoint>("BottomRight");
    // Slot 63 is column 7, row 7, so its tile runs 448..511 on both axes; slot 9 is column 1, row
    // 1, giving 64..127.
    QTest::newRow("slot 63") << 63 << QPoint(448, 448) << QPoint(511, 511);
    QTest::newRow("slot 9") << 9 << QPoint(64, 64) << QPoint(127, 127);
}

void MainWindowTest::frameOnTheView()
{
    QFETCH(int, Slot);
    QFETCH(QPoint, TopLeft);
    QFETCH(QPoint, BottomRight);
    TEditor Editor;
    TMain &Main = Editor.Main;
    // The pattern makes the atlas vary from pixel to pixel, so a frame pixel cannot pass for atlas
    // content.
    QVERIFY(Editor.OpenFloorsBytes(PatternFile()));
    const QImage AtlasBefore = Main.atlas();
    Editor.ClickSlot(Slot);

    const QImage View = Editor.pbAtlas->grab().toImage();
    QCOMPARE(ColorAt(View, TopLeft.x(), TopLeft.y()), Red);
    QCOMPARE(ColorAt(View, BottomRight.x(), BottomRight.y()), Red);
    QCOMPARE(ColorAt(View, BottomRight.x(), TopLeft.y()), Red);
    QCOMPARE(ColorAt(View, TopLeft.x(), BottomRight.y()), Red);
    // The pixel diagonally inside the corner is off the ring, which is one pixel wide.
    QVERIFY(ColorAt(View, TopLeft.x() + 1, TopLeft.y() + 1) != Red);

    // Everywhere off the ring the view is the atlas, unscaled; the atlas
    // itself never gets the frame.
    QCOMPARE(Main.atlas(), AtlasBefore);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (OnFrame(x, y, Slot))
                QCOMPARE(ColorAt(View, x, y), Red);
            else
                QCOMPARE(ColorAt(View, x, y), ColorAt(Main.atlas(), x, y));
}

void MainWindowTest::flagEditorFollowsTheSelection()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    // Only slots 2 and 5 get nonzero flags, 200 and 7; every other flag must stay 0 to the end.
    QVERIFY(Editor.OpenFloorsBytes(FileWithFlags({{2, 200}, {5, 7}})));

    Editor.ClickSlot(2);
    QCOMPARE(Editor.seFlag->value(), 200);
    Editor.ClickSlot(5);
    QCOMPARE(Editor.seFlag->value(), 7);
    QCOMPARE(Main.document().floorSet().Flags[2], 200);
    QCOMPARE(Main.document().floorSet().Flags[5], 7);

    // Selecting all makes the typed digits replace the old value rather than join it.
    Editor.seFlag->selectAll();
    QTest::keyClicks(Editor.seFlag, u"100"_s);
    QTest::keyClick(Editor.seFlag, Qt::Key_Return);
    QCOMPARE(Main.document().floorSet().Flags[5], 100);
    QCOMPARE(Main.document().floorSet().Flags[2], 200);

    Editor.ClickSlot(2);
    QCOMPARE(Editor.seFlag->value(), 200);
    Editor.ClickSlot(5);
    QCOMPARE(Editor.seFlag->value(), 100);

    // The editor's own limits keep the byte a plain 0..255.
    Editor.seFlag->selectAll();
    // No Return follows, yet the flag already reads 255: the value reaches the document as it is
    // typed.
    QTest::keyClicks(Editor.seFlag, u"255"_s);
    QCOMPARE(Main.document().floorSet().Flags[5], 255);
    // Up at the maximum leaves 255 rather than wrapping to 0.
    QTest::keyClick(Editor.seFlag, Qt::Key_Up);
    QCOMPARE(Main.document().floorSet().Flags[5], 255);
    QCOMPARE(Editor.seFlag->minimum(), 0);
    QCOMPARE(Editor.seFlag->maximum(), 255);
    for (int i = 0; i < SlotCount; ++i)
        if (i != 2 && i != 5)
            QCOMPARE(Main.document().floorSet().Flags[i], 0);
}

void MainWindowTest::typedFlagIsBroughtIntoRange_data()
{
    QTest::addColumn<QString>("Typed");
    // The key that ends the entry: Enter, or Tab that takes the focus away.
    QTest::addColumn<int>("Finish");
    QTest::addColumn<int>("Stored");
    // Each row types a value and ends it with the given key; Stored is what the spin box and the
    // flag must hold afterwards.
    QTest::newRow("300, Enter") << u"300"_s << int(Qt::Key_Return) << 255;
    QTest::newRow("300, focus leaves") << u"300"_s << int(Qt::Key_Tab) << 255;
    QTest::newRow("-5, Enter") << u"-5"_s << int(Qt::Key_Return) << 0;
    QTest::newRow("-5, focus leaves") << u"-5"_s << int(Qt::Key_Tab) << 0;
    QTest::newRow("256") << u"256"_s << int(Qt::Key_Return) << 255;
    // A number too long for any integer still ends at the top of the range, and one far below ends
    // at 0.
    QTest::newRow("more digits than any integer") << u"123456789012345678901234"_s << int(Qt::Key_Return) << 255;
    QTest::newRow("far below") << u"-123456789012345678901234"_s << int(Qt::Key_Tab) << 0;
    QTest::newRow("in range") << u"42"_s << int(Qt::Key_Return) << 42;
    // The letter is refused as it is typed, so the digits left read 12.
    QTest::newRow("letters are refused") << u"1x2"_s << int(Qt::Key_Return) << 12;
}

// Typed through the keyboard into the real window: an out-of-range number is
// brought into range when the entry ends, and that is the value stored.
void MainWindowTest::typedFlagIsBroughtIntoRange()
{
    QFETCH(QString, Typed);
    QFETCH(int, Finish);
    QFETCH(int, Stored);
    TEditor Editor;
    TMain &Main = Editor.Main;
    // Slot 4's flag of 77 is the witness that only the current slot is written.
    QVERIFY(Editor.OpenFloorsBytes(FileWithFlags({{3, 9}, {4, 77}})));
    // The window must be active for the keys below to reach the focused spin box.
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(3);
    Editor.seFlag->setFocus();
    // Focus arrives through the event loop, so the check retries until the spin box has it.
    QTRY_VERIFY(Editor.seFlag->hasFocus());
    Editor.seFlag->selectAll();

    QTest::keyClicks(Editor.seFlag, Typed);
    // The finishing key goes to whichever widget has focus, as a real key press would; with Tab
    // the spin box loses focus and its text is settled then.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(Finish));
    QCOMPARE(Editor.seFlag->value(), Stored);
    QCOMPARE(Editor.seFlag->text(), QString::number(Stored));
    // The document holds the brought-in number, not the raw text.
    QCOMPARE(int(Main.document().floorSet().Flags[3]), Stored);
    if (Finish == Qt::Key_Tab)
        QVERIFY(!Editor.seFlag->hasFocus());

    // Only the current slot's flag changed, and it stays when the selection moves on and back.
    QCOMPARE(int(Main.document().floorSet().Flags[4]), 77);
    Editor.ClickSlot(4);
    QCOMPARE(Editor.seFlag->value(), 77);
    Editor.ClickSlot(3);
    QCOMPARE(Editor.seFlag->value(), Stored);
}

void MainWindowTest::caption_data()
{
    QTest::addColumn<QString>("Path");
    QTest::addColumn<QString>("Caption");
    // displayName keeps only what follows the last separator of any kind; the drive-only row shows
    // that ':' counts, leaving FLOORS.002.
    QTest::newRow("backslashes") << u"D:\\data\\FLOORS.001"_s << u"Vorrel Floor Editor - FLOORS.001"_s;
    QTest::newRow("slashes") << u"/tmp/x/FLOORS"_s << u"Vorrel Floor Editor - FLOORS"_s;
    QTest::newRow("drive only") << u"C:FLOORS.002"_s << u"Vorrel Floor Editor - FLOORS.002"_s;
    QTest::newRow("bare name") << u"FLOORS.003"_s << u"Vorrel Floor Editor - FLOORS.003"_s;
    QTest::newRow("empty") << QString() << u"Vorrel Floor Editor"_s;
}

void MainWindowTest::caption()
{
    QFETCH(QString, Path);
    QFETCH(QString, Caption);
    // The name shown is cut at every system's separators, whatever this one
    // uses; the window shows it once the document belongs to a file of that name.
    const QString Name = TDocumentManager::displayName(Path);
    // An empty path gives an empty name and a nonempty path a nonempty one, so
    // Scratch.filePath(Name) below always names a file inside the folder.
    QCOMPARE(Name.isEmpty(), Path.isEmpty());
    TEditor Editor;
    QTemporaryDir Scratch;
    QVERIFY(Scratch.isValid());
    if (!Path.isEmpty()) {
        // The scripted dialog answers with this path, so Save As writes a real file under the
        // temporary folder and the document takes its name.
        Editor.Script->FileAnswers << Scratch.filePath(Name);
        Editor.mFileSaveAs->trigger();
        QCOMPARE(Editor.Main.document().fileName(), Scratch.filePath(Name));
    }
    // With no path the document stays untitled and the caption stays bare.
    QCOMPARE(ShownTitle(Editor.Main), Caption);
}

void MainWindowTest::captionUntouchedForTheSamePath()
{
    TEditor Editor;
    QTemporaryDir Scratch;
    QVERIFY(Scratch.isValid());
    Editor.Script->FileAnswers << Scratch.filePath(u"FLOORS"_s);
    Editor.mFileSaveAs->trigger();
    // The title is overwritten by hand so that any rewrite by the save would show.
    Editor.Main.setWindowTitle(u"kept"_s);
    // Saving to the path the document already has must leave the caption alone.
    Editor.mFileSave->trigger();
    QCOMPARE(Editor.Main.document().fileName(), Scratch.filePath(u"FLOORS"_s));
    QCOMPARE(ShownTitle(Editor.Main), u"kept"_s);
    // Case counts: another spelling is another path.
    Editor.Script->FileAnswers << Scratch.filePath(u"floors"_s);
    Editor.mFileSaveAs->trigger();
    // A path differing only in case is treated as new, so the caption is set again.
    QCOMPARE(ShownTitle(Editor.Main), u"Vorrel Floor Editor - floors"_s);
}

void MainWindowTest::layoutCaptionsAndGeometry()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    Main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Main));

    QCOMPARE(Editor.Label1->text(), u"Texture:"_s);
    QCOMPARE(Editor.Label2->text(), u"Flag:"_s);
    const QList<std::pair<QPushButton *, QString>> Buttons{
        {Editor.btCopy, u"&Copy"_s},     {Editor.btPaste, u"&Paste"_s},  {Editor.btOpen, u"&Open..."_s},
        {Editor.btSave, u"&Save..."_s},  {Editor.btReMip, u"Re-&Mip"_s}, {Editor.btMirror, u"M&irror"_s},
        {Editor.btRevert, u"&Revert"_s},
    };
    for (const auto &[Button, Text] : Buttons)
        QCOMPARE(Button->text(), Text);

    // The atlas: a one-pixel plain box around a 512x512 view, 5 pixels in.
    QCOMPARE(Editor.Panel1->frameShape(), QFrame::Box);
    QCOMPARE(Editor.Panel1->frameShadow(), QFrame::Plain);
    // 514 is the 512 view plus one border pixel on each side, and the view sits at (1, 1) inside
    // the frame.
    QCOMPARE(Editor.Panel1->geometry(), QRect(5, 5, 514, 514));
    QCOMPARE(Editor.pbAtlas->geometry(), QRect(1, 1, 512, 512));
    QCOMPARE(Editor.imgTexture->size(), QSize(64, 96));

    // One column beside the atlas, as wide as its widest control, with the
    // gaps 5 and 10 between the groups.
    const int Left = Editor.Panel1->geometry().right() + 1 + 5;
    QCOMPARE(Editor.plTexInfo->x(), Left);
    QCOMPARE(Editor.plTexInfo->y(), 5);
    QVERIFY(Editor.imgTexture->geometry().top() >= Editor.Label1->geometry().bottom());
    const QList<std::pair<QWidget *, int>> Column{
        {Editor.btCopy, 5},   {Editor.btPaste, 5},   {Editor.btOpen, 10}, {Editor.btSave, 5}, {Editor.btReMip, 10},
        {Editor.btMirror, 5}, {Editor.btRevert, 10}, {Editor.Label2, 10}, {Editor.seFlag, 5},
    };
    QWidget *Above = Editor.plTexInfo;
    for (const auto &[Control, Gap] : Column) {
        QCOMPARE(Control->x(), Left);
        // Only the label may be narrower than the buttons; every other control matches btCopy's
        // width.
        if (Control != Editor.Label2)
            QCOMPARE(Control->width(), Editor.btCopy->width());
        // Each control starts Gap pixels below the previous one's last row, e.g. 5 after btCopy,
        // 10 after btPaste.
        QCOMPARE(Control->y(), Above->geometry().bottom() + 1 + Gap);
        Above = Control;
    }
    QVERIFY(Editor.btCopy->width() >= 64);
    QVERIFY(Editor.btCopy->width() >= Editor.btCopy->sizeHint().width());
    QVERIFY(Editor.btOpen->width() >= Editor.btOpen->sizeHint().width());

    // The window is exactly the size that encloses its controls and cannot be stretched.
    QCOMPARE(Main.minimumSize(), Main.maximumSize());
    QWidget *Central = Main.centralWidget();
    // The central area ends 5 pixels past the column; if btCopy were 80 wide at x 524, its right()
    // would be 603 and the width 609.
    QCOMPARE(Central->width(), Editor.btCopy->geometry().right() + 1 + 5);
    QCOMPARE(Central->height(),
             std::max(Editor.Panel1->geometry().bottom(), Editor.seFlag->geometry().bottom()) + 1 + 5);
}

void MainWindowTest::menuAndShortcuts()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QCOMPARE(Main.menuBar(), Editor.MainMenu1);
    const QList<QAction *> Top = Editor.MainMenu1->actions();
    // Exactly four top menus, in the order File, Edit, View, Help.
    QCOMPARE(Top.size(), 4);
    QCOMPARE(Top[0]->menu(), Editor.mFile);
    QCOMPARE(Top[1]->menu(), Editor.mEdit);
    QCOMPARE(Top[2]->menu(), Editor.mView);
    QCOMPARE(Top[3]->menu(), Editor.mHelp);
    QCOMPARE(Editor.mFile->title(), u"&File"_s);
    QCOMPARE(Editor.mView->title(), u"&View"_s);
    QCOMPARE(Editor.mHelp->title(), u"&Help"_s);

    QStringList FileItems;
    // Each item becomes name=text=shortcut and each separator "-", so order, names, captions and
    // keys are checked in one comparison; an item with no key ends in "=".
    for (QAction *Item : Editor.mFile->actions())
        FileItems << (Item->isSeparator()
                          ? u"-"_s
                          : Item->objectName() + u'=' + Item->text() + u'=' + Item->shortcut().toString());
    QCOMPARE(
        FileItems,
        (QStringList{u"mFileNewWindow=New &Window=Ctrl+Shift+N"_s, u"-"_s, u"mFileOpen=&Open...=Ctrl+O"_s,
                     u"mFileSave=&Save=Ctrl+S"_s, u"mFileSaveAs=Save &As...=Ctrl+Shift+S"_s, u"-"_s,
                     u"mFileExportPNG=Export &PNG...="_s, u"mFileExportFolder=Export &Folder...="_s,
                     u"mFileImportFolder=&Import Folder...="_s, u"-"_s, u"mFileOpenPALFile=Open PA&L File...="_s,
                     u"-"_s, u"mFileCompareWith=Compare &With...="_s, u"mFileCompareWithSaved=Compare With Sa&ved="_s,
                     u"mFileStopComparing=Stop Co&mparing="_s, u"-"_s, u"mFileQuit=&Quit=Ctrl+Q"_s}));
    QCOMPARE(Editor.mEdit->title(), u"&Edit"_s);
    QStringList EditItems;
    for (QAction *Item : Editor.mEdit->actions()) {
        QStringList Keys;
        // Every shortcut of an item is listed, space-joined, which is how Redo's two keys show; a
        // trailing "check" marks a checkable item.
        for (const QKeySequence &Key : Item->shortcuts())
            Keys << Key.toString();
        EditItems << (Item->isSeparator() ? u"-"_s
                                          : Item->objectName() + u'=' + Item->text() + u'=' + Keys.join(u' ') + u'='
                              + (Item->isCheckable() ? u"check"_s : u""_s));
    }
    QCOMPARE(EditItems,
             (QStringList{u"mEditUndo=&Undo=Ctrl+Z="_s, u"mEditRedo=&Redo=Ctrl+Shift+Z Ctrl+Y="_s, u"-"_s,
                          u"mEditExternal=Edit in E&xternal Program=Ctrl+E="_s,
                          u"mEditStopExternal=S&top External Editing=="_s, u"-"_s,
                          u"mEditFitPictures=&Fit Pictures to 64 × 64==check"_s,
                          u"mEditDitherPictures=&Dither Pictures==check"_s, u"-"_s,
                          u"mEditRemapColours=Re&map Colours…=Ctrl+Shift+R="_s, u"-"_s,
                          u"mEditPasteFloor=Paste &Floor=Ctrl+Shift+V="_s,
                          u"mEditTakeFromCompared=&Take From Compared=Ctrl+Shift+T="_s}));
    QStringList ViewItems;
    // No separator test here, so the expected list also proves the View menu has none.
    for (QAction *Item : Editor.mView->actions())
        ViewItems << Item->objectName() + u'=' + Item->text() + u'=' + Item->shortcut().toString();
    QCOMPARE(ViewItems,
             (QStringList{u"mViewTiledPreview=&Tiled Preview=Ctrl+T"_s, u"mViewPalette=&Palette=Ctrl+L"_s,
                          u"mViewFloorView=&Floor View=Ctrl+Shift+F"_s}));
    QCOMPARE(Editor.mHelp->actions(), QList<QAction *>{Editor.mHelpAbout});
    QCOMPARE(Editor.mHelpAbout->text(), u"&About..."_s);
}

void MainWindowTest::shortcutsReachTheirCommands()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());
    // On an untitled document Ctrl+S must bring up the same save dialog as Ctrl+Shift+S.
    const QList<std::pair<QKeyCombination, QString>> Keys{
        {Qt::CTRL | Qt::Key_O, u"Open FLOORS file"_s},
        {Qt::CTRL | Qt::Key_S, u"Save FLOORS file"_s},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, u"Save FLOORS file"_s},
    };
    for (const auto &[Key, Title] : Keys) {
        // The record of dialogs is emptied per key, so each key must bring up exactly one dialog,
        // with the expected title.
        Editor.Script->FileDialogs.clear();
        QTest::keyClick(&Editor.Main, Key.key(), Key.keyboardModifiers());
        QCOMPARE(Editor.Script->FileDialogs.size(), 1);
        QCOMPARE(Editor.Script->FileDialogs[0].Title, Title);
    }
    QTest::keyClick(&Editor.Main, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q must close the window.
    QVERIFY(!Editor.Main.isVisible());
}

void MainWindowTest::tabOrder()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());
    Editor.btCopy->setFocus();
    QCOMPARE(QApplication::focusWidget(), Editor.btCopy);
    // The atlas comes first, so its keys are at hand from the start.
    const QList<QWidget *> Expected{Editor.btPaste, Editor.btOpen,   Editor.btSave,  Editor.btReMip, Editor.btRevert,
                                    Editor.seFlag,  Editor.btMirror, Editor.pbAtlas, Editor.btCopy};
    for (QWidget *Next : Expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Next);
    }
    // The frames come first in the chain, though they take no focus themselves.
    const QList<QWidget *> Order{Editor.Panel1,   Editor.pbAtlas, Editor.plTexInfo, Editor.btCopy,
                                 Editor.btPaste,  Editor.btOpen,  Editor.btSave,    Editor.btReMip,
                                 Editor.btRevert, Editor.seFlag,  Editor.btMirror};
    QList<QWidget *> Chain;
    // The walk follows nextInFocusChain round the whole cycle back to Panel1, keeping only the
    // listed widgets, so other members of the chain do not disturb the order.
    QWidget *Link = Editor.Panel1;
    do {
        if (Order.contains(Link))
            Chain << Link;
        Link = Link->nextInFocusChain();
    } while (Link != Editor.Panel1);
    QCOMPARE(Chain, Order);
}

void MainWindowTest::dialogSettings()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    // Qt filter syntax: a caption with its patterns in parentheses, filters separated by ";;".
    const QString Floors = u"FLOORS files (FLOORS.*) (FLOORS FLOORS.*);;All Files (*)"_s;
    using K = TFileDialog::TKind;
    // One row of expected settings for a dialog description; it holds a reference into the main
    // window's own descriptions.
    struct TExpected {
        const TFileDialog &Dialog;
        QString Title, Filter;
        K Kind;
        bool MustExist, Overwrite, PathMustExist;
        QString Suffix;
    };
    const TExpected All[] = {
        {Main.openFloorsDialog(), u"Open FLOORS file"_s, Floors, K::Open, true, false, false, {}},
        {Main.saveFloorsDialog(), u"Save FLOORS file"_s, Floors, K::Save, false, true, true, {}},
        {Main.savePngDialog(), u"Export PNG"_s, u"PNG Images (*.png)"_s, K::Save, false, true, true, u"png"_s},
        {Main.openImageDialog(),
         u"Open image file"_s,
         u"Image files (*.png;*.jpg;*.jpeg;*.bmp;*.gif) (*.png *.jpg *.jpeg *.bmp *.gif)"_s,
         K::Open,
         true,
         false,
         false,
         {}},
        {Main.openPalDialog(), u"Open PAL file"_s, u"Palette Files (*.pal) (*.pal)"_s, K::Open, true, false, false, {}},
    };
    for (const TExpected &E : All) {
        QCOMPARE(E.Dialog.Title, E.Title);
        QCOMPARE(E.Dialog.Filter, E.Filter);
        QVERIFY(E.Dialog.Kind == E.Kind);
        QCOMPARE(E.Dialog.FileMustExist, E.MustExist);
        QCOMPARE(E.Dialog.OverwritePrompt, E.Overwrite);
        QCOMPARE(E.Dialog.PathMustExist, E.PathMustExist);
        QCOMPARE(E.Dialog.DefaultSuffix, E.Suffix);
        // No description starts with a preset file name.
        QVERIFY(E.Dialog.FileName.isEmpty());
    }
}

void MainWindowTest::realFileDialogFollowsItsDescription()
{
    TEditor Editor;
    TQtDialogs Real;
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    // The name carries no suffix, so the dialog's default suffix must supply it.
    const QString Chosen = Folder.filePath(u"atlas"_s);

    TFileDialog Dialog = Editor.Main.savePngDialog();
    Dialog.FileName = Chosen;
    QString Title;
    QStringList Filters;
    QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
    QFileDialog::ViewMode View = QFileDialog::List;
    bool ConfirmsOverwrite = false;
    QString Directory;
    // The callback runs once the modal dialog is on screen; it records what the dialog shows and
    // then accepts it, so RunFileDialog returns.
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QFileDialog *>(Modal);
        QVERIFY(Box);
        Title = Box->windowTitle();
        Filters = Box->nameFilters();
        Mode = Box->acceptMode();
        View = Box->viewMode();
        // The option is negative, so not set means an overwrite is confirmed.
        ConfirmsOverwrite = !Box->testOption(QFileDialog::DontConfirmOverwrite);
        Directory = Box->directory().absolutePath();
        static_cast<QDialog *>(Box)->accept();
    });
    QVERIFY(Real.RunFileDialog(&Editor.Main, Dialog));
    QCOMPARE(Title, u"Export PNG"_s);
    QCOMPARE(Filters, QStringList{u"PNG Images (*.png)"_s});
    QCOMPARE(Mode, QFileDialog::AcceptSave);
    QCOMPARE(View, QFileDialog::Detail);
    QVERIFY(ConfirmsOverwrite);
    // The preset path decides the folder; the default suffix completes the name.
    QCOMPARE(Directory, QDir(Folder.path()).absolutePath());
    // On accept the chosen name, completed with ".png", is written back into the description.
    QCOMPARE(Dialog.FileName, Chosen + u".png"_s);

    // Without a preset the dialog starts in the current folder; cancel keeps the name.
    TFileDialog Open = Editor.Main.openFloorsDialog();
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QFileDialog *>(Modal);
        QVERIFY(Box);
        Directory = Box->directory().absolutePath();
        Filters = Box->nameFilters();
        QCOMPARE(Box->fileMode(), QFileDialog::ExistingFile);
        Box->reject();
    });
    QVERIFY(!Real.RunFileDialog(&Editor.Main, Open));
    // With no preset name the dialog opens in the process's current folder.
    QCOMPARE(Directory, QDir::currentPath());
    QCOMPARE(Filters, (QStringList{u"FLOORS files (FLOORS.*) (FLOORS FLOORS.*)"_s, u"All Files (*)"_s}));
    // A cancelled dialog leaves FileName as it was, here empty, and RunFileDialog returns false.
    QVERIFY(Open.FileName.isEmpty());
}

void MainWindowTest::realFileDialogShowsCaptionsAndFilters_data()
{
    // Which dialog, by its place in Dialogs() below.
    QTest::addColumn<int>("Which");
    QTest::addColumn<QStringList>("Captions");
    // The files listed under each caption in turn.
    QTest::addColumn<QList<QStringList>>("Listed");
    const QStringList Floors{u"FLOORS"_s, u"FLOORS.001"_s, u"FLOORS.bak"_s};
    const QStringList FloorsCaptions{u"FLOORS files (FLOORS.*)"_s, u"All Files"_s};
    // The FLOORS patterns take FLOORS, FLOORS.001 and FLOORS.bak but not FLOORSX, while All Files
    // lists every sample.
    QTest::newRow("open FLOORS") << 0 << FloorsCaptions << QList<QStringList>{Floors, AllSampleFiles()};
    QTest::newRow("save FLOORS") << 1 << FloorsCaptions << QList<QStringList>{Floors, AllSampleFiles()};
    QTest::newRow("export PNG") << 2 << QStringList{u"PNG Images"_s} << QList<QStringList>{{u"a.png"_s}};
    QTest::newRow("open picture") << 3 << QStringList{u"Image files (*.png;*.jpg;*.jpeg;*.bmp;*.gif)"_s}
                                  << QList<QStringList>{{u"a.png"_s, u"b.jpg"_s, u"c.jpeg"_s, u"d.bmp"_s, u"e.gif"_s}};
    QTest::newRow("open PAL") << 4 << QStringList{u"Palette Files (*.pal)"_s} << QList<QStringList>{{u"x.pal"_s}};
}

// The dialog shows the captions alone, while each still selects by its patterns.
void MainWindowTest::realFileDialogShowsCaptionsAndFilters()
{
    QFETCH(int, Which);
    QFETCH(QStringList, Captions);
    QFETCH(QList<QStringList>, Listed);
    TEditor Editor;
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    // Every sample file is written into the folder, so each filter must pick its own out of the
    // full set.
    for (const QString &Name : AllSampleFiles())
        QVERIFY(WriteBytes(Folder.filePath(Name), "x"));
    const TFileDialog *Dialogs[] = {&Editor.Main.openFloorsDialog(), &Editor.Main.saveFloorsDialog(),
                                    &Editor.Main.savePngDialog(), &Editor.Main.openImageDialog(),
                                    &Editor.Main.openPalDialog()};
    // A copy, so running the dialog cannot change the main window's own description.
    TFileDialog Dialog = *Dialogs[Which];

    QStringList Shown;
    QList<QStringList> Seen;
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QFileDialog *>(Modal);
        // Both are found by the object names of Qt's own widget-based file dialog; if any is
        // missing, nothing is recorded and the comparisons at the end fail.
        auto *Types = Modal->findChild<QComboBox *>(u"fileTypeCombo"_s);
        auto *List = Modal->findChild<QTreeView *>(u"treeView"_s);
        if (Box && Types && List) {
            // The captions are taken before any filter or folder changes.
            for (int i = 0; i < Types->count(); ++i)
                Shown << Types->itemText(i);
            Box->setDirectory(Folder.path());
            for (int i = 0; i < Types->count(); ++i) {
                // Each filter is chosen by its full string; value(i) returns an empty string past
                // the end instead of failing.
                Box->selectNameFilter(Box->nameFilters().value(i));
                // The folder is read in the background; its listing settles once every name came in.
                const auto Names = [List] {
                    QStringList Names;
                    for (int Row = 0; Row < List->model()->rowCount(List->rootIndex()); ++Row)
                        Names << List->model()->index(Row, 0, List->rootIndex()).data().toString();
                    Names.sort();
                    return Names;
                };
                // The comparison below reports the listing either way.
                static_cast<void>(QTest::qWaitFor([&] { return Names() == Listed.value(i); }, 3000));
                Seen << Names();
            }
        }
        // Closing the dialog ends it, so RunFileDialog returns and the comparisons run.
        Modal->close();
    });
    // The result is not needed; only what the dialog showed is checked.
    TQtDialogs().RunFileDialog(&Editor.Main, Dialog);
    QCOMPARE(Shown, Captions);
    QCOMPARE(Seen, Listed);
}

void MainWindowTest::realFileDialogRefusesAMissingFolder()
{
    TEditor Editor;
    TQtDialogs Real;
    QTemporaryDir Folder;
    QVERIFY(Folder.isValid());
    TFileDialog Dialog = Editor.Main.saveFloorsDialog();
    bool StayedOpen = false;
    QString Warning;
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QFileDialog *>(Modal);
        QVERIFY(Box);
        // The file lies in a subfolder that does not exist inside the temporary folder.
        Box->selectFile(Folder.filePath(u"missing/FLOORS"_s));
        // A second watcher, tied to the dialog, catches the warning box that the refused accept
        // brings up and closes it.
        WhenModalShown(
            [&](QWidget *Nested) {
                Warning = Nested->windowTitle();
                Nested->close();
            },
            Box);
        static_cast<QDialog *>(Box)->accept();
        // The refused accept must leave the dialog on screen.
        StayedOpen = Box->isVisible();
        // Rejecting ends the dialog, so RunFileDialog returns false and FileName stays empty.
        Box->reject();
    });
    QVERIFY(!Real.RunFileDialog(&Editor.Main, Dialog));
    QVERIFY(StayedOpen);
    // The warning carries the dialog's own title.
    QCOMPARE(Warning, u"Save FLOORS file"_s);
    QVERIFY(Dialog.FileName.isEmpty());
}

void MainWindowTest::realQuestionBoxEscapeIsNotYes()
{
    TEditor Editor;
    TQtDialogs Real;
    QString Caption, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QMessageBox *>(Modal);
        QVERIFY(Box);
        Caption = Box->windowTitle();
        Text = Box->text();
        Icon = Box->icon();
        Buttons = Box->standardButtons();
        // The default push button is mapped back to its StandardButton so it can be compared with
        // Yes.
        Default = Box->standardButton(Box->defaultButton());
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    const auto Answer = Real.ShowMessage(&Editor.Main, QMessageBox::Question, u"Revert"_s,
                                         u"Revert to the last loaded data?"_s, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes);
    // Escape must never count as Yes, even though Yes is the default button.
    QVERIFY(Answer != QMessageBox::Yes);
    QCOMPARE(Caption, u"Revert"_s);
    QCOMPARE(Text, u"Revert to the last loaded data?"_s);
    QCOMPARE(Icon, QMessageBox::Question);
    QCOMPARE(Buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Default, QMessageBox::Yes);

    // Enter takes the default.
    WhenModalShown([](QWidget *Modal) { QTest::keyClick(Modal, Qt::Key_Return); });
    QCOMPARE(Real.ShowMessage(&Editor.Main, QMessageBox::Question, u"Revert"_s, u"?"_s,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes),
             QMessageBox::Yes);
}

// QTEST_MAIN supplies main() with a QApplication, and the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
