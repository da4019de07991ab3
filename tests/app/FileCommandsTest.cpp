// File ▸ Open, Save, Save As, Open PAL File, Quit, Help ▸ About and Revert,
// through the real window with scripted dialogs and boxes.

#include "WindowFixture.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Every pixel of the atlas, and of the preview's four level areas, in the colour of entry 0.
bool AllIndexZero(const TEditor &Editor, const QColor &Entry0)
{
    // Each check below returns false at the first pixel that differs; the atlas is 512 by 512,
    // eight tiles of 64 pixels each way, and every one of its pixels is checked.
    const TMain &Main = Editor.Main;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (ColorAt(Main.atlas(), x, y) != Entry0)
                return false;
    // Only five points of the preview are sampled, spread over its level areas, rather than every
    // pixel.
    const QImage Preview = Editor.imgTexture->pixmap().toImage();
    return ColorAt(Preview, 0, 0) == Entry0 && ColorAt(Preview, 63, 63) == Entry0 && ColorAt(Preview, 31, 95) == Entry0
        && ColorAt(Preview, 47, 79) == Entry0 && ColorAt(Preview, 55, 71) == Entry0;
}

// Atlas pixel (x, y) of tile Slot shows level-0 pixel (x, y) of the file's slot.
void CheckTilesShowFile(const TMain &Main, const QByteArray &Bytes)
{
    // Three slots are probed: the first tile, one inside the grid and the last, with a corner, an
    // inner point and the far corner of each.
    for (const int Slot : {0, 10, 63})
        for (const QPoint P : {QPoint(0, 0), QPoint(5, 3), QPoint(63, 63)}) {
            // The level-0 pixel index is row times 64 plus column; for P = (5, 3) that is 3 * 64 +
            // 5 = 197.
            const int Index = FilePixel(Bytes, Slot, P.y() * 64 + P.x());
            // Tiles run eight to a row, so slot 10 sits in column 2, row 1, and its pixel (5, 3)
            // is atlas pixel (133, 67).
            QCOMPARE(ColorAt(Main.atlas(), (Slot % 8) * 64 + P.x(), (Slot / 8) * 64 + P.y()), DefaultColor(Index));
        }
}

// Byte i of the palette file is (i + Shift) % 64, so every value stays in 0..63; with Shift 5 the
// first bytes are 5, 6, 7.
QByteArray PaletteBytes(int Size, int Shift)
{
    QByteArray Bytes(Size, '\0');
    for (int i = 0; i < Size; ++i)
        Bytes[i] = static_cast<char>((i + Shift) % 64);
    return Bytes;
}

} // namespace

// Drives the file commands through keyboard shortcuts and menu actions, with file dialogs and
// message boxes answered from the script queues of TEditor.
class FileCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before each test function, so every test starts with a new, empty temporary
    // folder.
    void init();

    void openReadsTheFile_data();
    void openReadsTheFile();
    void openAndSaveAsOfferTheDocumentPath();
    void openCancelledChangesNothing();
    void failedOpenKeepsThePreviousDocument_data();
    void failedOpenKeepsThePreviousDocument();

    void saveWritesToTheDocumentPathWithoutADialog();
    void saveWithoutDocumentGoesThroughSaveAs();
    void saveAsWritesAndRenames();
    void failedSaveKeepsNameAndDisk();

    void revertAfterSaveBringsBackTheReadData();
    void revertAnsweredOtherThanYesChangesNothing_data();
    void revertAnsweredOtherThanYesChangesNothing();
    void revertBringsBackTheFlag();
    void revertRightAfterStart();

    void palette_data();
    void palette();
    void goodPaletteThenShortOneGivesTheDefault();
    void paletteCancelledRedrawsNothing();

    void quitDiscardingTheEditsWritesNothing();
    void aboutBox();

