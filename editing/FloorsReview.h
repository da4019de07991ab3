#pragma once

#include "FloorSet.h"
#include "FloorsMerge.h"
#include "Palette.h"

#include <QImage>

// Review pictures of a diff and a merge: atlases side by side, 8 pixels
// apart, in one palette. Floors that are the same everywhere are dimmed to
// half brightness so that the eye goes to those that differ, which are framed
// in red on every atlas. Either picture is null when it could not be allocated.

inline constexpr int ReviewGap = 8;

// A (left) and B (right).
QImage DiffReviewPicture(const TFloorSet &A, const TFloorSet &B, const TPalette &Palette);

// Base, ours, theirs and the result, left to right; on the result the level 0
// pixels in conflict are magenta and the slots with any conflict are framed
// in magenta instead of red.
QImage MergeReviewPicture(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                          const TFloorSet &Result, const TMergeReport &Report, const TPalette &Palette);
