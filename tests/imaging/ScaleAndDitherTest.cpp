#include "ScaleAndDither.h"
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <tuple>

namespace {

struct TChannels {
    int Red, Green, Blue;
};

TChannels ChannelsAt(const QImage &Tile, int X, int Y)
{
    const QRgb Pixel = Tile.pixel(X, Y);
    return {qRed(Pixel), qGreen(Pixel), qBlue(Pixel)};
}

// ---- --fit ------------------------------------------------------------------

// A 3x3 picture whose red varies by column and green by row. Output column X
// covers source x from 3X/64 to 3(X+1)/64: columns 0-20 lie in source column
// 0, column 21 takes 1/3 of column 0 and 2/3 of column 1, and so on.
class FitThreeByThree : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    static QImage Picture()
    {
        const int Reds[3] = {0, 100, 255};
        const int Greens[3] = {10, 50, 200};
        QImage Picture(3, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                Picture.setPixel(x, y, qRgb(Reds[x], Greens[y], 7));
        return Picture;
    }
};

TEST_P(FitThreeByThree, EachOutputIsTheAreaWeightedMean)
{
    const auto [Position, Expected] = GetParam();
    const QImage Tile = FitToTile(Picture());
    ASSERT_EQ(Tile.size(), QSize(64, 64));
    // The red of column Position, on every row, and the green of row Position, in every column.
    for (int Other = 0; Other < 64; ++Other) {
        EXPECT_EQ(ChannelsAt(Tile, Position, Other).Red, Expected) << "row " << Other;
        EXPECT_EQ(ChannelsAt(Tile, Other, Position).Blue, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(HandComputed, FitThreeByThree,
                         ::testing::Values(std::tuple{0, 0}, std::tuple{20, 0},
                                           std::tuple{21, 67}, // (0 + 2 * 100) / 3 = 66.67
                                           std::tuple{22, 100}, std::tuple{41, 100},
                                           std::tuple{42, 152}, // (2 * 100 + 255) / 3 = 151.67
                                           std::tuple{43, 255}, std::tuple{63, 255}));

TEST(FitToTile, ThreeByThreeRowsAndCornersMixInTwoDirections)
{
    // Green by row, as red by column above: row 21 is (10 + 2 * 50) / 3 = 36.67,
    // row 42 is (2 * 50 + 200) / 3 = 100 exactly.
    const int Greens[3] = {10, 50, 200};
    QImage Picture(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            Picture.setPixel(x, y, qRgb(0, Greens[y], 0));
    const QImage Tile = FitToTile(Picture);
    EXPECT_EQ(ChannelsAt(Tile, 5, 21).Green, 37);
    EXPECT_EQ(ChannelsAt(Tile, 5, 42).Green, 100);
    EXPECT_EQ(ChannelsAt(Tile, 5, 63).Green, 200);

    // One bright centre pixel: output (21, 21) covers 2 x 2 of the 3 x 3
    // units of its area in it (4/9 of 255 = 113.3), (22, 21) covers 3 x 2 (170).
    Picture.fill(qRgb(0, 0, 0));
    Picture.setPixel(1, 1, qRgb(255, 0, 0));
    const QImage Spot = FitToTile(Picture);
    EXPECT_EQ(ChannelsAt(Spot, 21, 21).Red, 113);
    EXPECT_EQ(ChannelsAt(Spot, 42, 42).Red, 113);
    EXPECT_EQ(ChannelsAt(Spot, 22, 21).Red, 170);
    EXPECT_EQ(ChannelsAt(Spot, 30, 30).Red, 255);
    EXPECT_EQ(ChannelsAt(Spot, 20, 30).Red, 0);
}

TEST(FitToTile, HalvingRoundsHalvesToEven)
{
    // 128x128: each output pixel is the mean of a 2x2 block. Block (X, Y)
    // holds the four reds of row (X + Y) % 6 below.
    struct TBlock {
        int Values[4];
        int Mean;
    };
    const TBlock Blocks[] = {
        {{0, 0, 1, 1}, 0},           // 0.5 -> 0
        {{1, 1, 2, 2}, 2},           // 1.5 -> 2
        {{2, 2, 3, 3}, 2},           // 2.5 -> 2
        {{254, 254, 255, 255}, 254}, // 254.5 -> 254
        {{0, 1, 1, 1}, 1},           // 0.75 -> 1
        {{1, 0, 0, 0}, 0},           // 0.25 -> 0
    };
    QImage Picture(128, 128, QImage::Format_RGB888);
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X) {
            const TBlock &Block = Blocks[(X + Y) % 6];
            for (int i = 0; i < 4; ++i)
                Picture.setPixel(2 * X + (i & 1), 2 * Y + (i >> 1), qRgb(Block.Values[i], 9, 250));
        }
    const QImage Tile = FitToTile(Picture);
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X) {
            ASSERT_EQ(ChannelsAt(Tile, X, Y).Red, Blocks[(X + Y) % 6].Mean) << "at " << X << "," << Y;
            ASSERT_EQ(ChannelsAt(Tile, X, Y).Green, 9);
            ASSERT_EQ(ChannelsAt(Tile, X, Y).Blue, 250);
        }
}

// The definition taken literally: every source pixel's overlap with the
// output pixel, in 1/64 of a source pixel along each axis, as its weight.
void ExpectTheDefinition(const QImage &Picture)
{
    ASSERT_EQ(Picture.format(), QImage::Format_RGB888);
    const int Width = Picture.width(), Height = Picture.height();
    const QImage Tile = FitToTile(Picture);

    auto Overlap = [](int Pixel, int Out, int Size) {
        const int Low = std::max(64 * Pixel, Out * Size);
        const int High = std::min(64 * Pixel + 64, (Out + 1) * Size);
        return std::max(0, High - Low);
    };
    for (int Y = 0; Y < 64; ++Y)
        for (int X = 0; X < 64; ++X) {
            long long Sum[3] = {0, 0, 0};
            for (int y = 0; y < Height; ++y) {
                const uchar *Line = Picture.constScanLine(y);
                for (int x = 0; x < Width; ++x) {
                    const long long Weight = Overlap(x, X, Width) * Overlap(y, Y, Height);
                    for (int c = 0; c < 3; ++c)
                        Sum[c] += Weight * Line[3 * x + c];
                }
            }
            const long long Total = static_cast<long long>(Width) * Height;
            const TChannels Got = ChannelsAt(Tile, X, Y);
            const int GotChannels[3] = {Got.Red, Got.Green, Got.Blue};
            for (int c = 0; c < 3; ++c) {
                // Nearest, halves to even: 2 * Sum lies within Total of 2 * Total * Got.
                const long long Twice = 2 * Sum[c] - 2 * Total * GotChannels[c];
                const bool Nearest = std::llabs(Twice) < Total
                    || (std::llabs(Twice) == Total && (GotChannels[c] % 2) == 0);
                ASSERT_TRUE(Nearest) << "channel " << c << " at " << X << "," << Y << ": " << GotChannels[c];
            }
        }
}

TEST(FitToTile, HundredBySeventyMatchesTheDefinitionPixelByPixel)
{
    QImage Picture(100, 70, QImage::Format_RGB888);
    FillRandom(Picture.bits(), static_cast<int>(Picture.sizeInBytes()), 21);
    ExpectTheDefinition(Picture);
}

// Wide pictures put many pixels under each output column, which are summed
// a block at a time: widths that fill the blocks exactly, leave a few pixels
// over, and the widest accepted, in bright pixels so that any lane that
// overflowed would show.
TEST(FitToTile, WidePicturesMatchTheDefinitionPixelByPixel)
{
    const struct {
        int Width, Height;
        bool Bright;
    } Cases[] = {{64 * 18, 3, false}, {2000, 2, false}, {16384, 1, true}, {16383, 1, false}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Width << "x" << Case.Height);
        QImage Picture(Case.Width, Case.Height, QImage::Format_RGB888);
        FillRandom(Picture.bits(), static_cast<int>(Picture.sizeInBytes()), unsigned(Case.Width));
        if (Case.Bright)
            for (int y = 0; y < Case.Height; ++y)
                for (int i = 0; i < 3 * Case.Width; ++i)
                    Picture.scanLine(y)[i] |= 0xf0;
        ExpectTheDefinition(Picture);
    }
}

TEST(FitToTile, UniformPicturesOfAnyShapeStayUniformAndAlphaNeverCounts)
{
    const QSize Sizes[] = {{1, 1}, {64, 64}, {63, 65}, {1000, 3}, {7, 500}};
    for (const QSize Size : Sizes) {
        SCOPED_TRACE(testing::Message() << Size.width() << "x" << Size.height());
        // Fully transparent, but storing a colour: the colour is what counts.
        QImage Picture(Size, QImage::Format_ARGB32);
        Picture.fill(qRgba(201, 13, 77, 0));
        const QImage Tile = FitToTile(Picture);
        ASSERT_EQ(Tile.size(), QSize(64, 64));
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X)
                ASSERT_EQ(Tile.pixel(X, Y), qRgb(201, 13, 77)) << "at " << X << "," << Y;
    }
}

// ---- --dither ---------------------------------------------------------------

// A horizontal grey ramp between the default palette's greys: how far, on
// average over the columns, a column's mean drawn grey lies from its own grey.
double MeanColumnError(const TSlotPixels &Pixels, const TPalette &Palette, const int *Greys)
{
    double Total = 0;
    for (int x = 0; x < 64; ++x) {
        double Sum = 0;
        for (int y = 0; y < 64; ++y) {
            const int Index = Pixels[PixelAddress(0, x, y)];
            Sum += (Palette.Red[Index] + Palette.Green[Index] + Palette.Blue[Index]) / 3.0;
        }
        Total += std::abs(Sum / 64 - Greys[x]);
    }
    return Total / 64;
}

TEST(DitherPictureIntoLevel0, GreyRampKeepsItsMeanBetterThanTheClosestColour)
{
    const TPalette Palette = DefaultTestPalette();
    int Greys[64];
    QImage Ramp(64, 64, QImage::Format_RGB888);
    for (int x = 0; x < 64; ++x) {
        Greys[x] = 40 + x; // across five steps of the palette's grey ramp
        for (int y = 0; y < 64; ++y)
            Ramp.setPixel(x, y, qRgb(Greys[x], Greys[x], Greys[x]));
    }
    TSlotPixels Closest{};
    QuantizePictureIntoLevel0(Closest, Ramp, Palette);
    TSlotPixels Dithered{};
    DitherPictureIntoLevel0(Dithered, Ramp, Palette);

    const double ClosestError = MeanColumnError(Closest, Palette, Greys);
    const double DitheredError = MeanColumnError(Dithered, Palette, Greys);
    EXPECT_GT(ClosestError, 2.0);
    EXPECT_LT(DitheredError, ClosestError / 2) << "closest " << ClosestError << ", dithered " << DitheredError;
}

TEST(DitherPictureIntoLevel0, PictureOfPaletteColoursIsTakenAsItIs)
{
    // No pixel has an error to pass on, so dithering changes nothing.
    const TPalette Palette = DistinctPalette();
    QImage Picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Picture.setPixel(x, y, EntryRgb(Palette, (x * 7 + y * 13) & 255));
    TSlotPixels Closest{};
    QuantizePictureIntoLevel0(Closest, Picture, Palette);
    TSlotPixels Dithered{};
    DitherPictureIntoLevel0(Dithered, Picture, Palette);
    EXPECT_EQ(Closest, Dithered);
}

TEST(DitherPictureIntoLevel0, ErrorRunsAheadAlongEvenRowsRightwardsAndOddRowsLeftwards)
{
    // Black, one dark grey (64) and white. A grey of 31 is drawn black and
    // passes 7/16 of 31 (13.6, so 14) to the next pixel along its row: a 20
    // there becomes 34, nearer 64 than 0. So the pixel after the 31 in the
    // direction of travel turns grey, and only that one.
    TPalette Palette;
    for (int i = 0; i < PaletteSize; ++i)
        Palette.Red[i] = Palette.Green[i] = Palette.Blue[i] = 252;
    Palette.Red[0] = Palette.Green[0] = Palette.Blue[0] = 0;
    Palette.Red[1] = Palette.Green[1] = Palette.Blue[1] = 64;

    QImage Picture(64, 64, QImage::Format_RGB32);
    Picture.fill(qRgb(0, 0, 0));
    auto Grey = [&Picture](int X, int Y, int Value) { Picture.setPixel(X, Y, qRgb(Value, Value, Value)); };
    Grey(0, 0, 31); // row 0 runs left to right
    Grey(1, 0, 20);
    Grey(63, 1, 31); // row 1 runs right to left
    Grey(62, 1, 20);
    Grey(61, 1, 20);

    TSlotPixels Pixels{};
    DitherPictureIntoLevel0(Pixels, Picture, Palette);
    EXPECT_EQ(Pixels[PixelAddress(0, 0, 0)], 0);
    EXPECT_EQ(Pixels[PixelAddress(0, 1, 0)], 1);
    EXPECT_EQ(Pixels[PixelAddress(0, 63, 1)], 0);
    EXPECT_EQ(Pixels[PixelAddress(0, 62, 1)], 1);
    // 62 then passes -30 * 7/16 on: 20 - 13 stays black.
    EXPECT_EQ(Pixels[PixelAddress(0, 61, 1)], 0);
}

TEST(DitherPictureIntoLevel0, EachOfTheFourSharesLandsWhereItBelongsOnEvenAndOddRows)
{
    // Black and the greys 128, 132, ... 252 (entries 1-32), every other entry
    // red, far from every grey. Grey 160, the background, is entry 9 and
    // carries no error. A probe of grey 60 is drawn black (nearer 0 than 128)
    // and passes on an error of 60, in sixteenths rounded to whole values:
    // 7/16 = 26.25 -> 26, 3/16 = 11.25 -> 11, 5/16 = 18.75 -> 19 and
    // 1/16 = 3.75 -> 4. Each neighbour starts at the grey that its own share
    // takes onto a grey of the palette, so each share shows as a grey of its
    // own, no further error arises, and any two shares swapped, or sent the
    // wrong way along a row, draw other greys.
    TPalette Palette;
    Palette.Red.fill(252);
    Palette.Red[0] = 0;
    for (int i = 1; i <= 32; ++i)
        Palette.Red[i] = Palette.Green[i] = Palette.Blue[i] = static_cast<std::uint8_t>(124 + 4 * i);
    auto Entry = [](int Grey) { return Grey == 0 ? 0 : (Grey - 128) / 4 + 1; };

    const struct {
        const char *Where;
        int X, Y;
        int Start, Drawn;
    } Pixels[] = {
        // Row 20 runs left to right: ahead is +x.
        {"probe on an even row", 10, 20, 60, 0},
        {"7/16 ahead", 11, 20, 162, 188},
        {"3/16 behind, below", 9, 21, 161, 172},
        {"5/16 below", 10, 21, 161, 180},
        {"1/16 ahead, below", 11, 21, 160, 164},
        // Row 41 runs right to left: ahead is -x.
        {"probe on an odd row", 50, 41, 60, 0},
        {"7/16 ahead", 49, 41, 162, 188},
        {"3/16 behind, below", 51, 42, 161, 172},
        {"5/16 below", 50, 42, 161, 180},
        {"1/16 ahead, below", 49, 42, 160, 164},
    };
    QImage Picture(64, 64, QImage::Format_RGB32);
    Picture.fill(qRgb(160, 160, 160));
    for (const auto &Pixel : Pixels)
        Picture.setPixel(Pixel.X, Pixel.Y, qRgb(Pixel.Start, Pixel.Start, Pixel.Start));

    TSlotPixels Tile{};
    DitherPictureIntoLevel0(Tile, Picture, Palette);
    for (const auto &Pixel : Pixels)
        EXPECT_EQ(Tile[PixelAddress(0, Pixel.X, Pixel.Y)], Entry(Pixel.Drawn))
            << Pixel.Where << " at " << Pixel.X << "," << Pixel.Y;
    int Background = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Background += Tile[PixelAddress(0, x, y)] == Entry(160) ? 1 : 0;
    EXPECT_EQ(Background, 64 * 64 - static_cast<int>(std::size(Pixels)));
}

TEST(ImportPictureIntoLevel0, WithoutOptionsIsTheEditorsImport)
{
    const TPalette Palette = DefaultTestPalette();
    QImage Picture(90, 50, QImage::Format_RGB888);
    FillRandom(Picture.bits(), static_cast<int>(Picture.sizeInBytes()), 5);
    TSlotPixels Editor{};
    QuantizePictureIntoLevel0(Editor, Picture, Palette);
    TSlotPixels Plain{};
    ImportPictureIntoLevel0(Plain, Picture, Palette, {});
    EXPECT_EQ(Plain, Editor);

    // --fit takes the whole picture: the top-left corner alone would differ.
    TSlotPixels Fitted{};
    ImportPictureIntoLevel0(Fitted, Picture, Palette, {.Fit = true, .Dither = false});
    TSlotPixels FromTile{};
    QuantizePictureIntoLevel0(FromTile, FitToTile(Picture), Palette);
    EXPECT_EQ(Fitted, FromTile);
    EXPECT_NE(Fitted, Editor);
}

} // namespace
