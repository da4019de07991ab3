// Every save of the window against a file system that refuses it: the command
// shows its error box, the file that was there keeps every byte, no temporary
// file is left behind, and nothing the window holds changes. A writable file
// in a read-only folder is the exception: it is saved in place.
#include "TestSystem.h"
#include "WindowFixture.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// The three save commands under test; the data table pairs each with each TFault, so there are 3 ×
// 9 = 27 rows.
enum class TWriter { Floors, Texture, Atlas };
// How the output folder and target are prepared before the save. None is the control row: it
// proves each written file exceeds FullDiskBytes.
enum class TFault {
    None,
    MissingFolder,
    ReadOnlyFolder,
    ReadOnlyFolderAndFile,
    ReadOnlyFolderNoFile,
    ReadOnlyFile,
    TargetIsFolder,
    TargetIsFifo,
    FullDisk
};

// A folder that takes no new file still lets a writable file in it be saved:
// in place, since no temporary file can be made beside it.
bool Succeeds(TFault Fault)
{
    return Fault == TFault::None || Fault == TFault::ReadOnlyFolder;
}

// Small enough that every file these commands write runs into it: the test
// without the fault checks that each written file is larger.
constexpr std::uint64_t FullDiskBytes = 4096;
// Clicked after opening, so the document's current slot is 5 when the texture is saved; the
// texture target name carries the same number.
constexpr int Slot = 5;

// The name the scripted file dialog answers with. It is also the name given to the folder, FIFO or
// file placed in the way.
QString TargetName(TWriter Writer)
{
    switch (Writer) {
    case TWriter::Floors:
        return u"FLOORS"_s;
    case TWriter::Texture:
        return u"Tex5.png"_s;
    case TWriter::Atlas:
        return u"atlas.png"_s;
    }
    return {};
}

// The exact box text each command is expected to show, built from the full target path.
QString ErrorText(TWriter Writer, const QString &Path)
{
    switch (Writer) {
    case TWriter::Floors:
        return u"Error saving data to "_s + Path;
    case TWriter::Texture:
        return u"Failed to save "_s + Path;
    case TWriter::Atlas:
        return u"Error saving "_s + Path;
    }
    return {};
}

// Random pixels compress badly, so even one texture makes a PNG of several kilobytes.
QByteArray NoisyFloors()
{
    // A fixed seed gives the same bytes, and so the same saved sizes, on every run.
    std::mt19937 Random(20261215);
    QByteArray Bytes(FloorsFileBytes, '\0');
    for (char &Byte : Bytes)
        Byte = static_cast<char>(Random() & 0xff);
    return Bytes;
}

// Everything a save could disturb in the window.
struct TSnapshot {
    QByteArray Image;
    QByteArray Loaded;
    QString FileName;
    int Current = -1;
    QImage Atlas;
    TPalette Palette;
    QString Caption;

    // Loaded holds the flag bytes first, then each texture's loaded pixels, with FlagBytes and
    // SlotPixelBytes taken per part.
    static TSnapshot Of(const TMain &Main)
    {
        TSnapshot Shot;
        Shot.Image = FloorsImage(Main.document().floorSet());
        Shot.Loaded.append(reinterpret_cast<const char *>(Main.document().floorSet().LoadedFlags.data()), FlagBytes);
        for (const TFloorTexture &Texture : Main.document().floorSet().Textures)
            Shot.Loaded.append(reinterpret_cast<const char *>(Texture.LoadedPixels.data()), SlotPixelBytes);
        Shot.FileName = Main.document().fileName();
        Shot.Current = Main.document().current();
        Shot.Atlas = Main.atlas().copy();
        Shot.Palette = Main.gamePalette();
        Shot.Caption = Main.windowTitle();
        return Shot;
    }
    // Every field must match. A failed save, or a texture or atlas export, may change none of
    // them.
    bool operator==(const TSnapshot &Other) const
    {
        return Image == Other.Image && Loaded == Other.Loaded && FileName == Other.FileName && Current == Other.Current
            && Atlas == Other.Atlas && Palette == Other.Palette && Caption == Other.Caption;
    }
};

// Created while still root, then handed to "nobody", so that only its own permission bits decide
// what the save may do.
bool MakeFolder(const QString &Path)
{
    return QDir().mkpath(Path) && TUnprivileged::GiveToNobody(Path);
}

