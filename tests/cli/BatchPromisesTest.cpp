// What docs/command-line.md promises of vorrel-floors, tried the hard way through the
// real executable: one line on standard error, the system's reason on a full
// disk, nothing left behind by a killed unpack (killed exports are in
// tests/robustness), no half-written FLOORS in a
// read-only folder, edits judged by colour, manifest mistakes refused, unpack
// into the current or a linked folder, and a word when pictures are matched
// by colour.

#include "FloorSet.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"
#include "ToolTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// After the signature (8 bytes) and the IHDR chunk (25 bytes).
constexpr qsizetype AfterHeader = 8 + 25;

bool IsOneLine(const QString &Text)
{
    return Text.count(u'\n') == 1 && Text.endsWith(u'\n');
}

class BatchPromises : public TToolFolder {
public:
    BatchPromises()
        : TToolFolder(7)
    {
    }

    void Unpack(const QString &Folder = u"folder"_s) const
    {
        const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, Folder});
        ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        ASSERT_EQ(Result.Err, QString());
    }

    // The staging folders and lock files of unpack, anywhere in the scratch folder.
    QStringList Leftovers() const
    {
        return QDir(Dir.path()).entryList({u"*.unpack-*"_s}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
};

// ---- one line on standard error ------------------------------------------

struct TDamage {
    const char *Name;
    std::function<QByteArray(const QByteArray &)> Damage; // from the intact picture
};

class DamagedPicture : public BatchPromises, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedPicture, FailsWithOneLineAndTouchesNothing)
{
    Unpack();
    ASSERT_TRUE(WriteBytes(Path("folder/Tex3.png"), GetParam().Damage(ReadBytes(Path("folder/Tex3.png")))));
    const auto Before = SnapshotFolder(Dir.path());
    const TRun Result = Run({u"pack"_s, u"folder"_s, u"FLOORS"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_TRUE(IsOneLine(Result.Err)) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.startsWith(u"vorrel-floors: folder/Tex3.png: "_s)) << Result.Err.toStdString();
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DamagedPicture,
    ::testing::Values(TDamage{"CutShort", [](const QByteArray &Png) { return Png.left(300); }},
                      TDamage{"BadCrc",
                              [](const QByteArray &Png) {
                                  QByteArray Bad = Png;
                                  Bad[Bad.size() - 20] = static_cast<char>(Bad[Bad.size() - 20] ^ 0xFF);
                                  return Bad;
                              }},
                      TDamage{"ZeroByZero", [](const QByteArray &Png) { return PngClaimingSize(Png, 0, 0); }}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(BatchPromises, CodecWarningsOnSuccessAreSilentUnlessAskedFor)
{
    Unpack();
    // An ancillary chunk with a bad CRC: the codec warns and reads on.
    const QByteArray Png = ReadBytes(Path("folder/Tex7.png"));
    const QByteArray Warned = Png.left(AfterHeader)
        + PngChunk("tIME", QByteArray("\x07\xE4\x01\x01\x00\x00\x00", 7), false) + Png.mid(AfterHeader);
    ASSERT_TRUE(WriteBytes(Path("folder/Tex7.png"), Warned));

    const TRun Quiet = Run({u"pack"_s, u"folder"_s, u"PACKED"_s});
    EXPECT_EQ(Quiet.Exit, 0);
    EXPECT_EQ(Quiet.Err, QString());
    EXPECT_EQ(ReadBytes(Path("PACKED")), ReadBytes(Path("FLOORS")));

    const TRun Verbose = Run({u"--verbose"_s, u"pack"_s, u"folder"_s, u"PACKED"_s});
    EXPECT_EQ(Verbose.Exit, 0);
    EXPECT_TRUE(Verbose.Err.contains(u"libpng warning"_s)) << Verbose.Err.toStdString();
}

// ---- a full disk -----------------------------------------------------------

struct TFullDiskCase {
    const char *Name;
    QStringList Arguments; // writing into full/
};

class FullDisk : public BatchPromises, public ::testing::WithParamInterface<TFullDiskCase> {};

TEST_P(FullDisk, GivesTheSystemsReasonAndLeavesNothing)
{
    Unpack();
    ASSERT_TRUE(QDir().mkdir(Path("full")));
    // Smaller than anything written here: FLOORS alone is 344 KiB.
    TSmallDisk Disk(Path("full"), 160 * 1024);
    if (!Disk.Mounted())
        GTEST_SKIP() << Disk.Why.toStdString();
    const TRun Result = Run(GetParam().Arguments);
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_TRUE(IsOneLine(Result.Err)) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.contains(u": No space left on device"_s)) << Result.Err.toStdString();
    EXPECT_EQ(FolderEntries(Path("full")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FullDisk,
    ::testing::Values(TFullDiskCase{"Pack", {u"pack"_s, u"folder"_s, u"full/FLOORS"_s}},
                      TFullDiskCase{"Unpack", {u"unpack"_s, u"FLOORS"_s, u"full/out"_s}},
                      TFullDiskCase{"EditWithOutput", {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"-o"_s, u"full/F"_s}},
                      TFullDiskCase{"ExportAtlas", {u"export-atlas"_s, u"FLOORS"_s, u"full/atlas.png"_s}},
                      TFullDiskCase{"Export", {u"export"_s, u"FLOORS"_s, u"full/textures"_s}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// ---- a killed unpack -------------------------------------------------------

TEST_F(BatchPromises, KilledUnpackLeavesNothingThatALaterRunDoesNotClear)
{
    QElapsedTimer Clock;
    Clock.start();
    Unpack(u"timed"_s);
    const qint64 FullRunMs = std::max<qint64>(Clock.elapsed(), 20);
    ASSERT_TRUE(QDir(Path("timed")).removeRecursively());

    std::mt19937 Random(23);
    int Killed = 0;
    int LeftBehind = 0;
    for (int Round = 0; Round < 12; ++Round) {
        QProcess Process;
        Process.setWorkingDirectory(Dir.path());
        Process.start(QStringLiteral(VORREL_FLOORS_TOOL), {u"unpack"_s, u"FLOORS"_s, u"out"_s});
        ASSERT_TRUE(Process.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(Random() % static_cast<unsigned>(FullRunMs)));
        Process.kill();
        Process.waitForFinished();
        Killed += Process.exitStatus() == QProcess::CrashExit ? 1 : 0;

        // The target is absent or complete, whenever the kill came.
        const QFileInfo Out(Path("out"));
        if (Out.exists()) {
            EXPECT_EQ(FolderEntries(Path("out")).size(), 2 * SlotCount + 2) << "round " << Round;
            ASSERT_TRUE(QDir(Path("out")).removeRecursively());
        }
        LeftBehind += Leftovers().isEmpty() ? 0 : 1;
    }
    EXPECT_GT(Killed, 0) << "every run ended before its kill; the rounds tried nothing";
    // A later unpack beside them, into another folder, clears what they left.
    Unpack(u"later"_s);
    EXPECT_EQ(Leftovers(), QStringList()) << "left behind after " << LeftBehind << " of 12 kills";
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList({u"FLOORS"_s, u"later"_s}));
}

// An unpack that finds the lock of a living writer beside its target leaves
// that writer's work alone: the staging folder stays as it is, no target
// appears.
TEST_F(BatchPromises, ASecondUnpackIntoAFolderBeingWrittenIsRefused)
{
    // This test is the living writer, halfway through its staging folder.
    QLockFile Lock(Path(".out.unpack-lock"));
    ASSERT_TRUE(Lock.tryLock(0));
    ASSERT_TRUE(QDir().mkdir(Path(".out.unpack-staging")));
    ASSERT_TRUE(WriteBytes(Path(".out.unpack-staging/Tex0.png"), QByteArray("being written")));
    const auto Before = SnapshotFolder(Dir.path());

    const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, u"out"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_TRUE(IsOneLine(Result.Err)) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.contains(u"out: another unpack into this folder is running"_s)) << Result.Err.toStdString();
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

// Locks that killed writers can leave, each beside a half-written staging
// folder: a later run clears them with the rest.
struct TLeftLock {
    const char *Name;
    QByteArray Lock;  // what the lock file holds
    bool RemovalLock; // whether Qt's removal lock is left beside it
};

class LeftLock : public BatchPromises, public ::testing::WithParamInterface<TLeftLock> {};

TEST_P(LeftLock, IsClearedByALaterRun)
{
    ASSERT_TRUE(WriteBytes(Path(".out.unpack-lock"), GetParam().Lock));
    if (GetParam().RemovalLock) {
        ASSERT_TRUE(WriteBytes(Path(".out.unpack-lock.rmlock"), QByteArray()));
    }
    ASSERT_TRUE(QDir().mkdir(Path(".out.unpack-staging")));
    ASSERT_TRUE(WriteBytes(Path(".out.unpack-staging/Tex0.png"), QByteArray("half")));
    Unpack(u"later"_s);
    EXPECT_EQ(Leftovers(), QStringList());
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList({u"FLOORS"_s, u"later"_s}));
}

INSTANTIATE_TEST_SUITE_P(Killed, LeftLock,
                         ::testing::Values(
                             // Killed after making its lock file but before writing its name there.
                             TLeftLock{"NamingNoWriter", QByteArray(), false},
                             // Killed while taking a dead writer's lock away, under Qt's removal
                             // lock; no process has a number above the largest the system hands out.
                             TLeftLock{"WhileClearingADeadWritersLock", QByteArray("4194305\nvorrel-floors\n\n"),
                                       true}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// ---- a read-only folder ----------------------------------------------------

struct TInPlaceCase {
    const char *Name;
    QStringList Arguments;
};

class ReadOnlyFolder : public BatchPromises, public ::testing::WithParamInterface<TInPlaceCase> {};

TEST_P(ReadOnlyFolder, RefusesToWriteFloorsInPlace)
{
    Unpack();
    ASSERT_TRUE(RandomPicture(64, 64, 3).save(Path("picture.png")));
    ASSERT_TRUE(QDir().mkdir(Path("ro")));
    ASSERT_TRUE(WriteBytes(Path("ro/FLOORS"), RandomFloors(8)));
    // The file may be written, the folder may not: only a write in place
    // could replace it.
    ASSERT_TRUE(SetMode(Path("ro/FLOORS"), 0666));
    ASSERT_TRUE(SetMode(Path("ro"), 0555));
    ASSERT_TRUE(TUnprivileged::GiveToNobody(Dir.path()));
    const auto Before = SnapshotFolder(Dir.path());

    TUnprivileged AsUser;
    if (!AsUser.Active())
        GTEST_SKIP() << "cannot act as an unprivileged user";
    const TRun Result = Run(GetParam().Arguments);
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Err,
              u"vorrel-floors: ro/FLOORS: is in a read-only folder; FLOORS can't be replaced safely there\n"_s);
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReadOnlyFolder,
    ::testing::Values(TInPlaceCase{"Pack", {u"pack"_s, u"folder"_s, u"ro/FLOORS"_s}},
                      TInPlaceCase{"Mirror", {u"mirror"_s, u"ro/FLOORS"_s, u"3"_s}},
                      TInPlaceCase{"Flag", {u"flag"_s, u"ro/FLOORS"_s, u"3"_s, u"9"_s}},
                      TInPlaceCase{"Import", {u"import"_s, u"ro/FLOORS"_s, u"1"_s, u"picture.png"_s}},
                      TInPlaceCase{"Output", {u"remip"_s, u"FLOORS"_s, u"all"_s, u"-o"_s, u"ro/FLOORS"_s}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// ---- edits judged by colour ------------------------------------------------

// Every picture of the folder saved again as RGB, as a paint program's
// "save all" does: the colours stay, the indices are lost.
void SaveAllAsRgb(const QString &Folder)
{
    for (const QString &Name : QDir(Folder).entryList({u"*.png"_s}, QDir::Files)) {
        const QString Path = QDir(Folder).filePath(Name);
        ASSERT_TRUE(QImage(Path).convertToFormat(QImage::Format_RGB888).save(Path)) << Name.toStdString();
    }
}

// The colour each index of a slot's pixels shows.
std::vector<QRgb> ColoursOf(const TSlotPixels &Pixels, const TPalette &Palette, int First, int Last)
{
    std::vector<QRgb> Colours;
    for (int i = First; i < Last; ++i)
        Colours.push_back(qRgb(Palette.Red[Pixels[i]], Palette.Green[Pixels[i]], Palette.Blue[Pixels[i]]));
    return Colours;
}

TEST_F(BatchPromises, ResavedLevelsPictureIsNoEditButARepaintedOneIs)
{
    Unpack();
    SaveAllAsRgb(Path("folder"));
    // Slot 5: a new level 0. Slot 6: new levels, drawn in a colour no level had.
    QImage Painted(64, 64, QImage::Format_RGB888);
    Painted.fill(qRgb(Default.Red[40], Default.Green[40], Default.Blue[40]));
    ASSERT_TRUE(Painted.save(Path("folder/Tex5.png")));
    QImage Levels(Path("folder/Mips6.png"));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 56; ++x)
            Levels.setPixel(x, y, qRgb(Default.Red[41], Default.Green[41], Default.Blue[41]));
    ASSERT_TRUE(Levels.save(Path("folder/Mips6.png")));

    const TFloorSet Before = ReadSet(Path("FLOORS"));
    const TRun Result = Run({u"pack"_s, u"folder"_s, u"PACKED"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    const TFloorSet After = ReadSet(Path("PACKED"));

    // The repainted level 0 gets levels rebuilt from it, not the old ones.
    TSlotPixels Expected{};
    std::fill_n(Expected.begin(), 64 * 64,
                FindClosestColor(Default, Default.Red[40], Default.Green[40], Default.Blue[40]));
    RebuildMipLevels(Expected, Default);
    EXPECT_EQ(After.Textures[5].Pixels, Expected);
    // The repainted levels are kept.
    const std::uint8_t Index41 = FindClosestColor(Default, Default.Red[41], Default.Green[41], Default.Blue[41]);
    EXPECT_TRUE(std::all_of(After.Textures[6].Pixels.begin() + 4096, After.Textures[6].Pixels.end(),
                            [Index41](std::uint8_t I) { return I == Index41; }));
    // Everywhere else the colours are as they were, levels 1-3 included.
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        if (Slot == 5)
            continue;
        const int Last = Slot == 6 ? 4096 : SlotPixelBytes;
        EXPECT_EQ(ColoursOf(After.Textures[Slot].Pixels, Default, 0, Last),
                  ColoursOf(Before.Textures[Slot].Pixels, Default, 0, Last))
            << "slot " << Slot;
    }
}

TEST_F(BatchPromises, ResavedFolderOfRebuiltLevelsPacksToTheSameLevels)
{
    // Levels that are a rebuild of level 0, as the editor's Re-Mip leaves them,
    // hold only the lowest index of each colour, so a resave keeps them; level
    // 0 keeps its colours, and no rebuild from the twins it lost is made.
    ASSERT_EQ(Run({u"remip"_s, u"FLOORS"_s, u"all"_s}).Exit, 0);
    Unpack();
    SaveAllAsRgb(Path("folder"));
    const TRun Result = Run({u"pack"_s, u"folder"_s, u"PACKED"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    const TFloorSet After = ReadSet(Path("PACKED"));
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        EXPECT_TRUE(std::equal(After.Textures[Slot].Pixels.begin() + 4096, After.Textures[Slot].Pixels.end(),
                               Before.Textures[Slot].Pixels.begin() + 4096))
            << "slot " << Slot;
        EXPECT_EQ(ColoursOf(After.Textures[Slot].Pixels, Default, 0, 4096),
                  ColoursOf(Before.Textures[Slot].Pixels, Default, 0, 4096))
            << "slot " << Slot;
    }
}

// ---- manifest mistakes -----------------------------------------------------

struct TManifestMistake {
    const char *Name;
    std::function<QByteArray(QByteArray)> Edit; // of the text of floors.json
    const char *Line;                           // after "vorrel-floors: folder/floors.json: "
};

class ManifestMistake : public BatchPromises, public ::testing::WithParamInterface<TManifestMistake> {};

TEST_P(ManifestMistake, IsRefusedNamingTheKey)
{
    Unpack();
    const QByteArray Text = ReadBytes(Path("folder/floors.json"));
    const QByteArray Edited = GetParam().Edit(Text);
    ASSERT_NE(Edited, Text);
    ASSERT_TRUE(WriteBytes(Path("folder/floors.json"), Edited));
    const auto Before = SnapshotFolder(Dir.path());
    const TRun Result = Run({u"pack"_s, u"folder"_s, u"FLOORS"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Err, u"vorrel-floors: folder/floors.json: "_s + QString::fromUtf8(GetParam().Line) + u'\n');
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

// Puts Insert right after the first occurrence of After.
QByteArray InsertAfter(QByteArray Text, const QByteArray &After, const QByteArray &Insert)
{
    const qsizetype At = Text.indexOf(After);
    return At < 0 ? Text : Text.insert(At + After.size(), Insert);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestMistake,
    ::testing::Values(
        TManifestMistake{"UnknownTopLevelKey",
                         [](QByteArray T) { return InsertAfter(T, "{", "\n    \"comment\": \"mine\","); },
                         "unknown key \"comment\""},
        TManifestMistake{"TopLevelKeyTwice", [](QByteArray T) { return InsertAfter(T, "{", "\n    \"version\": 1,"); },
                         "version: given twice"},
        TManifestMistake{"SlotKeyTwice",
                         [](QByteArray T) { return InsertAfter(T, "\"slot\": 2,\n", "            \"flag\": 9,\n"); },
                         "slots[2]: flag: given twice"},
        TManifestMistake{
            "SlotKeyTwiceSpelledWithAnEscape",
            [](QByteArray T) { return InsertAfter(T, "\"slot\": 0,\n", "            \"\\u0066lag\": 9,\n"); },
            "slots[0]: flag: given twice"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// ---- unpack into a folder that exists --------------------------------------

TEST_F(BatchPromises, UnpackIntoTheCurrentFolderFillsIt)
{
    ASSERT_TRUE(QDir().mkdir(Path("here")));
    const TRun Result = RunTool(Path("here"), {u"unpack"_s, u"../FLOORS"_s, u"."_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_EQ(Result.Err, QString());
    EXPECT_EQ(FolderEntries(Path("here")).size(), 2 * SlotCount + 2);
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList({u"FLOORS"_s, u"here"_s}));
    const TRun Packed = RunTool(Path("here"), {u"pack"_s, u"."_s, u"../PACKED"_s});
    ASSERT_EQ(Packed.Exit, 0) << Packed.Err.toStdString();
    EXPECT_EQ(ReadBytes(Path("PACKED")), ReadBytes(Path("FLOORS")));
}

TEST_F(BatchPromises, UnpackThroughALinkFillsTheFolderItPointsTo)
{
    ASSERT_TRUE(QDir().mkdir(Path("real")));
    ASSERT_TRUE(QFile::link(u"real"_s, Path("link")));
    const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, u"link"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_EQ(Result.Err, QString());
    EXPECT_TRUE(QFileInfo(Path("link")).isSymLink());
    EXPECT_EQ(FolderEntries(Path("real")).size(), 2 * SlotCount + 2);
    EXPECT_EQ(FolderEntries(Dir.path()), QStringList({u"FLOORS"_s, u"link"_s, u"real"_s}));
    const TRun Packed = Run({u"pack"_s, u"link"_s, u"PACKED"_s});
    ASSERT_EQ(Packed.Exit, 0) << Packed.Err.toStdString();
    EXPECT_EQ(ReadBytes(Path("PACKED")), ReadBytes(Path("FLOORS")));
}

// ---- pictures matched by colour --------------------------------------------

struct TMatchCase {
    const char *Name;
    std::function<void(const BatchPromises &)> Prepare;
    QStringList Extra;
    const char *Notice; // the whole line, or empty for none
};

class MatchedByColour : public BatchPromises, public ::testing::WithParamInterface<TMatchCase> {};

TEST_P(MatchedByColour, IsToldInOneLineAndPackSucceeds)
{
    Unpack();
    GetParam().Prepare(*this);
    const TRun Result = Run(QStringList{u"pack"_s, u"folder"_s, u"PACKED"_s} + GetParam().Extra);
    EXPECT_EQ(Result.Exit, 0);
    const QString Notice = QString::fromUtf8(GetParam().Notice);
    EXPECT_EQ(Result.Err, Notice.isEmpty() ? QString() : u"vorrel-floors: "_s + Notice + u'\n');
    EXPECT_TRUE(QFileInfo(Path("PACKED")).isFile());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MatchedByColour,
    ::testing::Values(
        TMatchCase{"AllExact", [](const BatchPromises &) {}, {}, ""},
        TMatchCase{"OtherPalette",
                   [](const BatchPromises &T) {
                       QByteArray Pal(768, 0);
                       for (int i = 0; i < 768; ++i)
                           Pal[i] = static_cast<char>((i * 7) % 64);
                       ASSERT_TRUE(WriteBytes(T.Path("other.pal"), Pal));
                   },
                   {u"--palette"_s, u"other.pal"_s},
                   "folder: 128 of 128 pictures were matched by colour rather than kept exactly: 128 carry a "
                   "palette other than other.pal"},
        TMatchCase{"MixedReasons",
                   [](const BatchPromises &T) {
                       ASSERT_TRUE(RandomPicture(64, 64, 1).save(T.Path("folder/Tex1.png")));
                       ASSERT_TRUE(RandomPicture(64, 64, 2).save(T.Path("folder/Tex2.png")));
                       const QImage Levels(T.Path("folder/Mips3.png"));
                       ASSERT_TRUE(Levels.copy(0, 0, 50, 32).save(T.Path("folder/Mips3.png")));
                   },
                   {},
                   "folder: 3 of 128 pictures were matched by colour rather than kept exactly: 2 carry no "
                   "palette, 1 is not the size unpack writes"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
