#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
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
protected:
    QTemporaryDir Dir;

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

TEST_F(LoadPaletteFiles, AnUnreadablePathGivesExactlyTheDefaultAndReportsFailure)
{
    // Each case starts from a palette loaded from a good file: the failure must
    // not keep it, nor mix it or the short file's bytes into the default.
    const QString Good = Write("good.pal", PatternBytes(PaletteFileBytes, 3));
    const QString Short = Write("short.pal", PatternBytes(PaletteFileBytes - 1, 7));
    const QString Empty = Write("empty.pal", {});
    const QString Folder = PathOf("folder.pal");
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Dangling = PathOf("dangling.pal");
    ASSERT_TRUE(QFile::link(PathOf("nowhere.pal"), Dangling));

    const struct {
        const char *Name;
        QString Path;
    } Cases[] = {
        {"missing", PathOf("missing.pal")}, {"767 bytes", Short},      {"0 bytes", Empty}, {"folder", Folder},
        {"dangling link", Dangling},        {"empty path", QString()},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPalette Palette;
        ASSERT_TRUE(LoadPalette(Palette, Good));
        ASSERT_NE(Palette, Default());
        EXPECT_FALSE(LoadPalette(Palette, Case.Path));
        EXPECT_EQ(Palette, Default());
    }
}

TEST_F(LoadPaletteFiles, AFailedLoadSaysWhy)
{
    const QString Short = Write("short.pal", PatternBytes(PaletteFileBytes - 1, 7));
    const QString Empty = Write("empty.pal", {});
    ASSERT_TRUE(QDir().mkpath(PathOf("folder.pal")));
    ASSERT_TRUE(QFile::link(PathOf("nowhere.pal"), PathOf("dangling.pal")));
    ASSERT_TRUE(MakeFifo(PathOf("fifo.pal")));

    const struct {
        const char *Name;
        QString Path;
        QStringList Words;
    } Cases[] = {
        {"missing", PathOf("missing.pal"), {u"does not exist"_s}},
        {"767 bytes", Short, {u"too short"_s, u"767 bytes"_s, u"768"_s}},
        {"0 bytes", Empty, {u"too short"_s, u"0 bytes"_s, u"768"_s}},
        {"folder", PathOf("folder.pal"), {u"a folder, not a file"_s}},
        {"dangling link", PathOf("dangling.pal"), {u"link"_s, u"does not exist"_s}},
        {"fifo", PathOf("fifo.pal"), {u"not a regular file"_s}},
        {"empty path", QString(), {u"no file name"_s}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPalette Palette = Stale();
        QString Reason;
        EXPECT_FALSE(LoadPalette(Palette, Case.Path, &Reason));
        for (const QString &Word : Case.Words)
            EXPECT_TRUE(Reason.contains(Word)) << Reason.toStdString();
    }
}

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