bool PutFile(const QString &Path, const QByteArray &Bytes)
{
    return WriteBytes(Path, Bytes) && TUnprivileged::GiveToNobody(Path);
}

} // namespace

class WriteFailureTest : public QObject {
    Q_OBJECT

private slots:
    void failedSaveKeepsFileAndDocument_data();
    void failedSaveKeepsFileAndDocument();
};

// Rows are named like "texture PNG, disk full" and carry both enums as ints.
void WriteFailureTest::failedSaveKeepsFileAndDocument_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("fault");
    const std::pair<TWriter, const char *> Writers[] = {
        {TWriter::Floors, "FLOORS save"}, {TWriter::Texture, "texture PNG"}, {TWriter::Atlas, "atlas PNG"}};
    const std::pair<TFault, const char *> Faults[] = {
        {TFault::None, "no fault"},
        {TFault::MissingFolder, "folder does not exist"},
        {TFault::ReadOnlyFolder, "read-only folder, writable file"},
        {TFault::ReadOnlyFolderAndFile, "read-only folder and file"},
        {TFault::ReadOnlyFolderNoFile, "read-only folder, no file yet"},
        {TFault::ReadOnlyFile, "read-only target file"},
        {TFault::TargetIsFolder, "target is a folder"},
        {TFault::TargetIsFifo, "target is a FIFO"},
        {TFault::FullDisk, "disk full"},
    };
    for (const auto &[Writer, WriterName] : Writers)
        for (const auto &[Fault, FaultName] : Faults)
            QTest::addRow("%s, %s", WriterName, FaultName) << int(Writer) << int(Fault);
}

