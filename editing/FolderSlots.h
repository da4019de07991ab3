#pragma once

// One slot of the folder form: the block unpack writes for it, and how pack
// builds its four levels back from its two pictures.

#include "FloorSet.h"
#include "FolderPictures.h"
#include "Manifest.h"
#include "Palette.h"
#include "ScaleAndDither.h"

#include <QImage>

#include <cstdint>

inline constexpr int LevelsPictureWidth = 56;
inline constexpr int LevelsPictureHeight = 32;

// Where level 1, 2 or 3 lies in the levels picture.
int LevelX(int Level);

// The block unpack writes for a slot with these pixels, flag and trailer.
TSlotEntry SlotEntryOf(const TFloorTexture &Texture, std::uint8_t Flag, const TPalette &Palette);

// How the two pictures of a slot were taken: exactly by their indices, or
// matched by colour, and for the latter why.
enum class TPictureTaking {
    Exact,
    OtherPalette, // an 8-bit indexed picture whose colour table is not the palette
    NoPalette,    // a picture with no colour table (RGB, grey...)
    OtherSize,    // the palette as colour table, but not the size unpack writes
};

struct TSlotTaking {
    TPictureTaking Level0 = TPictureTaking::Exact;
    TPictureTaking Levels = TPictureTaking::Exact;
};

// Builds one slot's four levels from its two pictures as read and its block:
// level 0 from Level0Picture; levels 1-3 from LevelsPicture when its colours
// differ from the levels as unpacked, else rebuilt from level 0 when that
// changed, else as read.
TSlotTaking BuildSlot(TSlotPixels &Pixels, const QImage &Level0Picture, const QImage &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options);

// The same from pictures as pack reads them (FolderPictures.h): only their
// used part, with the whole picture's size, and level 0 fitted where --fit
// asks for it.
TSlotTaking BuildSlot(TSlotPixels &Pixels, const TSlotPicture &Level0, const TSlotPicture &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options);
