/*
 * Tests for the mip chain in a slot's pixel bytes. RebuildMipLevels builds levels 1 to 3 from
 * level 0: it averages each 2x2 block of palette colours and picks the nearest entry. MirrorLevel0
 * flips level 0 alone. Level 0 is the first 4096 bytes (64 x 64), and the smaller levels have
 * sides 32, 16 and 8.
 */
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

const std::uint8_t *Level(const TSlotPixels &Pixels, int Level)
{
    return Pixels.data() + MipLevels[Level].FirstByte;
}

// Every pixel of levels 1..3 equal to Index.
void ExpectSmallLevelsAll(const TSlotPixels &Pixels, int Index)
{
    // An ASSERT here only returns from this helper, but the first wrong byte still fails the test
    // that called it.
    for (int L = 1; L < MipLevelCount; ++L) {
        const int Count = MipLevels[L].Side * MipLevels[L].Side;
        for (int i = 0; i < Count; ++i)
            ASSERT_EQ(Level(Pixels, L)[i], Index) << "level " << L << " byte " << i;
    }
}

// The given greys as entries 0, 1, 2...; every other entry pure blue, far
// from any grey.
TPalette GreysOverBlue(std::initializer_list<int> Greys)
{
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i)
        Palette.Blue[i] = 252;
    // Greys take entries 0, 1, 2... in list order, so the index a test expects is the grey's place
    // in the list.
    int i = 0;
    for (int Grey : Greys) {
        Palette.Red[i] = Palette.Green[i] = Palette.Blue[i] = static_cast<std::uint8_t>(Grey);
        ++i;
    }
    return Palette;
}

// The sum of four channel values is divided by four: 2 gives 0.5 and so 0, 14 gives 3.5 and so 4,
// 1018 gives 254.5 and so 254, and 1014 gives 253.5 and so 254. The sum 1020, four times 255, is
// exact.
TEST(AverageOfFourHalfEven, RoundsQuartersToNearestAndHalvesToEven)
{
    struct TCase {
        int Sum;
        int Average;
    };
    // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4; quarters round to nearest;
    // multiples of four are exact up to the largest sum.
    const TCase Cases[] = {{2, 0}, {5, 1},  {6, 2},  {7, 2}, {10, 2},    {14, 4},     {0, 0},      {1, 0},     {3, 1},
                           {9, 2}, {11, 3}, {18, 4}, {4, 1}, {504, 126}, {1020, 255}, {1018, 254}, {1014, 254}};
    for (const TCase &Case : Cases)
        EXPECT_EQ(AverageOfFourHalfEven(Case.Sum), Case.Average) << "sum " << Case.Sum;
}

TEST(RebuildMipLevels, CheckerboardAveragingToMidGreyPicksIndexTwoOnEveryLevel)
{
    // Indices 0 and 1 are greys 0 and 252, so each 2x2 block sums to 504 and averages 126. Grey
    // 124 is 2 away and 132 is 6 away, so level 1 is all index 2. Every later block then averages
    // 124 and stays at index 2.
    const TPalette Palette = GreysOverBlue({0, 252, 124, 132});

    TSlotPixels Pixels{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Pixels[PixelAddress(0, x, y)] = static_cast<std::uint8_t>((x + y) & 1);
    const TSlotPixels Before = Pixels;

    RebuildMipLevels(Pixels, Palette);

    // Rebuilding writes only the small levels, so level 0 must come out byte for byte as it went
    // in.
    EXPECT_TRUE(std::equal(Pixels.begin(), Pixels.begin() + 4096, Before.begin()));
    ExpectSmallLevelsAll(Pixels, 2);
}

TEST(RebuildMipLevels, EachLevelComesFromTheQuantisedLevelAbove)
{
    // Greys 0, 252, 100, 212, 224; everything else blue. A 4x4 block with one
    // checkerboard quadrant averages to 220.5 straight from level 0 (nearest
    // 224, index 4), but level 1 has already quantised that quadrant to 100,
    // so level 2 sees (100 + 3 * 252) / 4 = 214, nearest 212: index 3.
    const TPalette Palette = GreysOverBlue({0, 252, 100, 212, 224});

    TSlotPixels Pixels{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool CheckerQuadrant = (x & 3) < 2 && (y & 3) < 2;
            Pixels[PixelAddress(0, x, y)] = CheckerQuadrant ? static_cast<std::uint8_t>((x + y) & 1) : 1;
        }

    RebuildMipLevels(Pixels, Palette);

    // Level 1 pixel (x, y) covers level 0 pixels 2x to 2x + 1 and 2y to 2y + 1. The pixels with
    // even x and even y therefore fall on checker quadrants and average 126, which takes grey 100
    // (26 away, against 86 for 212). All other pixels average 252.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Pixels[PixelAddress(1, x, y)], ((x & 1) == 0 && (y & 1) == 0) ? 2 : 1) << x << "," << y;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Pixels[PixelAddress(2, x, y)], 3) << x << "," << y;
    // Each level 3 pixel averages four level 2 pixels of grey 212, which is exactly 212, so it
    // keeps index 3.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Pixels[PixelAddress(3, x, y)], 3) << x << "," << y;
}

TEST(RebuildMipLevels, RoundsAveragesHalfToEvenWithAnyPalette)
{
    // Entry i is the grey (i, i, i): channel values that are not multiples of
    // four, so the rounding rule decides the index.
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i)
        Palette.Red[i] = Palette.Green[i] = Palette.Blue[i] = static_cast<std::uint8_t>(i);

    struct TBlock {
        std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight;
        int Expected;
    };
    const TBlock Blocks[] = {
        {0, 0, 1, 1, 0},           // 0.5
        {1, 1, 2, 2, 2},           // 1.5
        {2, 2, 3, 3, 2},           // 2.5
        {3, 3, 4, 4, 4},           // 3.5
        {0, 0, 0, 1, 0},           // 0.25
        {0, 1, 1, 1, 1},           // 0.75
        {254, 255, 255, 255, 255}, // 254.75
    };
    // Block b sits at level 0 columns 2b and 2b + 1 of rows 0 and 1, so it becomes level 1 pixel
    // (b, 0). All other pixels stay 0.
    TSlotPixels Pixels{};
    for (int b = 0; b < static_cast<int>(std::size(Blocks)); ++b) {
        Pixels[PixelAddress(0, 2 * b, 0)] = Blocks[b].TopLeft;
        Pixels[PixelAddress(0, 2 * b + 1, 0)] = Blocks[b].TopRight;
        Pixels[PixelAddress(0, 2 * b, 1)] = Blocks[b].BottomLeft;
        Pixels[PixelAddress(0, 2 * b + 1, 1)] = Blocks[b].BottomRight;
    }

    RebuildMipLevels(Pixels, Palette);

    for (int b = 0; b < static_cast<int>(std::size(Blocks)); ++b)
        EXPECT_EQ(Pixels[PixelAddress(1, b, 0)], Blocks[b].Expected) << "block " << b;
}

