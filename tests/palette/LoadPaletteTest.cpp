#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

TPalette Default()
{
    TPalette Palette;
    ResetPalette(Palette);
    return Palette;
}

// Bytes that differ from their neighbours and use all eight bits, so a channel
// swap, an entry slip or a lost shift shows.
QByteArray PatternBytes(int Size, int Seed = 0)
{
    QByteArray Bytes(Size, Qt::Uninitialized);
    for (int i = 0; i < Size; ++i)
        Bytes[i] = static_cast<char>((i * 37 + Seed) & 0xFF);
    return Bytes;
}

// What a file's first 768 bytes must become, written without the loader's code.
TPalette Expected(const QByteArray &Bytes)
{
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i) {
        Palette.Red[i] = static_cast<std::uint8_t>((static_cast<std::uint8_t>(Bytes[3 * i]) * 4) % 256);
        Palette.Green[i] = static_cast<std::uint8_t>((static_cast<std::uint8_t>(Bytes[3 * i + 1]) * 4) % 256);
        Palette.Blue[i] = static_cast<std::uint8_t>((static_cast<std::uint8_t>(Bytes[3 * i + 2]) * 4) % 256);
    }
    return Palette;
}

class LoadPaletteFiles : public ::testing::Test {
public:
    QTemporaryDir Dir;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The unprivileged user must reach what the tests make inside.
        ASSERT_TRUE(SetMode(Dir.path(), 0755));
    }
    void TearDown() override { SetMode(PathOf("closed"), 0755); }

    QString PathOf(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }

    QString Write(const char *Name, const QByteArray &Bytes) const
    {
        const QString Path = PathOf(Name);
        EXPECT_TRUE(WriteBytes(Path, Bytes)) << Name;
        return Path;
    }

    // A palette that is neither the default nor anything a test file holds, so
    // an entry the loader forgot to write shows.
    static TPalette Stale()
    {
        TPalette Palette;
        Palette.Blue.fill(8);
        Palette.Green.fill(8);
        Palette.Red.fill(8);
        return Palette;
    }
};

TEST_F(LoadPaletteFiles, AllSixtyThreesGiveTwoFiftyTwoEverywhere)
{
    TPalette Palette = Stale();
    ASSERT_TRUE(LoadPalette(Palette, Write("white.pal", QByteArray(PaletteFileBytes, 63))));
    for (int i = 0; i < PaletteSize; ++i) {
        EXPECT_EQ(Palette.Red[i], 252) << "entry " << i;
        EXPECT_EQ(Palette.Green[i], 252) << "entry " << i;
        EXPECT_EQ(Palette.Blue[i], 252) << "entry " << i;
    }
}

TEST_F(LoadPaletteFiles, OnlyTheLowSixBitsCountAndBytesAreRedGreenBlue)
{
    QByteArray Bytes(PaletteFileBytes, 0);
    Bytes[0] = 64;
    Bytes[1] = 65;
    Bytes[2] = static_cast<char>(255);
    Bytes[3] = 1; // entry 1: red only
    Bytes[8] = 2; // entry 2: blue only
    TPalette Palette = Stale();
    ASSERT_TRUE(LoadPalette(Palette, Write("bits.pal", Bytes)));
    EXPECT_EQ(Palette.Red[0], 0);
    EXPECT_EQ(Palette.Green[0], 4);
    EXPECT_EQ(Palette.Blue[0], 252);
    EXPECT_EQ(Palette.Red[1], 4);
    EXPECT_EQ(Palette.Green[1], 0);
    EXPECT_EQ(Palette.Blue[1], 0);
    EXPECT_EQ(Palette.Red[2], 0);
    EXPECT_EQ(Palette.Green[2], 0);
    EXPECT_EQ(Palette.Blue[2], 8);
}

TEST_F(LoadPaletteFiles, EveryByteOfAnExactFileLandsInItsEntryAndChannel)
{
    const QByteArray Bytes = PatternBytes(PaletteFileBytes, 5);
    TPalette Palette = Stale();
    ASSERT_TRUE(LoadPalette(Palette, Write("pattern.pal", Bytes)));
    EXPECT_EQ(Palette, Expected(Bytes));
}

TEST_F(LoadPaletteFiles, BytesPastTheFirst768AreIgnored)
{
    const QByteArray Bytes = PatternBytes(1000, 11);
    TPalette Palette = Stale();
    ASSERT_TRUE(LoadPalette(Palette, Write("long.pal", Bytes)));
    EXPECT_EQ(Palette, Expected(Bytes));
    // The same first 768 bytes with a different tail load the same palette.
    QByteArray OtherTail = Bytes;
    OtherTail.replace(PaletteFileBytes, 1000 - PaletteFileBytes, PatternBytes(1000 - PaletteFileBytes, 99));
    TPalette Again = Stale();
    ASSERT_TRUE(LoadPalette(Again, Write("long2.pal", OtherTail)));
    EXPECT_EQ(Again, Palette);
}

struct TFailedLoad {
    const char *Name;
    // Makes what is to be read and gives its path.
    std::function<QString(const LoadPaletteFiles &)> Prepare;
    QStringList Words; // what the reason must say
};

