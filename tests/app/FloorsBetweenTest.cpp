// Floors between two editors in one process, sharing one clipboard: Copy and
// Paste Floor byte for byte, the question when the palettes differ and each
// of its answers, a tile dropped from the other window, Paste as it always
// was, Take From Compared, and the file named at start.
#include "FloorExchange.h"
#include "Imaging.h"
#include "TextureEdits.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QAction *Action(TEditor &Editor, const char *Name)
{
    auto *Found = Editor.Main.findChild<QAction *>(QString::fromLatin1(Name));
    if (!Found)
        qFatal("the window has no %s", Name);
    return Found;
}

// The default palette's entries in reverse order, as a .pal file: every
// colour there, at another number.
QByteArray ReversedPaletteFile()
{
    QByteArray Bytes;
    for (int Entry = PaletteSize - 1; Entry >= 0; --Entry)
        for (int Channel = 0; Channel < 3; ++Channel)
            Bytes.append(static_cast<char>(DefaultPalette[Entry][Channel] / 4));
    return Bytes;
}

// Everything of Slot that a floor carries.
TWholeFloor FloorOf(const TEditor &Editor, int Slot)
{
    return TakeWholeFloor(Editor.Main.document().floorSet(), Slot, Editor.Main.gamePalette());
}

// Drags Slot's tile out of From's atlas and drops it on To's tile Target, as
// the platform hands a drag from another window. True when it was taken.
bool DragTileBetween(TEditor &From, int Slot, TEditor &To, int Target)
{
    std::unique_ptr<QMimeData> Data(From.pbAtlas->tileDragData(Slot));
    const QPoint At = To.pbAtlas->mapTo(&To.Main, AtlasTileCentre(Target));
    const auto Send = [&](QEvent &Event) {
        QApplication::sendEvent(To.Main.windowHandle(), &Event);
        return Event.isAccepted();
    };
    QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    QDragMoveEvent Move(At, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    if (!Send(Enter) || !Send(Move))
        return false;
    QDropEvent Drop(At, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
    const bool Taken = Send(Drop);
    // The floor lands once the drag has ended, from the event loop.
    QCoreApplication::processEvents();
    return Taken && Drop.dropAction() == Qt::CopyAction;
}

} // namespace

class FloorsBetweenTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
    }

    void copyAndPasteFloorAreExact()
    {
        TEditor A;
        TEditor B;
        QVERIFY(A.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(B.OpenFloorsBytes(MakeFloorsBytes(8)));
        const QByteArray BeforeB = FloorsImage(B.Main.document().floorSet());
        QAction *PasteFloor = Action(B, "mEditPasteFloor");
        QCOMPARE(PasteFloor->shortcut(), QKeySequence(u"Ctrl+Shift+V"_s));

        // Text on the clipboard is no floor.
        QGuiApplication::clipboard()->setText(u"floor 12"_s);
        QVERIFY(!PasteFloor->isEnabled());

        A.ClickSlot(12);
        // Two black entries: a picture brings 255 back as 254, a floor keeps it.
        const TWholeFloor Copied = FloorOf(A, 12);
        QVERIFY(std::ranges::count(Copied.Pixels, 255) > 0);
        A.btCopy->click();
        QVERIFY(PasteFloor->isEnabled());
        // The picture is there for every other program, as before.
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888),
                 RenderTexture(Copied.Pixels, A.Main.gamePalette()).convertToFormat(QImage::Format_RGB888));

        B.ClickSlot(40);
        PasteFloor->trigger();
        QVERIFY(B.Script->Choices.isEmpty());
        QVERIFY(B.Script->Messages.isEmpty());
        QCOMPARE(FloorOf(B, 40), Copied);
        QCOMPARE(B.Main.undoStack().count(), 1);
        QCOMPARE(B.mEditUndo->text(), u"&Undo Paste Floor (slot 40)"_s);
        // Revert still brings back the file's own floor.
        const TSlotPixels &Loaded = B.Main.document().floorSet().Textures[40].LoadedPixels;
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(Loaded.data()), SlotPixelBytes),
                 BeforeB.mid(FlagBytes + 40 * qsizetype(SlotRecordBytes), SlotPixelBytes));
        B.mEditUndo->trigger();
        QCOMPARE(FloorsImage(B.Main.document().floorSet()), BeforeB);
        B.mEditRedo->trigger();
        QCOMPARE(FloorOf(B, 40), Copied);

        // Paste is what it always was: the picture matched, its levels rebuilt.
        B.ClickSlot(41);
        B.btPaste->click();
        QCOMPARE(B.mEditUndo->text(), u"&Undo Paste (slot 41)"_s);
        TSlotPixels Expected = Copied.Pixels;
        ImportIntoPixels(Expected, RenderTexture(Copied.Pixels, A.Main.gamePalette()), B.Main.gamePalette(), {});
        QCOMPARE(B.Main.document().floorSet().Textures[41].Pixels, Expected);
        QVERIFY(Expected != Copied.Pixels);
    }

    void otherPaletteAsksFirst_data()
    {
        QTest::addColumn<int>("Answer");
        QTest::newRow("Match Colours") << 0;
        QTest::newRow("Keep Indices") << 1;
        QTest::newRow("Cancel") << 2;
        QTest::newRow("Escape") << -1;
    }
    void otherPaletteAsksFirst()
    {
        QFETCH(int, Answer);
        TEditor A;
        TEditor B;
        QVERIFY(A.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(B.OpenFloorsBytes(MakeFloorsBytes(8)));
        const QString Pal = Folder->filePath(u"reversed.pal"_s);
        QVERIFY(WriteBytes(Pal, ReversedPaletteFile()));
        B.Script->FileAnswers << Pal;
        B.mFileOpenPALFile->trigger();
        QVERIFY(B.Main.gamePalette() != A.Main.gamePalette());
        const QByteArray BeforeB = FloorsImage(B.Main.document().floorSet());

        A.ClickSlot(20);
        const TWholeFloor Copied = FloorOf(A, 20);
        A.btCopy->click();
        B.ClickSlot(33);
        // Escape presses Cancel, the box's escape button.
        B.Script->ChoiceAnswers << (Answer < 0 ? 2 : Answer);
        Action(B, "mEditPasteFloor")->trigger();

        QCOMPARE(B.Script->Choices.size(), 1);
        const TScriptedDialogs::TChoice &Box = B.Script->Choices.first();
        QCOMPARE(Box.Caption, u"Paste Floor"_s);
        QCOMPARE(Box.Text, u"The floor was copied with another palette."_s);
        QCOMPARE(Box.Buttons, QStringList({u"&Match Colours"_s, u"&Keep Indices"_s, u"Cancel"_s}));
        QCOMPARE(Box.Default, 0);
        QCOMPARE(Box.Escape, 2);

        const TWholeFloor Pasted = FloorOf(B, 33);
        if (Answer == 0) {
            // Every pixel of every level takes the entry closest to its colour; nothing is rebuilt.
            for (int Address = 0; Address < SlotPixelBytes; ++Address) {
                const int Was = Copied.Pixels[Address];
                QCOMPARE(Pasted.Pixels[Address],
                         FindClosestColor(B.Main.gamePalette(), DefaultPalette[Was][0], DefaultPalette[Was][1],
                                          DefaultPalette[Was][2]));
            }
            QVERIFY(Pasted.Pixels != Copied.Pixels);
            // The tile shows the floor's own colours.
            QCOMPARE(ColorAt(B.Main.atlas(), TileOrigin(33).x() + 1, TileOrigin(33).y()),
                     ColorAt(A.Main.atlas(), TileOrigin(20).x() + 1, TileOrigin(20).y()));
        }
        if (Answer == 1)
            QCOMPARE(Pasted.Pixels, Copied.Pixels);
        if (Answer == 0 || Answer == 1) {
            QCOMPARE(Pasted.Trailer, Copied.Trailer);
            QCOMPARE(Pasted.Flag, Copied.Flag);
            QCOMPARE(B.mEditUndo->text(), u"&Undo Paste Floor (slot 33)"_s);
            B.mEditUndo->trigger();
        }
        QCOMPARE(FloorsImage(B.Main.document().floorSet()), BeforeB);
        QCOMPARE(B.Main.undoStack().index(), 0);
    }

    void tileDroppedFromAnotherWindowIsPastedThere()
    {
        TEditor A;
        TEditor B;
        QVERIFY(A.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(B.OpenFloorsBytes(MakeFloorsBytes(8)));
        const QByteArray BeforeA = FloorsImage(A.Main.document().floorSet());
        const QByteArray BeforeB = FloorsImage(B.Main.document().floorSet());
        const TWholeFloor Dragged = FloorOf(A, 5);

        // Never taken for one of B's own tiles, which would swap two of B's floors.
        QVERIFY(DragTileBetween(A, 5, B, 50));
        QCOMPARE(FloorOf(B, 50), Dragged);
        QCOMPARE(B.Main.document().current(), 50);
        QCOMPARE(B.mEditUndo->text(), u"&Undo Paste Floor (slot 50)"_s);
        QCOMPARE(B.Main.undoStack().count(), 1);
        QCOMPARE(FloorsImage(A.Main.document().floorSet()), BeforeA);
        QVERIFY(A.Main.undoStack().count() == 0);

        // With another palette the same question; Cancel leaves B as it was.
        const QString Pal = Folder->filePath(u"reversed.pal"_s);
        QVERIFY(WriteBytes(Pal, ReversedPaletteFile()));
        B.Script->FileAnswers << Pal;
        B.mFileOpenPALFile->trigger();
        B.mEditUndo->trigger();
        B.Script->ChoiceAnswers << 2;
        QVERIFY(DragTileBetween(A, 6, B, 51));
        QCOMPARE(B.Script->Choices.size(), 1);
        QCOMPARE(B.Script->Choices.first().Caption, u"Paste Floor"_s);
        QCOMPARE(FloorsImage(B.Main.document().floorSet()), BeforeB);

        // Off the atlas a floor is refused, as a picture is.
        std::unique_ptr<QMimeData> Data(A.pbAtlas->tileDragData(7));
        const QPoint Off = B.btCopy->mapTo(&B.Main, QPoint(2, 2));
        QDragEnterEvent Enter(Off, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(B.Main.windowHandle(), &Enter);
        QVERIFY(!Enter.isAccepted());
    }

    void takeFromComparedReplacesTheSlotWhole()
    {
        TEditor E;
        QVERIFY(E.OpenFloorsBytes(MakeFloorsBytes(3)));
        const QByteArray Before = FloorsImage(E.Main.document().floorSet());
        QAction *Take = Action(E, "mEditTakeFromCompared");
        QCOMPARE(Take->shortcut(), QKeySequence(u"Ctrl+Shift+T"_s));
        QVERIFY(!Take->isEnabled());

        const QByteArray Other = MakeFloorsBytes(9);
        const QString OtherPath = Folder->filePath(u"FLOORS.THEIRS"_s);
        QVERIFY(WriteBytes(OtherPath, Other));
        E.Script->FileAnswers << OtherPath;
        Action(E, "mFileCompareWith")->trigger();
        QVERIFY(Take->isEnabled());

        E.ClickSlot(7);
        Take->trigger();
        QCOMPARE(E.mEditUndo->text(), u"&Undo Take From Compared (slot 7)"_s);
        QByteArray Expected = Before;
        Expected[7] = Other[7];
        const qsizetype Record = FlagBytes + 7 * qsizetype(SlotRecordBytes);
        Expected.replace(Record, SlotRecordBytes, Other.mid(Record, SlotRecordBytes));
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Expected);
        // Taken again: the same already, nothing to record.
        Take->trigger();
        QCOMPARE(E.Main.undoStack().count(), 1);
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Before);

        Action(E, "mFileStopComparing")->trigger();
        QVERIFY(!Take->isEnabled());
    }

    void fileNamedAtStartIsOpened()
    {
        const QByteArray Bytes = MakeFloorsBytes(6);
        QVERIFY(WriteBytes(Folder->filePath(u"FLOORS"_s), Bytes));
        const QString Started = QDir::currentPath();
        QVERIFY(QDir::setCurrent(Folder->path()));
        TEditor E;
        // As a terminal names it: relative to where the program started.
        E.Main.openAtStart(u"FLOORS"_s);
        QDir::setCurrent(Started);
        QVERIFY(E.Script->Messages.isEmpty());
        QCOMPARE(E.Main.document().fileName(), QDir(Folder->path()).absoluteFilePath(u"FLOORS"_s));
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Bytes);
        QVERIFY(ShownTitle(E.Main).contains(u"FLOORS"_s));
    }

    void unreadableFileNamedAtStartLeavesAnEmptyEditor()
    {
        const QString Short = Folder->filePath(u"FLOORS"_s);
        QVERIFY(WriteBytes(Short, QByteArray(1000, '\x05')));
        TEditor E;
        E.Main.openAtStart(Short);
        VerifyOneErrorBox(*E.Script, u"Error loading data from "_s + Short);
        QVERIFY(E.Main.document().fileName().isEmpty());
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), QByteArray(FloorsFileBytes, '\0'));
    }

private:
    std::unique_ptr<QTemporaryDir> Folder;
};

QTEST_MAIN(FloorsBetweenTest)
#include "FloorsBetweenTest.moc"
