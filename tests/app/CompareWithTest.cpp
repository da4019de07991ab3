// File ▸ Compare With…, Compare With Saved and Stop Comparing through the real
// window: the marks on the tiles, the status text, the Tiled Preview's "was",
// and how all of them follow edits, undo, Save and Open.
#include "CompareMode.h"
#include "Imaging.h"
#include "TiledPreviewWindow.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor MarkBlue(0, 160, 255);
const QColor FrameRed(255, 0, 0);

qsizetype SlotOffset(int Slot)
{
    return FlagBytes + qsizetype(Slot) * SlotRecordBytes;
}

// The file compared with: the document's bytes with slot 5's flag, a pixel
// of slot 12 and a trailer byte of slot 40 changed.
QByteArray OlderBytes(QByteArray Bytes)
{
    Bytes[5] = static_cast<char>(Bytes[5] + 1);
    const qsizetype Pixel = SlotOffset(12) + PixelAddress(0, 12, 40);
    Bytes[Pixel] = static_cast<char>(Bytes[Pixel] + 1);
    Bytes[SlotOffset(40) + SlotPixelBytes + 3] ^= 0x55;
    return Bytes;
}

} // namespace

class CompareWithTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
    }
    void marksStatusAndEditsFollow();
    void escapeAndStopEndItAndOpenRecounts();
    void compareWithSavedShowsWhatSaveWouldChange();
    void compareWithSavedFollowsAChangeOnDisk();
    void tiledPreviewAddsTheOtherEntry();
    void unreadableFileChangesNothing();
    void trailersAloneSaySo();

private:
    // Opens the document and compares it with FLOORS.OLD through the menu.
    void OpenAndCompare(TEditor &Editor)
    {
        Document = MakeFloorsBytes(4);
        QVERIFY(Editor.OpenFloorsBytes(Document));
        OldPath = Folder->filePath(u"FLOORS.OLD"_s);
        QVERIFY(WriteBytes(OldPath, OlderBytes(Document)));
        Editor.Script->FileAnswers << OldPath;
        Editor.Main.findChild<QAction *>(u"mFileCompareWith"_s)->trigger();
        QVERIFY(Editor.Script->Messages.isEmpty());
    }
    static QString StatusText(TEditor &Editor) { return Editor.Main.findChild<QLabel *>(u"lbCompare"_s)->text(); }
    static QImage AtlasShown(TEditor &Editor) { return Editor.pbAtlas->grab().toImage(); }

    std::unique_ptr<QTemporaryDir> Folder;
    QByteArray Document;
    QString OldPath;
};

void CompareWithTest::marksStatusAndEditsFollow()
{
    TEditor Editor;
    OpenAndCompare(Editor);
    const TCompareMode &Compare = Editor.Main.compareMode();
    QVERIFY(Compare.active());
    QCOMPARE(Compare.differing(), (QList<int>{5, 12, 40}));
    QCOMPARE(StatusText(Editor), u"3 floors differ from FLOORS.OLD"_s);
    QVERIFY(Editor.Main.findChild<QAction *>(u"mFileStopComparing"_s)->isEnabled());
    // Comparing is no edit.
    QVERIFY(!Editor.Main.document().isModified());

    // A marked tile, selected: the mark in its bottom-left corner, the red
    // frame whole around it; an unmarked tile has no mark.
    Editor.ClickSlot(12);
    QImage Shown = AtlasShown(Editor);
    const QPoint Twelve = TileOrigin(12);
    QCOMPARE(ColorAt(Shown, Twelve.x() + 2, Twelve.y() + 61), MarkBlue);
    for (const QPoint Edge : {QPoint(0, 63), QPoint(1, 63), QPoint(5, 63), QPoint(0, 55), QPoint(0, 62)})
        QCOMPARE(ColorAt(Shown, Twelve.x() + Edge.x(), Twelve.y() + Edge.y()), FrameRed);
    const QPoint Thirteen = TileOrigin(13);
    QVERIFY(ColorAt(Shown, Thirteen.x() + 2, Thirteen.y() + 61) != MarkBlue);

    // An edit of another slot marks it; its undo takes the mark away again.
    Editor.ClickSlot(20);
    Editor.btMirror->click();
    QCOMPARE(Compare.differing(), (QList<int>{5, 12, 20, 40}));
    QCOMPARE(StatusText(Editor), u"4 floors differ from FLOORS.OLD"_s);
    QTRY_COMPARE(ColorAt(AtlasShown(Editor), TileOrigin(20).x() + 2, TileOrigin(20).y() + 61), MarkBlue);
    Editor.mEditUndo->trigger();
    QCOMPARE(Compare.differing(), (QList<int>{5, 12, 40}));
    QTRY_VERIFY(ColorAt(AtlasShown(Editor), TileOrigin(20).x() + 2, TileOrigin(20).y() + 61) != MarkBlue);

    // Slot 5's flag set to the other file's value: the same again.
    Editor.ClickSlot(5);
    Editor.seFlag->setValue(static_cast<std::uint8_t>(OlderBytes(Document)[5]));
    QCOMPARE(Compare.differing(), (QList<int>{12, 40}));
    QCOMPARE(StatusText(Editor), u"2 floors differ from FLOORS.OLD"_s);
}

