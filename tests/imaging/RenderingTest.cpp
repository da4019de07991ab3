/*
 * Checks the renderers of a 512x512 atlas that lays out 64 texture slots in rows of eight tiles.
 * It covers the mapping between slots and tile positions, the blank atlas, DrawAtlas writing each
 * slot's level 0 as BGR888 bytes, and DrawPreview placing four mip levels on black in a 64x96
 * image. It also checks that RenderTexture matches the atlas tile of the same slot. Slot contents
 * come from seeded random fills, and the expected colours are looked up in the palette here rather
 * than by the code under test.
 */
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The document is large; keep it off the test's stack.
std::unique_ptr<TFloorSet> RandomSet(unsigned Seed)
{
    auto Set = std::make_unique<TFloorSet>();
    // Each slot gets its own seed so that neighbouring tiles differ and a tile drawn in the wrong
    // place would be caught.
    for (int i = 0; i < SlotCount; ++i)
        FillRandom(Set->Textures[i].Pixels.data(), SlotPixelBytes, Seed + static_cast<unsigned>(i));
    return Set;
}

TEST(AtlasGeometry, TilesRunInRowsOfEightAndPointsFindTheirSlot)
{
    const struct {
        int Slot;
        QPoint Origin;
    } Tiles[] = {{0, {0, 0}}, {1, {64, 0}}, {7, {448, 0}}, {8, {0, 64}}, {27, {192, 192}}, {63, {448, 448}}};
    for (const auto &Tile : Tiles)
        EXPECT_EQ(TileOrigin(Tile.Slot), Tile.Origin) << "slot " << Tile.Slot;

    // Every pixel of a tile, corners included, belongs to that tile's slot.
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        const QPoint Origin = TileOrigin(Slot);
        for (const QPoint Corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)})
            ASSERT_EQ(SlotAtPoint(Origin.x() + Corner.x(), Origin.y() + Corner.y()), Slot)
                << Corner.x() << "," << Corner.y();
    }
    // 512 is one past the last pixel; (512, 511) is out on x alone and (-64, -64) is a whole tile
    // outside.
    const QPoint Outside[] = {{-1, 0}, {0, -1}, {512, 0}, {0, 512}, {512, 511}, {-64, -64}, {1000, 1000}};
    for (const QPoint Point : Outside)
        EXPECT_EQ(SlotAtPoint(Point.x(), Point.y()), -1) << Point.x() << "," << Point.y();
}

