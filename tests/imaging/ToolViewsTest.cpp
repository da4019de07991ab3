/*
 * Tests for two kinds of tool view: the tiled preview of one mip level and the 16 x 16 palette
 * grid with its entry texts. The tests work out each expected pixel or string themselves. They
 * read slot bytes through PixelAddress and palette colours through EntryRgb, then compare the
 * result with what DrawTiledLevel, TiledPixelAt, TiledPixelText, DrawPaletteGrid,
 * FrameBrushEntries and PaletteEntryAt produce. Pictures are checked pixel by pixel through
 * PictureRgb, so every drawn picture must use a 32-bit-per-pixel format. The parameterised suites
 * cover four levels with three zooms, and sixteen hit-test points.
 */
#include "ToolViews.h"
#include "ImagingTestSupport.h"
#include "Painting.h"
#include "Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Starts from a zeroed slot and lets FillRandom overwrite all SlotPixelBytes bytes from Seed, so
// tests given different seeds get different pixel data.
TSlotPixels RandomSlot(unsigned Seed)
{
    TSlotPixels Pixels{};
    FillRandom(Pixels.data(), SlotPixelBytes, Seed);
    return Pixels;
}

QRgb PictureRgb(const QImage &Picture, int X, int Y)
{
    // Reinterprets scanline Y as 32-bit pixels and takes the X-th one, with no bounds check; this
    // is only meaningful for 32-bit formats such as Format_RGB32.
    return reinterpret_cast<const QRgb *>(Picture.constScanLine(Y))[X];
}

// --- tiled preview ---

class TiledPicture : public testing::TestWithParam<std::tuple<int, int>> {};

// Every picture pixel shows the level pixel that the repeat and the
// magnification put there, read straight from the slot bytes.
TEST_P(TiledPicture, ShowsTheLevelRepeatedOverTheWholeAreaPixelForPixel)
{
    // Level runs over 0..3 and Zoom over 1, 2 and 8, giving the twelve combinations instantiated
    // below.
    const auto [Level, Zoom] = GetParam();
    const TPalette Palette = DistinctPalette();
    const TSlotPixels Pixels = RandomSlot(40 + Level);
    QImage Picture;

    DrawTiledLevel(Picture, Pixels, Palette, Level, Zoom);

    // The picture is 192 * Zoom on each side whatever the level, which is three copies of level
    // 0's 64 pixels across and down.
    ASSERT_EQ(Picture.size(), QSize(192 * Zoom, 192 * Zoom));
    ASSERT_EQ(Picture.format(), QImage::Format_RGB32);
    // Picture pixels per level pixel along one axis, Zoom * 2^Level; for example, level 2 at zoom
    // 8 gives 32.
    const int Square = Zoom << Level;
    // The level's width in level pixels, for example 16 at level 2; Square * Side is always 64 *
    // Zoom, so every level's copy spans the same width.
    const int Side = 64 >> Level;
    for (int Y = 0; Y < 192 * Zoom; ++Y)
        for (int X = 0; X < 192 * Zoom; ++X) {
            // Dividing by Square finds the level pixel, and the modulo wraps it into the repeat.
            // For example, level 1 at zoom 2 with X = 200 gives 200 / 4 = 50, and 50 % 32 = 18.
            const int Index = Pixels[PixelAddress(Level, (X / Square) % Side, (Y / Square) % Side)];
            ASSERT_EQ(PictureRgb(Picture, X, Y), EntryRgb(Palette, Index)) << X << "," << Y;
        }
}

INSTANTIATE_TEST_SUITE_P(LevelsAndZooms, TiledPicture,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(1, 2, 8)));

