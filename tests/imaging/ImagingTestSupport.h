#pragma once

#include "Imaging.h"

#include <cstdint>
#include <random>

// A palette of 256 different colours, none of them black, so that every
// drawn pixel names its index and stray black shows up.
inline TPalette DistinctPalette()
{
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i) {
        Palette.Red[i] = static_cast<std::uint8_t>(4 + 4 * (i & 15));
        Palette.Green[i] = static_cast<std::uint8_t>(4 + 4 * (i >> 4));
        Palette.Blue[i] = 200;
    }
    return Palette;
}

inline TPalette DefaultTestPalette()
{
    TPalette Palette;
    ResetPalette(Palette);
    return Palette;
}

inline QRgb EntryRgb(const TPalette &Palette, int Index)
{
    return qRgb(Palette.Red[Index], Palette.Green[Index], Palette.Blue[Index]);
}

inline void FillRandom(std::uint8_t *Bytes, int Count, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int> Byte(0, 255);
    for (int i = 0; i < Count; ++i)
        Bytes[i] = static_cast<std::uint8_t>(Byte(Random));
}