TEST(MakeBlankAtlas, IsWhite24Bit512Square)
{
    const QImage Atlas = MakeBlankAtlas();
    ASSERT_EQ(Atlas.size(), QSize(512, 512));
    EXPECT_EQ(Atlas.format(), QImage::Format_BGR888);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(Atlas.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(DrawAtlas, EveryTileShowsLevel0OfItsSlotInBlueGreenRedBytes)
{
    const TPalette Palette = DistinctPalette();
    const auto Set = RandomSet(100);
    QImage Atlas = MakeBlankAtlas();

    DrawAtlas(Atlas, *Set, Palette);

    ASSERT_EQ(Atlas.size(), QSize(512, 512));
    ASSERT_EQ(Atlas.format(), QImage::Format_BGR888);
    for (int y = 0; y < 512; ++y) {
        // Raw bytes are read so that the channel order is checked directly: blue, then green, then
        // red.
        const uchar *Row = Atlas.constScanLine(y);
        for (int x = 0; x < 512; ++x) {
            // For example, (133, 67) falls in slot 1 * 8 + 2 = 10 at tile pixel (5, 3), the same
            // point the next test marks.
            const int Slot = (y / 64) * 8 + x / 64;
            const int Index = Set->Textures[Slot].Pixels[PixelAddress(0, x % 64, y % 64)];
            ASSERT_EQ(Row[3 * x], Palette.Blue[Index]) << x << "," << y;
            ASSERT_EQ(Row[3 * x + 1], Palette.Green[Index]) << x << "," << y;
            ASSERT_EQ(Row[3 * x + 2], Palette.Red[Index]) << x << "," << y;
        }
    }
}

TEST(DrawAtlas, PlacesSlotTenPixelFiveThreeAtColumn133Row67)
{
    TPalette Palette = DefaultTestPalette();
    // Entry 200 gets a colour that the test expects on exactly one atlas pixel, so the count at
    // the end can find the mark.
    Palette.Blue[200] = 8;
    Palette.Green[200] = 16;
    Palette.Red[200] = 252;
    auto Set = std::make_unique<TFloorSet>();
    Set->Textures[10].Pixels[PixelAddress(0, 5, 3)] = 200;
    // Byte 4096 is the first byte of level 1; the count of one shows it was not drawn.
    Set->Textures[10].Pixels[4096] = 200; // level 1 never reaches the atlas
    QImage Atlas = MakeBlankAtlas();

    DrawAtlas(Atlas, *Set, Palette);

    const uchar *Pixel = Atlas.constScanLine(67) + 3 * 133;
    EXPECT_EQ(Pixel[0], 8);
    EXPECT_EQ(Pixel[1], 16);
    EXPECT_EQ(Pixel[2], 252);
    // qRgb lists red first, the reverse of the stored bytes checked just above.
    EXPECT_EQ(Atlas.pixel(133, 67), qRgb(252, 16, 8));
    int Marked = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            Marked += Atlas.pixel(x, y) == qRgb(252, 16, 8);
    EXPECT_EQ(Marked, 1);
}

TEST(DrawAtlas, ReplacesAnImageOfTheWrongShape)
{
    const TPalette Palette = DistinctPalette();
    const auto Set = RandomSet(200);
    QImage Expected = MakeBlankAtlas();
    DrawAtlas(Expected, *Set, Palette);

    // A null image and a 10x10 ARGB32 image must both end up equal to an atlas drawn on
    // MakeBlankAtlas.
    QImage FromNull;
    DrawAtlas(FromNull, *Set, Palette);
    EXPECT_EQ(FromNull, Expected);

    QImage Small(10, 10, QImage::Format_ARGB32);
    DrawAtlas(Small, *Set, Palette);
    EXPECT_EQ(Small, Expected);
}

// Which level, if any, shows at preview pixel (x, y); -1 for black.
int PreviewLevelAt(int x, int y, int &LevelX, int &LevelY)
{
    struct TArea {
        int Left, Top, Side;
    };
    // Level 0 fills the top 64x64; levels 1 to 3 sit side by side from row 64. For example, (40,
    // 70) is level 2 at (8, 6).
    static constexpr TArea Areas[MipLevelCount] = {{0, 0, 64}, {0, 64, 32}, {32, 64, 16}, {48, 64, 8}};
    for (int L = 0; L < MipLevelCount; ++L) {
        const TArea &A = Areas[L];
        if (x >= A.Left && x < A.Left + A.Side && y >= A.Top && y < A.Top + A.Side) {
            LevelX = x - A.Left;
            LevelY = y - A.Top;
            return L;
        }
    }
    // Cells no level covers, such as (60, 64) or (40, 80), are the black background.
    return -1;
}

TEST(DrawPreview, ShowsFourLevelsOnBlackOverAnyEarlierContent)
{
    // No entry of this palette is black, so black can only come from the fill.
    const TPalette Palette = DistinctPalette();
    TSlotPixels Pixels{};
    FillRandom(Pixels.data(), SlotPixelBytes, 6);
    // A white start means any pixel DrawPreview skipped would fail the black or palette check.
    QImage Preview(PreviewWidth, PreviewHeight, QImage::Format_BGR888);
    Preview.fill(Qt::white);

    // The second run draws new random pixels over the first result, which shows that earlier
    // content is fully replaced.
    for (int Run = 0; Run < 2; ++Run) {
        SCOPED_TRACE(Run);
        DrawPreview(Preview, Pixels, Palette);
        ASSERT_EQ(Preview.size(), QSize(64, 96));
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 64; ++x) {
                int LX = 0, LY = 0;
                const int L = PreviewLevelAt(x, y, LX, LY);
                const QRgb Expected = L < 0 ? qRgb(0, 0, 0) : EntryRgb(Palette, Pixels[PixelAddress(L, LX, LY)]);
                ASSERT_EQ(Preview.pixel(x, y), Expected) << x << "," << y;
            }
        FillRandom(Pixels.data(), SlotPixelBytes, 7);
    }
}

TEST(DrawPreview, ZeroSlotWithDefaultPaletteIsEntryZeroOnBlack)
{
    // A null image is turned into the 64x96 preview by the drawing call.
    QImage Preview; // made by the first drawing
    DrawPreview(Preview, TSlotPixels{}, DefaultTestPalette());
    ASSERT_EQ(Preview.size(), QSize(64, 96));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x) {
            int LX = 0, LY = 0;
            // Every index is 0, and the test expects entry 0 of the default palette to be (4, 4,
            // 4).
            const QRgb Expected = PreviewLevelAt(x, y, LX, LY) < 0 ? qRgb(0, 0, 0) : qRgb(4, 4, 4);
            ASSERT_EQ(Preview.pixel(x, y), Expected) << x << "," << y;
        }
}

TEST(RenderTexture, EqualsTheAtlasTileOfTheSameSlot)
{
    TPalette Palette = DistinctPalette();
    Palette.Blue[9] = 8;
    Palette.Green[9] = 16;
    Palette.Red[9] = 252;
    auto Set = RandomSet(300);
    // A known colour at pixel (0, 0) of the last slot gives an absolute check, at the end, beyond
    // the comparison with the atlas.
    Set->Textures[63].Pixels[0] = 9;
    QImage Atlas = MakeBlankAtlas();
    DrawAtlas(Atlas, *Set, Palette);

    for (int Slot : {0, 9, 10, 63}) {
        SCOPED_TRACE(Slot);
        const QImage Texture = RenderTexture(Set->Textures[Slot].Pixels, Palette);
        ASSERT_EQ(Texture.size(), QSize(64, 64));
        // 24 bits with no alpha channel, the same depth as the BGR888 atlas.
        EXPECT_EQ(Texture.depth(), 24);
        EXPECT_FALSE(Texture.hasAlphaChannel());
        const int Left = (Slot % 8) * 64, Top = (Slot / 8) * 64;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(Texture.pixel(x, y), Atlas.pixel(Left + x, Top + y)) << x << "," << y;
    }
    EXPECT_EQ(RenderTexture(Set->Textures[63].Pixels, Palette).pixel(0, 0), qRgb(252, 16, 8));
}

} // namespace
