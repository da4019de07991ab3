// diff, textconv and merge through the real vorrel-floors, on small FLOORS
// files built here with differences worked out by hand, and the merge driver
// and text form under real git.
#include "FloorSet.h"
#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"
#include "ToolTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using TSetPtr = std::unique_ptr<TFloorSet>;

TSetPtr ZeroSet()
{
    return std::make_unique<TFloorSet>();
}

TSetPtr CopyOf(const TFloorSet &Set)
{
    return std::make_unique<TFloorSet>(Set);
}

QByteArray ImageOf(const TFloorSet &Set)
{
    QByteArray Bytes(FloorsFileBytes, Qt::Uninitialized);
    Set.SerializeTo(
        std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Bytes.data()), FloorsFileBytes));
    return Bytes;
}

// The first 16 hex digits of SHA-256, over Size bytes all equal to Value.
QString HashOfRepeated(std::uint8_t Value, int Size)
{
    const QByteArray Bytes(Size, static_cast<char>(Value));
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex().left(16));
}

// The hand palette of these tests: black, white, red, green, blue, grey 124,
// then yellow in every other entry, so that no entry of 0..5 shares its colour.
QByteArray MergePaletteFile()
{
    std::array<THandColour, PaletteSize> Entries;
    Entries.fill({252, 252, 0});
    const THandColour First[] = {{0, 0, 0}, {252, 252, 252}, {252, 0, 0}, {0, 252, 0}, {0, 0, 252}, {124, 124, 124}};
    std::copy(std::begin(First), std::end(First), Entries.begin());
    return PalFile(Entries);
}

class VersionControl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    void Write(const QString &Name, const TFloorSet &Set) const { ASSERT_TRUE(WriteBytes(Path(Name), ImageOf(Set))); }
    TRun Run(const QStringList &Arguments) const { return RunTool(Dir.path(), Arguments); }

    QTemporaryDir Dir;
};

// ---- diff -------------------------------------------------------------------

// A and B differ in every way a line can name, alone and together.
struct TDiffPair {
    TSetPtr A = ZeroSet();
    TSetPtr B;
    TDiffPair()
    {
        for (int i = 0; i < SlotCount; ++i)
            A->Flags[i] = static_cast<std::uint8_t>(i);
        A->Flags[12] = 36;
        B = CopyOf(*A);
        B->Flags[3] = 40; // flag only
        // Every kind at once.
        for (int i = 0; i < 412; ++i)
            B->Textures[12].Pixels[i * 9] = 7;
        for (int i = 0; i < 97; ++i)
            B->Textures[12].Pixels[4096 + i * 13] = 8;
        B->Flags[12] = 40;
        B->Textures[12].Trailer[0] = B->Textures[12].Trailer[20] = B->Textures[12].Trailer[63] = 1;
        B->Textures[20].Pixels[4095] = 1;   // one pixel of level 0, its last
        B->Textures[33].Pixels[5439] = 200; // one pixel of level 3, its last
        B->Textures[63].Trailer[5] = 9;     // one trailer byte
        // What Revert keeps is no part of the file and never counts.
        B->Textures[40].LoadedPixels[0] = 99;
    }
};