class RebuildSolidLevel0 : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(RebuildSolidLevel0, EndsWithTheLowestIndexOfTheSameColour)
{
    const auto [Fill, Expected] = GetParam();
    const TPalette Palette = DefaultTestPalette();
    TSlotPixels Pixels{};
    std::fill(Pixels.begin(), Pixels.begin() + 4096, static_cast<std::uint8_t>(Fill));
    // The small levels start as 77, so any level the rebuild left unwritten would show.
    std::fill(Pixels.begin() + 4096, Pixels.end(), static_cast<std::uint8_t>(77));

    RebuildMipLevels(Pixels, Palette);

    EXPECT_TRUE(std::all_of(Pixels.begin(), Pixels.begin() + 4096, [&](std::uint8_t P) { return P == Fill; }));
    ExpectSmallLevelsAll(Pixels, Expected);
}

// The default palette repeats colours. Each pair is a fill index and the lowest entry expected to
// share its colour: 27 ends as 25 and 255 as 254, while 0 and 23 keep their own index. Level 0
// itself keeps the fill.
INSTANTIATE_TEST_SUITE_P(DefaultPalette, RebuildSolidLevel0,
                         ::testing::Values(std::pair{0, 0}, std::pair{27, 25}, std::pair{255, 254}, std::pair{129, 3},
                                           std::pair{192, 96}, std::pair{23, 23}));

TEST(RebuildMipLevels, IgnoresOldSmallLevelsAndIsIdempotent)
{
    const TPalette Palette = DefaultTestPalette();
    TSlotPixels Clean{};
    FillRandom(Clean.data(), 4096, 1);
    // Clean and Dirty share level 0 and differ only past byte 4096. Equal results show that the
    // rebuild reads nothing of the old small levels.
    TSlotPixels Dirty = Clean;
    FillRandom(Dirty.data() + 4096, SlotPixelBytes - 4096, 2);

    RebuildMipLevels(Clean, Palette);
    RebuildMipLevels(Dirty, Palette);
    EXPECT_EQ(Clean, Dirty);

    TSlotPixels Twice = Clean;
    RebuildMipLevels(Twice, Palette);
    EXPECT_EQ(Twice, Clean);
}

TEST(MirrorLevel0, MovesPixelToTheOppositeColumnOfTheSameRow)
{
    TSlotPixels Pixels{};
    Pixels[PixelAddress(0, 0, 10)] = 7;

    // Column x becomes 63 - x in the same row, so (0, 10) moves to (63, 10) and every other byte
    // stays zero.
    MirrorLevel0(Pixels);

    TSlotPixels Expected{};
    Expected[PixelAddress(0, 63, 10)] = 7;
    EXPECT_EQ(Pixels, Expected);
}

TEST(MirrorLevel0, ReversesEveryRowLeavesSmallLevelsAndUndoesItself)
{
    TSlotPixels Original{};
    FillRandom(Original.data(), SlotPixelBytes, 3);
    TSlotPixels Pixels = Original;

    MirrorLevel0(Pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixels[PixelAddress(0, x, y)], Original[PixelAddress(0, 63 - x, y)]) << x << "," << y;
    // Bytes past level 0 must be left untouched, and a second mirror must restore the original
    // exactly.
    EXPECT_TRUE(std::equal(Pixels.begin() + 4096, Pixels.end(), Original.begin() + 4096));

    MirrorLevel0(Pixels);
    EXPECT_EQ(Pixels, Original);
}

} // namespace
