#pragma once

#include "FloorSet.h"
#include "FloorsMerge.h"
#include "Imaging.h"
#include "Palette.h"

#include <QImage>
#include <QPoint>

// Review pictures of a diff and a merge: atlases side by side, each under its
// name, in one palette. Floors that are the same everywhere are dimmed to half
// brightness so that the eye goes to those that differ, which are framed in red
// on every atlas. The tiles lie apart and the frames go between them, so that
// every pixel of a floor, its edges too, shows as it is. Either picture
// is null when it could not be allocated.

// Between two atlases.
inline constexpr int ReviewGap = 8;
// Between two tiles, and around each atlas: room for the frames of both.
inline constexpr int ReviewTileGap = 4;
inline constexpr int ReviewFrameWidth = ReviewTileGap / 2;
// The strip above the atlases that holds their names.
inline constexpr int ReviewLabelHeight = 20;
inline constexpr int ReviewAtlasSide = AtlasColumns * TileSide + (AtlasColumns + 1) * ReviewTileGap
    - 2 * ReviewFrameWidth;

// Where Slot's tile of the atlas Panel (counted from the left) begins.
QPoint ReviewTileOrigin(int Panel, int Slot);

// A (left) and B (right), named "A" and "B".
QImage DiffReviewPicture(const TFloorSet &A, const TFloorSet &B, const TPalette &Palette);

// Base, ours, theirs and the result, left to right, named "BASE", "OURS",
// "THEIRS" and "result"; on the result the level 0 pixels in conflict are
// magenta and the slots with any conflict are framed in magenta instead of red.
QImage MergeReviewPicture(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                          const TFloorSet &Result, const TMergeReport &Report, const TPalette &Palette);
