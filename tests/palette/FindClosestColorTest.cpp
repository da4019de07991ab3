/*
 * Tests FindClosestColor, which picks the palette entry nearest a query colour by squared
 * distance, with a tie going to the lower index. The fixed cases check ties, channel order,
 * all-same palettes, exact matches in the default table and the far corners of the colour cube.
 * The final test checks every answer against ReferenceClosest, a plain one-entry-at-a-time scan,
 * over seventeen palettes and several thousand queries. Filled, SetEntry and Default build the
 * palettes.
 */
#include "Palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives every entry the same colour; the casts assume channel values from 0 to 255.
TPalette Filled(int Red, int Green, int Blue)
{
    TPalette Palette;
    Palette.Red.fill(static_cast<std::uint8_t>(Red));
    Palette.Green.fill(static_cast<std::uint8_t>(Green));
    Palette.Blue.fill(static_cast<std::uint8_t>(Blue));
    return Palette;
}

void SetEntry(TPalette &Palette, int Index, int Red, int Green, int Blue)
{
    Palette.Red[Index] = static_cast<std::uint8_t>(Red);
    Palette.Green[Index] = static_cast<std::uint8_t>(Green);
    Palette.Blue[Index] = static_cast<std::uint8_t>(Blue);
}

// A palette holding the default table, as written by ResetPalette.
TPalette Default()
{
    TPalette Palette;
    ResetPalette(Palette);
    return Palette;
}

// The search written the obvious way: one entry at a time, keep the first of
// the nearest.
int ReferenceClosest(const TPalette &Palette, int Red, int Green, int Blue)
{
    // A Best of -1 means no entry has been seen yet. The strict comparison below keeps the first
    // of equal distances, so ties go to the lowest index. The largest distance, 3 * 255^2 =
    // 195075, fits easily.
    long long Best = -1;
    int Result = 0;
    for (int i = 0; i < PaletteSize; ++i) {
        const long long DR = Red - Palette.Red[i];
        const long long DG = Green - Palette.Green[i];
        const long long DB = Blue - Palette.Blue[i];
        const long long D = DR * DR + DG * DG + DB * DB;
        if (Best < 0 || D < Best) {
            Best = D;
            Result = i;
        }
    }
    return Result;
}

TEST(FindClosestColor, TiesAtANonZeroDistanceGoToTheLowerIndex)
{
    TPalette Palette = Filled(252, 252, 252);
    SetEntry(Palette, 5, 10, 0, 0);
    SetEntry(Palette, 9, 0, 10, 0);
    // Both entries are 5^2 + 5^2 = 50 from (5, 5, 0), and the 252 entries are far away, so the tie
    // goes to index 5.
    EXPECT_EQ(FindClosestColor(Palette, 5, 5, 0), 5);

    // The same tie with the entries swapped: position, not colour, decides.
    SetEntry(Palette, 5, 0, 10, 0);
    SetEntry(Palette, 9, 10, 0, 0);
    EXPECT_EQ(FindClosestColor(Palette, 5, 5, 0), 5);
}

TEST(FindClosestColor, ComparesRedWithByteTwoAndBlueWithByteZero)
{
    TPalette Palette = Filled(252, 252, 252);
    SetEntry(Palette, 1, 252, 0, 0);
    SetEntry(Palette, 2, 0, 0, 252);
    SetEntry(Palette, 3, 0, 252, 0);
    // Each primary query matches exactly one entry, so a swapped red and blue channel would pick
    // the wrong one.
    EXPECT_EQ(FindClosestColor(Palette, 252, 0, 0), 1);
    EXPECT_EQ(FindClosestColor(Palette, 0, 0, 252), 2);
    EXPECT_EQ(FindClosestColor(Palette, 0, 252, 0), 3);
}

