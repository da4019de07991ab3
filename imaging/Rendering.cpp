#include "Imaging.h"

#include <cstring>

namespace {

// The palette interleaved as pixel bytes (blue, green, red), taken afresh on
// every drawing so that each pixel is a single 3-byte copy.
struct TPixelTable {
    std::uint8_t Bytes[PaletteSize * 3];

    explicit TPixelTable(const TPalette &Palette)
    {
        for (int i = 0; i < PaletteSize; ++i) {
            Bytes[3 * i] = Palette.Blue[i];
            Bytes[3 * i + 1] = Palette.Green[i];
            Bytes[3 * i + 2] = Palette.Red[i];
        }
    }

    void Copy(uchar *Target, std::uint8_t Index) const { std::memcpy(Target, Bytes + 3 * Index, 3); }
};

// Draws a square level of Side pixels with its top-left corner at (Left, Top)
// of a Format_BGR888 image that is known to contain it.
void DrawLevel(QImage &Image, int Left, int Top, const std::uint8_t *Level, int Side, const TPixelTable &Table)
{
    for (int y = 0; y < Side; ++y) {
        uchar *Row = Image.scanLine(Top + y) + 3 * Left;
        const std::uint8_t *Source = Level + y * Side;
        for (int x = 0; x < Side; ++x)
            Table.Copy(Row + 3 * x, Source[x]);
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
        DrawLevel(Atlas, (i % 8) * TileSide, (i / 8) * TileSide, Set.Textures[i].Pixels.data(), TileSide, Table);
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
    static constexpr int Left[MipLevelCount] = {0, 0, 32, 48};
    static constexpr int Top[MipLevelCount] = {0, 64, 64, 64};
    for (int Level = 0; Level < MipLevelCount; ++Level)
        DrawLevel(Preview, Left[Level], Top[Level], Pixels.data() + MipLevels[Level].FirstByte,
                  MipLevels[Level].Side, Table);
}

QImage RenderTexture(const TSlotPixels &Pixels, const TPalette &Palette)
{
    QImage Texture(TileSide, TileSide, QImage::Format_BGR888);
    if (Texture.isNull())
        return Texture;
    DrawLevel(Texture, 0, 0, Pixels.data(), TileSide, TPixelTable(Palette));
    return Texture;
}
