#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QImage>

#include <cstdint>
#include <vector>

// The batch tool's two import options, beside the editor's own import, which
// takes the top-left 64x64 pixels and the closest colour of each.

struct TImportOptions {
    bool Fit = false;    // scale the whole picture to 64x64 instead of taking its corner
    bool Dither = false; // Floyd-Steinberg error diffusion instead of the closest colour per pixel
};

// The whole of Picture scaled to a 64x64 Format_RGB888 image. Each output
// pixel is the exact area-weighted mean of the source area it covers (output
// column X spans source x from X*w/64 to (X+1)*w/64, likewise for rows), per
// 8-bit channel, rounded to the nearest integer with halves to even. The
// weights are whole numbers of 1/64 source pixel, so the result is exact and
// the same on every machine. Smaller pictures are scaled up by the same rule.
// Alpha never counts. A null picture gives a white tile.
QImage FitToTile(const QImage &Picture);

// FitToTile's average built up one source row at a time, in any order, so a
// picture can be fitted as it is decoded, without ever being held whole. A
// fit of a Width x Height picture keeps 64x64 sums and one row's worth of
// column sums: about 100 KB, whatever the picture's size.
class TTileFit {
public:
    // Where a pixel's channels lie: every PixelBytes bytes, red, green and
    // blue at these offsets (all three the same for grey).
    struct TLayout {
        int PixelBytes = 4;
        int Red = 0;
        int Green = 1;
        int Blue = 2;
    };

    // Width and Height must lie within the largest picture (PictureLimits.h).
    TTileFit(int Width, int Height);

    // Adds source row Y (0 <= Y < Height): Width pixels laid out as Layout says.
    // Each row is to be added once; the tile is complete when all have been.
    // A row may also come in parts, each with the others' pixels black (all
    // channels 0), which add nothing: an interlaced picture's rows do.
    void AddRow(int Y, const uchar *Line, TLayout Layout);

    // The 64x64 Format_RGB888 tile from the rows added so far.
    QImage Tile() const;

private:
    struct TColumn {
        int First;       // first source pixel under the column, partly or wholly
        int Last;        // last one
        int FirstWeight; // how much of the first and the last lie under it, in 1/64 pixel
        int LastWeight;
    };
    int FWidth;
    int FHeight;
    std::vector<TColumn> FColumns;
    std::vector<std::int64_t> FSums; // 64 x 64 x 3 weighted sums, in 1/4096 pixel
};

// Level 0 from the top-left 64x64 pixels of Picture (white outside a smaller
// picture, alpha ignored) by Floyd-Steinberg error diffusion in serpentine
// order: even rows left to right, odd rows right to left. Each pixel's index
// is the closest colour to its value plus the error carried to it; the error
// goes 7/16 to the next pixel in the row, 3/16, 5/16 and 1/16 to the pixels
// behind, below and ahead of it in the next row. Levels 1..3 are left for the
// caller to rebuild.
void DitherPictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette);

// Level 0 from Picture as the options say; with neither option this is the
// editor's import (QuantizePictureIntoLevel0). Levels 1..3 are left for the
// caller to rebuild.
void ImportPictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette,
                             TImportOptions Options);
