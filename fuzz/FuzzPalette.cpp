// Any bytes as a .pal file: at least 768 bytes give their 6-bit values times
// four, anything shorter gives exactly the default palette, never a mixture.
#include "FuzzSupport.h"
#include "Palette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static const QString Path = FuzzFilePath("input.pal");
    static const TPalette Default = [] {
        TPalette Palette;
        ResetPalette(Palette);
        return Palette;
    }();

    WriteFuzzFile(Path, Data, Size);
    TPalette Palette;
    // A palette that is neither the default nor any file's, so a result that
    // keeps some of it is caught.
    for (int i = 0; i < PaletteSize; ++i) {
        Palette.Red[i] = 1;
        Palette.Green[i] = 2;
        Palette.Blue[i] = 3;
    }
    const bool Loaded = LoadPalette(Palette, Path);
    FuzzRequire(Loaded == (Size >= static_cast<std::size_t>(PaletteFileBytes)),
                "LoadPalette must succeed exactly for files of 768 bytes or more");
    if (!Loaded) {
        FuzzRequire(Palette == Default, "a failed load did not leave the default palette");
        return 0;
    }
    for (int i = 0; i < PaletteSize; ++i) {
        FuzzRequire(Palette.Red[i] == static_cast<std::uint8_t>(Data[3 * i] << 2), "red channel");
        FuzzRequire(Palette.Green[i] == static_cast<std::uint8_t>(Data[3 * i + 1] << 2), "green channel");
        FuzzRequire(Palette.Blue[i] == static_cast<std::uint8_t>(Data[3 * i + 2] << 2), "blue channel");
    }
    // The search over whatever the file held: an entry's own colour is found at
    // that entry or at a lower one holding the same colour.
    for (int i = 0; i < PaletteSize; i += 15) {
        const int Found = FindClosestColor(Palette, Palette.Red[i], Palette.Green[i], Palette.Blue[i]);
        FuzzRequire(Found <= i && Palette.Red[Found] == Palette.Red[i] && Palette.Green[Found] == Palette.Green[i]
                        && Palette.Blue[Found] == Palette.Blue[i],
                    "FindClosestColor missed an exact entry");
    }
    return 0;
}