TEST(FindClosestColor, AnAllSamePaletteAlwaysGivesEntryZero)
{
    // When every distance is equal, entry 0 must always win. The step of 17 gives 16 values per
    // channel, so each palette gets 4096 queries.
    for (const auto &Colour : {std::array{0, 0, 0}, std::array{252, 252, 252}, std::array{100, 40, 200}}) {
        const TPalette Palette = Filled(Colour[0], Colour[1], Colour[2]);
        for (int Red = 0; Red < 256; Red += 17)
            for (int Green = 0; Green < 256; Green += 17)
                for (int Blue = 0; Blue < 256; Blue += 17)
                    ASSERT_EQ(FindClosestColor(Palette, Red, Green, Blue), 0)
                        << "palette " << Colour[0] << "," << Colour[1] << "," << Colour[2] << " query " << Red << ","
                        << Green << "," << Blue;
    }
}

TEST(FindClosestColor, ExactMatchesInTheDefaultPaletteGiveTheFirstHolder)
{
    const TPalette Palette = Default();
    const struct {
        int Red, Green, Blue, Index;
    } Cases[] = {
        {24, 24, 24, 25}, {20, 20, 12, 96}, {28, 28, 28, 2}, {0, 0, 0, 254},
        {36, 36, 36, 3},  {28, 24, 24, 31}, {100, 8, 8, 60}, {4, 4, 4, 0},
    };
    // Each query is an exact colour from the table, and for shared colours the expected index is
    // the first holder.
    for (const auto &Case : Cases)
        EXPECT_EQ(FindClosestColor(Palette, Case.Red, Case.Green, Case.Blue), Case.Index)
            << Case.Red << "," << Case.Green << "," << Case.Blue;

    // The solid colour of every entry maps back to the first entry holding it:
    // 27 -> 25, 255 -> 254, 129 -> 3, 192 -> 96, 128 -> 2, every other entry to itself.
    for (int i = 0; i < PaletteSize; ++i) {
        // Searches up to the first row equal to row i; the loop always ends, because row i matches
        // itself.
        int First = 0;
        while (DefaultPalette[First] != DefaultPalette[i])
            ++First;
        EXPECT_EQ(FindClosestColor(Palette, Palette.Red[i], Palette.Green[i], Palette.Blue[i]), First) << "entry " << i;
    }
    EXPECT_EQ(FindClosestColor(Palette, Palette.Red[27], Palette.Green[27], Palette.Blue[27]), 25);
    EXPECT_EQ(FindClosestColor(Palette, Palette.Red[255], Palette.Green[255], Palette.Blue[255]), 254);
    EXPECT_EQ(FindClosestColor(Palette, Palette.Red[129], Palette.Green[129], Palette.Blue[129]), 3);
    EXPECT_EQ(FindClosestColor(Palette, Palette.Red[192], Palette.Green[192], Palette.Blue[192]), 96);
    EXPECT_EQ(FindClosestColor(Palette, Palette.Red[128], Palette.Green[128], Palette.Blue[128]), 2);
}

TEST(FindClosestColor, ExtremeQueriesFindTheFarCorners)
{
    // The nearest entry is the last one, so the index must survive in the
    // packed key at its largest value, and the distances reach 3 * 255^2.
    TPalette Palette = Filled(0, 0, 0);
    SetEntry(Palette, 255, 252, 252, 252);
    // (255, 255, 255) is 3 * 3^2 = 27 from the 252 entry but 3 * 255^2 from black.
    EXPECT_EQ(FindClosestColor(Palette, 255, 255, 255), 255);
    EXPECT_EQ(FindClosestColor(Palette, 0, 0, 0), 0);

    Palette = Filled(252, 252, 252);
    SetEntry(Palette, 255, 0, 0, 0);
    EXPECT_EQ(FindClosestColor(Palette, 0, 0, 0), 255);
    EXPECT_EQ(FindClosestColor(Palette, 255, 255, 255), 0);

    // Raw bytes at both ends of the range, beyond what a .pal file can hold.
    Palette = Filled(255, 255, 255);
    SetEntry(Palette, 200, 0, 0, 0);
    EXPECT_EQ(FindClosestColor(Palette, 0, 0, 0), 200);
    EXPECT_EQ(FindClosestColor(Palette, 255, 255, 255), 0);
    EXPECT_EQ(FindClosestColor(Palette, 255, 0, 0), 200); // 255^2 from black, 2 * 255^2 from white

    const TPalette Standard = Default();
    // Black is held by 254 and 255, and the tie gives 254; the nearest entry to white is the 252
    // grey at entry 23.
    EXPECT_EQ(FindClosestColor(Standard, 0, 0, 0), 254);
    EXPECT_EQ(FindClosestColor(Standard, 255, 255, 255), 23);
}

