/*
 * Derives levels 1..3 of a slot from level 0 by averaging 2x2 blocks through the palette, and
 * mirrors level 0 in place. AverageOfFourHalfEven rounds each channel's mean.
 */
#include "Imaging.h"

#include <algorithm>
#include <utility>

int AverageOfFourHalfEven(int Sum)
{
    // For a non-negative Sum, the shift and the mask split Sum into its floor quarter and
    // remainder: Sum 10 gives 2 remainder 2, which stays at 2 (even); Sum 14 gives 3 remainder 2,
    // which rises to 4; Sum 11 gives 2 remainder 3, which rises to 3.
    const int Quarter = Sum >> 2;
    const int Remainder = Sum & 3;
    // Remainder 2 is an exact half: it goes up only to reach an even result.
    if (Remainder > 2 || (Remainder == 2 && (Quarter & 1) != 0))
        return Quarter + 1;
    return Quarter;
}

void RebuildMipLevels(TSlotPixels &Pixels, const TPalette &Palette)
{
    // Each level comes from the level just rebuilt, not from level 0, so the
    // rounding of one level carries into the next.
    for (int Level = 1; Level < MipLevelCount; ++Level) {
        const int Side = MipLevels[Level].Side;
        const int SourceSide = MipLevels[Level - 1].Side;
        // Source is read through the const overload while Target is written through the other.
        const std::uint8_t *Source = LevelBytes(std::as_const(Pixels), Level - 1).data();
        std::uint8_t *Target = LevelBytes(Pixels, Level).data();
        for (int y = 0; y < Side; ++y) {
            // Target pixel (x, y) comes from source pixels (2x, 2y), (2x+1, 2y), (2x, 2y+1) and
            // (2x+1, 2y+1).
            const std::uint8_t *Upper = Source + 2 * y * SourceSide;
            const std::uint8_t *Lower = Upper + SourceSide;
            for (int x = 0; x < Side; ++x) {
                const int A = Upper[2 * x];
                const int B = Upper[2 * x + 1];
                const int C = Lower[2 * x];
                const int D = Lower[2 * x + 1];
                const int Red = Palette.Red[A] + Palette.Red[B] + Palette.Red[C] + Palette.Red[D];
                const int Green = Palette.Green[A] + Palette.Green[B] + Palette.Green[C] + Palette.Green[D];
                const int Blue = Palette.Blue[A] + Palette.Blue[B] + Palette.Blue[C] + Palette.Blue[D];
                // The mean colour need not be a palette colour, so it is mapped to the nearest
                // entry.
                Target[y * Side + x] = FindClosestColor(Palette, AverageOfFourHalfEven(Red),
                                                        AverageOfFourHalfEven(Green), AverageOfFourHalfEven(Blue));
            }
        }
    }
}

void MirrorLevel0(TSlotPixels &Pixels)
{
    const std::span<std::uint8_t> Level0 = LevelBytes(Pixels, 0);
    const int Side = MipLevels[0].Side;
    for (int y = 0; y < Side; ++y) {
        // Reversing each row in place flips the level left to right, and leaves levels 1..3 out of
        // date until RebuildMipLevels runs.
        const std::span<std::uint8_t> Row = Level0.subspan(y * Side, Side);
        std::reverse(Row.begin(), Row.end());
    }
}
