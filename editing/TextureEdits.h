#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "ScaleAndDither.h"

#include <QImage>

#include <cstdint>

// The edits a user makes to one slot, each a single call, so that every
// command that offers them (a button, a batch command, an undo step) does
// exactly the same thing. Slot is 0..63; the other slots are never touched.

// The top-left 64x64 pixels of Picture, quantised into level 0; levels 1-3
// are then rebuilt from it.
void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette);

// The same with the picture options (fit, dither), which the window's Edit
// menu and the batch tool's --fit and --dither set: level 0 made from Picture as they
// say (ImportPictureIntoLevel0), then levels 1-3 rebuilt from it.
void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette, TImportOptions Options);

// Level 0 flipped left to right; levels 1-3 are then rebuilt from it.
void MirrorSlot(TFloorSet &Set, int Slot, const TPalette &Palette);

// Levels 1-3 rebuilt from level 0.
void ReMipSlot(TFloorSet &Set, int Slot, const TPalette &Palette);

// All four levels and the flag as they were last read.
void RevertSlot(TFloorSet &Set, int Slot);

void SetSlotFlag(TFloorSet &Set, int Slot, std::uint8_t Flag);

// The same edits on a slot's pixels held apart from any set, so that a
// command can work out what it will make before it changes the document.
void ImportIntoPixels(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette, TImportOptions Options);
void MirrorPixels(TSlotPixels &Pixels, const TPalette &Palette);
void ReMipPixels(TSlotPixels &Pixels, const TPalette &Palette);