// At zoom 2 a level-1 pixel is a 4 x 4 square and a copy of level 1 spans 128
// picture pixels, as a copy of level 0 does: one marked pixel shows 3 x 3 times.
TEST(DrawTiledLevel, OneLevelOnePixelBecomesNineSquaresAtZoomTwo)
{
    const TPalette Palette = DistinctPalette();
    TSlotPixels Pixels{};
    // Column 31 is the last column of level 1, whose side is 32, so this test also covers the
    // right edge of each copy.
    Pixels[PixelAddress(1, 31, 0)] = 9;
    Pixels[PixelAddress(0, 31, 0)] = 10; // other levels never show
    Pixels[PixelAddress(2, 15, 0)] = 11;
    QImage Picture;

    DrawTiledLevel(Picture, Pixels, Palette, 1, 2);

    // At zoom 2 the picture is 192 * 2 = 384 on each side.
    ASSERT_EQ(Picture.size(), QSize(384, 384));
    int Marked = 0;
    for (int Y = 0; Y < 384; ++Y)
        for (int X = 0; X < 384; ++X) {
            const QRgb Colour = PictureRgb(Picture, X, Y);
            // Every other slot byte is zero, so any colour other than entry 0's must come from the
            // marked pixel.
            if (Colour != EntryRgb(Palette, 0)) {
                ASSERT_EQ(Colour, EntryRgb(Palette, 9)) << X << "," << Y;
                // X % 128 gives the position inside one copy, and dividing by the 4-pixel square
                // gives the level column, which must be 31.
                ASSERT_EQ(X % 128 / 4, 31) << X << "," << Y;
                ASSERT_EQ(Y % 128 / 4, 0) << X << "," << Y;
                ++Marked;
            }
        }
    // There are 3 x 3 copies, and each copy shows a 4 x 4 square, so 9 * 16 = 144 pixels are
    // marked.
    EXPECT_EQ(Marked, 9 * 16);
}

TEST(DrawTiledLevel, ReusesOrReplacesThePictureAsTheZoomChanges)
{
    const TPalette Palette = DistinctPalette();
    const TSlotPixels Pixels = RandomSlot(7);
    QImage Expected;
    DrawTiledLevel(Expected, Pixels, Palette, 2, 3);

    // The picture starts at the wrong size and format, so the first draw must replace it; the
    // result is 192 * 8 = 1536 square.
    QImage Picture(10, 10, QImage::Format_ARGB32);
    DrawTiledLevel(Picture, Pixels, Palette, 0, 8);
    EXPECT_EQ(Picture.size(), QSize(1536, 1536));
    // Redrawing at another level and zoom must give exactly what a fresh picture gets, so no
    // earlier content may show through.
    DrawTiledLevel(Picture, Pixels, Palette, 2, 3);
    EXPECT_EQ(Picture, Expected);

    // The zoom stays at 3, so the size stays the same and the buffer must be reused, as the
    // unchanged bits pointer shows.
    const uchar *Before = Picture.constBits();
    DrawTiledLevel(Picture, RandomSlot(8), Palette, 0, 3);
    EXPECT_EQ(Picture.constBits(), Before);
    // The reused buffer still holds new content, drawn from a different slot and level.
    EXPECT_NE(Picture, Expected);
}

// Point is a picture coordinate, and Expected is the level pixel under it, or (-1, -1) when the
// point falls outside the picture.
struct TPointCase {
    int Level;
    int Zoom;
    QPoint Point;
    QPoint Expected;
};

// gtest calls this overload to print a failing parameter readably.
void PrintTo(const TPointCase &Case, std::ostream *Out)
{
    *Out << "level " << Case.Level << " zoom " << Case.Zoom << " at " << Case.Point.x() << "," << Case.Point.y();
}

class TiledPoint : public testing::TestWithParam<TPointCase> {};

TEST_P(TiledPoint, NamesTheLevelPixelUnderThePoint)
{
    const TPointCase &Case = GetParam();
    EXPECT_EQ(TiledPixelAt(Case.Level, Case.Zoom, Case.Point), Case.Expected);
}

