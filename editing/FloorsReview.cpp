/*
 * Draws review pictures for a diff or a merge. SideBySide renders each set's atlas into one reused
 * atlas image and copies it into a wide picture. It then halves the brightness of unmarked tiles
 * and frames the marked ones in red. DiffReviewPicture marks slots that differ between two sets.
 * MergeReviewPicture marks slots that any side changed from the base, then overlays magenta frames
 * and conflicting level 0 pixels on the result atlas.
 */
#include "FloorsReview.h"

#include "FloorsDiff.h"
#include "Imaging.h"

#include <QPainter>

#include <array>
#include <vector>

namespace {

const QColor Red(255, 0, 0);
const QColor Magenta(255, 0, 255);
constexpr int FrameWidth = 2;

void DimTile(QImage &Picture, QPoint Origin)
{
    // Raw bytes are written, 3 per pixel as in Format_BGR888, halving each channel so that 200
    // becomes 100.
    for (int y = 0; y < TileSide; ++y) {
        uchar *Row = Picture.scanLine(Origin.y() + y) + Origin.x() * 3;
        for (int i = 0; i < TileSide * 3; ++i)
            Row[i] = static_cast<uchar>(Row[i] / 2);
    }
}

void FrameTile(QPainter &Painter, QPoint Origin, const QColor &Colour)
{
    const QRect Tile(Origin, QSize(TileSide, TileSide));
    // Four strips FrameWidth thick run along the inside edges of the tile. QRect::bottom is top
    // plus height minus 1, so bottom - FrameWidth + 1 is the first of the last two rows.
    Painter.fillRect(QRect(Tile.topLeft(), QSize(TileSide, FrameWidth)), Colour);
    Painter.fillRect(QRect(Tile.left(), Tile.bottom() - FrameWidth + 1, TileSide, FrameWidth), Colour);
    Painter.fillRect(QRect(Tile.topLeft(), QSize(FrameWidth, TileSide)), Colour);
    Painter.fillRect(QRect(Tile.right() - FrameWidth + 1, Tile.top(), FrameWidth, TileSide), Colour);
}

// The atlases side by side on black, with tiles dimmed where Changed is false
// and framed in red where it is true.
QImage SideBySide(const std::vector<const TFloorSet *> &Sets, const std::array<bool, SlotCount> &Changed,
                  const TPalette &Palette)
{
    const int Count = int(Sets.size());
    // The width holds every atlas plus one gap between neighbours, so two sets take 2 * AtlasSide
    // + 8.
    QImage Picture(Count * AtlasSide + (Count - 1) * ReviewGap, AtlasSide, QImage::Format_BGR888);
    QImage Atlas = MakeBlankAtlas();
    // A picture that could not be allocated is null, and is drawn into by nobody.
    if (Picture.isNull() || Atlas.isNull())
        return {};
    Picture.fill(Qt::black);
    for (int k = 0; k < Count; ++k) {
        DrawAtlas(Atlas, *Sets[k], Palette);
        const QPoint Left(k * (AtlasSide + ReviewGap), 0);
        {
            // This painter ends with its block, before the tiles are dimmed through scanLine.
            QPainter Painter(&Picture);
            Painter.drawImage(Left, Atlas);
        }
        for (int i = 0; i < SlotCount; ++i)
            if (!Changed[i])
                DimTile(Picture, Left + TileOrigin(i));
        // Frames are drawn after the dimming, so they keep full red.
        QPainter Painter(&Picture);
        for (int i = 0; i < SlotCount; ++i)
            if (Changed[i])
                FrameTile(Painter, Left + TileOrigin(i), Red);
    }
    return Picture;
}

} // namespace

QImage DiffReviewPicture(const TFloorSet &A, const TFloorSet &B, const TPalette &Palette)
{
    std::array<bool, SlotCount> Changed{};
    for (int i = 0; i < SlotCount; ++i)
        Changed[i] = SlotDiffers(A, B, i);
    return SideBySide({&A, &B}, Changed, Palette);
}

QImage MergeReviewPicture(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                          const TFloorSet &Result, const TMergeReport &Report, const TPalette &Palette)
{
    std::array<bool, SlotCount> Changed{};
    // A slot is marked if ours, theirs or the result differs from the base, so the same tiles are
    // marked on all four atlases.
    for (int i = 0; i < SlotCount; ++i)
        Changed[i] = SlotDiffers(Base, Ours, i) || SlotDiffers(Base, Theirs, i) || SlotDiffers(Base, Result, i);
    QImage Picture = SideBySide({&Base, &Ours, &Theirs, &Result}, Changed, Palette);
    if (Picture.isNull())
        return Picture;
    const QPoint ResultLeft(3 * (AtlasSide + ReviewGap), 0);
    {
        QPainter Painter(&Picture);
        for (const TMergeConflict &Conflict : Report.Conflicts)
            FrameTile(Painter, ResultLeft + TileOrigin(Conflict.Slot), Magenta);
    }
    for (const TMergeConflict &Conflict : Report.Conflicts) {
        const QPoint Origin = ResultLeft + TileOrigin(Conflict.Slot);
        // Only offsets inside level 0 map onto the tile. Offsets run row by row, so with a side of
        // 64, offset 130 lands at x 2, y 2.
        for (const std::uint16_t Offset : Conflict.Pixels)
            if (Offset < MipLevels[1].FirstByte)
                Picture.setPixelColor(Origin + QPoint(Offset % TileSide, Offset / TileSide), Magenta);
    }
    return Picture;
}
