#pragma once

#include "Palette.h"

#include <cstdint>

// The closest-colour search exactly as the palette library writes it, built
// in a source file of its own with the vectorisers off: the baseline against
// which the real search's vector code is measured.
std::uint8_t ScalarFindClosestColor(const TPalette &Palette, int Red, int Green, int Blue);
