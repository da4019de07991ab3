#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// What the two tool windows show, as pure functions of slot pixels and a
// palette: the tiled preview of one mip level and the palette grid, the
// mapping from a point on either picture back to what lies under it, and the
// texts of their status lines. Nothing here touches a widget.

// --- tiled preview ---

// Level 0 is shown three times across and three times down; every level
// covers the same TiledSide x TiledSide level-0 pixels.
inline constexpr int TiledRepeats = 3;
inline constexpr int TiledSide = TiledRepeats * 64;
inline constexpr int MinTiledZoom = 1;
inline constexpr int MaxTiledZoom = 8;
inline constexpr int DefaultTiledZoom = 2;
// The largest zoom times screen scale that a picture is drawn at.
inline constexpr int MaxTiledScale = 32;

// Side of the square that one pixel of Level becomes at Zoom: each level has
// half the pixels of the one above, so its pixels are twice as large.
constexpr int TiledPixelSize(int Level, int Zoom)
{
    return Zoom << Level;
}

// Side of the whole tiled picture at Zoom, whatever the level.
constexpr int TiledPictureSide(int Zoom)
{
    return TiledSide * Zoom;
}

// Draws Level (0..3) of Pixels repeated over a TiledPictureSide(Zoom) square,
// every level pixel a sharp square of TiledPixelSize(Level, Zoom). Zoom is a
// whole number of picture pixels per level-0 pixel, 1 to 32: the window's
// zoom times the screen's scale. Picture is reused when it already is a
// Format_RGB32 image of that size and replaced by one otherwise.
void DrawTiledLevel(QImage &Picture, const TSlotPixels &Pixels, const TPalette &Palette, int Level, int Zoom);

// The pixel of Level under Point of such a picture, in the level's own
// coordinates; (-1, -1) when Point lies outside the picture.
QPoint TiledPixelAt(int Level, int Zoom, QPoint Point);

// The status line for pixel LevelPixel of Level: "x 12, y 40 — index 37 (148, 20, 20)".
// Empty for a pixel outside the level.
QString TiledPixelText(const TSlotPixels &Pixels, const TPalette &Palette, int Level, QPoint LevelPixel);

// --- palette ---

using TEntrySet = std::bitset<PaletteSize>;

// The palette entries that level 0 of Pixels uses; the smaller levels are
// rebuilt from it and do not count.
TEntrySet UsedEntries(const TSlotPixels &Pixels);

// For each entry, the other entries that hold exactly the same colour, in
// ascending order (empty for a colour of its own).
using TSameColours = std::array<std::vector<std::uint8_t>, PaletteSize>;
TSameColours SameColourEntries(const TPalette &Palette);

// "index 37: 148, 20, 20", the colour as the palette holds it, followed by
// " — same as 60, 165" when other entries hold it too.
QString EntryText(const TPalette &Palette, int Index, const std::vector<std::uint8_t> &SameAs);

// "The slot uses 23 distinct entries".
QString UsedEntriesText(int Count);

// The grid: 16 x 16 square swatches, entry 0 top left, row by row. Cells are
// Cell pixels apart; each swatch is Cell - 1 pixels square, with a line of
// GridLineColour between swatches and around the grid.
inline constexpr int PaletteColumns = 16;
inline constexpr int DefaultPaletteCell = 21;
inline constexpr QRgb GridLineColour = 0xff808080;

constexpr int PaletteGridSide(int Cell)
{
    return PaletteColumns * Cell + 1;
}

// Draws the grid, framing every entry in Marked with a black ring and a white
// ring inside it, so that the frame shows on light and dark colours alike.
// Picture is reused or replaced as in DrawTiledLevel.
void DrawPaletteGrid(QImage &Picture, const TPalette &Palette, const TEntrySet &Marked, int Cell);

// The entry whose swatch contains Point, or -1 on a grid line or outside.
int PaletteEntryAt(int Cell, QPoint Point);
