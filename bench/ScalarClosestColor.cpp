#include "ScalarClosestColor.h"

#include <climits>

// Keep this a line-for-line copy of FindClosestColor: only the compiler flags
// (see CMakeLists.txt) may differ, so the ratio measures vectorisation alone.
std::uint8_t ScalarFindClosestColor(const TPalette &Palette, int Red, int Green, int Blue)
{
    const auto R = static_cast<std::int16_t>(Red);
    const auto G = static_cast<std::int16_t>(Green);
    const auto B = static_cast<std::int16_t>(Blue);
    std::int32_t Best = INT32_MAX;
    for (int i = 0; i < PaletteSize; ++i) {
        const auto DR = static_cast<std::int16_t>(R - Palette.Red[i]);
        const auto DG = static_cast<std::int16_t>(G - Palette.Green[i]);
        const auto DB = static_cast<std::int16_t>(B - Palette.Blue[i]);
        const std::int32_t Key = ((DR * DR + DG * DG + DB * DB) << 8) | i;
        Best = Key < Best ? Key : Best;
    }
    return static_cast<std::uint8_t>(Best & 0xFF);
}
