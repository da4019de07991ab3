#pragma once

#include "FloorSet.h"
#include "Palette.h"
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
//                             trailer as 128 hex digits, and the SHA-256 of
//                             the indices of each picture as written and of
//                             the colours they show
//
// Every picture is an 8-bit indexed PNG whose colour table is the palette, so
// indices come back exactly even where two entries share a colour, and pack
// of an unchanged folder gives back the file byte for byte.

// The names of a slot's two pictures, in the folder form and in export.
QString TextureFileName(int Slot);
QString MipsFileName(int Slot);

// Why a folder could not be written or read: one line naming the file (or
// folder) and the reason. TargetRefused marks a target folder that is not a
// new or empty folder, which the batch tool reports as a usage error.
struct TFolderError {
    bool TargetRefused = false;
    QString Message;
};

// Whether Folder may take the folder form: absent, or an empty folder.
bool CheckUnpackTarget(const QString &Folder, TFolderError *Error = nullptr);

// Writes Set in the folder form into Folder, which must not exist or be
// empty (else TargetRefused, nothing changed). It is written aside, flushed
// to disk and renamed into place whole, so Folder is either absent or
// complete; what a killed unpack left aside is taken away by the next unpack
// beside it. A link to an empty folder fills that folder. The current folder
// cannot be replaced under its user: it is filled by moving the finished
// files in, floors.json last.
bool UnpackToFolder(const TFloorSet &Set, const TPalette &Palette, const QString &Folder,
                    TFolderError *Error = nullptr);

// Reads a folder that UnpackToFolder wrote and someone may have edited into
// Set: flags, all four levels and trailers of every slot (the loaded copies
// are left alone). An empty PalettePath means Folder/palette.pal. Every input
// is read and checked before Set changes; on failure Set is as it was.
// Options apply to level 0 pictures that do not carry exact indices. When
// any picture was matched by colour rather than taken by its indices,
// *Notice gets one line that says how many and why; else it is emptied.
bool PackFromFolder(const QString &Folder, const QString &PalettePath, TImportOptions Options, TFloorSet &Set,
                    TFolderError *Error = nullptr, QString *Notice = nullptr);
