#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

inline constexpr int PaletteSize = 256;
inline constexpr int PaletteFileBytes = PaletteSize * 3;

// One palette. Entry i is (Blue[i], Green[i], Red[i]), the byte order of a
// 24-bit pixel. The channels are kept as separate planes so that the
// closest-colour scan runs over plain arrays the compiler can vectorise.
// Every channel value is a multiple of 4 from 0 to 252.
struct TPalette {
    std::array<std::uint8_t, PaletteSize> Blue{};
    std::array<std::uint8_t, PaletteSize> Green{};
    std::array<std::uint8_t, PaletteSize> Red{};

    friend bool operator==(const TPalette &, const TPalette &) = default;
};

// The built-in palette, one row per entry in the order red, green, blue.
extern const std::array<std::array<std::uint8_t, 3>, PaletteSize> DefaultPalette;

void ResetPalette(TPalette &Palette);

// Reads a .pal file: 256 entries of red, green, blue 6-bit values, each taken
// times four (mod 256); bytes after the 768th are ignored. On any failure the
// palette becomes the default one and false is returned, never a mixture; the
// reason goes to *ErrorString.
bool LoadPalette(TPalette &Palette, const QString &Path, QString *ErrorString = nullptr);

// The 768 bytes of a .pal file holding Palette: each channel divided by four,
// so LoadPalette reads the same palette back.
QByteArray PaletteFileImage(const TPalette &Palette);

// Index of the entry nearest to (Red, Green, Blue) by squared distance over
// all 256 entries; ties go to the lowest index. Channels must be 0..255.
std::uint8_t FindClosestColor(const TPalette &Palette, int Red, int Green, int Blue);
