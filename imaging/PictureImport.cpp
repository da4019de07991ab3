#include "Imaging.h"

#include <algorithm>

void QuantizePictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette)
{
    // Only the corner that can be read is converted, so a huge picture costs
    // no more than a small one. RGBA8888 keeps the colour a transparent pixel
    // stores, which a premultiplied or blended form would lose.
    const int Width = Picture.isNull() ? 0 : std::min(Picture.width(), TileSide);
    const int Height = Picture.isNull() ? 0 : std::min(Picture.height(), TileSide);
    QImage Corner;
    if (Width > 0 && Height > 0)
        Corner = Picture.copy(0, 0, Width, Height).convertToFormat(QImage::Format_RGBA8888);
    // A failed conversion (out of memory, unknown format) reads as no picture.
    const bool Readable = !Corner.isNull() && Corner.width() == Width && Corner.height() == Height;

    for (int y = 0; y < TileSide; ++y) {
        const uchar *Row = (Readable && y < Height) ? Corner.constScanLine(y) : nullptr;
        for (int x = 0; x < TileSide; ++x) {
            // A picture smaller than a tile comes in as if drawn on a white one.
            int Red = 255, Green = 255, Blue = 255;
            if (Row != nullptr && x < Width) {
                const uchar *Pixel = Row + 4 * x;
                Red = Pixel[0];
                Green = Pixel[1];
                Blue = Pixel[2];
            }
            Pixels[PixelAddress(0, x, y)] = FindClosestColor(Palette, Red, Green, Blue);
        }
    }
}
