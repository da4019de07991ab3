#pragma once

#include "Palette.h"

#include <cstdint>

// The closest-colour search built from the palette library's own source file
// with the vectorisers off (see CMakeLists.txt): the baseline against which
// the real search's vector code is measured. Being the same source, it cannot
// drift from the search it stands for.
std::uint8_t ScalarFindClosestColor(const TPalette &Palette, int Red, int Green, int Blue);