TEST_F(VersionControl, DiffNamesWhatDiffersInEachSlot)
{
    const TDiffPair Pair;
    Write(u"A"_s, *Pair.A);
    Write(u"B"_s, *Pair.B);
    const TRun Result = Run({u"diff"_s, u"A"_s, u"B"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Out,
              u"slot 3: flag 3 -> 40\n"
              u"slot 12: level 0 412 pixels, levels 1-3 97 pixels, flag 36 -> 40, trailer 3 bytes\n"
              u"slot 20: level 0 1 pixel\n"
              u"slot 33: levels 1-3 1 pixel\n"
              u"slot 63: trailer 1 byte\n"
              u"5 of 64 floors differ\n"_s);
    EXPECT_EQ(Result.Err, QString());

    // The other way round, flags read the other way.
    const TRun Back = Run({u"diff"_s, u"B"_s, u"A"_s});
    EXPECT_EQ(Back.Exit, 1);
    EXPECT_TRUE(Back.Out.startsWith(u"slot 3: flag 40 -> 3\n"_s)) << Back.Out.toStdString();
}

TEST_F(VersionControl, DiffOfTheSameFloorsSaysSoWithStatusZero)
{
    const TDiffPair Pair;
    Write(u"A"_s, *Pair.A);
    // A longer file holds the same floors: the bytes past the data are no floor.
    ASSERT_TRUE(WriteBytes(Path(u"A.long"_s), ImageOf(*Pair.A) + QByteArray(100, 'x')));
    const TRun Result = Run({u"diff"_s, u"A"_s, u"A.long"_s});
    EXPECT_EQ(Result.Exit, 0);
    EXPECT_EQ(Result.Out, u"the files are the same\n"_s);
    EXPECT_EQ(Result.Err, QString());
}

TEST_F(VersionControl, DiffTroubleIsStatusTwoWithOneLine)
{
    const TDiffPair Pair;
    Write(u"A"_s, *Pair.A);
    ASSERT_TRUE(WriteBytes(Path(u"short"_s), QByteArray(1000, '\0')));
    struct TCase {
        QStringList Arguments;
        QString Err;
    };
    const TCase Cases[] = {
        {{u"diff"_s, u"A"_s, u"missing"_s}, u"vorrel-floors: missing: does not exist\n"_s},
        {{u"diff"_s, u"short"_s, u"A"_s}, u"vorrel-floors: short: too short: 1000 bytes, a FLOORS file has 352320\n"_s},
        {{u"diff"_s, u"A"_s, u"A"_s, u"--picture"_s, u"A"_s},
         u"vorrel-floors: diff: A is both the input and the output (see 'vorrel-floors diff --help')\n"_s},
    };
    for (const TCase &Case : Cases) {
        const auto Before = SnapshotFolder(Dir.path());
        const TRun Result = Run(Case.Arguments);
        EXPECT_EQ(Result.Exit, 2) << Case.Arguments.join(u' ').toStdString();
        EXPECT_EQ(Result.Out, QString());
        EXPECT_EQ(Result.Err, Case.Err);
        EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
    }
}

// The review pictures lay each atlas's tiles 4 pixels apart, 2 from its edge,
// under a strip of 20 pixels that names it; the atlases are 8 pixels apart.
QPoint ReviewOrigin(int Panel, int Slot)
{
    return {Panel * (544 + 8) + 2 + (Slot % 8) * 68, 20 + 2 + (Slot / 8) * 68};
}

// Pixels of the name strip above atlas Panel in the label colour, white.
int LabelPixels(const QImage &Picture, int Panel)
{
    int Count = 0;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = Panel * (544 + 8); X < Panel * (544 + 8) + 544; ++X)
            Count += Picture.pixel(X, Y) == qRgb(255, 255, 255) ? 1 : 0;
    return Count;
}

TEST_F(VersionControl, DiffPictureDimsTheSameAndFramesTheDifferent)
{
    const TDiffPair Pair;
    Write(u"A"_s, *Pair.A);
    Write(u"B"_s, *Pair.B);
    ASSERT_TRUE(WriteBytes(Path(u"grey.pal"_s), MergePaletteFile()));
    const TRun Result = Run(
        {u"diff"_s, u"A"_s, u"B"_s, u"--picture"_s, u"review.png"_s, u"--palette"_s, u"grey.pal"_s});
    EXPECT_EQ(Result.Exit, 1);
    QImage Picture(Path(u"review.png"_s));
    ASSERT_EQ(Picture.size(), QSize(2 * 544 + 8, 20 + 544));
    // Slot 12 (column 4, row 1) differs: framed red on both sides, around the
    // tile and never over it.
    for (const int Panel : {0, 1}) {
        const QPoint Tile = ReviewOrigin(Panel, 12);
        for (const QPoint Frame : {QPoint(-1, -1), QPoint(-2, 30), QPoint(64, 63), QPoint(65, 65), QPoint(30, -2)})
            EXPECT_EQ(Picture.pixel(Tile + Frame), qRgb(255, 0, 0)) << Panel << " " << Frame.x() << "," << Frame.y();
        EXPECT_GT(LabelPixels(Picture, Panel), 0) << "each atlas is named";
    }
    // The corner pixels of the tile are the floor's own: entry 0 (black) in A,
    // entry 7 (yellow) at byte 0 in B.
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 12)), qRgb(0, 0, 0));
    EXPECT_EQ(Picture.pixel(ReviewOrigin(1, 12)), qRgb(252, 252, 0));
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 12) + QPoint(63, 63)), qRgb(0, 0, 0));
    // The gap between the atlases.
    EXPECT_EQ(Picture.pixel(544 + 3, 100), qRgb(0, 0, 0));
    // Inside slot 12 of B, pixel 7 of row 2 (byte 135) holds entry 7 (yellow), at full brightness.
    EXPECT_EQ(Picture.pixel(ReviewOrigin(1, 12) + QPoint(7, 2)), qRgb(252, 252, 0));
}

