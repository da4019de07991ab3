#include "FloorSet.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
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

// Whether the permission bits of Folder keep this process from creating a file
// in it: they do not for the superuser.
bool PermissionsHold(const QString &Folder)
{
    QFile Probe(Folder + u"/probe"_s);
    if (!Probe.open(QIODevice::WriteOnly))
        return true;
    Probe.remove();
    return false;
}

class FloorSetFiles : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString PathOf(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }
    // Files left in the folder besides the ones a test made itself.
    QStringList Entries() const
    {
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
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

TEST_F(FloorSetFiles, FailedReadsLeaveTheSetUntouched)
{
    // A set that already holds a document, and loaded copies that differ
    // from the current data.
    TFloorSet Before;
    ASSERT_TRUE(WriteBytes(PathOf("good"), PatternImage(FloorsFileBytes, 99)));
    ASSERT_TRUE(Before.ReadFloors(PathOf("good")));
    Before.Textures[3].Pixels[0] ^= 0xFF;
    Before.Flags[7] = 200;

    const QByteArray Other = PatternImage(FloorsFileBytes, 5);
    struct Case {
        const char *Name;
        int Size; // -1: do not create the file
    };
    const Case Cases[] = {
        {"missing", -1},
        {"empty", 0},
        {"63 bytes", 63},
        {"64 bytes", 64},
        {"three slots and 100 bytes", 64 + 5504 * 3 + 100},
        {"inside the last trailer", FloorsFileBytes - 1},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Path = PathOf(C.Name);
        if (C.Size >= 0) {
            ASSERT_TRUE(WriteBytes(Path, Other.left(C.Size)));
        }
        TFloorSet Set = Before;
        EXPECT_FALSE(Set.ReadFloors(Path));
        EXPECT_TRUE(Set == Before);
    }

    TFloorSet Set = Before;
    EXPECT_FALSE(Set.ReadFloors(Dir.path())) << "a folder is not a FLOORS file";
    EXPECT_TRUE(Set == Before);
}

TEST_F(FloorSetFiles, FifoIsRefusedWithoutBlocking)
{
    const QString Path = PathOf("fifo");
    ASSERT_TRUE(MakeFifo(Path));
    TFloorSet Set;
    EXPECT_FALSE(Set.ReadFloors(Path));
}

TEST_F(FloorSetFiles, FailedWritesKeepTheOldFileAndLeaveNoTemporary)
{
    TFloorSet Set;
    ASSERT_TRUE(WriteBytes(PathOf("in"), PatternImage(FloorsFileBytes, 1)));
    ASSERT_TRUE(Set.ReadFloors(PathOf("in")));

    EXPECT_FALSE(Set.WriteFloors(PathOf("no such folder/FLOORS")));
    EXPECT_FALSE(Set.WriteFloors(Dir.path())) << "a folder as the target";

    // Saving over a FIFO or device would swap it for a plain file.
    ASSERT_TRUE(MakeFifo(PathOf("fifo")));
    EXPECT_FALSE(Set.WriteFloors(PathOf("fifo")));
    EXPECT_FALSE(QFileInfo(PathOf("fifo")).isFile());

    // A folder that cannot be written: the old file must survive untouched.
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("locked")));
    const QString Locked = PathOf("locked/FLOORS");
    const QByteArray Old = PatternImage(FloorsFileBytes, 42);
    ASSERT_TRUE(WriteBytes(Locked, Old));
    ASSERT_TRUE(SetMode(PathOf("locked"), 0500));
    if (!RunningAsRoot()) { // root ignores permission bits
        EXPECT_FALSE(Set.WriteFloors(Locked));
        EXPECT_EQ(ReadBytes(Locked), Old);
    }
    SetMode(PathOf("locked"), 0700);
    EXPECT_EQ(QDir(PathOf("locked")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FLOORS")});
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("fifo"), QStringLiteral("in"), QStringLiteral("locked")}));
}

