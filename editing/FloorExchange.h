#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "Remap.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// A floor as it travels between files and editors: everything its slot holds
// (four levels, flag and trailer) and the palette it was drawn in, so that it
// lands in another file byte for byte, or matched to that file's colours
// when the user asks for that. The clipboard, a tile dragged to another
// editor's window and the batch tool's take all carry it this way.

// The clipboard and drag format of a whole floor (FloorToBytes below).
inline constexpr char FloorMimeType[] = "application/x-vorrel-floor";

struct TWholeFloor {
    TSlotPixels Pixels{};
    std::array<std::uint8_t, TrailerBytes> Trailer{};
    std::uint8_t Flag = 0;
    TPalette Palette{};

    friend bool operator==(const TWholeFloor &, const TWholeFloor &) = default;
};

// Slot of Set as a floor drawn in Palette.
TWholeFloor TakeWholeFloor(const TFloorSet &Set, int Slot, const TPalette &Palette);

// What a floor landing in another palette does with its indices.
enum class TFloorColours {
    Keep,  // the same numbers, whatever colours they are there
    Match, // each entry onto the closest colour of the target palette
};

// Slot of Set becomes Floor: all four levels, flag and trailer, the loaded
// copies untouched. With Match and another palette than Palette, every pixel
// of every level takes the entry FindClosestColor picks for its colour;
// no level is rebuilt, so hand-made levels keep their shape.
void PlaceWholeFloor(TFloorSet &Set, int Slot, const TWholeFloor &Floor, const TPalette &Palette,
                     TFloorColours Colours);

// Slots First to Last of Source land whole in Target from slot At onward,
// each as PlaceWholeFloor puts it: Source drawn in SourcePalette, matched
// into TargetPalette where the two differ, kept exactly where they are the
// same. The caller keeps At + (Last - First) within the 64 slots.
void TakeFloors(TFloorSet &Target, const TPalette &TargetPalette, const TFloorSet &Source,
                const TPalette &SourcePalette, int First, int Last, int At);

// For each entry of From, the entry of To closest to its colour: the rule
// pictures are imported by, applied to palette entries.
TRemapTable ClosestColourTable(const TPalette &From, const TPalette &To);

// The floor as bytes, fixed in size:
//   8 bytes  "VORRELFL"
//   1 byte   format version, 1
//   5440     the four levels, as in a FLOORS file
//   1        the flag
//   64       the trailer
//   768      the palette: 256 entries of red, green, blue, 8-bit, each a multiple of 4
inline constexpr int FloorBytesVersion = 1;
inline constexpr int FloorBytesSize = 8 + 1 + SlotPixelBytes + 1 + TrailerBytes + PaletteSize * 3;
QByteArray FloorToBytes(const TWholeFloor &Floor);

// Reads bytes that came from outside (the clipboard, a drag): anything but a
// complete floor of the known version, with a palette of 6-bit colours, is
// refused and the reason goes to *Error; Floor is then unchanged.
bool FloorFromBytes(const QByteArray &Bytes, TWholeFloor &Floor, QString *Error = nullptr);