TEST_F(VersionControl, DiffPictureDimsToHalfBrightness)
{
    auto A = ZeroSet();
    for (auto &Texture : A->Textures)
        Texture.Pixels.fill(1); // white
    auto B = CopyOf(*A);
    B->Textures[9].Pixels[0] = 2; // red
    Write(u"A"_s, *A);
    Write(u"B"_s, *B);
    ASSERT_TRUE(WriteBytes(Path(u"grey.pal"_s), MergePaletteFile()));
    ASSERT_EQ(Run({u"diff"_s, u"A"_s, u"B"_s, u"--picture"_s, u"review.png"_s, u"-p"_s, u"grey.pal"_s}).Exit, 1);
    QImage Picture(Path(u"review.png"_s));
    ASSERT_EQ(Picture.size(), QSize(1096, 564));
    for (const int Panel : {0, 1}) {
        EXPECT_EQ(Picture.pixel(ReviewOrigin(Panel, 0) + QPoint(10, 10)), qRgb(126, 126, 126))
            << "slot 0 is the same: white at half";
        EXPECT_EQ(Picture.pixel(ReviewOrigin(Panel, 9) + QPoint(10, 10)), qRgb(252, 252, 252))
            << "slot 9 differs: full white";
        EXPECT_EQ(Picture.pixel(ReviewOrigin(Panel, 9) - QPoint(1, 1)), qRgb(255, 0, 0)) << "slot 9 framed";
    }
    // The changed pixel is the tile's first: red of the palette, not of the frame.
    EXPECT_EQ(Picture.pixel(ReviewOrigin(1, 9)), qRgb(252, 0, 0));
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 9)), qRgb(252, 252, 252));
}

// ---- textconv ---------------------------------------------------------------

TEST_F(VersionControl, TextconvIsOneLinePerSlotAndOneSlotChangesOneLine)
{
    auto Set = ZeroSet();
    Write(u"zero"_s, *Set);
    const TRun Zero = Run({u"textconv"_s, u"zero"_s});
    ASSERT_EQ(Zero.Exit, 0) << Zero.Err.toStdString();
    const QStringList Lines = Zero.Out.split(u'\n');
    ASSERT_EQ(Lines.size(), SlotCount + 1);
    EXPECT_EQ(Lines.last(), QString());
    // Entry 0 throughout: its rebuild is entry 0 again.
    EXPECT_EQ(Lines[0],
              u"slot  0 flag   0 level0 "_s + HashOfRepeated(0, 4096) + u" levels1-3 "_s + HashOfRepeated(0, 1344)
                  + u" rebuilt trailer zero"_s);
    EXPECT_EQ(Lines[63],
              u"slot 63 flag   0 level0 "_s + HashOfRepeated(0, 4096) + u" levels1-3 "_s + HashOfRepeated(0, 1344)
                  + u" rebuilt trailer zero"_s);

    // Slot 12: a new flag, a level 0 of red with its mips left black (hand-made)
    // and a trailer of 7s; nothing else may change in the text.
    Set->Flags[12] = 200;
    std::fill_n(Set->Textures[12].Pixels.begin(), 4096, std::uint8_t(2));
    Set->Textures[12].Trailer.fill(7);
    Write(u"changed"_s, *Set);
    ASSERT_TRUE(WriteBytes(Path(u"grey.pal"_s), MergePaletteFile()));
    const TRun Changed = Run({u"textconv"_s, u"--palette"_s, u"grey.pal"_s, u"changed"_s});
    ASSERT_EQ(Changed.Exit, 0);
    const QStringList After = Changed.Out.split(u'\n');
    ASSERT_EQ(After.size(), SlotCount + 1);
    for (int i = 0; i < SlotCount; ++i) {
        if (i != 12) {
            EXPECT_EQ(After[i], Lines[i]) << i;
        }
    }
    EXPECT_EQ(After[12],
              u"slot 12 flag 200 level0 "_s + HashOfRepeated(2, 4096) + u" levels1-3 "_s + HashOfRepeated(0, 1344)
                  + u" hand-made trailer "_s + HashOfRepeated(7, 64));

    // Its mips made red too: now a rebuild in that palette.
    std::fill(Set->Textures[12].Pixels.begin(), Set->Textures[12].Pixels.end(), std::uint8_t(2));
    Write(u"remipped"_s, *Set);
    const TRun Remipped = Run({u"textconv"_s, u"-p"_s, u"grey.pal"_s, u"remipped"_s});
    EXPECT_TRUE(Remipped.Out.contains(u"levels1-3 "_s + HashOfRepeated(2, 1344) + u" rebuilt trailer"_s))
        << Remipped.Out.toStdString();

    const TRun Missing = Run({u"textconv"_s, u"nothing"_s});
    EXPECT_EQ(Missing.Exit, 1);
    EXPECT_EQ(Missing.Out, QString());
    EXPECT_EQ(Missing.Err, u"vorrel-floors: nothing: does not exist\n"_s);
}

// ---- merge ------------------------------------------------------------------

// Every slot of the base: level 0 red with levels 1-3 red (its rebuild in the
// merge palette), flag 10, trailer zero.
TSetPtr MergeBase()
{
    auto Set = ZeroSet();
    for (int i = 0; i < SlotCount; ++i) {
        Set->Flags[i] = 10;
        Set->Textures[i].Pixels.fill(2);
    }
    return Set;
}

