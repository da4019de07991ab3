#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

// Painting palette entries straight into one mip level. Points are in the
// level's own pixels and may lie anywhere: the floor repeats in every
// direction, so a point past an edge is the pixel that far in from the
// opposite edge. A stroke drawn across the 3 x 3 tiled view therefore
// continues on the other side of the texture where it crosses a seam.

// The pixel of Level that Point stands for.
QPoint WrapLevelPoint(int Level, QPoint Point);

// The entry at Point (wrapped) of Level.
std::uint8_t LevelEntryAt(const TSlotPixels &Pixels, int Level, QPoint Point);

// Every pixel on the straight line from From to To, both ends included, each
// step to a neighbour (diagonals too), so that a fast stroke leaves no gaps.
std::vector<QPoint> LinePoints(QPoint From, QPoint To);

// Sets every pixel on the line from From to To of Level to Entry. Returns
// whether any pixel changed.
bool PaintLevelLine(TSlotPixels &Pixels, int Level, QPoint From, QPoint To, std::uint8_t Entry);

// Replaces the 4-connected region of pixels holding the entry at At with
// Entry; the region continues across the level's edges. Returns whether any
// pixel changed.
bool FillLevelRegion(TSlotPixels &Pixels, int Level, QPoint At, std::uint8_t Entry);

// The level pixel under Point of a tiled picture drawn at Zoom (see
// DrawTiledLevel), counted across the whole 3 x 3 area, not wrapped: a point
// left of or above the picture gives negative coordinates.
QPoint TiledLevelPoint(int Level, int Zoom, QPoint Point);

// Frames the brush's two entries in a palette grid drawn by DrawPaletteGrid:
// a ring inside each swatch, red for the primary entry and blue for the
// secondary, within the black and white frame of used entries, and inside it
// a ring of black or white that stands out from the swatch.
inline constexpr QRgb PrimaryFrameColour = 0xffe00000;
inline constexpr QRgb SecondaryFrameColour = 0xff0050ff;
void FrameBrushEntries(QImage &Grid, int Cell, int Primary, int Secondary);

// Redraws only the level pixels at Changed in a picture that DrawTiledLevel
// drew with the same level, zoom and palette, in all their copies; returns
// the rectangles of the picture that changed. A stroke changes a handful of
// pixels at a time, and at 8x a whole redraw is millions.
std::vector<QRect> PatchTiledLevel(QImage &Picture, const TSlotPixels &Pixels, const TPalette &Palette, int Level,
                                   int Zoom, const std::vector<QPoint> &Changed);
