#include "Imaging.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixel words are stored as blue, green, red bytes");

namespace {

static_assert(TileSide % 8 == 0 && MipLevels[MipLevelCount - 1].Side % 8 == 0, "levels are drawn 8 pixels at a time");

// The palette as 64-bit words whose low three bytes are the pixel bytes (blue,
// green, red), taken afresh on every drawing.
struct TPixelTable {
    std::uint64_t Words[PaletteSize]{};

    explicit TPixelTable(const TPalette &Palette)
    {
        for (int i = 0; i < PaletteSize; ++i)
            Words[i] = Palette.Blue[i] | (Palette.Green[i] << 8) | (static_cast<std::uint32_t>(Palette.Red[i]) << 16);
    }
};

// Draws a square level of Side pixels with its top-left corner at Origin of a
// Format_BGR888 image that is known to contain it. Eight pixels at a time are
// packed into exactly 24 bytes and stored as three words: every level side is
// a multiple of 8, so nothing is written outside the level.
void DrawLevel(QImage &Image, QPoint Origin, std::span<const std::uint8_t> Level, int Side, const TPixelTable &Table)
{
    const std::uint64_t *T = Table.Words;
    const std::uint8_t *Bytes = Level.data();
    for (int y = 0; y < Side; ++y) {
        uchar *Row = Image.scanLine(Origin.y() + y) + 3 * Origin.x();
        const std::uint8_t *Source = Bytes + y * Side;
        for (int x = 0; x < Side; x += 8, Row += 24) {
            const std::uint64_t P0 = T[Source[x]], P1 = T[Source[x + 1]], P2 = T[Source[x + 2]], P3 = T[Source[x + 3]],
                                P4 = T[Source[x + 4]], P5 = T[Source[x + 5]], P6 = T[Source[x + 6]],
                                P7 = T[Source[x + 7]];
            const std::uint64_t First = P0 | P1 << 24 | P2 << 48;
            const std::uint64_t Second = P2 >> 16 | P3 << 8 | P4 << 32 | P5 << 56;
            const std::uint64_t Third = P5 >> 8 | P6 << 16 | P7 << 40;
            std::memcpy(Row, &First, 8);
            std::memcpy(Row + 8, &Second, 8);
            std::memcpy(Row + 16, &Third, 8);
        }
    }
}

void EnsureImage(QImage &Image, int Width, int Height)
{
    if (Image.width() != Width || Image.height() != Height || Image.format() != QImage::Format_BGR888)
        Image = QImage(Width, Height, QImage::Format_BGR888);
}

} // namespace

QImage MakeBlankAtlas()
{
    QImage Atlas(AtlasSide, AtlasSide, QImage::Format_BGR888);
    if (!Atlas.isNull())
        Atlas.fill(Qt::white);
    return Atlas;
}

void DrawAtlas(QImage &Atlas, const TFloorSet &Set, const TPalette &Palette)
{
    EnsureImage(Atlas, AtlasSide, AtlasSide);
    if (Atlas.isNull())
        return;
    const TPixelTable Table(Palette);
    for (int i = 0; i < SlotCount; ++i)
        DrawLevel(Atlas, TileOrigin(i), LevelBytes(Set.Textures[i].Pixels, 0), TileSide, Table);
}

void DrawPreview(QImage &Preview, const TSlotPixels &Pixels, const TPalette &Palette)
{
    EnsureImage(Preview, PreviewWidth, PreviewHeight);
    if (Preview.isNull())
        return;
    for (int y = 0; y < PreviewHeight; ++y)
        std::memset(Preview.scanLine(y), 0, 3 * PreviewWidth);
    const TPixelTable Table(Palette);
    // Level 0 on top; levels 1, 2, 3 side by side below it, top-aligned.
    static constexpr QPoint Origins[MipLevelCount] = {{0, 0}, {0, 64}, {32, 64}, {48, 64}};
    for (int Level = 0; Level < MipLevelCount; ++Level)
        DrawLevel(Preview, Origins[Level], LevelBytes(Pixels, Level), MipLevels[Level].Side, Table);
}

QImage RenderTexture(const TSlotPixels &Pixels, const TPalette &Palette)
{
    QImage Texture(TileSide, TileSide, QImage::Format_BGR888);
    if (Texture.isNull())
        return Texture;
    DrawLevel(Texture, {0, 0}, LevelBytes(Pixels, 0), TileSide, TPixelTable(Palette));
    return Texture;
}
