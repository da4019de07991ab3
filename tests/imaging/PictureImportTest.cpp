/*
 * Checks QuantizePictureIntoLevel0, which fills level 0 of a slot with the palette indices nearest
 * to a picture's top-left 64x64 pixels. Each test builds a QImage, runs it with a palette from the
 * support header, and reads the result back through PixelAddress. Cells past the picture's edge
 * must hold the white index 23. The cases cover reading without scaling, transparent pixels
 * matched by their stored colour, many pixel formats and extreme sizes, and ties between equal
 * entries.
 */
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int White23 = 23;   // (252, 252, 252), nearest to white in the default palette
constexpr int Black254 = 254; // lowest index of (0, 0, 0) in the default palette

// Level 0 holds Inside where x < Width and y < Height, Outside elsewhere.
void ExpectRegions(const TSlotPixels &Pixels, int Width, int Height, int Inside, int Outside)
{
    // Scans the whole 64x64 level and stops at the first wrong cell; a Width or Height of zero
    // makes every cell Outside.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixels[PixelAddress(0, x, y)], (x < Width && y < Height) ? Inside : Outside)
                << "at " << x << "," << y;
}

TEST(QuantizePictureIntoLevel0, SmallPictureLeavesWhiteIndexOutside)
{
    QImage Picture(16, 16, QImage::Format_RGB32);
    Picture.fill(Qt::black);
    TSlotPixels Pixels{};
    // Random bytes in every level make any cell the function leaves alone show up as wrong.
    FillRandom(Pixels.data(), SlotPixelBytes, 4);
    const TSlotPixels Before = Pixels;

    QuantizePictureIntoLevel0(Pixels, Picture, DefaultTestPalette());

    // Only the 16x16 corner is black, so cells at x or y of 16 or more must have been overwritten
    // with white.
    ExpectRegions(Pixels, 16, 16, Black254, White23);
    // Levels 1..3 are the caller's to rebuild.
    EXPECT_TRUE(std::equal(Pixels.begin() + 4096, Pixels.end(), Before.begin() + 4096));
}

TEST(QuantizePictureIntoLevel0, ReadsOnlyTheTopLeftCornerUnscaled)
{
    // Each corner pixel carries the colour of a different entry, so a shift,
    // a transposition or any scaling lands on a wrong index.
    const TPalette Palette = DistinctPalette();
    // Larger than 64 on both axes, with red beyond the corner, so any scaling or offset would pull
    // red into the result.
    QImage Picture(100, 80, QImage::Format_RGB32);
    Picture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Picture.setPixel(x, y, EntryRgb(Palette, x + 64 * (y & 3)));
    TSlotPixels Pixels{};

    QuantizePictureIntoLevel0(Pixels, Picture, Palette);

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixels[PixelAddress(0, x, y)], x + 64 * (y & 3)) << "at " << x << "," << y;
}

TEST(QuantizePictureIntoLevel0, TransparentPixelIsMatchedByTheColourItStores)
{
    // Entry 0 and entry 1 lose their blue, and entry 2 gets full red, green and blue, so the three
    // entries named below are the nearest matches for black, red and white.
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i)
        Palette.Blue[i] = 252;
    Palette.Blue[0] = 0;  // 0 black
    Palette.Red[1] = 252; // 1 red
    Palette.Blue[1] = 0;
    Palette.Red[2] = Palette.Green[2] = Palette.Blue[2] = 252; // 2 white

    struct TCase {
        QImage::Format Format;
        const char *Name;
    };
    const TCase Cases[] = {
        {QImage::Format_ARGB32, "ARGB32"}, {QImage::Format_RGBA8888, "RGBA8888"}, {QImage::Format_RGBA64, "RGBA64"}};
    for (const TCase &Case : Cases) {
        QImage Picture(2, 1, Case.Format);
        // Red with zero alpha must still map to entry 1. If alpha were applied, the pixel would
        // turn black and map to entry 0.
        Picture.setPixelColor(0, 0, QColor(255, 0, 0, 0));
        Picture.setPixelColor(1, 0, QColor(255, 255, 255, 0));
        TSlotPixels Pixels{};
        QuantizePictureIntoLevel0(Pixels, Picture, Palette);
        EXPECT_EQ(Pixels[PixelAddress(0, 0, 0)], 1) << Case.Name;
        EXPECT_EQ(Pixels[PixelAddress(0, 1, 0)], 2) << Case.Name;
    }

    // An indexed picture keeps its colours in the colour table, so the transparent entry is read
    // through that path as well.
    QImage Indexed(1, 1, QImage::Format_Indexed8);
    Indexed.setColorTable({qRgba(255, 0, 0, 0)});
    Indexed.fill(0);
    TSlotPixels Pixels{};
    QuantizePictureIntoLevel0(Pixels, Indexed, Palette);
    EXPECT_EQ(Pixels[PixelAddress(0, 0, 0)], 1) << "Indexed8";
}