private:
    // Recreated by init for each test; the checks that the folder is still empty depend on this.
    std::unique_ptr<QTemporaryDir> Folder;
    QString PathOf(const QString &Name) const { return Folder->filePath(Name); }
    // A good FLOORS file in the folder, read through File ▸ Open.
    QByteArray OpenGoodFile(TEditor &Editor, const QString &Name, int Seed);
};

void FileCommandsTest::init()
{
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
}

// qFail is used instead of QVERIFY because QVERIFY returns without a value, which a function
// returning QByteArray cannot do.
QByteArray FileCommandsTest::OpenGoodFile(TEditor &Editor, const QString &Name, int Seed)
{
    const QByteArray Bytes = MakeFloorsBytes(Seed);
    if (!WriteBytes(PathOf(Name), Bytes))
        QTest::qFail("cannot write the FLOORS file", __FILE__, __LINE__);
    // The queued path is the answer the scripted Open dialog gives; the read bytes go back to the
    // caller for later comparison.
    Editor.Script->FileAnswers << PathOf(Name);
    Editor.mFileOpen->trigger();
    return Bytes;
}

// Both rows check that Open lands on slot 0, whether slot 0 was already current or another slot
// was.
void FileCommandsTest::openReadsTheFile_data()
{
    QTest::addColumn<int>("StartSlot");
    QTest::newRow("slot 0 current") << 0;
    QTest::newRow("slot 5 current") << 5;
}

void FileCommandsTest::openReadsTheFile()
{
    QFETCH(int, StartSlot);
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(StartSlot);
    QCOMPARE(Main.document().current(), StartSlot);

    const QByteArray Bytes = MakeFloorsBytes(1);
    const QString Path = PathOf(u"FLOORS.001"_s);
    QVERIFY(WriteBytes(Path, Bytes));
    Editor.Script->FileAnswers << Path;
    // Recorded before the Open so the later check can show that the atlas was drawn again.
    const int Repaints = Editor.Repaints();
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);

    // The Open dialog starts with an empty file name here, because no document has been read yet.
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    QCOMPARE(Editor.Script->FileDialogs[0].Title, u"Open FLOORS file"_s);
    QVERIFY(Editor.Script->FileDialogs[0].FileName.isEmpty());
    QVERIFY(Editor.Script->Messages.isEmpty());

    QVERIFY(DocumentEquals(Main.document().floorSet(), Bytes));
    // The loaded copy equals the flags right after a read; this copy is what Revert goes back to.
    QCOMPARE(Main.document().floorSet().LoadedFlags, Main.document().floorSet().Flags);
    QCOMPARE(Main.document().fileName(), Path);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS.001"_s);
    // Slot 0 of the new data, even when slot 0 was current before.
    QCOMPARE(Main.document().current(), 0);
    QCOMPARE(Editor.seFlag->value(), FileFlag(Bytes, 0));
    // Preview pixel (5, 3) shows level-0 index 3 * 64 + 5.
    QCOMPARE(ColorAt(Editor.PreviewShown(), 5, 3), DefaultColor(FilePixel(Bytes, 0, 3 * 64 + 5)));
    // Preview row 70 lies in the level-1 area, which starts at row 64 and is 32 wide, so (3, 70)
    // is level-1 pixel 6 * 32 + 3, after the 4096 level-0 bytes.
    QCOMPARE(ColorAt(Editor.PreviewShown(), 3, 70), DefaultColor(FilePixel(Bytes, 0, 4096 + 6 * 32 + 3)));
    QVERIFY(Editor.Repaints() > Repaints);
    CheckTilesShowFile(Main, Bytes);
}

// The second Open and the Save As get no queued answer; the check is only that each dialog is
// preset to the document's path.
void FileCommandsTest::openAndSaveAsOfferTheDocumentPath()
{
    TEditor Editor;
    OpenGoodFile(Editor, u"FLOORS"_s, 2);
    Editor.mFileOpen->trigger();
    Editor.mFileSaveAs->trigger();
    // Three dialogs in all: the first Open, the second Open and the Save As.
    QCOMPARE(Editor.Script->FileDialogs.size(), 3);
    QCOMPARE(Editor.Script->FileDialogs[1].Title, u"Open FLOORS file"_s);
    QCOMPARE(Editor.Script->FileDialogs[1].FileName, PathOf(u"FLOORS"_s));
    QCOMPARE(Editor.Script->FileDialogs[2].Title, u"Save FLOORS file"_s);
    QCOMPARE(Editor.Script->FileDialogs[2].FileName, PathOf(u"FLOORS"_s));
}

