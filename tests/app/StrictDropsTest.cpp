// Drops that the window refuses: a file that is no FLOORS file by its size, a
// picture that cannot be read. The box says why, and the document, its history
// and every file stay exactly as they were, through a following Save too.

#include "WindowFixture.h"

#include <QStatusBar>
#include <QUndoStack>

using namespace Qt::StringLiterals;

// Each test opens a generated FLOORS document through TEditor, drops or drags files onto the atlas
// or onto the Revert button, and checks what the window does.
class StrictDropsTest : public QObject {
    Q_OBJECT

private slots:
    void refusedDropsChangeNothing_data()
    {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<int>("Size");
        QTest::addColumn<bool>("OnATile");
        QTest::addColumn<QString>("Box"); // %1 is the dropped file's path

        // Passing "%1" as the first argument keeps a placeholder for the path, filled later by
        // Box.arg(Dropped); %2 gets the dropped file's size.
        const QString NotFloors = u"%1 is not a FLOORS file: %2 bytes, a FLOORS file has 352320"_s;
        QTest::newRow("a sound beside the atlas")
            << u"track.ogg"_s << 400000 << false << NotFloors.arg(u"%1"_s, u"400000"_s);
        QTest::newRow("a sound on a tile") << u"track.ogg"_s << 400000 << true << NotFloors.arg(u"%1"_s, u"400000"_s);
        // One byte either side of FloorsFileBytes shows that the size must match exactly; the rows
        // expect 352319 and 352321 in the box.
        QTest::newRow("one byte short") << u"FLOORS.B"_s << FloorsFileBytes - 1 << false
                                        << NotFloors.arg(u"%1"_s, u"352319"_s);
        QTest::newRow("one byte long") << u"FLOORS.C"_s << FloorsFileBytes + 1 << true
                                       << NotFloors.arg(u"%1"_s, u"352321"_s);
        // A zero-byte file is refused by its size too, with the same box.
        QTest::newRow("empty") << u"notes.txt"_s << 0 << true << NotFloors.arg(u"%1"_s, u"0"_s);
        // Named as a picture: never taken for a document, even at a FLOORS file's size.
        QTest::newRow("a picture this build cannot read, on a tile")
            << u"photo.webp"_s << FloorsFileBytes << true << u"Failed to open the image file %1"_s;
        // 400000 patterned bytes under a .png name: the box is the picture one, not the size one.
        QTest::newRow("a damaged picture on a tile")
            << u"grass.png"_s << 400000 << true << u"Failed to open the image file %1"_s;
    }

    void refusedDropsChangeNothing()
    {
        QFETCH(QString, Name);
        QFETCH(int, Size);
        QFETCH(bool, OnATile);
        QFETCH(QString, Box);

        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Dropped = Folder.filePath(Name);
        QByteArray DroppedBytes(Size, '\0');
        // A pattern rather than zeros, so that any change to the file shows; for example i = 8
        // gives 104 >> 3 = 13.
        for (int i = 0; i < Size; ++i)
            DroppedBytes[i] = char((i * 13) >> 3);
        QVERIFY(WriteBytes(Dropped, DroppedBytes));

        TEditor Editor;
        // Opening, selecting slot 3 and mirroring it leaves one undoable edit that is not saved;
        // this is the state the refused drop must leave alone.
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
        const QString Opened = Editor.Main.document().fileName();
        const QByteArray OpenedBytes = ReadBytes(Opened);
        Editor.ClickSlot(3);
        Editor.btMirror->click();
        const QByteArray Edited = FloorsImage(Editor.Main.document().floorSet());
        const QString UndoText = Editor.mEditUndo->text();
        // The folder listing is taken before the drop to show later that no file was made beside
        // the dropped one.
        const QStringList Entries = FolderEntries(Folder.path());

        // On a tile the drop lands at the centre of tile 20 of the atlas; otherwise it lands at
        // (3, 3) on the Revert button.
        const bool Taken = OnATile ? Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(20), {Dropped})
                                   : Editor.DropFiles(Editor.btRevert, QPoint(3, 3), {Dropped});
        // Taken only to say why it is refused.
        QVERIFY(Taken);
        VerifyOneErrorBox(*Editor.Script, Box.arg(Dropped));
        // Without the expected box the comparisons below would only add noise, so the row stops
        // here.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Edited);
        QCOMPARE(Editor.Main.document().fileName(), Opened);
        // A count of 1 at index 1 means the mirror is still the only command and still applied:
        // nothing was pushed and nothing undone.
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        QCOMPARE(Editor.Main.undoStack().index(), 1);
        QCOMPARE(Editor.mEditUndo->text(), UndoText);
        QCOMPARE(ReadBytes(Dropped), DroppedBytes);
        QCOMPARE(ReadBytes(Opened), OpenedBytes);
        QCOMPARE(FolderEntries(Folder.path()), Entries);

