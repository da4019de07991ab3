#pragma once

#include "FloorsTool.h"
#include "ScaleAndDither.h"

#include <QString>

// The folder form of a FLOORS file, for version control and paint programs:
//
//   Tex0.png ... Tex63.png    level 0 of each slot, 64x64
//   Mips0.png ... Mips63.png  levels 1-3 of each slot side by side in a 56x32
//                             picture: level 1 (32x32) at x 0, level 2 (16x16)
//                             at x 32, level 3 (8x8) at x 48, all from the top;
//                             the rest is index 0 and never read
//   palette.pal               the palette, 768 bytes of 6-bit red, green, blue
//   floors.json               format name and version; per slot its flag, its
//                             trailer as 128 hex digits and the SHA-256 of the
//                             indices of each picture as written
//
// Every picture is an 8-bit indexed PNG whose colour table is the palette, so
// indices come back exactly even where two entries share a colour, and pack
// of an unchanged folder gives back the file byte for byte.

inline constexpr int LevelsPictureWidth = 56;
inline constexpr int LevelsPictureHeight = 32;

// Writes FLOORS as a new folder. Folder must not exist or be empty (else
// ExitUsage with the reason, and nothing changed); it is written aside and
// renamed into place whole. An empty PalettePath means the built-in palette.
TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder);

// Builds FLOORS from a folder that unpack wrote and someone may have edited.
// An empty PalettePath means Folder/palette.pal. Every input is read and
// checked before FLOORS is written, through the safe write. Options apply to
// level 0 pictures that do not carry exact indices.
TToolResult RunPack(const QString &Folder, const QString &FloorsPath, const QString &PalettePath,
                    TImportOptions Options);