// Worked cases: at level 0, zoom 2, (128, 3) gives 128 / 2 = 64, which wraps to 0, and 3 / 2 = 1,
// so (0, 1). At level 3, zoom 8, the square is 64 and the side is 8, so 511 maps to 7 while 512
// wraps to 0. Point 384 at zoom 2, and 1536 at zoom 8, lie just past the picture.
INSTANTIATE_TEST_SUITE_P(Cases, TiledPoint,
                         testing::Values(TPointCase{0, 2, {0, 0}, {0, 0}}, TPointCase{0, 2, {1, 1}, {0, 0}},
                                         TPointCase{0, 2, {2, 0}, {1, 0}}, TPointCase{0, 2, {127, 127}, {63, 63}},
                                         TPointCase{0, 2, {128, 3}, {0, 1}}, TPointCase{0, 2, {383, 383}, {63, 63}},
                                         TPointCase{0, 2, {384, 0}, {-1, -1}}, TPointCase{0, 2, {0, 384}, {-1, -1}},
                                         TPointCase{0, 2, {-1, 5}, {-1, -1}}, TPointCase{0, 1, {24, 104}, {24, 40}},
                                         TPointCase{1, 1, {3, 5}, {1, 2}}, TPointCase{1, 2, {124, 0}, {31, 0}},
                                         TPointCase{3, 8, {511, 0}, {7, 0}}, TPointCase{3, 8, {512, 0}, {0, 0}},
                                         TPointCase{3, 8, {1535, 1535}, {7, 7}},
                                         TPointCase{3, 8, {1536, 0}, {-1, -1}}));

// TiledPixelText takes level pixel coordinates rather than picture points, and returns an empty
// string when the coordinates are outside the level.
TEST(TiledPixelText, NamesPositionIndexAndColourOrNothingOutsideTheLevel)
{
    TPalette Palette = DefaultTestPalette();
    Palette.Red[37] = 148;
    Palette.Green[37] = 20;
    Palette.Blue[37] = 20;
    TSlotPixels Pixels{};
    Pixels[PixelAddress(0, 12, 40)] = 37;
    Pixels[PixelAddress(2, 15, 15)] = 37;

    EXPECT_EQ(TiledPixelText(Pixels, Palette, 0, {12, 40}), u"x 12, y 40 — index 37 (148, 20, 20)"_s);
    EXPECT_EQ(TiledPixelText(Pixels, Palette, 2, {15, 15}), u"x 15, y 15 — index 37 (148, 20, 20)"_s);
    // The slot is zeroed, so an unmarked pixel shows index 0 with whatever colour entry 0 has.
    EXPECT_EQ(TiledPixelText(Pixels, Palette, 2, {3, 0}),
              u"x 3, y 0 — index 0 ("_s + QString::number(Palette.Red[0]) + u", "_s + QString::number(Palette.Green[0])
                  + u", "_s + QString::number(Palette.Blue[0]) + u")"_s);
    // Level 2 is 16 pixels wide, so x = 16 is one past its edge; (-1, -1) below is the value
    // TiledPixelAt gives outside the picture.
    EXPECT_EQ(TiledPixelText(Pixels, Palette, 2, {16, 0}), QString());
    EXPECT_EQ(TiledPixelText(Pixels, Palette, 0, {-1, -1}), QString());
}

// --- palette ---

TEST(UsedEntries, CountsLevelZeroOnly)
{
    TSlotPixels Pixels{};
    // Every byte from level 1 onward is set to 77, so any count that read those levels would
    // include 77.
    std::fill(Pixels.begin() + MipLevels[1].FirstByte, Pixels.end(), 77);
    Pixels[PixelAddress(0, 0, 0)] = 5;
    Pixels[PixelAddress(0, 63, 0)] = 200;
    Pixels[PixelAddress(0, 63, 63)] = 255;

    const TEntrySet Used = UsedEntries(Pixels);

    // The count includes 0, because the rest of level zero stays zeroed.
    EXPECT_EQ(Used.count(), 4u); // and 0 everywhere else
    EXPECT_TRUE(Used.test(0) && Used.test(5) && Used.test(200) && Used.test(255));
    EXPECT_FALSE(Used.test(77));
}