using TSlotEdit = std::function<void(std::uint8_t &Flag, TFloorTexture &)>;

struct TMergeRow {
    const char *Name;
    TSlotEdit Ours;
    TSlotEdit Theirs;
    TSlotEdit Expected; // applied to the base slot
    int Exit;
    QString Err; // without the slot's number, which the test puts in
};

const TSlotEdit Unchanged = [](std::uint8_t &, TFloorTexture &) {};

// The rules, worked out by hand. Level 0 pixel (x, y) is byte y * 64 + x;
// level 1 starts at 4096, level 3 at 5376.
const TMergeRow MergeRows[] = {
    {"OursOnly",
     [](auto &F, auto &T) { F = 11, T.Pixels[5] = 3; },
     Unchanged,
     [](auto &F, auto &T) { F = 11, T.Pixels[5] = 3; },
     0,
     {}},
    {"TheirsOnly",
     Unchanged,
     [](auto &, auto &T) { T.Pixels[4096] = 4, T.Trailer[9] = 1; },
     [](auto &, auto &T) { T.Pixels[4096] = 4, T.Trailer[9] = 1; },
     0,
     {}},
    {"BothTheSame",
     [](auto &F, auto &T) { F = 12, T.Pixels[100] = 0; },
     [](auto &F, auto &T) { F = 12, T.Pixels[100] = 0; },
     [](auto &F, auto &T) { F = 12, T.Pixels[100] = 0; },
     0,
     {}},
    {"DisjointPixels",
     [](auto &, auto &T) { T.Pixels[65] = 3; },
     [](auto &, auto &T) { T.Pixels[3900] = 4; },
     [](auto &, auto &T) { T.Pixels[65] = 3, T.Pixels[3900] = 4; },
     0,
     {}},
    {"FlagOnOneSidePixelOnTheOther",
     [](auto &F, auto &) { F = 99; },
     [](auto &, auto &T) { T.Pixels[5400] = 0; },
     [](auto &F, auto &T) { F = 99, T.Pixels[5400] = 0; },
     0,
     {}},
    {"SamePixelBothWays", [](auto &, auto &T) { T.Pixels[7 * 64 + 7] = 3, T.Pixels[1] = 0; },
     [](auto &, auto &T) { T.Pixels[7 * 64 + 7] = 4, T.Pixels[2] = 0; },
     [](auto &, auto &T) { T.Pixels[7 * 64 + 7] = 3, T.Pixels[1] = 0, T.Pixels[2] = 0; }, 1,
     u"1 pixel changed on both sides; kept ours"_s},
    {"FlagBothWays", [](auto &F, auto &) { F = 11; }, [](auto &F, auto &) { F = 12; }, [](auto &F, auto &) { F = 11; },
     1, u"the flag changed on both sides; kept ours"_s},
    {"PixelsAndFlagBothWays", [](auto &F, auto &T) { F = 11, T.Pixels[0] = 3, T.Pixels[4096 + 33] = 3; },
     [](auto &F, auto &T) { F = 12, T.Pixels[0] = 4, T.Pixels[4096 + 33] = 4; },
     [](auto &F, auto &T) { F = 11, T.Pixels[0] = 3, T.Pixels[4096 + 33] = 3; }, 1,
     u"2 pixels and the flag changed on both sides; kept ours"_s},
    {"TrailerByteByByte", [](auto &, auto &T) { T.Trailer[0] = 1, T.Trailer[3] = 5; },
     [](auto &, auto &T) { T.Trailer[1] = 2, T.Trailer[3] = 6; },
     [](auto &, auto &T) { T.Trailer[0] = 1, T.Trailer[1] = 2, T.Trailer[3] = 5; }, 1,
     u"1 trailer byte changed on both sides; kept ours"_s},
    // Each side put one white pixel into level 0 and kept levels 1-3 the
    // rebuild of its own level 0 (one white in four stays red: 252, 63, 63 is
    // nearest red). Merged, (0, 0) and (1, 0) are white: level 1 at (0, 0)
    // averages 252, 126, 126, nearest grey 124 (entry 5); level 2 at (0, 0),
    // 220, 31, 31, is red again. Pixel by pixel it would have stayed red.
    {"BothRebuiltAreRebuiltFromTheMergedLevel0",
     [](auto &, auto &T) { T.Pixels[0] = 1; },
     [](auto &, auto &T) { T.Pixels[1] = 1; },
     [](auto &, auto &T) { T.Pixels[0] = T.Pixels[1] = 1, T.Pixels[4096] = 5; },
     0,
     {}},
    // The same, but ours also has a hand-made pixel in level 3: levels 1-3
    // then merge pixel by pixel.
    {"HandMadeMergePixelByPixel",
     [](auto &, auto &T) { T.Pixels[0] = 1, T.Pixels[5439] = 0; },
     [](auto &, auto &T) { T.Pixels[1] = 1; },
     [](auto &, auto &T) { T.Pixels[0] = T.Pixels[1] = 1, T.Pixels[5439] = 0; },
     0,
     {}},
};