void PrintTo(const TFailedLoad &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class FailedLoad : public LoadPaletteFiles, public ::testing::WithParamInterface<TFailedLoad> {};

// Loaded as an unprivileged user, as the editor is run, so that permission
// bits count even when the tests run as root.
TEST_P(FailedLoad, GivesExactlyTheDefaultAndSaysWhy)
{
    // Each case starts from a palette loaded from a good file: the failure must
    // not keep it, nor mix it or the short file's bytes into the default.
    const QString Good = Write("good.pal", PatternBytes(PaletteFileBytes, 3));
    const QString Path = GetParam().Prepare(*this);
    TUnprivileged AsUser;
    ASSERT_TRUE(AsUser.Active()) << "cannot act as the user nobody, so permission bits would not count";

    TPalette Palette;
    ASSERT_TRUE(LoadPalette(Palette, Good));
    ASSERT_NE(Palette, Default());
    QString Reason;
    EXPECT_FALSE(LoadPalette(Palette, Path, &Reason));
    EXPECT_EQ(Palette, Default());
    for (const QString &Word : GetParam().Words)
        EXPECT_TRUE(Reason.contains(Word)) << Reason.toStdString() << " should say " << Word.toStdString();

    // The same when no reason is asked for.
    TPalette Quiet = Stale();
    EXPECT_FALSE(LoadPalette(Quiet, Path));
    EXPECT_EQ(Quiet, Default());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoad,
    ::testing::Values(TFailedLoad{"Missing",
                                  [](const LoadPaletteFiles &T) { return T.PathOf("missing.pal"); },
                                  {u"does not exist"_s}},
                      TFailedLoad{"OneByteShort",
                                  [](const LoadPaletteFiles &T) {
                                      return T.Write("short.pal", PatternBytes(PaletteFileBytes - 1, 7));
                                  },
                                  {u"too short"_s, u"767 bytes"_s, u"768"_s}},
                      TFailedLoad{"Empty",
                                  [](const LoadPaletteFiles &T) { return T.Write("empty.pal", {}); },
                                  {u"too short"_s, u"0 bytes"_s, u"768"_s}},
                      TFailedLoad{"Folder",
                                  [](const LoadPaletteFiles &T) {
                                      EXPECT_TRUE(QDir().mkpath(T.PathOf("folder.pal")));
                                      return T.PathOf("folder.pal");
                                  },
                                  {u"a folder, not a file"_s}},
                      TFailedLoad{"DanglingLink",
                                  [](const LoadPaletteFiles &T) {
                                      EXPECT_TRUE(QFile::link(T.PathOf("nowhere.pal"), T.PathOf("dangling.pal")));
                                      return T.PathOf("dangling.pal");
                                  },
                                  {u"link"_s, u"does not exist"_s}},
                      TFailedLoad{"Fifo",
                                  [](const LoadPaletteFiles &T) {
                                      EXPECT_TRUE(MakeFifo(T.PathOf("fifo.pal"), 0666));
                                      return T.PathOf("fifo.pal");
                                  },
                                  {u"not a regular file"_s}},
                      TFailedLoad{"EmptyPath", [](const LoadPaletteFiles &) { return QString(); }, {u"no file name"_s}},
                      // The system's own words when the permission bits forbid it.
                      TFailedLoad{"NotReadable",
                                  [](const LoadPaletteFiles &T) {
                                      const QString Path = T.Write("locked.pal", PatternBytes(PaletteFileBytes, 9));
                                      EXPECT_TRUE(TUnprivileged::GiveToNobody(Path) && SetMode(Path, 0200));
                                      return Path;
                                  },
                                  {qt_error_string(EACCES)}},
                      TFailedLoad{"InAFolderThatCannotBeEntered",
                                  [](const LoadPaletteFiles &T) {
                                      EXPECT_TRUE(QDir().mkpath(T.PathOf("closed")));
                                      const QString Path = T.Write("closed/game.pal",
                                                                   PatternBytes(PaletteFileBytes, 9));
                                      EXPECT_TRUE(TUnprivileged::GiveToNobody(T.PathOf("closed"))
                                                  && SetMode(T.PathOf("closed"), 0600));
                                      return Path;
                                  },
                                  {qt_error_string(EACCES)}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(LoadPaletteFiles, ALinkToAGoodFileLoadsIt)
{
    const QByteArray Bytes = PatternBytes(PaletteFileBytes, 13);
    const QString Link = PathOf("link.pal");
    ASSERT_TRUE(QFile::link(Write("target.pal", Bytes), Link));
    TPalette Palette = Stale();
    ASSERT_TRUE(LoadPalette(Palette, Link));
    EXPECT_EQ(Palette, Expected(Bytes));
}

TEST_F(LoadPaletteFiles, AFifoFailsAtOnceInsteadOfWaitingForAWriter)
{
    const QString Fifo = PathOf("fifo.pal");
    ASSERT_TRUE(MakeFifo(Fifo));

    TPalette Palette = Stale();
    std::future<bool> Loaded = std::async(std::launch::async, [&] { return LoadPalette(Palette, Fifo); });
    // Not a speed check: a loader stuck in open() or read() would otherwise
    // hang the suite, so after a generous wait a writer is attached and closed
    // to set it free, and the test fails.
    if (Loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "LoadPalette blocked on a FIFO";
        while (Loaded.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            ReleaseFifoReader(Fifo);
    }
    EXPECT_FALSE(Loaded.get());
    EXPECT_EQ(Palette, Default());
}

} // namespace