TEST_F(FloorSetFiles, FailedReadsSayWhy)
{
    ASSERT_TRUE(WriteBytes(PathOf("short"), PatternImage(352000)));
    ASSERT_TRUE(WriteBytes(PathOf("empty"), {}));
    ASSERT_TRUE(MakeFifo(PathOf("fifo")));
    ASSERT_TRUE(QFile::link(PathOf("nowhere"), PathOf("dangling")));

    const struct {
        const char *Name;
        QString Path;
        QStringList Words;
    } Cases[] = {
        {"missing", PathOf("missing"), {u"does not exist"_s}},
        {"folder", Dir.path(), {u"a folder, not a file"_s}},
        {"fifo", PathOf("fifo"), {u"not a regular file"_s}},
        {"dangling link", PathOf("dangling"), {u"link"_s, u"does not exist"_s}},
        {"empty path", QString(), {u"no file name"_s}},
        {"short", PathOf("short"), {u"too short"_s, u"352000 bytes"_s, u"352320"_s}},
        {"empty", PathOf("empty"), {u"too short"_s, u"0 bytes"_s, u"352320"_s}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFloorSet Set;
        QString Reason;
        EXPECT_FALSE(Set.ReadFloors(Case.Path, &Reason));
        for (const QString &Word : Case.Words)
            EXPECT_TRUE(Reason.contains(Word)) << Reason.toStdString();
    }

    // A file the permissions keep from being read gives the system's own words.
    const QString Locked = PathOf("locked");
    ASSERT_TRUE(WriteBytes(Locked, PatternImage(FloorsFileBytes)));
    ASSERT_TRUE(QFile::setPermissions(Locked, QFile::WriteOwner));
    if (QFile Probe(Locked); !Probe.open(QIODevice::ReadOnly)) {
        TFloorSet Set;
        QString Reason;
        EXPECT_FALSE(Set.ReadFloors(Locked, &Reason));
        EXPECT_EQ(Reason, qt_error_string(EACCES));
    }
}

TEST_F(FloorSetFiles, FailedWritesSayWhy)
{
    TFloorSet Set;
    ASSERT_TRUE(MakeFifo(PathOf("fifo")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"locked"_s));
    ASSERT_TRUE(QFile::setPermissions(PathOf("locked"), QFile::ReadOwner | QFile::ExeOwner));
    const bool Locked = PermissionsHold(PathOf("locked"));

    const struct {
        const char *Name;
        QString Path;
        QString Words;
        bool Runs;
    } Cases[] = {
        {"missing folder", PathOf("no such folder/FLOORS"), qt_error_string(ENOENT), true},
        {"folder", Dir.path(), u"a folder, not a file"_s, true},
        {"fifo", PathOf("fifo"), u"not a regular file"_s, true},
        {"empty path", QString(), u"no file name"_s, true},
        {"locked folder", PathOf("locked/FLOORS"), qt_error_string(EACCES), Locked},
    };
    for (const auto &Case : Cases) {
        if (!Case.Runs)
            continue;
        SCOPED_TRACE(Case.Name);
        QString Reason;
        EXPECT_FALSE(Set.WriteFloors(Case.Path, &Reason));
        EXPECT_TRUE(Reason.contains(Case.Words)) << Reason.toStdString();
    }
    QFile::setPermissions(PathOf("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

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

TEST(RevertTexture, BringsBackLoadedLevelsAndFlagOfThatSlotOnly)
{
    TFloorSet Set;
    for (int i = 0; i < SlotCount; ++i) {
        Set.Textures[i].LoadedPixels.fill(static_cast<std::uint8_t>(i));
        Set.Textures[i].Pixels.fill(static_cast<std::uint8_t>(100 + i));
        Set.Textures[i].Trailer.fill(static_cast<std::uint8_t>(200 + i % 50));
        Set.LoadedFlags[i] = static_cast<std::uint8_t>(i);
        Set.Flags[i] = 255;
    }
    const TFloorSet Before = Set;

    Set.RevertTexture(5);
    EXPECT_EQ(Set.Textures[5].Pixels, Before.Textures[5].LoadedPixels) << "all four levels";
    EXPECT_EQ(Set.Flags[5], 5);
    EXPECT_EQ(Set.Textures[5].Trailer, Before.Textures[5].Trailer);
    EXPECT_EQ(Set.Textures[5].LoadedPixels, Before.Textures[5].LoadedPixels);
    EXPECT_EQ(Set.LoadedFlags, Before.LoadedFlags);
    for (int i = 0; i < SlotCount; ++i) {
        if (i == 5)
            continue;
        EXPECT_EQ(Set.Textures[i].Pixels, Before.Textures[i].Pixels) << i;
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