class MergeRule : public VersionControl, public ::testing::WithParamInterface<TMergeRow> {};

TEST_P(MergeRule, GivesTheExpectedBytesAndStatus)
{
    const TMergeRow &Row = GetParam();
    // The row's slot is 21; slot 5 changes on ours and slot 50 on theirs
    // alone, which every row must carry over.
    constexpr int Slot = 21;
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    auto Theirs = CopyOf(*Base);
    auto Expected = CopyOf(*Base);
    Row.Ours(Ours->Flags[Slot], Ours->Textures[Slot]);
    Row.Theirs(Theirs->Flags[Slot], Theirs->Textures[Slot]);
    Row.Expected(Expected->Flags[Slot], Expected->Textures[Slot]);
    Ours->Textures[5].Pixels.fill(3);
    Expected->Textures[5].Pixels.fill(3);
    Theirs->Flags[50] = 77;
    Expected->Flags[50] = 77;
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Theirs);
    ASSERT_TRUE(WriteBytes(Path(u"merge.pal"_s), MergePaletteFile()));

    // Into -o, then as git runs it: over OURS.
    const TRun ToOutput = Run(
        {u"merge"_s, u"-p"_s, u"merge.pal"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"-o"_s, u"OUT"_s});
    EXPECT_EQ(ToOutput.Exit, Row.Exit);
    EXPECT_EQ(ToOutput.Err, Row.Err.isEmpty() ? QString() : u"vorrel-floors: slot 21: "_s + Row.Err + u'\n');
    EXPECT_EQ(ReadBytes(Path(u"OUT"_s)), ImageOf(*Expected));
    EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ImageOf(*Ours)) << "OURS is kept when -o is given";

    const TRun OverOurs = Run({u"merge"_s, u"--palette"_s, u"merge.pal"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s});
    EXPECT_EQ(OverOurs.Exit, Row.Exit);
    EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ImageOf(*Expected));
}

INSTANTIATE_TEST_SUITE_P(Rules, MergeRule, ::testing::ValuesIn(MergeRows),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(VersionControl, MergeConflictsAreOneLineEachInSlotOrder)
{
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    auto Theirs = CopyOf(*Base);
    for (const int Slot : {40, 3}) {
        Ours->Flags[Slot] = 1;
        Theirs->Flags[Slot] = 2;
    }
    Ours->Textures[3].Pixels.fill(0);
    Theirs->Textures[3].Pixels.fill(1);
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Theirs);
    const TRun Result = Run({u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s});
    EXPECT_EQ(Result.Exit, 1);
    // Both sides drew level 0 and kept their rebuilds: only level 0 clashes,
    // levels 1-3 are rebuilt from ours.
    EXPECT_EQ(Result.Err,
              u"vorrel-floors: slot 3: 4096 pixels and the flag changed on both sides; kept ours\n"
              u"vorrel-floors: slot 40: the flag changed on both sides; kept ours\n"_s);
    EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), ImageOf(*Ours));
}

TEST_F(VersionControl, MergePictureShowsFourAtlasesAndTheConflicts)
{
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    auto Theirs = CopyOf(*Base);
    Ours->Textures[0].Pixels[64 * 10 + 20] = 3;
    Theirs->Textures[0].Pixels[64 * 10 + 20] = 4;
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Theirs);
    ASSERT_TRUE(WriteBytes(Path(u"merge.pal"_s), MergePaletteFile()));
    const TRun Result = Run({u"merge"_s, u"-p"_s, u"merge.pal"_s, u"--picture"_s, u"merge.png"_s, u"BASE"_s, u"OURS"_s,
                             u"THEIRS"_s, u"-o"_s, u"OUT"_s});
    EXPECT_EQ(Result.Exit, 1);
    QImage Picture(Path(u"merge.png"_s));
    ASSERT_EQ(Picture.size(), QSize(4 * 544 + 3 * 8, 20 + 544));
    const QPoint Pixel(20, 10);
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 0) + Pixel), qRgb(252, 0, 0)) << "base, slot 0 changed: full red";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(1, 0) + Pixel), qRgb(0, 252, 0)) << "ours";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(2, 0) + Pixel), qRgb(0, 0, 252)) << "theirs";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(3, 0) + Pixel), qRgb(255, 0, 255)) << "the conflicting pixel, marked";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(3, 0) + QPoint(21, 10)), qRgb(252, 0, 0));
    EXPECT_EQ(Picture.pixel(ReviewOrigin(3, 1) + Pixel), qRgb(126, 0, 0)) << "slot 1, the same everywhere, dimmed";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 0) - QPoint(1, 1)), qRgb(255, 0, 0)) << "slot 0 framed on the base";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(0, 0)), qRgb(252, 0, 0)) << "the frame leaves the corner pixel alone";
    EXPECT_EQ(Picture.pixel(ReviewOrigin(3, 0) - QPoint(2, 2)), qRgb(255, 0, 255)) << "the conflict framed";
    // Four names, each its own: BASE, OURS, THEIRS, result.
    std::set<QByteArray> Names;
    for (int Panel = 0; Panel < 4; ++Panel) {
        EXPECT_GT(LabelPixels(Picture, Panel), 0) << Panel;
        const QImage Strip = Picture.copy(Panel * 552, 0, 544, 20).convertToFormat(QImage::Format_RGB32);
        Names.insert(QByteArray(reinterpret_cast<const char *>(Strip.constBits()), Strip.sizeInBytes()));
    }
    EXPECT_EQ(Names.size(), 4U);
}