void CompareWithTest::escapeAndStopEndItAndOpenRecounts()
{
    TEditor Editor;
    OpenAndCompare(Editor);
    const TCompareMode &Compare = Editor.Main.compareMode();

    // Opening the other file itself: every slot the same, still comparing.
    Editor.Script->FileAnswers << OldPath;
    Editor.mFileOpen->trigger();
    QCOMPARE(Editor.Main.document().fileName(), OldPath);
    QVERIFY(Compare.active());
    QCOMPARE(Compare.differing(), QList<int>());
    QCOMPARE(StatusText(Editor), u"0 floors differ from FLOORS.OLD"_s);

    QVERIFY(Editor.OpenFloorsBytes(Document));
    QCOMPARE(Compare.differing(), (QList<int>{5, 12, 40}));

    Editor.pbAtlas->setFocus();
    QTest::keyClick(Editor.pbAtlas, Qt::Key_Escape);
    QVERIFY(!Compare.active());
    QCOMPARE(StatusText(Editor), QString());
    QVERIFY(!Editor.Main.findChild<QAction *>(u"mFileStopComparing"_s)->isEnabled());
    QTRY_VERIFY(ColorAt(AtlasShown(Editor), TileOrigin(12).x() + 2, TileOrigin(12).y() + 61) != MarkBlue);

    Editor.Script->FileAnswers << OldPath;
    Editor.Main.findChild<QAction *>(u"mFileCompareWith"_s)->trigger();
    QVERIFY(Compare.active());
    Editor.Main.findChild<QAction *>(u"mFileStopComparing"_s)->trigger();
    QVERIFY(!Compare.active());
    QCOMPARE(Compare.differing(), QList<int>());
    QCOMPARE(StatusText(Editor), QString());
}

void CompareWithTest::compareWithSavedShowsWhatSaveWouldChange()
{
    TEditor Editor;
    QAction *WithSaved = Editor.Main.findChild<QAction *>(u"mFileCompareWithSaved"_s);
    QVERIFY(!WithSaved->isEnabled()); // no file yet
    Document = MakeFloorsBytes(6);
    QVERIFY(Editor.OpenFloorsBytes(Document));
    QVERIFY(WithSaved->isEnabled());
    Editor.ClickSlot(3);
    Editor.btMirror->click();
    WithSaved->trigger();
    const TCompareMode &Compare = Editor.Main.compareMode();
    QCOMPARE(Compare.differing(), QList<int>{3});
    const QString Name = QFileInfo(Editor.Main.document().fileName()).fileName();
    QCOMPARE(StatusText(Editor), u"1 floor differs from "_s + Name);

    Editor.mFileSave->trigger();
    QVERIFY(!Editor.Main.document().isModified());
    QCOMPARE(Compare.differing(), QList<int>());
    QCOMPARE(StatusText(Editor), u"0 floors differ from "_s + Name);
    // Undo after the save: the file on disk is the one with the mirror.
    Editor.mEditUndo->trigger();
    QCOMPARE(Compare.differing(), QList<int>{3});
}

// Another program changes the open file and the reload is declined: the
// comparison is with the file as it is now, what Save would overwrite.
void CompareWithTest::compareWithSavedFollowsAChangeOnDisk()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());
    Document = MakeFloorsBytes(4);
    QVERIFY(Editor.OpenFloorsBytes(Document));
    Editor.Main.findChild<QAction *>(u"mFileCompareWithSaved"_s)->trigger();
    const QString Path = Editor.Main.document().fileName();
    const QString Name = QFileInfo(Path).fileName();
    QCOMPARE(StatusText(Editor), u"0 floors differ from "_s + Name);

    Editor.Script->MessageAnswers << QMessageBox::No;
    const qsizetype Boxes = Editor.Script->Messages.size();
    QVERIFY(WriteBytes(Path, OlderBytes(Document)));
    QTRY_COMPARE(Editor.Script->Messages.size(), Boxes + 1);
    QVERIFY(Editor.Script->Messages.last().Text.contains(u"has been changed by another program"_s));
    QCOMPARE(Editor.Main.compareMode().differing(), (QList<int>{5, 12, 40}));
    QCOMPARE(StatusText(Editor), u"3 floors differ from "_s + Name);
    // The document is as it was here.
    QCOMPARE(Editor.Main.document().floorSet().Flags[5], static_cast<std::uint8_t>(Document[5]));
}