// Palettes of several shapes, each checked against the reference over a grid
// of queries and random ones. The few-colour palettes make ties at every
// distance and at high indices; the raw-byte ones give distances the 6-bit
// values never do.
TEST(FindClosestColor, AgreesWithAPlainScanOnManyPalettesAndQueries)
{
    // A fixed seed makes the palettes and queries the same on every run.
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<int> Byte(0, 255);
    // Level values times four give 6-bit palette values, as in the default table.
    std::uniform_int_distribution<int> Level(0, 63);

    std::vector<std::pair<std::string, TPalette>> Palettes;
    Palettes.emplace_back("default", Default());
    for (int Seed = 0; Seed < 4; ++Seed) {
        TPalette SixBit, Raw, FewColours, Descending;
        // Three random 6-bit colours; each FewColours entry takes one of them, so large groups of
        // entries tie at every distance.
        std::array<std::array<int, 3>, 3> Few{};
        for (auto &Colour : Few)
            for (int &Channel : Colour)
                Channel = 4 * Level(Random);
        for (int i = 0; i < PaletteSize; ++i) {
            SetEntry(SixBit, i, 4 * Level(Random), 4 * Level(Random), 4 * Level(Random));
            SetEntry(Raw, i, Byte(Random), Byte(Random), Byte(Random));
            const auto &Colour = Few[static_cast<std::size_t>(Byte(Random) % 3)];
            SetEntry(FewColours, i, Colour[0], Colour[1], Colour[2]);
            // Nearer entries come later, so the winner is often a high index.
            SetEntry(Descending, i, 255 - i, (255 - i) / 2, Byte(Random) / 64 * 64);
        }
        Palettes.emplace_back("six-bit " + std::to_string(Seed), SixBit);
        Palettes.emplace_back("raw " + std::to_string(Seed), Raw);
        Palettes.emplace_back("few colours " + std::to_string(Seed), FewColours);
        Palettes.emplace_back("descending " + std::to_string(Seed), Descending);
    }

    std::vector<std::array<int, 3>> Queries;
    // A step of 15 reaches 255 exactly, giving 18 values per channel and 5832 grid queries; the
    // eight cube corners and 3000 random queries follow.
    for (int Red = 0; Red < 256; Red += 15)
        for (int Green = 0; Green < 256; Green += 15)
            for (int Blue = 0; Blue < 256; Blue += 15)
                Queries.push_back({Red, Green, Blue});
    for (int Red : {0, 255})
        for (int Green : {0, 255})
            for (int Blue : {0, 255})
                Queries.push_back({Red, Green, Blue});
    for (int n = 0; n < 3000; ++n)
        Queries.push_back({Byte(Random), Byte(Random), Byte(Random)});

    // The palettes are the default one plus four each of the six-bit, raw, few-colour and
    // descending kinds, 17 in all.
    for (const auto &[Name, Palette] : Palettes) {
        int Mismatches = 0;
        for (const auto &Query : Queries) {
            const int Expected = ReferenceClosest(Palette, Query[0], Query[1], Query[2]);
            const int Actual = FindClosestColor(Palette, Query[0], Query[1], Query[2]);
            // Only the first five mismatches per palette are reported; the count checked below
            // still includes all of them.
            if (Actual != Expected && ++Mismatches <= 5)
                ADD_FAILURE() << Name << ": query " << Query[0] << "," << Query[1] << "," << Query[2] << " gave "
                              << Actual << ", expected " << Expected;
        }
        EXPECT_EQ(Mismatches, 0) << Name;
    }
}

} // namespace