TEST_F(VersionControl, MergeTroubleWritesNothing)
{
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    Ours->Flags[0] = 1;
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Base);
    ASSERT_TRUE(WriteBytes(Path(u"short"_s), QByteArray(1000, '\0')));
    struct TCase {
        QStringList Arguments;
        QString Err;
    };
    const TCase Cases[] = {
        {{u"merge"_s, u"missing"_s, u"OURS"_s, u"THEIRS"_s, u"--picture"_s, u"p.png"_s},
         u"vorrel-floors: missing: does not exist\n"_s},
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"short"_s},
         u"vorrel-floors: short: too short: 1000 bytes, a FLOORS file has 352320\n"_s},
        {{u"merge"_s, u"BASE"_s, u"short"_s, u"THEIRS"_s},
         u"vorrel-floors: short: too short: 1000 bytes, a FLOORS file has 352320\n"_s},
        {{u"merge"_s, u"-p"_s, u"missing.pal"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s},
         u"vorrel-floors: missing.pal: does not exist\n"_s},
        // The result cannot be written: the picture must not appear alone.
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"-o"_s, u"no/such/folder/OUT"_s, u"--picture"_s, u"p.png"_s},
         {}},
        // Roles are checked as for every command: an output that is an input
        // by any path, or two outputs in one file.
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"-o"_s, u"THEIRS"_s},
         u"vorrel-floors: merge: THEIRS is both the input and the output (see 'vorrel-floors merge --help')\n"_s},
        {{u"merge"_s, u"-o"_s, u"OURS"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s},
         u"vorrel-floors: merge: OURS is both the input and the output (see 'vorrel-floors merge --help')\n"_s},
        {{u"merge"_s, u"-o"_s, u"BASE.hl"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s},
         u"vorrel-floors: merge: BASE.hl is the same file as BASE: it would be both the input and the output "
         u"(see 'vorrel-floors merge --help')\n"_s},
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"--picture"_s, u"BASE.hl"_s},
         u"vorrel-floors: merge: BASE.hl is the same file as BASE: it would be both the input and the output "
         u"(see 'vorrel-floors merge --help')\n"_s},
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"--picture"_s, u"OURS"_s},
         u"vorrel-floors: merge: OURS is named as two outputs (see 'vorrel-floors merge --help')\n"_s},
        // Trouble is 2 for merge, whatever step finds it.
        {{u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"--picture"_s, u"loop"_s},
         u"vorrel-floors: loop: Too many levels of symbolic links\n"_s},
        {{u"diff"_s, u"BASE"_s, u"OURS"_s, u"--picture"_s, u"loop"_s},
         u"vorrel-floors: loop: Too many levels of symbolic links\n"_s},
    };
    ASSERT_TRUE(MakeHardLink(Path(u"BASE"_s), Path(u"BASE.hl"_s)));
    ASSERT_TRUE(QFile::link(u"loop"_s, Path(u"loop"_s)));
    for (const TCase &Case : Cases) {
        const auto Before = SnapshotFolder(Dir.path());
        const TRun Result = Run(Case.Arguments);
        const std::string Line = Case.Arguments.join(u' ').toStdString();
        EXPECT_EQ(Result.Exit, 2) << Line;
        if (Case.Err.isEmpty()) {
            EXPECT_TRUE(Result.Err.startsWith(u"vorrel-floors: no/such/folder/OUT: "_s) && Result.Err.count(u'\n') == 1)
                << Result.Err.toStdString();
        } else {
            EXPECT_EQ(Result.Err, Case.Err) << Line;
        }
        EXPECT_EQ(SnapshotFolder(Dir.path()), Before) << Line;
    }
}