void FileCommandsTest::openCancelledChangesNothing()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 3);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(5);
    const QImage Atlas = Main.atlas();
    const int Repaints = Editor.Repaints();
    // The preview key, the repaint count and the atlas are all captured so the test can show that
    // a cancelled Open draws nothing again.
    const qint64 Preview = Editor.PreviewKey();

    // A queued nullopt answers the dialog as if it were cancelled.
    Editor.Script->FileAnswers << std::nullopt;
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(Editor.Script->FileDialogs.size(), 2);
    QCOMPARE(Main.document().current(), 5);
    QVERIFY(DocumentEquals(Main.document().floorSet(), Bytes));
    QCOMPARE(Main.atlas(), Atlas);
    QCOMPARE(Editor.Repaints(), Repaints);
    QCOMPARE(Editor.PreviewKey(), Preview);
    QVERIFY(Editor.Script->Messages.isEmpty());
}

// Each row is a file the core must refuse: the row sizes show a 64-byte flag block followed by
// 5504 bytes per slot, which gives 64 + 64 * 5504 = 352320 bytes in all.
void FileCommandsTest::failedOpenKeepsThePreviousDocument_data()
{
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<bool>("Exists");
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("flags only") << MakeFloorsBytes(9).left(64) << true;
    // 64 + 5504 * 3 + 100 ends 100 bytes into slot 3's record.
    QTest::newRow("truncated in slot 3") << MakeFloorsBytes(9).left(64 + 5504 * 3 + 100) << true;
    QTest::newRow("one byte short") << MakeFloorsBytes(9).left(FloorsFileBytes - 1) << true;
    // No file is written for this row, so the chosen path names nothing when the read begins.
    QTest::newRow("removed after it was chosen") << QByteArray() << false;
}

void FileCommandsTest::failedOpenKeepsThePreviousDocument()
{
    QFETCH(QByteArray, Content);
    QFETCH(bool, Exists);
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QString Good = PathOf(u"FLOORS.001"_s);
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS.001"_s, 4);
    QVERIFY(Editor.ShowActive());
    // An edit made before the failed read must survive it and reach the next Save.
    Editor.ClickSlot(3);
    Editor.seFlag->selectAll();
    QTest::keyClicks(Editor.seFlag, u"42"_s);
    QCOMPARE(Main.document().floorSet().Flags[3], 42);
    TFloorSet Before = Main.document().floorSet();
    const int Repaints = Editor.Repaints();

    // The path goes through a folder and back out with "..", and the error box is checked against
    // this path exactly as it was chosen.
    const QString Bad = PathOf(u"bad/../FLOORS.002"_s);
    // The folder must exist for the ".." path to resolve.
    QVERIFY(QDir(Folder->path()).mkdir(u"bad"_s));
    if (Exists)
        QVERIFY(WriteBytes(Bad, Content));
    Editor.Script->FileAnswers << Bad;
    // Let go of the edit, yet the read fails: the document stays, edit and all.
    Editor.Script->MessageAnswers << QMessageBox::Discard;
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);

    // Two boxes: the question, then the error.
    QCOMPARE(Editor.Script->Messages.size(), 2);
    QCOMPARE(Editor.Script->Messages[0].Caption, u"Unsaved Changes"_s);
    CheckLastErrorBox(*Editor.Script, u"Error loading data from "_s + Bad);
    // The core's reason below the box's own text.
    QVERIFY(!Editor.Script->Messages.last().InformativeText.isEmpty());

    QCOMPARE(Main.document().fileName(), Good);
    // The asterisk shows that the document still counts as modified after the failed read.
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS.001*"_s);
    // Current returns to slot 0 even though the read failed, so the flag box shows slot 0's flag
    // and not the 42 typed into slot 3.
    QCOMPARE(Main.document().current(), 0);
    QCOMPARE(Editor.seFlag->value(), FileFlag(Bytes, 0));
    QCOMPARE(Main.document().floorSet().Flags, Before.Flags);
    QCOMPARE(Main.document().floorSet().LoadedFlags, Before.LoadedFlags);
    // Pixels, loaded pixels and trailer of every slot are compared, so nothing of the refused file
    // has leaked into the document.
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        QCOMPARE(Main.document().floorSet().Textures[Slot].Pixels, Before.Textures[Slot].Pixels);
        QCOMPARE(Main.document().floorSet().Textures[Slot].LoadedPixels, Before.Textures[Slot].LoadedPixels);
        QCOMPARE(Main.document().floorSet().Textures[Slot].Trailer, Before.Textures[Slot].Trailer);
    }
    // The views are drawn again even though the read failed; CheckTilesShowFile then shows they
    // still hold the good file.
    QVERIFY(Editor.Repaints() > Repaints);
    CheckTilesShowFile(Main, Bytes);

    // Save now writes the previous document, with its edit, to its own path.
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    // The flags lead the file, one byte per slot, so slot 3's flag 42 is byte 3.
    QByteArray Expected = Bytes;
    Expected[3] = 42;
    QCOMPARE(ReadBytes(Good), Expected);
    // Still only the two Open dialogs: Save writes straight to the document's path.
    QCOMPARE(Editor.Script->FileDialogs.size(), 2);
}