        // The next Save goes to the document's own file, never to what was dropped.
        Editor.mFileSave->trigger();
        // Still only the box from the drop: Save added no message of its own.
        QCOMPARE(Editor.Script->Messages.size(), 1);
        // The document's file now holds the mirrored image, while the dropped file keeps its
        // bytes.
        QCOMPARE(ReadBytes(Opened), Edited);
        QCOMPARE(ReadBytes(Dropped), DroppedBytes);
    }

    // Refused while dragging, so no drop ever comes: the status bar says why, no box.
    void refusedDragsSayWhyInTheStatusBar_data()
    {
        QTest::addColumn<QString>("What");
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("two files") << u"two"_s;
        QTest::newRow("a picture beside the atlas") << u"picture"_s;
    }

    void refusedDragsSayWhyInTheStatusBar()
    {
        QFETCH(QString, What);
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Pal = Folder.filePath(u"game.pal"_s);
        const QString Png = Folder.filePath(u"grass.png"_s);
        // A 768-byte .pal file, used at the end as the drag that is taken.
        QVERIFY(WriteBytes(Pal, QByteArray(768, '\x11')));
        // A real 8 x 8 PNG, so the refusal comes from how or where it is dragged, never from the
        // picture itself.
        QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(Png));

        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
        const QByteArray Before = FloorsImage(Editor.Main.document().floorSet());
        bool Taken = true;
        QString Reason;
        if (What == u"folder"_s) {
            Taken = Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(5), {Folder.path()});
            Reason = Folder.path() + u" is a folder: drop a FLOORS file, a .pal file or a picture"_s;
        } else if (What == u"two"_s) {
            Taken = Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(5), {Pal, Png});
            Reason = u"2 files at once: drop one file at a time"_s;
        } else {
            Taken = Editor.DropFiles(Editor.btRevert, QPoint(3, 3), {Png});
            Reason = u"A picture goes onto a floor: drop it on a tile"_s;
        }
        // DropFiles returns false: the drag was turned away, so no drop, no box and no change
        // follow.
        QVERIFY(!Taken);
        QCOMPARE(Editor.Main.statusBar()->currentMessage(), Reason);
        QVERIFY(Editor.Script->Messages.isEmpty());
        QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Before);

        // A drag that will be taken puts the bar back as it was.
        QVERIFY(Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(5), {Pal}));
        QVERIFY(Editor.Main.statusBar()->currentMessage().isEmpty());
    }

    // The size decides, not the name: a file named .ogg holding exactly a FLOORS file's bytes
    // opens as the document.
    void aFloorsFileOfTheRightSizeOpensWhateverItsName()
    {
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QString Dropped = Folder.filePath(u"track.ogg"_s);
        QVERIFY(WriteBytes(Dropped, MakeFloorsBytes(9)));
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(4)));
        QVERIFY(Editor.DropFiles(Editor.pbAtlas, TEditor::TileCentre(5), {Dropped}));
        QVERIFY(Editor.Script->Messages.isEmpty());
        QCOMPARE(Editor.Main.document().fileName(), Dropped);
        // Seed 9 differs from the seed 4 opened first, so equality shows the dropped file's
        // contents replaced the document.
        QVERIFY(DocumentEquals(Editor.Main.document().floorSet(), MakeFloorsBytes(9)));
    }
};

// QTEST_MAIN makes the application object and runs every private slot in turn.
QTEST_MAIN(StrictDropsTest)

#include "StrictDropsTest.moc"
