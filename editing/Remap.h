#pragma once

#include "FloorSet.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A colour remap as modders write it: "112:127=176:191" (a range of palette
// entries onto a range), "5=9" (one entry onto another), several pairs
// separated by commas, ranges in either direction. Where two pairs name the
// same source entry the later one wins. The window's Remap Colours and the
// batch tool's remap read the same text into the same table.

// For each entry, the entry it becomes; entries no pair names stay as they are.
using TRemapTable = std::array<std::uint8_t, 256>;

// Reads Text into Table; on failure Table stays as it was and the reason goes
// to *ErrorString: "300 is not a palette entry (0–255)".
bool ParseRemap(const QString &Text, TRemapTable &Table, QString *ErrorString = nullptr);

// Where the K-th of N source entries goes among M target entries: steps from
// the first target towards the last, ends onto ends, halves rounded up. A
// single source entry goes to the first target.
int StretchStep(int K, int N, int M);

// Every pixel of all four levels, entry for entry; no level is rebuilt.
// Returns whether anything changed.
bool RemapPixels(TSlotPixels &Pixels, const TRemapTable &Table);