void FileCommandsTest::saveWritesToTheDocumentPathWithoutADialog()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QString Path = PathOf(u"FLOORS"_s);
    QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 5);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(0);
    Editor.seFlag->selectAll();
    QTest::keyClicks(Editor.seFlag, u"17"_s);
    const int Repaints = Editor.Repaints();

    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    // The single dialog is the one from OpenGoodFile.
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    QVERIFY(Editor.Script->Messages.isEmpty());
    // Slot 0's flag is the first byte of the file.
    Bytes[0] = 17;
    QCOMPARE(ReadBytes(Path), Bytes);
    QCOMPARE(Main.document().fileName(), Path);
    // A save draws nothing again.
    QCOMPARE(Editor.Repaints(), Repaints);
}

void FileCommandsTest::saveWithoutDocumentGoesThroughSaveAs()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(Editor.ShowActive());

    // With no file name, Ctrl+S opens the Save dialog; it is cancelled first, and the checks show
    // that nothing was written and no name was taken.
    Editor.Script->FileAnswers << std::nullopt;
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    QCOMPARE(Editor.Script->FileDialogs[0].Title, u"Save FLOORS file"_s);
    QVERIFY(Editor.Script->FileDialogs[0].FileName.isEmpty());
    QVERIFY(QDir(Folder->path()).isEmpty());
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor"_s);
    QVERIFY(Main.document().fileName().isEmpty());

    // Accepted, the fresh document is written: all zeros.
    const QString Path = PathOf(u"FLOORS.NEW"_s);
    Editor.Script->FileAnswers << Path;
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    // A document never read is the all-zero one, full FloorsFileBytes long.
    QCOMPARE(ReadBytes(Path), QByteArray(FloorsFileBytes, '\0'));
    QCOMPARE(Main.document().fileName(), Path);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS.NEW"_s);
    QVERIFY(Editor.Script->Messages.isEmpty());
}

