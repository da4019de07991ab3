#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QString>

#include <cstdint>
#include <vector>

// How two FLOORS documents differ, slot by slot, and the stable text form of
// one document that version control diffs. Only what a file holds counts:
// flags, the four levels and the trailer; the copies kept for Revert never do.

struct TSlotDifference {
    int Slot = 0;
    int Level0Pixels = 0; // level 0 pixels that differ
    int MipPixels = 0;    // pixels of levels 1-3 that differ
    int TrailerBytes = 0; // trailer bytes that differ
    std::uint8_t FlagBefore = 0;
    std::uint8_t FlagAfter = 0;

    bool differs() const { return Level0Pixels != 0 || MipPixels != 0 || TrailerBytes != 0 || FlagBefore != FlagAfter; }
};

// Whether a slot holds other bytes in B than in A; cheaper than CompareSlot.
bool SlotDiffers(const TFloorSet &A, const TFloorSet &B, int Slot);

TSlotDifference CompareSlot(const TFloorSet &A, const TFloorSet &B, int Slot);

// The slots that differ, in slot order.
std::vector<TSlotDifference> CompareFloorSets(const TFloorSet &A, const TFloorSet &B);

// "slot 12: level 0 412 pixels, levels 1-3 97 pixels, flag 36 -> 40, trailer 3 bytes",
// naming only what differs.
QString DescribeDifference(const TSlotDifference &Difference);

// The whole report: one line per differing slot, then "3 of 64 floors differ";
// "the files are the same" when none does.
QString DifferenceReport(const std::vector<TSlotDifference> &Differences);

// The first 16 hex digits of the SHA-256 of Bytes.
QString ShortHash(const std::uint8_t *Bytes, int Size);

// One line of the text form, without its line end:
// "slot 12 flag  36 level0 <hash> levels1-3 <hash> rebuilt trailer zero".
// "rebuilt" when levels 1-3 equal a rebuild of level 0 in Palette, else
// "hand-made"; the trailer is "zero" when all its bytes are, else its hash.
QString SlotTextLine(const TFloorSet &Set, int Slot, const TPalette &Palette);

// The text form: 64 such lines, each ended by a line feed, and nothing else,
// so that a change of one slot changes one line.
QString FloorsTextForm(const TFloorSet &Set, const TPalette &Palette);