// Bytes past the data of an input are in no result, and the merge says so
// on one line for each side that had them, as the other commands do.
TEST_F(VersionControl, MergeTellsOfBytesPastTheData)
{
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    Ours->Flags[0] = 1;
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Base);
    const QByteArray OursBytes = ReadBytes(Path(u"OURS"_s));
    ASSERT_TRUE(WriteBytes(Path(u"OURS"_s), OursBytes + QByteArray(5000, 'x')));
    const TRun Result = Run({u"merge"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s});
    EXPECT_EQ(Result.Exit, 0);
    EXPECT_EQ(
        Result.Err,
        u"vorrel-floors: OURS: warning: the last 5000 bytes lie beyond the data and were not written to OURS\n"_s);
    EXPECT_EQ(ReadBytes(Path(u"OURS"_s)), OursBytes);
}

// The old review picture is kept for a failure by a second name, never
// read: a picture of 1 GB (sparse, it takes no disk) is replaced under an
// address space of 1 GB, in which reading it alone could not fit.
TEST_F(VersionControl, MergeOverAHugePictureDoesNotReadIt)
{
    if (!MemoryBoundsHold)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    Ours->Flags[0] = 1;
    auto Theirs = CopyOf(*Base);
    Theirs->Flags[1] = 1;
    Write(u"BASE"_s, *Base);
    Write(u"OURS"_s, *Ours);
    Write(u"THEIRS"_s, *Theirs);
    constexpr qint64 Gigabyte = qint64(1) << 30;
    {
        QFile Huge(Path(u"review.png"_s));
        ASSERT_TRUE(Huge.open(QIODevice::WriteOnly) && Huge.resize(Gigabyte));
    }
    TRunAs InLittleMemory;
    InLittleMemory.AddressSpaceBytes = Gigabyte;
    const TRun Result = RunTool(
        Dir.path(), {u"merge"_s, u"--picture"_s, u"review.png"_s, u"BASE"_s, u"OURS"_s, u"THEIRS"_s}, InLittleMemory);
    EXPECT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_EQ(Result.Err, QString());
    EXPECT_FALSE(QImage(Path(u"review.png"_s)).isNull());
    EXPECT_EQ(FolderEntries(Dir.path()), (QStringList{u"BASE"_s, u"OURS"_s, u"THEIRS"_s, u"review.png"_s}));
}

TEST_F(VersionControl, MergeIntoAReadOnlyFolderWritesNothing)
{
    const auto Base = MergeBase();
    auto Ours = CopyOf(*Base);
    Ours->Flags[0] = 1;
    auto Theirs = CopyOf(*Base);
    Theirs->Flags[1] = 1;
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"ro"_s));
    Write(u"ro/BASE"_s, *Base);
    Write(u"ro/OURS"_s, *Ours);
    Write(u"ro/THEIRS"_s, *Theirs);
    ASSERT_TRUE(SetMode(Path(u"ro/OURS"_s), 0666));
    ASSERT_TRUE(SetMode(Path(u"ro"_s), 0555));
    ASSERT_TRUE(TUnprivileged::GiveToNobody(Dir.path()));
    const auto Before = SnapshotFolder(Dir.path());
    const TRun Result = RunTool(Dir.path(), {u"merge"_s, u"ro/BASE"_s, u"ro/OURS"_s, u"ro/THEIRS"_s}, AsNobody());
    EXPECT_EQ(Result.Exit, 2);
    EXPECT_EQ(Result.Err, u"vorrel-floors: ro/OURS: is in a read-only folder; OURS can't be replaced safely there\n"_s);
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

// ---- real git ---------------------------------------------------------------

class RealGit : public VersionControl {
protected:
    void SetUp() override
    {
        VersionControl::SetUp();
        GitProgram = QStandardPaths::findExecutable(u"git"_s);
        if (GitProgram.isEmpty())
            GTEST_SKIP() << "git is not installed (scripts/install-deps.sh installs it)";
    }

    // Runs git in the repository; the tool is called by its full path, as
    // the git set-up in docs/command-line.md does with the installed one.
    TRun Git(const QStringList &Arguments) const
    {
        QProcess Process;
        Process.setWorkingDirectory(Dir.path());
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        // Only this repository's own settings count.
        Environment.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
        Environment.insert(u"GIT_CONFIG_GLOBAL"_s, u"/dev/null"_s);
        Environment.insert(u"GIT_AUTHOR_NAME"_s, u"Test"_s);
        Environment.insert(u"GIT_AUTHOR_EMAIL"_s, u"test@example.invalid"_s);
        Environment.insert(u"GIT_COMMITTER_NAME"_s, u"Test"_s);
        Environment.insert(u"GIT_COMMITTER_EMAIL"_s, u"test@example.invalid"_s);
        Environment.insert(u"GIT_PAGER"_s, u"cat"_s);
        Process.setProcessEnvironment(Environment);
        return RunToEnd(Process, GitProgram, Arguments);
    }

    void MustGit(const QStringList &Arguments) const
    {
        const TRun Result = Git(Arguments);
        ASSERT_EQ(Result.Exit, 0) << Arguments.join(u' ').toStdString() << ": " << Result.Err.toStdString();
    }

