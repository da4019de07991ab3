#include "Palette.h"

// Apart from Palette.cpp, which the benchmarks build a second time without
// its vectorising options.
QByteArray PaletteFileImage(const TPalette &Palette)
{
    QByteArray Bytes(PaletteFileBytes, Qt::Uninitialized);
    for (int i = 0; i < PaletteSize; ++i) {
        Bytes[3 * i] = static_cast<char>(Palette.Red[i] >> 2);
        Bytes[3 * i + 1] = static_cast<char>(Palette.Green[i] >> 2);
        Bytes[3 * i + 2] = static_cast<char>(Palette.Blue[i] >> 2);
    }
    return Bytes;
}