TEST(UsedEntries, FindsAllWhenLevelZeroHoldsEveryIndex)
{
    TSlotPixels Pixels{};
    // The first 4096 bytes are the 64 x 64 level zero. Because 7 is odd, i * 7 mod 256 reaches
    // every byte value as i runs from 0 to 255.
    for (int i = 0; i < 4096; ++i)
        Pixels[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(UsedEntries(Pixels).count(), 256u);
}

TEST(SameColourEntries, ListsTheSharedColoursOfTheDefaultPalette)
{
    // Each entry's list names the other entries with exactly the same colour, in ascending order;
    // an entry whose colour is unique gets an empty list.
    const TSameColours Same = SameColourEntries(DefaultTestPalette());

    const std::map<int, std::vector<std::uint8_t>> Expected = {
        {2, {128}},       {128, {2}},       {3, {129}},       {129, {3}},   {25, {27}},
        {27, {25}},       {31, {80}},       {80, {31}},       {60, {165}},  {165, {60}},
        {96, {112, 192}}, {112, {96, 192}}, {192, {96, 112}}, {254, {255}}, {255, {254}},
    };
    for (int i = 0; i < PaletteSize; ++i) {
        const auto Found = Expected.find(i);
        EXPECT_EQ(Same[i], Found == Expected.end() ? std::vector<std::uint8_t>() : Found->second) << "entry " << i;
    }
}

TEST(SameColourEntries, ComparesAllThreeChannels)
{
    // DistinctPalette has no repeated colours, so every list starts out empty.
    TPalette Palette = DistinctPalette();
    const TSameColours None = SameColourEntries(Palette);
    EXPECT_TRUE(std::all_of(None.begin(), None.end(), [](const auto &Same) { return Same.empty(); }));

    // Entry 17 differs from entry 1 in green only, entry 2 in red only.
    Palette.Green[17] = Palette.Green[1];
    Palette.Red[2] = Palette.Red[1];
    // After the two edits, entries 2 and 17 both match entry 1 in all three channels.
    EXPECT_EQ(SameColourEntries(Palette)[1], (std::vector<std::uint8_t>{2, 17}));
    // A difference in one channel is enough to end a match, so 17 drops out of entry 1's list and
    // its own list becomes empty.
    Palette.Blue[17] = 4;
    EXPECT_EQ(SameColourEntries(Palette)[1], (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(SameColourEntries(Palette)[17], std::vector<std::uint8_t>());
}

TEST(EntryText, NamesTheColourAndEveryEntryThatSharesIt)
{
    const TPalette Palette = DefaultTestPalette();
    const TSameColours Same = SameColourEntries(Palette);
    TPalette Custom = Palette;
    Custom.Red[37] = 148;
    Custom.Green[37] = 20;
    Custom.Blue[37] = 20;

    // An empty shared list adds no " — same as" suffix.
    EXPECT_EQ(EntryText(Custom, 37, {}), u"index 37: 148, 20, 20"_s);
    EXPECT_EQ(EntryText(Palette, 60, Same[60]), u"index 60: 100, 8, 8 — same as 165"_s);
    EXPECT_EQ(EntryText(Palette, 96, Same[96]), u"index 96: 20, 20, 12 — same as 112, 192"_s);
    // 256 is past the last entry, so the text is empty.
    EXPECT_EQ(EntryText(Palette, 256, {}), QString());
}

TEST(UsedEntriesText, SaysHowManyEntries)
{
    // A count of 1 takes the singular "entry".
    EXPECT_EQ(UsedEntriesText(1), u"The slot uses 1 distinct entry"_s);
    EXPECT_EQ(UsedEntriesText(23), u"The slot uses 23 distinct entries"_s);
    EXPECT_EQ(UsedEntriesText(256), u"The slot uses 256 distinct entries"_s);
}

// Every point of the grid is either a grid line or inside the swatch that
// PaletteEntryAt names, in that entry's colour.
TEST(DrawPaletteGrid, UnmarkedGridShowsEveryEntryWhereItsPointsSayIs)
{
    const TPalette Palette = DistinctPalette();
    // The cell sizes cover a small one, the default and a large one. Each cell is its swatch plus
    // one grid line, so a 17 cell gives a 16 x 16 swatch.
    for (const int Cell : {17, DefaultPaletteCell, 42}) {
        QImage Picture;
        DrawPaletteGrid(Picture, Palette, {}, Cell);
        // The extra pixel is the closing grid line on the right and bottom; for example, a 17 cell
        // gives 273.
        ASSERT_EQ(Picture.size(), QSize(16 * Cell + 1, 16 * Cell + 1));
        std::array<int, PaletteSize> Area{};
        for (int Y = 0; Y < Picture.height(); ++Y)
            for (int X = 0; X < Picture.width(); ++X) {
                const int Entry = PaletteEntryAt(Cell, {X, Y});
                // PaletteEntryAt returns -1 on grid lines, and those pixels must be
                // GridLineColour.
                const QRgb Expected = Entry < 0 ? GridLineColour : EntryRgb(Palette, Entry);
                ASSERT_EQ(PictureRgb(Picture, X, Y), Expected) << Cell << ": " << X << "," << Y;
                if (Entry >= 0)
                    ++Area[Entry];
            }
        // Square swatches of at least 16 x 16, index 0 top left and row by row.
        for (int i = 0; i < PaletteSize; ++i)
            ASSERT_EQ(Area[i], (Cell - 1) * (Cell - 1)) << i;
        // Swatch interiors start one pixel past a grid line, so (1, 1) is entry 0, the next column
        // is entry 1 and the next row is entry 16.
        EXPECT_EQ(PaletteEntryAt(Cell, {1, 1}), 0);
        EXPECT_EQ(PaletteEntryAt(Cell, {Cell + 1, 1}), 1);
        EXPECT_EQ(PaletteEntryAt(Cell, {1, Cell + 1}), 16);
        // The last interior pixel before the closing grid line belongs to entry 255.
        EXPECT_EQ(PaletteEntryAt(Cell, {16 * Cell - 1, 16 * Cell - 1}), 255);
    }
}

TEST(DrawPaletteGrid, FramesMarkedEntriesBlackOutsideWhiteInside)
{
    TPalette Palette = DistinctPalette();
    // A white and a black entry: the frame must show on both.
    Palette.Red[0] = Palette.Green[0] = Palette.Blue[0] = 252;
    // 252 is used as white here. With a white and a black swatch, each ring of the frame lands on
    // a swatch of its own colour once.
    Palette.Red[255] = Palette.Green[255] = Palette.Blue[255] = 0;
    TEntrySet Marked;
    Marked.set(0);
    Marked.set(37);
    Marked.set(255);
    QImage Picture;

    DrawPaletteGrid(Picture, Palette, Marked, DefaultPaletteCell);

    // The frame is 2 pixels of black outside and 2 of white inside, taken at the default cell
    // size.
    const int Ring = 2;
    for (int i = 0; i < PaletteSize; ++i) {
        // Swatch origin, one pixel past the grid line at the cell's left and top.
        const int Left = (i % 16) * DefaultPaletteCell + 1;
        const int Top = (i / 16) * DefaultPaletteCell + 1;
        const int Middle = DefaultPaletteCell / 2;
        EXPECT_EQ(PictureRgb(Picture, Left + Middle, Top + Middle), EntryRgb(Palette, i)) << i;
        if (!Marked.test(i)) {
            // An unmarked swatch keeps its own colour right into its corner.
            EXPECT_EQ(PictureRgb(Picture, Left, Top), EntryRgb(Palette, i)) << i;
            continue;
        }
        // r steps inward from each of the four edges: the first Ring pixels are black and the next
        // Ring are white. Far mirrors r from the swatch's last pixel at Left + Cell - 2.
        for (int r = 0; r < 2 * Ring; ++r) {
            const QRgb Ringed = r < Ring ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            const int Far = DefaultPaletteCell - 2 - r;
            EXPECT_EQ(PictureRgb(Picture, Left + r, Top + Middle), Ringed) << i << " ring " << r;
            EXPECT_EQ(PictureRgb(Picture, Left + Far, Top + Middle), Ringed) << i << " ring " << r;
            EXPECT_EQ(PictureRgb(Picture, Left + Middle, Top + r), Ringed) << i << " ring " << r;
            EXPECT_EQ(PictureRgb(Picture, Left + Middle, Top + Far), Ringed) << i << " ring " << r;
        }
        // Past both rings, the swatch colour shows again.
        EXPECT_EQ(PictureRgb(Picture, Left + 2 * Ring, Top + 2 * Ring), EntryRgb(Palette, i)) << i;
    }
}

// The brush's rings show on a swatch of any colour, their own included: a
// red ring on a red swatch still has a ring beside it that stands out.
TEST(FrameBrushEntries, EachRingShowsOnEverySwatch)
{
    TPalette Palette;
    // Starts from the default table, then overwrites the first six entries with colours that one
    // ring alone could fade into.
    ResetPalette(Palette);
    // The colours of the rings themselves, and the greys where black or white would fade.
    const QRgb Hard[] = {PrimaryFrameColour,  SecondaryFrameColour, qRgb(128, 128, 128),
                         qRgb(124, 124, 124), qRgb(252, 252, 252),  qRgb(0, 0, 0)};
    for (int i = 0; i < int(std::size(Hard)); ++i) {
        Palette.Red[i] = static_cast<std::uint8_t>(qRed(Hard[i]));
        Palette.Green[i] = static_cast<std::uint8_t>(qGreen(Hard[i]));
        Palette.Blue[i] = static_cast<std::uint8_t>(qBlue(Hard[i]));
    }
    const int Cell = DefaultPaletteCell;
    // The test's own ring width, one tenth of the cell and at least 1, used only to pick the band
    // it samples.
    const int Ring = std::max(1, Cell / 10);
    for (const bool Used : {false, true})
        for (const bool Primary : {false, true})
            for (int Entry = 0; Entry < PaletteSize; ++Entry) {
                TEntrySet Marked;
                if (Used)
                    Marked.set(Entry);
                QImage Picture;
                DrawPaletteGrid(Picture, Palette, Marked, Cell);
                // The neighbouring entry takes the other brush role, so Entry is tried as primary
                // and as secondary, with 255 wrapping to 0.
                const int Other = (Entry + 1) % PaletteSize;
                if (Primary)
                    FrameBrushEntries(Picture, Cell, Entry, Other);
                else
                    FrameBrushEntries(Picture, Cell, Other, Entry);
                const QRgb Swatch = EntryRgb(Palette, Entry);
                const int Left = (Entry % 16) * Cell + 1;
                // This is the swatch's middle row; Left is its first interior column.
                const int Middle = (Entry / 16) * Cell + Cell / 2;
                int Contrast = 0;
                // Samples the band from 2 * Ring to 4 * Ring - 1 pixels in from the left edge. At
                // least one pixel there must differ from the swatch by 100 grey levels.
                for (int r = 2 * Ring; r < 4 * Ring; ++r) {
                    const QRgb Shown = PictureRgb(Picture, Left + r, Middle);
                    Contrast = std::max(Contrast, std::abs(qGray(Shown) - qGray(Swatch)));
                }
                EXPECT_GE(Contrast, 100) << "entry " << Entry << (Primary ? ", primary" : ", secondary")
                                         << (Used ? ", used" : "");
                // The swatch itself still shows inside.
                EXPECT_EQ(PictureRgb(Picture, Left + 4 * Ring, Middle), Swatch) << Entry;
            }
}

TEST(PaletteEntryAt, IsNothingOnGridLinesAndOutside)
{
    const int Cell = DefaultPaletteCell;
    // These points are grid lines at 0, Cell and 2 * Cell, points at -1, the closing line at 16 *
    // Cell and points past the picture.
    for (const QPoint Point : {QPoint(0, 5), QPoint(5, 0), QPoint(Cell, 5), QPoint(5, 2 * Cell), QPoint(-1, 5),
                               QPoint(5, -1), QPoint(16 * Cell, 5), QPoint(16 * Cell + 1, 5), QPoint(5, 16 * Cell + 3)})
        EXPECT_EQ(PaletteEntryAt(Cell, Point), -1) << Point.x() << "," << Point.y();
}

} // namespace
