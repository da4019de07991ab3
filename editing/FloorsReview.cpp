#include "FloorsReview.h"

#include "FloorsDiff.h"
#include "Imaging.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

const QColor Red(255, 0, 0);
const QColor Magenta(255, 0, 255);
const QColor LabelColour(255, 255, 255);

// The letters of the atlases' names, 5 x 7, drawn twice as large. The batch
// tool has no fonts (it runs without a display), so the picture brings its own.
struct TGlyph {
    char Letter;
    std::array<const char *, 7> Rows;
};
constexpr int GlyphWidth = 5;
constexpr int GlyphScale = 2;
constexpr TGlyph Glyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "}},
    {'l', {" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "}},
    {'s', {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### "}},
    {'t', {"  #  ", "  #  ", "#####", "  #  ", "  #  ", "  #  ", "   ##"}},
    {'u', {"     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"}},
};

void DrawLabel(QImage &Picture, QPoint At, const char *Text)
{
    for (int k = 0; Text[k] != '\0'; ++k) {
        const auto Glyph = std::ranges::find(Glyphs, Text[k], &TGlyph::Letter);
        if (Glyph == std::end(Glyphs))
            continue;
        const QPoint Corner = At + QPoint(k * (GlyphWidth + 1) * GlyphScale, 0);
        for (int y = 0; y < int(Glyph->Rows.size()); ++y)
            for (int x = 0; x < GlyphWidth; ++x)
                if (Glyph->Rows[y][x] == '#')
                    for (int dy = 0; dy < GlyphScale; ++dy)
                        for (int dx = 0; dx < GlyphScale; ++dx)
                            Picture.setPixelColor(Corner + QPoint(x * GlyphScale + dx, y * GlyphScale + dy),
                                                  LabelColour);
    }
}

void DimTile(QImage &Picture, QPoint Origin)
{
    for (int y = 0; y < TileSide; ++y) {
        uchar *Row = Picture.scanLine(Origin.y() + y) + Origin.x() * 3;
        for (int i = 0; i < TileSide * 3; ++i)
            Row[i] = static_cast<uchar>(Row[i] / 2);
    }
}

// Around the tile, in the gap, never over its pixels.
void FrameTile(QPainter &Painter, QPoint Origin, const QColor &Colour)
{
    const QRect Outer(Origin - QPoint(ReviewFrameWidth, ReviewFrameWidth),
                      QSize(TileSide + 2 * ReviewFrameWidth, TileSide + 2 * ReviewFrameWidth));
    Painter.fillRect(QRect(Outer.topLeft(), QSize(Outer.width(), ReviewFrameWidth)), Colour);
    Painter.fillRect(QRect(Outer.left(), Outer.bottom() - ReviewFrameWidth + 1, Outer.width(), ReviewFrameWidth),
                     Colour);
    Painter.fillRect(QRect(Outer.topLeft(), QSize(ReviewFrameWidth, Outer.height())), Colour);
    Painter.fillRect(QRect(Outer.right() - ReviewFrameWidth + 1, Outer.top(), ReviewFrameWidth, Outer.height()),
                     Colour);
}

// The atlases side by side on black under their names, with tiles dimmed
// where Changed is false and framed in red where it is true.
QImage SideBySide(const std::vector<const TFloorSet *> &Sets, const std::vector<const char *> &Names,
                  const std::array<bool, SlotCount> &Changed, const TPalette &Palette)
{
    const int Count = int(Sets.size());
    QImage Picture(Count * ReviewAtlasSide + (Count - 1) * ReviewGap, ReviewLabelHeight + ReviewAtlasSide,
                   QImage::Format_BGR888);
    QImage Atlas = MakeBlankAtlas();
    // A picture that could not be allocated is null, and is drawn into by nobody.
    if (Picture.isNull() || Atlas.isNull())
        return {};
    Picture.fill(Qt::black);
    QPainter Painter(&Picture);
    for (int k = 0; k < Count; ++k) {
        DrawLabel(Picture, QPoint(k * (ReviewAtlasSide + ReviewGap) + ReviewFrameWidth, 3), Names[k]);
        DrawAtlas(Atlas, *Sets[k], Palette);
        for (int i = 0; i < SlotCount; ++i) {
            const QPoint Origin = ReviewTileOrigin(k, i);
            Painter.drawImage(Origin, Atlas, QRect(TileOrigin(i), QSize(TileSide, TileSide)));
            if (Changed[i])
                FrameTile(Painter, Origin, Red);
        }
    }
    Painter.end();
    for (int k = 0; k < Count; ++k)
        for (int i = 0; i < SlotCount; ++i)
            if (!Changed[i])
                DimTile(Picture, ReviewTileOrigin(k, i));
    return Picture;
}

} // namespace

QPoint ReviewTileOrigin(int Panel, int Slot)
{
    const QPoint Tile = TileOrigin(Slot) / TileSide;
    return {Panel * (ReviewAtlasSide + ReviewGap) + ReviewFrameWidth + Tile.x() * (TileSide + ReviewTileGap),
            ReviewLabelHeight + ReviewFrameWidth + Tile.y() * (TileSide + ReviewTileGap)};
}

QImage DiffReviewPicture(const TFloorSet &A, const TFloorSet &B, const TPalette &Palette)
{
    std::array<bool, SlotCount> Changed{};
    for (int i = 0; i < SlotCount; ++i)
        Changed[i] = SlotDiffers(A, B, i);
    return SideBySide({&A, &B}, {"A", "B"}, Changed, Palette);
}

QImage MergeReviewPicture(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                          const TFloorSet &Result, const TMergeReport &Report, const TPalette &Palette)
{
    std::array<bool, SlotCount> Changed{};
    for (int i = 0; i < SlotCount; ++i)
        Changed[i] = SlotDiffers(Base, Ours, i) || SlotDiffers(Base, Theirs, i) || SlotDiffers(Base, Result, i);
    QImage Picture = SideBySide({&Base, &Ours, &Theirs, &Result}, {"BASE", "OURS", "THEIRS", "result"}, Changed,
                                Palette);
    if (Picture.isNull())
        return Picture;
    {
        QPainter Painter(&Picture);
        for (const TMergeConflict &Conflict : Report.Conflicts)
            FrameTile(Painter, ReviewTileOrigin(3, Conflict.Slot), Magenta);
    }
    for (const TMergeConflict &Conflict : Report.Conflicts) {
        const QPoint Origin = ReviewTileOrigin(3, Conflict.Slot);
        for (const std::uint16_t Offset : Conflict.Pixels)
            if (Offset < MipLevels[1].FirstByte)
                Picture.setPixelColor(Origin + QPoint(Offset % TileSide, Offset / TileSide), Magenta);
    }
    return Picture;
}
