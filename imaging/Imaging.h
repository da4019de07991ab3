#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "PictureLimits.h"
#include "ScaleAndDither.h"

#include <QFileDevice>
#include <QImage>
#include <QPoint>
#include <QString>

// Texture processing and drawing: functions of slot pixels and a palette,
// and the picture files they are read from and written to; nothing here
// touches a widget.

inline constexpr int AtlasSide = 512;
inline constexpr int TileSide = 64;
inline constexpr int PreviewWidth = 64;
inline constexpr int PreviewHeight = 96;

static_assert(TileSide == MipLevels[0].Side, "a tile shows level 0 unscaled");
static_assert(AtlasSide == AtlasColumns * TileSide && SlotCount == AtlasColumns * AtlasColumns,
              "the atlas is a square holding every slot's tile");

// Top-left pixel of a slot's tile in the atlas.
constexpr QPoint TileOrigin(int Slot)
{
    return {(Slot % AtlasColumns) * TileSide, (Slot / AtlasColumns) * TileSide};
}

// The slot whose tile holds atlas pixel (X, Y), or -1 outside the atlas.
constexpr int SlotAtPoint(int X, int Y)
{
    if (X < 0 || Y < 0 || X >= AtlasSide || Y >= AtlasSide)
        return -1;
    return (Y / TileSide) * AtlasColumns + X / TileSide;
}

// A quarter of Sum rounded to the nearest integer, halves to even: the mean
// of four palette channel values. Sum must be non-negative.
int AverageOfFourHalfEven(int Sum);

// Rebuilds levels 1..3 from level 0: each level from the one just rebuilt, by
// averaging 2x2 blocks through the palette and taking the closest entry.
// Level 0 is never written.
void RebuildMipLevels(TSlotPixels &Pixels, const TPalette &Palette);

// Flips level 0 left to right. Levels 1..3 are left for the caller to rebuild.
void MirrorLevel0(TSlotPixels &Pixels);

// Quantises the top-left 64x64 pixels of Picture into level 0, unscaled and
// undithered. Positions outside a smaller picture count as white; alpha never
// counts. Levels 1..3 are left for the caller to rebuild.
void QuantizePictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette);

// A new 512x512 Format_BGR888 image, white, as the atlas is before its first drawing.
QImage MakeBlankAtlas();

// Draws level 0 of every slot into Atlas (512x512, Format_BGR888), each at its
// TileOrigin. An Atlas of another size or format is replaced by a new one first.
void DrawAtlas(QImage &Atlas, const TFloorSet &Set, const TPalette &Palette);

// Draws the four levels of one slot into a 64x96 preview on black: level 0 at
// (0, 0), levels 1, 2, 3 at (0, 64), (32, 64), (48, 64). A Preview that is not
// a 64x96 Format_BGR888 image (a null one, at first) is replaced by one.
void DrawPreview(QImage &Preview, const TSlotPixels &Pixels, const TPalette &Palette);

// A new 64x64 24-bit image of level 0 of one slot.
QImage RenderTexture(const TSlotPixels &Pixels, const TPalette &Palette);

// Reads a picture file with Qt's readers (by extension, else by content), up
// to the largest picture (PictureLimits.h), into Picture. On any failure
// Picture is null and the reason goes to *ErrorString: a header that claims
// more than the largest picture is refused before anything is decoded
// ("picture header claims W × H pixels"). A PNG is read by the same rows as
// ReadPictureCorner reads, and refused as it is for pixels past its colour
// table.
bool ReadPictureFile(const QString &Path, QImage &Picture, QString *ErrorString = nullptr);

// As ReadPictureFile, for a caller that uses no more than the picture's
// top-left Corner: reads that part only (or the whole picture, when
// smaller), with the same pixels and in the same format as the corner of
// what ReadPictureFile reads. PNG, BMP and JPEG are decoded only as far
// down as the corner reaches, so a corner of the largest picture costs about
// what a small picture does; an interlaced PNG, a compressed BMP, GIF and the
// rest are decoded whole, the rest dropped before this returns. A PNG taller
// than the corner is not read beyond it, so damage further down goes unseen.
// A palette PNG whose pixels (in the rows read) point past its colour table
// is refused ("pixels use entry 200 but the colour table has 16"). *FullSize,
// when asked for, gets the size of the whole picture. Whole says how large a
// picture decoded whole may be (PictureLimits.h); one beyond that is refused
// from its header.
bool ReadPictureCorner(const QString &Path, QSize Corner, QImage &Picture, QString *ErrorString = nullptr,
                       QSize *FullSize = nullptr, TWholeDecode Whole = TWholeDecode::UpToLargestPicture);

// The picture an import puts into a slot, read as cheaply as the import
// allows: with Options.Fit the whole picture fitted to a 64x64 tile,
// exactly FitToTile of what ReadPictureFile reads, but PNG and BMP are averaged
// row by row as they are decoded, so memory stays a few rows however large
// the picture; otherwise the top-left 64x64 corner, as ReadPictureCorner
// gives it. Either way the result goes to ImportPictureIntoLevel0 (or
// ImportIntoPixels) with the same Options: fitting a 64x64 tile again leaves
// it as it is. On failure Picture is null, with the reason in *ErrorString;
// a palette PNG with pixels past its colour table is refused as by
// ReadPictureCorner, and so is a picture decoded whole beyond Whole's bound.
bool ReadPictureForImport(const QString &Path, TImportOptions Options, QImage &Picture, QString *ErrorString = nullptr,
                          TWholeDecode Whole = TWholeDecode::UpToLargestPicture);

// Writes Image as a PNG through the one replacement writer (Replacement.h):
// a temporary file that replaces Path only once complete, so a failed write
// leaves any earlier file as it was. Mode says what happens in a read-only
// folder, as for FLOORS files.
bool WritePngFile(const QImage &Image, const QString &Path, QString *ErrorString = nullptr,
                  TReplaceMode Mode = TReplaceMode::InPlaceWhenFolderIsReadOnly);

// Encodes Image as a PNG into File, open for writing (a replacement that its
// caller puts in place): an 8-bit indexed image as it is, with its colour
// table, any other as 24-bit colour, so that the file shows exactly these
// colours, fully opaque.
bool WritePngInto(const QImage &Image, QFileDevice &File, QString *ErrorString = nullptr);