void FileCommandsTest::saveAsWritesAndRenames()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 6);
    QVERIFY(Editor.ShowActive());
    const QString Copy = PathOf(u"FLOORS.BAK"_s);
    Editor.Script->FileAnswers << Copy;
    // Ctrl+Shift+S is Save As.
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Editor.Script->FileDialogs.size(), 2);
    QCOMPARE(ReadBytes(Copy), Bytes);
    QCOMPARE(Main.document().fileName(), Copy);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS.BAK"_s);

    // Save As cancelled writes nothing and keeps the name.
    QVERIFY(QFile::remove(Copy));
    Editor.Script->FileAnswers << std::nullopt;
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!QFile::exists(Copy));
    // The name stays the copy's even though that file is now gone.
    QCOMPARE(Main.document().fileName(), Copy);
}

void FileCommandsTest::failedSaveKeepsNameAndDisk()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QString Path = PathOf(u"FLOORS"_s);
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 7);
    // The missing folder makes the write fail.
    const QString Missing = PathOf(u"missing/FLOORS"_s);
    Editor.Script->FileAnswers << Missing;
    Editor.mFileSaveAs->trigger();

    // Counts of Messages add up across the test: one box here, two after the second failure.
    QCOMPARE(Editor.Script->Messages.size(), 1);
    CheckLastErrorBox(*Editor.Script, u"Error saving data to "_s + Missing);
    QCOMPARE(Main.document().fileName(), Path);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - FLOORS"_s);
    QVERIFY(!QFileInfo::exists(Missing));
    // The document's own file is left as it was read.
    QCOMPARE(ReadBytes(Path), Bytes);

    // A path that names a folder cannot be replaced either; the folder stays.
    const QString Taken = PathOf(u"taken"_s);
    QVERIFY(QDir(Folder->path()).mkdir(u"taken"_s));
    Editor.Script->FileAnswers << Taken;
    Editor.mFileSaveAs->trigger();
    QCOMPARE(Editor.Script->Messages.size(), 2);
    CheckLastErrorBox(*Editor.Script, u"Error saving data to "_s + Taken);
    QVERIFY(QFileInfo(Taken).isDir());
    QCOMPARE(Main.document().fileName(), Path);
}

void FileCommandsTest::revertAfterSaveBringsBackTheReadData()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 8);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(12);
    // Slot 12 is copied as it was read, before the mirror and the flag edit, for comparison after
    // the Revert.
    const TFloorTexture Read = Main.document().floorSet().Textures[12];
    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    Editor.seFlag->selectAll();
    QTest::keyClicks(Editor.seFlag, u"250"_s);
    QVERIFY(Main.document().floorSet().Textures[12].Pixels != Read.Pixels);
    QTest::keyClick(&Main, Qt::Key_S, Qt::ControlModifier);
    // The saved file now differs from the read bytes, yet the Revert below brings back what was
    // read, not what was saved.
    QVERIFY(ReadBytes(PathOf(u"FLOORS"_s)) != Bytes);

    Editor.Script->MessageAnswers << QMessageBox::Yes;
    const int Repaints = Editor.Repaints();
    QTest::mouseClick(Editor.btRevert, Qt::LeftButton);
    // The one box is the Revert question; Save caused none.
    QCOMPARE(Editor.Script->Messages.size(), 1);
    QCOMPARE(Main.document().floorSet().Textures[12].Pixels, Read.Pixels);
    QCOMPARE(Main.document().floorSet().Flags[12], FileFlag(Bytes, 12));
    QCOMPARE(Editor.seFlag->value(), FileFlag(Bytes, 12));
    QVERIFY(DocumentEquals(Main.document().floorSet(), Bytes));
    QVERIFY(Editor.Repaints() > Repaints);
    // Slot 12 is column 4, row 1, so its first pixel is atlas pixel (256, 64).
    QCOMPARE(ColorAt(Main.atlas(), 4 * 64, 1 * 64), DefaultColor(Read.Pixels[0]));
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 0), DefaultColor(Read.Pixels[0]));
    // Preview (0, 64) is the first level-1 pixel, index 4096 of the slot's pixels.
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 64), DefaultColor(Read.Pixels[4096]));
}