void CompareWithTest::tiledPreviewAddsTheOtherEntry()
{
    TEditor Editor;
    OpenAndCompare(Editor);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(12);
    Editor.mViewTiledPreview->trigger();
    auto *Tiled = Editor.Main.findChild<TTiledPreviewWindow *>();
    QVERIFY(Tiled && QTest::qWaitForWindowExposed(Tiled));
    auto *View = Tiled->findChild<QWidget *>(u"pbTiled"_s);
    const auto PointAt = [](QWidget *Widget, QPoint Point) {
        QTest::mouseMove(Widget->window()->windowHandle(), Widget->mapTo(Widget->window(), Point));
    };
    const std::uint8_t Now = Editor.Main.document().floorSet().Textures[12].Pixels[PixelAddress(0, 12, 40)];
    const std::uint8_t Was = static_cast<std::uint8_t>(OlderBytes(Document)[SlotOffset(12) + PixelAddress(0, 12, 40)]);
    // Zoom 2 on an unscaled screen: level-0 pixel (12, 40) lies under (25, 81).
    const qreal Ratio = View->devicePixelRatioF();
    PointAt(View, QPoint(int(25 / Ratio), int(81 / Ratio)));
    QTRY_VERIFY(Tiled->statusText().startsWith(u"x 12, y 40 — index %1 ("_s.arg(Now)));
    QVERIFY2(Tiled->statusText().endsWith(u", was %1"_s.arg(Was)), qPrintable(Tiled->statusText()));
    // A pixel the same in both names nothing more.
    PointAt(View, QPoint(int(27 / Ratio), int(81 / Ratio)));
    QTRY_VERIFY(Tiled->statusText().startsWith(u"x 13, y 40"_s));
    QVERIFY(!Tiled->statusText().contains(u"was"_s));

    Editor.Main.findChild<QAction *>(u"mFileStopComparing"_s)->trigger();
    PointAt(View, QPoint(int(25 / Ratio), int(81 / Ratio)));
    QTRY_VERIFY(Tiled->statusText().startsWith(u"x 12, y 40"_s));
    QVERIFY(!Tiled->statusText().contains(u"was"_s));
}

void CompareWithTest::unreadableFileChangesNothing()
{
    TEditor Editor;
    OpenAndCompare(Editor);
    const QString Short = Folder->filePath(u"FLOORS.SHORT"_s);
    QVERIFY(WriteBytes(Short, QByteArray(1000, '\0')));
    Editor.Script->FileAnswers << Short;
    Editor.Main.findChild<QAction *>(u"mFileCompareWith"_s)->trigger();
    CheckLastErrorBox(*Editor.Script, u"Error loading data from "_s + Short);
    QCOMPARE(Editor.Script->Messages.last().InformativeText, u"too short: 1000 bytes, a FLOORS file has 352320"_s);
    // Still comparing with the file before.
    QCOMPARE(Editor.Main.compareMode().fileName(), OldPath);
    QCOMPARE(StatusText(Editor), u"3 floors differ from FLOORS.OLD"_s);
}

// Files that differ only in trailers mark their tiles with nothing to see:
// the status says why; and the whole text shows at the window's own width.
void CompareWithTest::trailersAloneSaySo()
{
    TEditor Editor;
    Document = MakeFloorsBytes(4);
    QVERIFY(Editor.OpenFloorsBytes(Document));
    QByteArray Trailers = Document;
    for (int Slot = 0; Slot < 33; ++Slot)
        Trailers[SlotOffset(Slot) + SlotPixelBytes + 7] ^= 0x21;
    OldPath = Folder->filePath(u"FLOORS.ORIG"_s);
    QVERIFY(WriteBytes(OldPath, Trailers));
    Editor.Script->FileAnswers << OldPath;
    Editor.Main.findChild<QAction *>(u"mFileCompareWith"_s)->trigger();
    QCOMPARE(StatusText(Editor), u"33 floors differ from FLOORS.ORIG: trailers differ"_s);
    auto *Label = Editor.Main.findChild<QLabel *>(u"lbCompare"_s);
    QCoreApplication::processEvents();
    QVERIFY2(Label->width() >= Label->sizeHint().width() && Label->geometry().right() < Label->parentWidget()->width(),
             qPrintable(u"label %1 wide of %2, ends at %3 of %4"_s.arg(Label->width())
                            .arg(Label->sizeHint().width())
                            .arg(Label->geometry().right())
                            .arg(Label->parentWidget()->width())));

    // A pixel that differs too: the trailers are no longer all there is.
    Editor.ClickSlot(0);
    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    QCOMPARE(StatusText(Editor), u"33 floors differ from FLOORS.ORIG"_s);
}

QTEST_MAIN(CompareWithTest)
#include "CompareWithTest.moc"
