/*
 * Checks the DefaultPalette table row by row. Every channel is a multiple of 4 no higher than 252.
 * The listed runs rise without falling. Entries 0..31 and 240..251 hold exactly the given colours,
 * and only seven colours are shared. The last test checks that ResetPalette copies each row's
 * three values into the separate Red, Green and Blue arrays of a TPalette. Row turns a table row
 * into a comparable triple.
 */
#include "Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace {

using TRgb = std::array<int, 3>;

// Copies the three channels of row i so a whole row can be compared with a brace-initialised
// triple.
TRgb Row(int i)
{
    return {DefaultPalette[i][0], DefaultPalette[i][1], DefaultPalette[i][2]};
}

// First and Last are inclusive entry indices.
struct TRun {
    int First;
    int Last;
    TRgb FirstColour;
    TRgb LastColour;
};

// The table's runs: each starts and ends on the given colours and never falls
// in any channel from one entry to the next.
// One run a line, as the table is read.
// clang-format off
const std::vector<TRun> Runs = {
    {0, 23, {4, 4, 4}, {252, 252, 252}},
    {32, 55, {24, 20, 12}, {252, 196, 152}},
    {56, 63, {32, 4, 4}, {136, 16, 16}},
    {64, 79, {28, 32, 28}, {104, 140, 112}},
    {80, 95, {28, 24, 24}, {156, 124, 96}},
    {96, 111, {20, 20, 12}, {136, 132, 96}},
    {112, 127, {20, 20, 12}, {224, 200, 168}},
    {128, 143, {28, 28, 28}, {104, 148, 148}},
    {144, 159, {12, 20, 12}, {100, 128, 92}},
    {160, 163, {148, 20, 20}, {184, 24, 24}},
    {164, 175, {92, 4, 4}, {176, 76, 76}},
    {176, 191, {140, 60, 12}, {252, 252, 200}},
    {192, 207, {20, 20, 12}, {156, 132, 76}},
    {208, 223, {24, 20, 8}, {160, 100, 60}},
    {224, 239, {8, 8, 20}, {136, 136, 156}},
    {252, 253, {96, 32, 8}, {124, 48, 12}},
};
// clang-format on

TEST(DefaultPaletteTable, EveryChannelIsASixBitIntensityTimesFour)
{
    for (int i = 0; i < PaletteSize; ++i)
        for (int c = 0; c < 3; ++c) {
            const int Value = DefaultPalette[i][c];
            // A multiple of 4 that is at most 252 is a 6-bit intensity from 0 to 63 times four,
            // since 63 * 4 = 252.
            EXPECT_EQ(Value % 4, 0) << "entry " << i << " channel " << c;
            EXPECT_LE(Value, 252) << "entry " << i << " channel " << c;
        }
}

TEST(DefaultPaletteTable, RunsRiseFromTheirFirstToTheirLastEntry)
{
    for (const TRun &Run : Runs) {
        EXPECT_EQ(Row(Run.First), Run.FirstColour) << "run starting at " << Run.First;
        EXPECT_EQ(Row(Run.Last), Run.LastColour) << "run ending at " << Run.Last;
        // i stops before Last because each step compares entry i with entry i + 1.
        for (int i = Run.First; i < Run.Last; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(DefaultPalette[i][c], DefaultPalette[i + 1][c])
                    << "channel " << c << " falls from entry " << i << " to " << i + 1;
    }
}

TEST(DefaultPaletteTable, GreysAndDarkNearGreysAreExactlyAsListed)
{
    // Entries 0..23 are pure greys; the first and last values match the first run's end colours.
    const std::array<int, 24> Greys = {4,   16,  28,  36,  48,  60,  68,  80,  92,  100, 112, 124,
                                       132, 144, 156, 168, 176, 188, 200, 208, 220, 232, 240, 252};
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(Row(i), (TRgb{Greys[i], Greys[i], Greys[i]})) << "entry " << i;

    // Entries 24..31 belong to no run, so each one is listed exactly.
    const std::array<TRgb, 8> NearGreys = {
        {{16, 20, 16}, {24, 24, 24}, {16, 20, 20}, {24, 24, 24}, {8, 8, 8}, {16, 16, 12}, {16, 12, 12}, {28, 24, 24}}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Row(24 + i), NearGreys[i]) << "entry " << 24 + i;
}

TEST(DefaultPaletteTable, MixedEntriesRunFromTheirGivenEndsAndAreNotOneRisingRun)
{
    // Entries 240..251 sit between runs: their ends are fixed, but at least one channel must fall
    // somewhere between them.
    EXPECT_EQ(Row(240), (TRgb{72, 80, 52}));
    EXPECT_EQ(Row(251), (TRgb{180, 248, 172}));
    bool SomeChannelFalls = false;
    for (int i = 240; i < 251; ++i)
        for (int c = 0; c < 3; ++c)
            SomeChannelFalls = SomeChannelFalls || DefaultPalette[i + 1][c] < DefaultPalette[i][c];
    EXPECT_TRUE(SomeChannelFalls);
}

TEST(DefaultPaletteTable, OnlyTheListedColoursAreShared)
{
    std::map<TRgb, std::vector<int>> Holders;
    for (int i = 0; i < PaletteSize; ++i)
        Holders[Row(i)].push_back(i);
    // Seven colours are held by 15 entries in all, so the table has 256 - (15 - 7) = 248 distinct
    // colours.
    EXPECT_EQ(Holders.size(), 248u);

    // clang-format off
    const std::map<TRgb, std::vector<int>> Expected = {
        {{28, 28, 28}, {2, 128}},
        {{36, 36, 36}, {3, 129}},
        {{24, 24, 24}, {25, 27}},
        {{28, 24, 24}, {31, 80}},
        {{100, 8, 8}, {60, 165}},
        {{20, 20, 12}, {96, 112, 192}},
        {{0, 0, 0}, {254, 255}},
    };
    // clang-format on
    std::map<TRgb, std::vector<int>> Shared;
    // Indices were pushed in ascending order, so each list compares directly with the expected
    // one.
    for (const auto &[Colour, Indices] : Holders)
        if (Indices.size() > 1)
            Shared.emplace(Colour, Indices);
    EXPECT_EQ(Shared, Expected);
}

TEST(ResetPalette, StoresEachRowInBlueGreenRedOrderOverEveryEntry)
{
    TPalette Palette;
    // Every byte is set to 0xFF first, so any entry ResetPalette failed to write would stand out.
    Palette.Blue.fill(0xFF);
    Palette.Green.fill(0xFF);
    Palette.Red.fill(0xFF);
    ResetPalette(Palette);
    for (int i = 0; i < PaletteSize; ++i) {
        EXPECT_EQ(Palette.Red[i], DefaultPalette[i][0]) << "entry " << i;
        EXPECT_EQ(Palette.Green[i], DefaultPalette[i][1]) << "entry " << i;
        EXPECT_EQ(Palette.Blue[i], DefaultPalette[i][2]) << "entry " << i;
    }
    // Entry 32 is the first whose channels differ: its row (24, 20, 12) is held reversed.
    EXPECT_EQ(Palette.Blue[32], 12);
    // Entry 23 is the last grey, 252; entry 255 is black, so its blue is 0.
    EXPECT_EQ(Palette.Green[32], 20);
    EXPECT_EQ(Palette.Red[32], 24);
    EXPECT_EQ(Palette.Blue[0], 4);
    EXPECT_EQ(Palette.Red[23], 252);
    EXPECT_EQ(Palette.Blue[255], 0);
}

} // namespace
