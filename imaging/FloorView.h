#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The floor as a floor-caster draws it: one slot repeated without end on flat
// ground, seen from an eye standing on it and looking ahead. The picture is
// W x H with the horizon at H / 2 and a focal length of W / 2 (a 90 degree
// field of view). Row y shows the ground where t = (y + 0.5) - H / 2 > 0, one
// screen pixel there covering rho = Height / t level-0 texels; pixel x of it
// shows the ground point u = U + ((x + 0.5) - W / 2) * rho, v = V - rho * W / 2,
// further away being up the picture. The level is the largest L with
// 2^L <= rho (0 where rho < 1), or the one forced, and the colour that of
// level L's texel (floor(u / 2^L) mod S, floor(v / 2^L) mod S), S its side:
// the nearest texel, unfiltered, so every pixel shows one of the file's entries.
// Nothing here touches a widget: the window and the batch tool both draw
// through DrawFloorView, so they agree pixel for pixel.

// Where a new view stands: half a floor above the middle of a floor.
inline constexpr double FloorViewStartHeight = 32;
inline constexpr double FloorViewStartU = 32;
inline constexpr double FloorViewStartV = 32;
// The highest eye the view is drawn for, in level-0 texels.
inline constexpr double MaxFloorViewHeight = 1024;
// The largest side of a view, in pixels.
inline constexpr int MaxFloorViewSide = 8192;
// The level is chosen by distance.
inline constexpr int FloorLevelByDistance = -1;

// The plain colour above the horizon.
inline constexpr QRgb FloorSkyColour = 0xffa0c0e0; // 160, 192, 224
// Each level's colour for "Tint levels": red, yellow, green, blue from the
// largest level to the smallest.
inline constexpr std::array<QRgb, MipLevelCount> FloorLevelTints{
    0xffff0000, // level 0: 255, 0, 0
    0xffffff00, // level 1: 255, 255, 0
    0xff00ff00, // level 2: 0, 255, 0
    0xff0000ff, // level 3: 0, 0, 255
};

struct TFloorViewSettings {
    // The eye's height above the ground in level-0 texels, over 0 and up to MaxFloorViewHeight.
    double Height = FloorViewStartHeight;
    // Where the eye stands on the ground, in level-0 texels; any finite value.
    double U = FloorViewStartU;
    double V = FloorViewStartV;
    // FloorLevelByDistance, or the level 0..3 shown everywhere.
    int Level = FloorLevelByDistance;
    // Every pixel blended half and half with FloorLevelTints of its level.
    bool Tint = false;
};

// The level that a pixel covering Rho level-0 texels shows when chosen by distance.
int FloorLevelFor(double Rho);

// One row of the view: a constant distance, level and texel row, and a
// constant step along the row. Columns are kept in fixed point, 32 bits of
// fraction, modulo 2^64, so that walking any distance loses nothing.
struct TFloorRow {
    bool Ground = false; // false: the sky
    double Rho = 0;
    int Level = 0;
    int TexelRow = 0;
    std::uint64_t Start = 0; // the column of pixel 0, in the level's texels
    std::uint64_t Step = 0;  // and from one pixel to the next

    // The level's texel column under pixel X of the row.
    int Column(int X) const
    {
        const std::uint64_t At = Start + static_cast<std::uint64_t>(X) * Step;
        return static_cast<int>((At >> 32) & static_cast<std::uint64_t>(MipLevels[Level].Side - 1));
    }
};

// Row Y of a view of Size under Settings.
TFloorRow FloorViewRow(QSize Size, const TFloorViewSettings &Settings, int Y);

// Draws the view of Pixels at Size (each side 1 to MaxFloorViewSide) into
// Picture, which is reused when it already is a Format_RGB32 image of that
// size and replaced by one otherwise.
void DrawFloorView(QImage &Picture, QSize Size, const TSlotPixels &Pixels, const TPalette &Palette,
                   const TFloorViewSettings &Settings);

// What lies under one pixel of the view.
struct TFloorTexel {
    int Level = 0;
    QPoint Pixel; // in the level's own pixels
    int Entry = 0;

    friend bool operator==(const TFloorTexel &, const TFloorTexel &) = default;
};

// The texel under Point of a view of Size; none above the horizon or outside the view.
std::optional<TFloorTexel> FloorTexelAt(const TSlotPixels &Pixels, QSize Size, const TFloorViewSettings &Settings,
                                        QPoint Point);

// "level 2, pixel (12, 5), entry 37"
QString FloorTexelText(const TFloorTexel &Texel);