// Any size and any pixel format gives 64x64 indices, white outside.
TEST(QuantizePictureIntoLevel0, AnyFormatAndSize)
{
    struct TCase {
        const char *Name;
        QImage Picture;
        int Width, Height; // the part that is picture
        int Inside;
    };
    auto Filled = [](int Width, int Height, QImage::Format Format, QColor Colour) {
        QImage Picture(Width, Height, Format);
        Picture.fill(Colour);
        return Picture;
    };
    QImage Indexed(10, 5, QImage::Format_Indexed8);
    Indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    Indexed.fill(0);
    // An indexed picture with no colour table at all; the test expects its pixels to come out
    // black.
    QImage NoColourTable(10, 5, QImage::Format_Indexed8);
    NoColourTable.fill(0);
    QImage Mono(10, 5, QImage::Format_Mono);
    Mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Index 1 of this table is black, so the whole picture is black.
    Mono.fill(1);

    // Null and empty pictures give a zero picture area, so the Inside value of 0 is never
    // compared.
    const TCase Cases[] = {
        {"null", QImage(), 0, 0, 0},
        {"0x0", QImage(0, 0, QImage::Format_RGB32), 0, 0, 0},
        {"1x1", Filled(1, 1, QImage::Format_RGB32, Qt::black), 1, 1, Black254},
        {"100000 wide", Filled(100000, 2, QImage::Format_RGB32, Qt::black), 64, 2, Black254},
        {"100000 high", Filled(3, 100000, QImage::Format_ARGB32, Qt::black), 3, 64, Black254},
        {"Indexed8", Indexed, 10, 5, Black254},
        {"Indexed8 without colours", NoColourTable, 10, 5, Black254},
        {"Grayscale8", Filled(10, 5, QImage::Format_Grayscale8, Qt::black), 10, 5, Black254},
        {"Grayscale16", Filled(10, 5, QImage::Format_Grayscale16, Qt::black), 10, 5, Black254},
        {"Mono", Mono, 10, 5, Black254},
        {"RGB16", Filled(10, 5, QImage::Format_RGB16, Qt::black), 10, 5, Black254},
        {"BGR888", Filled(10, 5, QImage::Format_BGR888, Qt::black), 10, 5, Black254},
        {"RGBA64", Filled(10, 5, QImage::Format_RGBA64, Qt::black), 10, 5, Black254},
        {"A2BGR30 premultiplied", Filled(10, 5, QImage::Format_A2BGR30_Premultiplied, Qt::black), 10, 5, Black254},
        {"RGBA32FPx4", Filled(10, 5, QImage::Format_RGBA32FPx4, Qt::black), 10, 5, Black254},
        {"Alpha8", Filled(10, 5, QImage::Format_Alpha8, Qt::black), 10, 5, Black254},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSlotPixels Pixels{};
        // Only level 0 is randomised, since only the first 4096 bytes are checked.
        FillRandom(Pixels.data(), 4096, 5);
        QuantizePictureIntoLevel0(Pixels, Case.Picture, DefaultTestPalette());
        ExpectRegions(Pixels, Case.Width, Case.Height, Case.Inside, White23);
    }
}

TEST(QuantizePictureIntoLevel0, PaletteColoursGoToTheirLowestIndex)
{
    // Default palette: 255 is black like 254, 128 is the colour of 2.
    const TPalette Palette = DefaultTestPalette();
    QImage Picture(3, 1, QImage::Format_RGB888);
    Picture.setPixel(0, 0, EntryRgb(Palette, 255));
    Picture.setPixel(1, 0, EntryRgb(Palette, 128));
    Picture.setPixel(2, 0, EntryRgb(Palette, 27));
    TSlotPixels Pixels{};

    QuantizePictureIntoLevel0(Pixels, Picture, Palette);

    EXPECT_EQ(Pixels[PixelAddress(0, 0, 0)], 254);
    EXPECT_EQ(Pixels[PixelAddress(0, 1, 0)], 2);
    // Entry 27 is expected to come out as 25, so the test takes 27's colour to be shared with that
    // lower entry.
    EXPECT_EQ(Pixels[PixelAddress(0, 2, 0)], 25);
}

} // namespace
