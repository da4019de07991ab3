#include "FloorSet.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace {

// A file image where neighbouring bytes differ and the pattern does not repeat
// with any record-sized period, so an offset slip anywhere shows.
QByteArray PatternImage(int Size, int Seed = 0)
{
    QByteArray Bytes(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        Bytes[i] = static_cast<char>((i * 7 + i / 251 + Seed) & 0xFF);
    return Bytes;
}

class FloorSetFiles : public ::testing::Test {
public:
    QTemporaryDir Dir;
    QString PathOf(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }

    // Every entry under the folder with the bytes of each file, or what else
    // it is: a failed save must leave this exactly as it found it.
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> Entries;
        QDirIterator It(Dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (It.hasNext()) {
            const QString Entry = It.next();
            const QFileInfo Info(Entry);
            QByteArray What = Info.isSymLink() ? "<link>" : Info.isDir() ? "<folder>" : "<other>";
            if (Info.isFile() && !Info.isSymLink())
                What = ReadBytes(Entry);
            else if (IsFifo(Entry))
                What = "<fifo>";
            Entries.insert(QDir(Dir.path()).relativeFilePath(Entry), What);
        }
        return Entries;
    }

    // A folder the unprivileged user owns, with the permission bits Mode.
    QString OwnFolder(const char *Name, unsigned Mode) const
    {
        const QString Path = PathOf(Name);
        EXPECT_TRUE(QDir().mkpath(Path) && TUnprivileged::GiveToNobody(Path) && SetMode(Path, Mode)) << Name;
        return Path;
    }

    // A file the unprivileged user owns, holding Bytes, with the permission bits Mode.
    QString OwnFile(const char *Name, const QByteArray &Bytes, unsigned Mode) const
    {
        const QString Path = PathOf(Name);
        EXPECT_TRUE(WriteBytes(Path, Bytes) && TUnprivileged::GiveToNobody(Path) && SetMode(Path, Mode)) << Name;
        return Path;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The unprivileged user must reach what the tests make inside.
        ASSERT_TRUE(SetMode(Dir.path(), 0755));
    }
    void TearDown() override
    {
        // Locked folders are opened again, so that the folder can be removed
        // even by a user who is not root.
        QDirIterator It(Dir.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (It.hasNext())
            SetMode(It.next(), 0755);
    }
};

} // namespace

TEST(MipLevelTable, LevelsLieBackToBackAndAddressRuleHolds)
{
    int Next = 0;
    for (int k = 0; k < MipLevelCount; ++k) {
        EXPECT_EQ(MipLevels[k].FirstByte, Next);
        EXPECT_EQ(MipLevels[k].Side, 64 >> k);
        Next += MipLevels[k].Side * MipLevels[k].Side;
    }
    EXPECT_EQ(Next, SlotPixelBytes);
    EXPECT_EQ(PixelAddress(2, 3, 5), 5120 + 16 * 5 + 3);
    EXPECT_EQ(PixelAddress(3, 7, 7), SlotPixelBytes - 1);
    EXPECT_EQ(FloorsFileBytes, 352320);
}

TEST(MipLevelTable, LevelBytesAreEachLevelWhereItLies)
{
    TSlotPixels Pixels{};
    const TSlotPixels &ReadOnly = Pixels;
    for (int k = 0; k < MipLevelCount; ++k) {
        const std::span<std::uint8_t> Level = LevelBytes(Pixels, k);
        EXPECT_EQ(Level.data(), &Pixels[PixelAddress(k, 0, 0)]) << "level " << k;
        EXPECT_EQ(Level.size(), static_cast<std::size_t>(MipLevels[k].Side * MipLevels[k].Side)) << "level " << k;
        EXPECT_EQ(&Level.back(), &Pixels[PixelAddress(k, MipLevels[k].Side - 1, MipLevels[k].Side - 1)]);
        EXPECT_EQ(LevelBytes(ReadOnly, k).data(), Level.data());
        EXPECT_EQ(LevelBytes(ReadOnly, k).size(), Level.size());
    }
}

TEST_F(FloorSetFiles, CompleteFileRoundTripsByteForByte)
{
    const QByteArray Image = PatternImage(FloorsFileBytes);
    ASSERT_TRUE(WriteBytes(PathOf("FLOORS"), Image));

    TFloorSet Set;
    ASSERT_TRUE(Set.ReadFloors(PathOf("FLOORS")));
    EXPECT_EQ(Set.Flags[0], static_cast<std::uint8_t>(Image[0]));
    EXPECT_EQ(Set.Flags[63], static_cast<std::uint8_t>(Image[63]));
    // Slot 10, level 2, pixel (3, 5) sits at 64 + 5504 * 10 + 5120 + 16 * 5 + 3.
    EXPECT_EQ(Set.Textures[10].Pixels[PixelAddress(2, 3, 5)],
              static_cast<std::uint8_t>(Image[64 + 5504 * 10 + 5120 + 16 * 5 + 3]));
    EXPECT_EQ(Set.Textures[63].Trailer[63], static_cast<std::uint8_t>(Image[FloorsFileBytes - 1]));
    EXPECT_EQ(Set.LoadedFlags, Set.Flags);
    for (const TFloorTexture &Texture : Set.Textures)
        EXPECT_EQ(Texture.LoadedPixels, Texture.Pixels);

    ASSERT_TRUE(Set.WriteFloors(PathOf("copy")));
    EXPECT_EQ(ReadBytes(PathOf("copy")), Image);
}

TEST_F(FloorSetFiles, LongerFileIsReadAndWrittenBackAtFullSize)
{
    const QByteArray Image = PatternImage(FloorsFileBytes + 1000);
    ASSERT_TRUE(WriteBytes(PathOf("FLOORS.001"), Image));

    TFloorSet Set;
    ASSERT_TRUE(Set.ReadFloors(PathOf("FLOORS.001")));
    ASSERT_TRUE(Set.WriteFloors(PathOf("FLOORS.001")));
    EXPECT_EQ(ReadBytes(PathOf("FLOORS.001")), Image.left(FloorsFileBytes));
}

namespace {

// ---- failed reads ------------------------------------------------------------

struct TFailedRead {
    const char *Name;
    // Makes what is to be read and gives its path.
    std::function<QString(const FloorSetFiles &)> Prepare;
    QStringList Words; // what the reason must say
};

void PrintTo(const TFailedRead &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// The start of a file image of Size bytes.
std::function<QString(const FloorSetFiles &)> FileOf(int Size)
{
    return [Size](const FloorSetFiles &T) {
        const QString Path = T.PathOf("short");
        EXPECT_TRUE(WriteBytes(Path, PatternImage(FloorsFileBytes, 5).left(Size)));
        return Path;
    };
}

class FailedRead : public FloorSetFiles, public ::testing::WithParamInterface<TFailedRead> {};

// Read as an unprivileged user, as the editor is run, so that permission bits
// count even when the tests run as root.
TEST_P(FailedRead, LeavesTheSetUntouchedAndSaysWhy)
{
    // A set that already holds a document, and loaded copies that differ
    // from the current data.
    TFloorSet Before;
    ASSERT_TRUE(WriteBytes(PathOf("good"), PatternImage(FloorsFileBytes, 99)));
    ASSERT_TRUE(Before.ReadFloors(PathOf("good")));
    Before.Textures[3].Pixels[0] ^= 0xFF;
    Before.Flags[7] = 200;

    const QString Path = GetParam().Prepare(*this);
    TUnprivileged AsUser;
    ASSERT_TRUE(AsUser.Active()) << "cannot act as the user nobody, so permission bits would not count";
    TFloorSet Set = Before;
    QString Reason;
    EXPECT_FALSE(Set.ReadFloors(Path, &Reason));
    EXPECT_TRUE(Set == Before);
    for (const QString &Word : GetParam().Words)
        EXPECT_TRUE(Reason.contains(Word)) << Reason.toStdString() << " should say " << Word.toStdString();

    // The same when no reason is asked for.
    TFloorSet Quiet = Before;
    EXPECT_FALSE(Quiet.ReadFloors(Path));
    EXPECT_TRUE(Quiet == Before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedRead,
    ::testing::Values(
        TFailedRead{"Missing", [](const FloorSetFiles &T) { return T.PathOf("missing"); }, {u"does not exist"_s}},
        TFailedRead{"Empty", FileOf(0), {u"too short: 0 bytes"_s, u"352320"_s}},
        TFailedRead{"FlagsCutShort", FileOf(63), {u"too short: 63 bytes"_s}},
        TFailedRead{"FlagsOnly", FileOf(64), {u"too short: 64 bytes"_s}},
        TFailedRead{"ThreeSlotsAnd100Bytes", FileOf(64 + 5504 * 3 + 100), {u"too short: 16676 bytes"_s}},
        TFailedRead{"InsideTheLastSlot", FileOf(352000), {u"too short: 352000 bytes"_s, u"352320"_s}},
        TFailedRead{"InsideTheLastTrailer", FileOf(FloorsFileBytes - 1), {u"too short: 352319 bytes"_s}},
        TFailedRead{
            "Folder", [](const FloorSetFiles &T) { return T.OwnFolder("folder", 0755); }, {u"a folder, not a file"_s}},
        TFailedRead{"Fifo",
                    [](const FloorSetFiles &T) {
                        EXPECT_TRUE(MakeFifo(T.PathOf("fifo"), 0666));
                        return T.PathOf("fifo");
                    },
                    {u"not a regular file"_s}},
        TFailedRead{"DanglingLink",
                    [](const FloorSetFiles &T) {
                        EXPECT_TRUE(QFile::link(T.PathOf("nowhere"), T.PathOf("dangling")));
                        return T.PathOf("dangling");
                    },
                    {u"link"_s, u"does not exist"_s}},
        TFailedRead{"EmptyPath", [](const FloorSetFiles &) { return QString(); }, {u"no file name"_s}},
        // The system's own words when the permission bits forbid it.
        TFailedRead{"NotReadable",
                    [](const FloorSetFiles &T) { return T.OwnFile("locked", PatternImage(FloorsFileBytes), 0200); },
                    {qt_error_string(EACCES)}},
        TFailedRead{"InAFolderThatCannotBeEntered",
                    [](const FloorSetFiles &T) {
                        T.OwnFolder("closed", 0755);
                        T.OwnFile("closed/FLOORS", PatternImage(FloorsFileBytes), 0644);
                        SetMode(T.PathOf("closed"), 0600);
                        return T.PathOf("closed/FLOORS");
                    },
                    {qt_error_string(EACCES)}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace

TEST_F(FloorSetFiles, FifoIsRefusedWithoutBlocking)
{
    const QString Path = PathOf("fifo");
    ASSERT_TRUE(MakeFifo(Path));
    TFloorSet Set;
    EXPECT_FALSE(Set.ReadFloors(Path));
}

namespace {

// ---- failed writes -----------------------------------------------------------

// Small enough that the file image runs into it.
constexpr std::uint64_t FullDiskBytes = 4096;

struct TFailedWrite {
    const char *Name;
    // Makes what is in the way and gives the path to write.
    std::function<QString(const FloorSetFiles &)> Prepare;
    QString Words; // what the reason must say
    bool FullDisk = false;
    const char *KnownFault = ""; // why the reason is not yet the system's own
};

void PrintTo(const TFailedWrite &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class FailedWrite : public FloorSetFiles, public ::testing::WithParamInterface<TFailedWrite> {};

// Written as an unprivileged user, as the editor is run, so that permission
// bits count even when the tests run as root.
TEST_P(FailedWrite, KeepsWhatWasThereLeavesNoTemporaryAndSaysWhy)
{
    TFloorSet Set;
    ASSERT_TRUE(WriteBytes(PathOf("in"), PatternImage(FloorsFileBytes, 1)));
    ASSERT_TRUE(Set.ReadFloors(PathOf("in")));
    const QString Path = GetParam().Prepare(*this);
    const auto Before = Snapshot();

    QString Reason;
    bool QuietWrite = true;
    {
        TUnprivileged AsUser;
        ASSERT_TRUE(AsUser.Active()) << "cannot act as the user nobody, so permission bits would not count";
        std::optional<TFileSizeLimit> Disk;
        if (GetParam().FullDisk) {
            Disk.emplace(FullDiskBytes);
            ASSERT_TRUE(Disk->Applied);
        }
        EXPECT_FALSE(Set.WriteFloors(Path, &Reason));
        // The same when no reason is asked for.
        QuietWrite = Set.WriteFloors(Path);
    }
    EXPECT_FALSE(QuietWrite);
    EXPECT_EQ(Snapshot(), Before);
    if (*GetParam().KnownFault != '\0' && !Reason.contains(GetParam().Words))
        GTEST_SKIP() << "known fault: " << GetParam().KnownFault << " (said: " << Reason.toStdString() << ")";
    EXPECT_TRUE(Reason.contains(GetParam().Words))
        << Reason.toStdString() << " should say " << GetParam().Words.toStdString();
}

// What a failed save must not touch.
const QByteArray OldFile = PatternImage(FloorsFileBytes, 42);

INSTANTIATE_TEST_SUITE_P(
    Files, FailedWrite,
    ::testing::Values(TFailedWrite{"MissingFolder",
                                   [](const FloorSetFiles &T) { return T.PathOf("no such folder/FLOORS"); },
                                   qt_error_string(ENOENT)},
                      TFailedWrite{"TargetIsAFolder",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("open", 0755);
                                       T.OwnFolder("open/FLOORS", 0755);
                                       T.OwnFile("open/FLOORS/inside", OldFile, 0644);
                                       return T.PathOf("open/FLOORS");
                                   },
                                   u"a folder, not a file"_s},
                      // Saved over, a FIFO or a device would be swapped for a plain file.
                      TFailedWrite{"TargetIsAFifo",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("open", 0755);
                                       EXPECT_TRUE(MakeFifo(T.PathOf("open/FLOORS"), 0666));
                                       return T.PathOf("open/FLOORS");
                                   },
                                   u"not a regular file"_s},
                      TFailedWrite{"EmptyPath", [](const FloorSetFiles &) { return QString(); }, u"no file name"_s},
                      TFailedWrite{"ReadOnlyFolderAndFile",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("locked", 0755);
                                       T.OwnFile("locked/FLOORS", OldFile, 0444);
                                       SetMode(T.PathOf("locked"), 0555);
                                       return T.PathOf("locked/FLOORS");
                                   },
                                   u"is not writable"_s},
                      TFailedWrite{"ReadOnlyFolderNoFileYet",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("locked", 0555);
                                       return T.PathOf("locked/FLOORS");
                                   },
                                   qt_error_string(EACCES)},
                      TFailedWrite{"ReadOnlyFile",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("open", 0755);
                                       return T.OwnFile("open/FLOORS", OldFile, 0444);
                                   },
                                   u"is not writable"_s},
                      // A file may grow no further, as on a full disk.
                      TFailedWrite{"FullDisk",
                                   [](const FloorSetFiles &T) {
                                       T.OwnFolder("open", 0755);
                                       return T.OwnFile("open/FLOORS", OldFile, 0644);
                                   },
                                   qt_error_string(EFBIG), true}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace

TEST_F(FloorSetFiles, WriteChangesNothingInTheSetAndOverwritesTheFileJustRead)
{
    TFloorSet Set;
    ASSERT_TRUE(WriteBytes(PathOf("FLOORS"), PatternImage(FloorsFileBytes, 3)));
    ASSERT_TRUE(Set.ReadFloors(PathOf("FLOORS")));
    Set.Textures[0].Pixels[1] = 77;
    Set.Flags[0] = 9;
    const TFloorSet Before = Set;
    ASSERT_TRUE(Set.WriteFloors(PathOf("FLOORS")));
    EXPECT_TRUE(Set == Before);
    const QByteArray Written = ReadBytes(PathOf("FLOORS"));
    ASSERT_EQ(Written.size(), FloorsFileBytes);
    EXPECT_EQ(static_cast<std::uint8_t>(Written[0]), 9);
    EXPECT_EQ(static_cast<std::uint8_t>(Written[64 + 1]), 77);
}

TEST(RevertTexture, BringsBackLoadedLevelsFlagAndTrailerOfThatSlotOnly)
{
    TFloorSet Set;
    for (int i = 0; i < SlotCount; ++i) {
        Set.Textures[i].LoadedPixels.fill(static_cast<std::uint8_t>(i));
        Set.Textures[i].Pixels.fill(static_cast<std::uint8_t>(100 + i));
        Set.Textures[i].Trailer.fill(static_cast<std::uint8_t>(200 + i % 50));
        Set.Textures[i].LoadedTrailer.fill(static_cast<std::uint8_t>(i + 1));
        Set.LoadedFlags[i] = static_cast<std::uint8_t>(i);
        Set.Flags[i] = 255;
    }
    const TFloorSet Before = Set;

    Set.RevertTexture(5);
    EXPECT_EQ(Set.Textures[5].Pixels, Before.Textures[5].LoadedPixels) << "all four levels";
    EXPECT_EQ(Set.Flags[5], 5);
    // A swap or a copy may have brought another slot's trailer here.
    EXPECT_EQ(Set.Textures[5].Trailer, Before.Textures[5].LoadedTrailer);
    EXPECT_EQ(Set.Textures[5].LoadedPixels, Before.Textures[5].LoadedPixels);
    EXPECT_EQ(Set.LoadedFlags, Before.LoadedFlags);
    for (int i = 0; i < SlotCount; ++i) {
        if (i == 5)
            continue;
        EXPECT_EQ(Set.Textures[i].Pixels, Before.Textures[i].Pixels) << i;
        EXPECT_EQ(Set.Textures[i].Trailer, Before.Textures[i].Trailer) << i;
        EXPECT_EQ(Set.Flags[i], 255) << i;
    }

    // Reverting again changes nothing.
    const TFloorSet Once = Set;
    Set.RevertTexture(5);
    EXPECT_TRUE(Set == Once);
}

TEST(RevertTexture, BeforeAnyReadGivesIndexZeroAndFlagZero)
{
    TFloorSet Set;
    Set.Textures[9].Pixels.fill(42);
    Set.Flags[9] = 3;
    Set.RevertTexture(9);
    EXPECT_EQ(Set.Textures[9].Pixels, TSlotPixels{});
    EXPECT_EQ(Set.Flags[9], 0);
}

// The document's set comes from MakeZeroFloorSet; memory a freed set of
// garbage left behind must still come back as a set of zeros.
TEST(MakeZeroFloorSet, IsAllZeroEvenWhereAFreedSetLay)
{
    for (int Round = 0; Round < 3; ++Round) {
        {
            auto Garbage = std::make_unique<TFloorSet>();
            std::memset(static_cast<void *>(Garbage.get()), 0xA5, sizeof(TFloorSet));
        }
        const TZeroFloorSetPtr Set = MakeZeroFloorSet();
        ASSERT_NE(Set, nullptr);
        EXPECT_TRUE(*Set == TFloorSet{});
        // Usable as any set: a revert reads the zero loaded copy.
        Set->Textures[7].Pixels.fill(9);
        Set->RevertTexture(7);
        EXPECT_EQ(Set->Textures[7].Pixels, TSlotPixels{});
    }
}
