#pragma once

// How pack reads the files of a folder so that what it costs is bounded by
// what it builds, 64 slots, and not by what the folder holds: a picture is
// decoded only as far as pack uses it, and the manifest is measured before it
// is read.

#include "ScaleAndDither.h"

#include <QImage>
#include <QSize>
#include <QString>

// One picture of a slot as pack takes it: Picture is its top-left part that
// pack uses (the whole picture when it is no larger), in the picture's own
// format and with its colour table; Size is the whole picture's. With --fit,
// a level 0 picture larger than the tile also comes fitted whole, in one
// streaming pass, as Fitted.
struct TSlotPicture {
    QImage Picture;
    QSize Size;
    QImage Fitted;
};

// Reads the picture at Path for a part of Used pixels, fitting it whole when
// Options.Fit says so and it is larger than Used. On failure *ErrorString is the
// one line that says why, starting with Path.
bool ReadSlotPicture(const QString &Path, QSize Used, TImportOptions Options, TSlotPicture &Picture,
                     QString *ErrorString = nullptr);

// The largest floors.json read: 64 blocks of a few numbers and hashes take
// about 40 KB as unpack writes them, so anything past this is not a manifest.
inline constexpr qint64 LargestManifestBytes = qint64(1) << 20;

// Refuses a manifest of more than LargestManifestBytes, with the line naming
// its size and the bound.
bool CheckManifestSize(const QString &Path, qint64 Size, QString *ErrorString = nullptr);

// What pack makes of the names in a folder: a picture named like a slot's
// that no slot has (Tex64.png, Tex03.png) refuses the folder. *Ignored
// becomes the one line naming files that look like a slot's picture but are
// not named as pack reads them (TEX5.PNG, Tex-1.png, Tex5.jpg), which pack
// passes over; other files (a README, .git) are not mentioned.
bool CheckFolderNames(const QString &Folder, QString *Ignored, QString *ErrorString = nullptr);