// No, Escape and a closed box must all act alike; a closed box is answered with NoButton.
void FileCommandsTest::revertAnsweredOtherThanYesChangesNothing_data()
{
    QTest::addColumn<int>("Answer");
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Escape") << int(QMessageBox::Cancel);
    QTest::newRow("closed") << int(QMessageBox::NoButton);
}

void FileCommandsTest::revertAnsweredOtherThanYesChangesNothing()
{
    QFETCH(int, Answer);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenGoodFile(Editor, u"FLOORS"_s, 10);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(2);
    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    Editor.seFlag->selectAll();
    QTest::keyClicks(Editor.seFlag, u"99"_s);
    const TFloorSet Edited = Main.document().floorSet();
    const QImage Atlas = Main.atlas();
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();

    Editor.Script->MessageAnswers << static_cast<QMessageBox::StandardButton>(Answer);
    QTest::mouseClick(Editor.btRevert, Qt::LeftButton);
    QCOMPARE(Editor.Script->Messages.size(), 1);
    const auto &Box = Editor.Script->Messages[0];
    QCOMPARE(Box.Caption, u"Revert"_s);
    QCOMPARE(Box.Text, u"Revert to the last loaded data?"_s);
    QCOMPARE(Box.Icon, QMessageBox::Question);
    QCOMPARE(Box.Buttons, QMessageBox::Yes | QMessageBox::No);
    // Yes is the default button, so Enter in the real box would revert.
    QCOMPARE(Box.DefaultButton, QMessageBox::Yes);

    // The mirror and the flag 99 survive, and nothing is drawn again.
    QCOMPARE(Main.document().floorSet().Textures[2].Pixels, Edited.Textures[2].Pixels);
    QCOMPARE(Main.document().floorSet().Flags, Edited.Flags);
    QCOMPARE(Editor.seFlag->value(), 99);
    QCOMPARE(Main.atlas(), Atlas);
    QCOMPARE(Editor.Repaints(), Repaints);
    QCOMPARE(Editor.PreviewKey(), Preview);
}

void FileCommandsTest::revertBringsBackTheFlag()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QByteArray Bytes = MakeFloorsBytes(11);
    // Byte 6 is slot 6's flag, set to a known value.
    Bytes[6] = 3;
    QVERIFY(WriteBytes(PathOf(u"FLOORS"_s), Bytes));
    Editor.Script->FileAnswers << PathOf(u"FLOORS"_s);
    QVERIFY(Editor.ShowActive());
    QTest::keyClick(&Main, Qt::Key_O, Qt::ControlModifier);
    Editor.ClickSlot(6);
    QCOMPARE(Editor.seFlag->value(), 3);
    Editor.seFlag->selectAll();
    // After selectAll the typed "9" replaces the 3.
    QTest::keyClicks(Editor.seFlag, u"9"_s);
    QCOMPARE(Main.document().floorSet().Flags[6], 9);

    Editor.Script->MessageAnswers << QMessageBox::Yes;
    QTest::mouseClick(Editor.btRevert, Qt::LeftButton);
    QCOMPARE(Editor.seFlag->value(), 3);
    QCOMPARE(Main.document().floorSet().Flags[6], 3);
    // The loaded copy is checked as well, so the Revert did not just copy the edited value back.
    QCOMPARE(Main.document().floorSet().LoadedFlags[6], 3);
}

void FileCommandsTest::revertRightAfterStart()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    // With no file read yet, Revert goes back to the all-zero start.
    Editor.Script->MessageAnswers << QMessageBox::Yes;
    QTest::mouseClick(Editor.btRevert, Qt::LeftButton);
    QCOMPARE(Editor.Script->Messages.size(), 1);
    // Every index is 0, so each atlas pixel and preview sample must be (4, 4, 4), the colour
    // checked for entry 0 of the default palette.
    QVERIFY(AllIndexZero(Editor, QColor(4, 4, 4)));
    QCOMPARE(Editor.seFlag->value(), 0);
    QVERIFY(DocumentEquals(Main.document().floorSet(), QByteArray(FloorsFileBytes, '\0')));
}