void WriteFailureTest::failedSaveKeepsFileAndDocument()
{
    QFETCH(int, writer);
    QFETCH(int, fault);
    const auto Writer = TWriter(writer);
    const auto Fault = TFault(fault);

    QTemporaryDir Root;
    QVERIFY(Root.isValid());
    // "nobody" must be able to reach the files below.
    QVERIFY(SetMode(Root.path(), 0755));

    TEditor Editor;
    TMain &Main = Editor.Main;
    // The source sits in its own folder, so it never appears in the entries watched around the
    // save.
    const QString Source = Root.filePath(u"source/FLOORS"_s);
    QVERIFY(QDir().mkpath(Root.filePath(u"source"_s)));
    QVERIFY(WriteBytes(Source, NoisyFloors()));
    Editor.Script->FileAnswers << Source;
    Editor.mFileOpen->trigger();
    Editor.ClickSlot(Slot);
    QVERIFY(Editor.Script->Messages.isEmpty());
    QCOMPARE(Main.document().fileName(), Source);
    QCOMPARE(Main.document().current(), Slot);
    // Clearing the dialog log means the later count of one covers only the save.
    Editor.Script->FileDialogs.clear();

    // This is 50 bytes × 20 = 1000 bytes, well under FullDiskBytes, so the old file itself fits
    // the limit.
    const QByteArray Previous = "the previous file, which no failed save may touch\n"_ba.repeated(20);
    QString Folder = Root.filePath(u"out"_s);
    switch (Fault) {
    case TFault::MissingFolder:
        Folder = Root.filePath(u"no such folder"_s);
        break;
    case TFault::TargetIsFolder:
        QVERIFY(MakeFolder(Folder));
        QVERIFY(MakeFolder(Folder + u'/' + TargetName(Writer)));
        QVERIFY(PutFile(Folder + u'/' + TargetName(Writer) + u"/inside"_s, Previous));
        break;
    case TFault::TargetIsFifo:
        // Replaced by a plain file, a FIFO would stop being one without a word.
        QVERIFY(MakeFolder(Folder));
        QVERIFY(MakeFifo(Folder + u'/' + TargetName(Writer), 0666));
        break;
    case TFault::ReadOnlyFolderNoFile:
        QVERIFY(MakeFolder(Folder));
        break;
    // None, ReadOnlyFolder, ReadOnlyFolderAndFile, ReadOnlyFile and FullDisk all start with the
    // previous file in place.
    default:
        QVERIFY(MakeFolder(Folder));
        QVERIFY(PutFile(Folder + u'/' + TargetName(Writer), Previous));
        break;
    }
    const QString Target = Folder + u'/' + TargetName(Writer);
    // Permission bits are set only after every file is placed, because afterwards nothing could be
    // created there.
    if (Fault == TFault::ReadOnlyFolder || Fault == TFault::ReadOnlyFolderAndFile
        || Fault == TFault::ReadOnlyFolderNoFile)
        QVERIFY(SetMode(Folder, 0555));
    if (Fault == TFault::ReadOnlyFile || Fault == TFault::ReadOnlyFolderAndFile)
        QVERIFY(SetMode(Target, 0444));
    // Without root's rights the temporary folder could not be removed afterwards.
    const auto Unlock = qScopeGuard([&] { SetMode(Folder, 0755); });

    // With no folder, the parent is watched instead, which shows the save neither created the
    // folder nor left anything beside it.
    const QString Watched = Fault == TFault::MissingFolder ? Root.path() : Folder;
    const QStringList EntriesBefore = FolderEntries(Watched);
    const TSnapshot Before = TSnapshot::Of(Main);
    Editor.Script->FileAnswers = {Target};
    {
        // AsUser and Disk end with this block, in reverse order, so root and the old size limit
        // are back before the checks read any file.
        TUnprivileged AsUser;
        QVERIFY2(AsUser.Active(), "cannot act as the user nobody, so permission bits would not count");
        // The size limit exists only for the disk-full row.
        std::optional<TFileSizeLimit> Disk;
        if (Fault == TFault::FullDisk) {
            Disk.emplace(FullDiskBytes);
            QVERIFY(Disk->Applied);
        }
        switch (Writer) {
        case TWriter::Floors:
            Editor.mFileSaveAs->trigger();
            break;
        case TWriter::Texture:
            Editor.btSave->click();
            break;
        case TWriter::Atlas:
            Editor.mFileExportPNG->trigger();
            break;
        }
    }
    // Every save, failed or not, asks for its file exactly once.
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    // This also holds for the two succeeding faults, since their target existed beforehand. Any
    // new name would be a leftover temporary file.
    QCOMPARE(FolderEntries(Watched), EntriesBefore);

    if (Succeeds(Fault)) {
        QVERIFY(Editor.Script->Messages.isEmpty());
        const QByteArray Written = ReadBytes(Target);
        QVERIFY(Written != Previous);
        // Checked in the None row, this proves the disk-full row really runs out of room.
        QVERIFY2(Written.size() > qsizetype(FullDiskBytes), "the disk-full case would not run out of room");
        // A FLOORS save writes the document's image bytes and takes on the new file name. PNG
        // exports must leave the window untouched.
        if (Writer == TWriter::Floors) {
            QCOMPARE(Written, Before.Image);
            QCOMPARE(Main.document().fileName(), Target);
        } else {
            QVERIFY(!QImage::fromData(Written, "PNG").isNull());
            QVERIFY(TSnapshot::Of(Main) == Before);
        }
        return;
    }

    VerifyOneErrorBox(*Editor.Script, ErrorText(Writer, Target));
    // The checks below assume the box was right, so they are skipped once it fails.
    if (QTest::currentTestFailed())
        return;

    switch (Fault) {
    case TFault::MissingFolder:
        QVERIFY(!QFileInfo::exists(Folder));
        break;
    case TFault::TargetIsFolder:
        // The folder in the way must still hold its one file with its old bytes.
        QVERIFY(QFileInfo(Target).isDir());
        QCOMPARE(FolderEntries(Target), QStringList{u"inside"_s});
        QCOMPARE(ReadBytes(Target + u"/inside"_s), Previous);
        break;
    case TFault::TargetIsFifo:
        QVERIFY(IsFifo(Target));
        break;
    case TFault::ReadOnlyFolderNoFile:
        QVERIFY(!QFileInfo::exists(Target));
        break;
    default:
        // Covers ReadOnlyFolderAndFile, ReadOnlyFile and FullDisk: the old bytes must survive
        // unchanged.
        QCOMPARE(ReadBytes(Target), Previous);
        break;
    }
    QVERIFY(TSnapshot::Of(Main) == Before);
}

// Builds the test program's main, which runs every slot once per data row.
QTEST_MAIN(WriteFailureTest)
#include "WriteFailureTest.moc"
