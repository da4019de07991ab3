#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "ScaleAndDither.h"

#include <QImage>

// The edits a user makes to one slot's pixels, each a single call, so that
// every command that offers them (a button, a batch command, an undo step)
// does exactly the same thing. They work on pixels held apart from any set,
// so that a command can work out what it will make before it changes the
// document. A Re-Mip is RebuildMipLevels itself; Revert and a flag belong to
// the set (TFloorSet::RevertTexture, TFloorSet::Flags).

// Level 0 made from Picture as the picture options (fit, dither) say, which
// the window's Edit menu and the batch tool's --fit and --dither set: without
// either, its top-left 64x64 pixels quantised (QuantizePictureIntoLevel0);
// otherwise as ImportPictureIntoLevel0 makes it. Levels 1-3 are then rebuilt
// from it.
void ImportIntoPixels(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette, TImportOptions Options = {});

// Level 0 flipped left to right; levels 1-3 are then rebuilt from it.
void MirrorPixels(TSlotPixels &Pixels, const TPalette &Palette);