// 768 bytes hold 256 entries of three bytes; one byte fewer fails, and longer files are read; -1
// means no file is written.
void FileCommandsTest::palette_data()
{
    QTest::addColumn<int>("Size");
    QTest::addColumn<bool>("Fails");
    QTest::newRow("100 bytes") << 100 << true;
    QTest::newRow("767 bytes") << 767 << true;
    QTest::newRow("768 bytes") << 768 << false;
    QTest::newRow("800 bytes") << 800 << false;
    QTest::newRow("missing") << -1 << true;
}

void FileCommandsTest::palette()
{
    QFETCH(int, Size);
    QFETCH(bool, Fails);
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QByteArray Bytes = OpenGoodFile(Editor, u"FLOORS"_s, 12);
    const QString FileBefore = Main.document().fileName();
    const QString Path = PathOf(u"game.pal"_s);
    if (Size >= 0)
        QVERIFY(WriteBytes(Path, PaletteBytes(Size, 5)));
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();

    Editor.Script->FileAnswers << Path;
    Editor.mFileOpenPALFile->trigger();
    QCOMPARE(Editor.Script->FileDialogs.last().Title, u"Open PAL file"_s);

    // On failure the palette in force is the default, so the expected value starts from
    // ResetPalette.
    TPalette Expected;
    ResetPalette(Expected);
    if (Fails) {
        QCOMPARE(Editor.Script->Messages.size(), 1);
        CheckLastErrorBox(*Editor.Script, u"Failed to load palette data"_s);
    } else {
        QVERIFY(Editor.Script->Messages.isEmpty());
        for (int i = 0; i < 256; ++i) {
            // Entry i reads bytes 3i, 3i+1 and 3i+2, each (k + 5) % 64, times 4; entry 0 gives
            // (20, 24, 28), and entry 20 wraps to red (65 % 64) * 4 = 4.
            Expected.Red[i] = static_cast<std::uint8_t>(((3 * i + 5) % 64) * 4);
            Expected.Green[i] = static_cast<std::uint8_t>(((3 * i + 6) % 64) * 4);
            Expected.Blue[i] = static_cast<std::uint8_t>(((3 * i + 7) % 64) * 4);
        }
    }
    QVERIFY(Main.gamePalette() == Expected);

    // Both views show the palette now in force; the indices stay as they were.
    QVERIFY(Editor.Repaints() > Repaints);
    // The preview changes on failure too, since the palette then falls back to the default.
    QVERIFY(Editor.PreviewKey() != Preview);
    // Slot 10's first pixel is at atlas (128, 64): column 2, row 1.
    const int Index = FilePixel(Bytes, 10, 0);
    const QColor Shown(Expected.Red[Index], Expected.Green[Index], Expected.Blue[Index]);
    QCOMPARE(ColorAt(Main.atlas(), 2 * 64, 64), Shown);
    const int Index0 = FilePixel(Bytes, 0, 0);
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 0),
             QColor(Expected.Red[Index0], Expected.Green[Index0], Expected.Blue[Index0]));
    // Loading a palette leaves the document and its name as they were.
    QVERIFY(DocumentEquals(Main.document().floorSet(), Bytes));
    QCOMPARE(Main.document().fileName(), FileBefore);
}