    // The git set-up of docs/command-line.md, with the tool named by its path.
    void SetUpRepository()
    {
        const QString Tool = QStringLiteral(VORREL_FLOORS_TOOL);
        MustGit({u"init"_s, u"-q"_s, u"-b"_s, u"main"_s});
        ASSERT_TRUE(WriteBytes(Path(u".gitattributes"_s), "FLOORS* diff=vorrel merge=vorrel\n"));
        MustGit({u"config"_s, u"diff.vorrel.textconv"_s, Tool + u" textconv"_s});
        MustGit({u"config"_s, u"merge.vorrel.name"_s, u"FLOORS files, floor by floor"_s});
        MustGit({u"config"_s, u"merge.vorrel.driver"_s, Tool + u" merge %O %A %B"_s});
        Write(u"FLOORS"_s, *MergeBase());
        MustGit({u"add"_s, u"."_s});
        MustGit({u"commit"_s, u"-q"_s, u"-m"_s, u"base"_s});
    }

    // Commits Edit of the base on a new branch From main.
    void Branch(const QString &Name, const std::function<void(TFloorSet &)> &Edit)
    {
        MustGit({u"checkout"_s, u"-q"_s, u"-b"_s, Name, u"main"_s});
        auto Set = MergeBase();
        Edit(*Set);
        Write(u"FLOORS"_s, *Set);
        MustGit({u"commit"_s, u"-q"_s, u"-am"_s, Name});
    }

    QString GitProgram;
};

TEST_F(RealGit, MergeDriverJoinsDifferentFloorsAndKeepsOursOnTheSamePixel)
{
    SetUpRepository();
    if (HasFatalFailure())
        return;
    Branch(u"grass"_s, [](TFloorSet &Set) { Set.Textures[4].Pixels.fill(3), Set.Flags[4] = 44; });
    Branch(u"water"_s, [](TFloorSet &Set) { Set.Textures[9].Pixels.fill(4); });

    // git diff through the text form shows the changed slot's line alone.
    const TRun Diff = Git({u"diff"_s, u"grass"_s, u"water"_s, u"--"_s, u"FLOORS"_s});
    ASSERT_EQ(Diff.Exit, 0) << Diff.Err.toStdString();
    QStringList Changed;
    for (const QString &Line : Diff.Out.split(u'\n'))
        if ((Line.startsWith(u'+') || Line.startsWith(u'-')) && !Line.startsWith(u"+++"_s)
            && !Line.startsWith(u"---"_s))
            Changed.append(Line.left(8));
    EXPECT_EQ(Changed, (QStringList{u"-slot  4"_s, u"+slot  4"_s, u"-slot  9"_s, u"+slot  9"_s}))
        << Diff.Out.toStdString();

    MustGit({u"checkout"_s, u"-q"_s, u"grass"_s});
    const TRun Merge = Git({u"merge"_s, u"-q"_s, u"--no-edit"_s, u"water"_s});
    ASSERT_EQ(Merge.Exit, 0) << Merge.Out.toStdString() << Merge.Err.toStdString();
    auto Both = MergeBase();
    Both->Textures[4].Pixels.fill(3);
    Both->Flags[4] = 44;
    Both->Textures[9].Pixels.fill(4);
    EXPECT_EQ(ReadBytes(Path(u"FLOORS"_s)), ImageOf(*Both));

    // Two more branches paint the same pixel of slot 30 differently.
    Branch(u"ours"_s, [](TFloorSet &Set) { Set.Textures[30].Pixels[100] = 3, Set.Textures[31].Pixels[0] = 0; });
    Branch(u"theirs"_s, [](TFloorSet &Set) { Set.Textures[30].Pixels[100] = 4, Set.Textures[32].Pixels[0] = 0; });
    MustGit({u"checkout"_s, u"-q"_s, u"ours"_s});
    const TRun Conflicted = Git({u"merge"_s, u"--no-edit"_s, u"theirs"_s});
    EXPECT_NE(Conflicted.Exit, 0);
    EXPECT_TRUE(Conflicted.Out.contains(u"CONFLICT"_s)) << Conflicted.Out.toStdString();
    EXPECT_TRUE(Conflicted.Err.contains(u"vorrel-floors: slot 30: 1 pixel changed on both sides; kept ours"_s))
        << Conflicted.Err.toStdString();
    const TRun Status = Git({u"status"_s, u"--porcelain"_s});
    EXPECT_TRUE(Status.Out.contains(u"UU FLOORS"_s)) << Status.Out.toStdString();
    auto Kept = MergeBase();
    Kept->Textures[30].Pixels[100] = 3;
    Kept->Textures[31].Pixels[0] = 0;
    Kept->Textures[32].Pixels[0] = 0;
    EXPECT_EQ(ReadBytes(Path(u"FLOORS"_s)), ImageOf(*Kept));
}

} // namespace