void FileCommandsTest::goodPaletteThenShortOneGivesTheDefault()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(WriteBytes(PathOf(u"good.pal"_s), PaletteBytes(768, 1)));
    QVERIFY(WriteBytes(PathOf(u"short.pal"_s), PaletteBytes(700, 2)));
    // Two answers are queued, one for each of the two triggers.
    Editor.Script->FileAnswers << PathOf(u"good.pal"_s) << PathOf(u"short.pal"_s);
    Editor.mFileOpenPALFile->trigger();
    TPalette Default;
    ResetPalette(Default);
    const TPalette Good = Main.gamePalette();
    // Shift 1 makes entry 0 (4, 8, 12), which differs from the default palette.
    QVERIFY(!(Good == Default));
    // The box tells of the failure while the colours are still those of the good palette.
    bool GoodWhileShown = false;
    // WhileShown runs while the error box is up, so it sees the state before the fallback to the
    // default palette.
    Editor.Script->WhileShown = [&](const TScriptedDialogs::TMessage &) {
        // The fresh document is all index 0, so under the good palette the atlas is (4, 8, 12),
        // not (4, 4, 4).
        GoodWhileShown = Main.gamePalette() == Good && !AllIndexZero(Editor, QColor(4, 4, 4));
    };
    Editor.mFileOpenPALFile->trigger();
    QCOMPARE(Editor.Script->Messages.size(), 1);
    QVERIFY(GoodWhileShown);
    QVERIFY(Main.gamePalette() == Default);
    // The dialog keeps the palette path chosen last.
    QVERIFY(Editor.Script->FileDialogs[0].FileName.isEmpty());
    // The second dialog is preset to good.pal, the path chosen just before it.
    QCOMPARE(Editor.Script->FileDialogs[1].FileName, PathOf(u"good.pal"_s));
    QVERIFY(AllIndexZero(Editor, QColor(4, 4, 4)));
}

void FileCommandsTest::paletteCancelledRedrawsNothing()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(WriteBytes(PathOf(u"good.pal"_s), PaletteBytes(768, 1)));
    Editor.Script->FileAnswers << PathOf(u"good.pal"_s);
    Editor.mFileOpenPALFile->trigger();
    const TPalette Loaded = Main.gamePalette();
    const QImage Atlas = Main.atlas();
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();

    Editor.Script->FileAnswers << std::nullopt;
    Editor.mFileOpenPALFile->trigger();
    QCOMPARE(Editor.Script->FileDialogs.size(), 2);
    // The cancelled dialog was still preset to the last path.
    QCOMPARE(Editor.Script->FileDialogs[1].FileName, PathOf(u"good.pal"_s));
    QVERIFY(Main.gamePalette() == Loaded);
    QCOMPARE(Main.atlas(), Atlas);
    QCOMPARE(Editor.Repaints(), Repaints);
    QCOMPARE(Editor.PreviewKey(), Preview);
    QVERIFY(Editor.Script->Messages.isEmpty());
}

void FileCommandsTest::quitDiscardingTheEditsWritesNothing()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(Editor.ShowActive());
    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    // The flag edit makes sure there is an unsaved change for the quit question to ask about.
    Editor.seFlag->setValue(5);
    Editor.Script->MessageAnswers << QMessageBox::Discard;
    QTest::keyClick(&Main, Qt::Key_Q, Qt::ControlModifier);
    // After Discard the window closes with no file dialog, and the folder stays empty.
    QVERIFY(!Main.isVisible());
    QCOMPARE(Editor.Script->Messages.size(), 1);
    QCOMPARE(Editor.Script->Messages[0].Caption, u"Unsaved Changes"_s);
    QVERIFY(Editor.Script->FileDialogs.isEmpty());
    QVERIFY(QDir(Folder->path()).isEmpty());
}

void FileCommandsTest::aboutBox()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const TFloorSet Before = Main.document().floorSet();
    Editor.mHelpAbout->trigger();
    QCOMPARE(Editor.Script->Messages.size(), 1);
    const auto &Box = Editor.Script->Messages[0];
    QCOMPARE(Box.Icon, QMessageBox::NoIcon);
    // The caption is the application name, and the text must carry the version given at build
    // time.
    QCOMPARE(Box.Caption, QCoreApplication::applicationName());
    QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(Box.Text.contains(u"Vorrel Floor Editor"_s));
    QVERIFY(Box.Text.contains(QStringLiteral(VORREL_VERSION)));
    // The About box leaves the document and the title as they were.
    QCOMPARE(Main.document().floorSet().Flags, Before.Flags);
    QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor"_s);
}

// QTEST_MAIN builds a full application object here, since the window and its widgets need one.
QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
