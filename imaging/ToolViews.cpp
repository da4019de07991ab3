/*
 * Turns slot pixels and a palette into Format_RGB32 pictures and status texts for the two tool
 * windows, with no state kept between calls. DrawTiledLevel and TiledPixelAt share the same block
 * arithmetic: one draws level pixels as squares of TiledPixelSize, and the other divides a point
 * by that size to find the pixel under it. UsedEntries gives the set that DrawPaletteGrid frames,
 * and SameColourEntries gives the lists that EntryText appends. PaletteEntryAt inverts the grid
 * layout that DrawPaletteGrid draws.
 */
#include "ToolViews.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Format_RGB32 is what a widget's backing store holds, so painting these
// pictures is a plain copy however often it happens.
void EnsureImage(QImage &Image, int Side)
{
    // A new image is allocated only when the size or format differs. Callers check isNull
    // afterwards, so a failed allocation draws nothing.
    if (Image.width() != Side || Image.height() != Side || Image.format() != QImage::Format_RGB32)
        Image = QImage(Side, Side, QImage::Format_RGB32);
}

QRgb EntryColour(const TPalette &Palette, int Index)
{
    return qRgb(Palette.Red[Index], Palette.Green[Index], Palette.Blue[Index]);
}

QRgb *Row(QImage &Image, int Y)
{
    return reinterpret_cast<QRgb *>(Image.scanLine(Y));
}

void FillRect(QImage &Image, int Left, int Top, int Width, int Height, QRgb Colour)
{
    for (int y = Top; y < Top + Height; ++y)
        std::fill_n(Row(Image, y) + Left, Width, Colour);
}

QString ColourText(const TPalette &Palette, int Index)
{
    return QString::number(Palette.Red[Index]) + u", "_s + QString::number(Palette.Green[Index]) + u", "_s
        + QString::number(Palette.Blue[Index]);
}

} // namespace

void DrawTiledLevel(QImage &Picture, const TSlotPixels &Pixels, const TPalette &Palette, int Level, int Zoom)
{
    // Out-of-range arguments are clamped, so the nearest valid level and zoom are drawn instead of
    // failing.
    Level = std::clamp(Level, 0, MipLevelCount - 1);
    Zoom = std::clamp(Zoom, 1, MaxTiledScale);
    const int Side = TiledPictureSide(Zoom);
    EnsureImage(Picture, Side);
    if (Picture.isNull())
        return;

    const int LevelSide = MipLevels[Level].Side;
    const int Block = TiledPixelSize(Level, Zoom);
    // For level 0 at Zoom 2, Block is 2, Span is 128 and Side is 384, so each row holds three
    // copies.
    const int Span = LevelSide * Block; // one copy of the level, across or down
    const std::uint8_t *Source = Pixels.data() + MipLevels[Level].FirstByte;
    // The picture repeats with period Span both ways: draw the first copy's
    // rows, widen each across by copying, then copy the first band downward.
    QRgb Colours[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i)
        Colours[i] = EntryColour(Palette, i);
    for (int y = 0; y < LevelSide; ++y) {
        QRgb *First = Row(Picture, y * Block);
        for (int x = 0; x < LevelSide; ++x)
            std::fill_n(First + x * Block, Block, Colours[Source[y * LevelSide + x]]);
        // Copies the finished first Span pixels rightward until the next copy would start at or
        // past Side. In the example above, Copy takes the values 1 and 2.
        for (int Copy = 1; Copy * Span < Side; ++Copy)
            std::memcpy(First + Copy * Span, First, sizeof(QRgb) * Span);
        // The other Block - 1 picture rows of this level row are identical, so each is a copy of
        // the whole widened row.
        for (int k = 1; k < Block; ++k)
            std::memcpy(Row(Picture, y * Block + k), First, sizeof(QRgb) * Side);
    }
    // Every row below the first band equals the row y % Span, which the loop above has already
    // completed.
    for (int y = Span; y < Side; ++y)
        std::memcpy(Row(Picture, y), Row(Picture, y % Span), sizeof(QRgb) * Side);
}

QPoint TiledPixelAt(int Level, int Zoom, QPoint Point)
{
    const int Side = TiledPictureSide(Zoom);
    if (Level < 0 || Level >= MipLevelCount || Point.x() < 0 || Point.y() < 0 || Point.x() >= Side || Point.y() >= Side)
        return {-1, -1};
    const int Block = TiledPixelSize(Level, Zoom);
    const int LevelSide = MipLevels[Level].Side;
    // With Zoom 2 at level 0, the point (300, 10) gives Block 2 and then (150 % 64, 5), which is
    // (22, 5).
    return {(Point.x() / Block) % LevelSide, (Point.y() / Block) % LevelSide};
}

QString TiledPixelText(const TSlotPixels &Pixels, const TPalette &Palette, int Level, QPoint LevelPixel)
{
    if (Level < 0 || Level >= MipLevelCount)
        return {};
    const int LevelSide = MipLevels[Level].Side;
    const int X = LevelPixel.x();
    const int Y = LevelPixel.y();
    if (X < 0 || Y < 0 || X >= LevelSide || Y >= LevelSide)
        return {};
    const int Index = Pixels[PixelAddress(Level, X, Y)];
    return u"x "_s + QString::number(X) + u", y "_s + QString::number(Y) + u" — index "_s + QString::number(Index)
        + u" ("_s + ColourText(Palette, Index) + u")"_s;
}

TEntrySet UsedEntries(const TSlotPixels &Pixels)
{
    TEntrySet Used;
    // Only level 0 is scanned, because the smaller levels are rebuilt from it.
    const int Count = MipLevels[0].Side * MipLevels[0].Side;
    for (int i = 0; i < Count; ++i)
        Used.set(Pixels[MipLevels[0].FirstByte + i]);
    return Used;
}

TSameColours SameColourEntries(const TPalette &Palette)
{
    // Sorted by colour, entries of one colour stand together, in ascending order.
    std::array<std::uint8_t, PaletteSize> Order{};
    for (int i = 0; i < PaletteSize; ++i)
        Order[i] = static_cast<std::uint8_t>(i);
    // qRgb always sets alpha to 255, so equal QRgb values mean equal colours. The stable sort
    // keeps the indices of equal colours in ascending order.
    std::stable_sort(Order.begin(), Order.end(),
                     [&](int A, int B) { return EntryColour(Palette, A) < EntryColour(Palette, B); });
    TSameColours Same;
    for (int Start = 0, End = 0; Start < PaletteSize; Start = End) {
        const QRgb Colour = EntryColour(Palette, Order[Start]);
        // End advances past the run of entries whose colour matches Order[Start].
        for (End = Start + 1; End < PaletteSize && EntryColour(Palette, Order[End]) == Colour;)
            ++End;
        // A run of one is skipped, so its list stays empty. For a run of 37, 60 and 165, entry 37
        // gets 60 and 165, and entry 60 gets 37 and 165.
        for (int i = Start; i < End && End - Start > 1; ++i)
            for (int j = Start; j < End; ++j)
                if (j != i)
                    Same[Order[i]].push_back(Order[j]);
    }
    return Same;
}

QString EntryText(const TPalette &Palette, int Index, const std::vector<std::uint8_t> &SameAs)
{
    if (Index < 0 || Index >= PaletteSize)
        return {};
    QString Text = u"index "_s + QString::number(Index) + u": "_s + ColourText(Palette, Index);
    if (SameAs.empty())
        return Text;
    Text += u" — same as "_s;
    for (std::size_t i = 0; i < SameAs.size(); ++i) {
        if (i > 0)
            Text += u", "_s;
        Text += QString::number(SameAs[i]);
    }
    return Text;
}

QString UsedEntriesText(int Count)
{
    // Chooses the singular noun only for exactly one entry.
    return u"The slot uses "_s + QString::number(Count) + (Count == 1 ? u" distinct entry"_s : u" distinct entries"_s);
}

void DrawPaletteGrid(QImage &Picture, const TPalette &Palette, const TEntrySet &Marked, int Cell)
{
    const int Side = PaletteGridSide(Cell);
    EnsureImage(Picture, Side);
    if (Picture.isNull())
        return;
    Picture.fill(GridLineColour);
    // With Cell 21, the grid is 337 pixels square, each swatch is 20 pixels, and Ring is 2. That
    // gives black outlines at insets 0 and 1 and white outlines at insets 2 and 3.
    const int Swatch = Cell - 1;
    // Two rings, each thick enough to see at a glance but leaving the colour
    // itself the larger part of the swatch.
    const int Ring = std::max(1, Cell / 10);
    for (int Index = 0; Index < PaletteSize; ++Index) {
        // The + 1 steps past the grid line at the cell's left and top.
        const int Left = (Index % PaletteColumns) * Cell + 1;
        const int Top = (Index / PaletteColumns) * Cell + 1;
        FillRect(Picture, Left, Top, Swatch, Swatch, EntryColour(Palette, Index));
        if (!Marked.test(Index))
            continue;
        // Pass r draws a one-pixel square outline inset by r, whose sides are Swatch - 2r long.
        for (int r = 0; r < 2 * Ring; ++r) {
            const QRgb Colour = r < Ring ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            const int Length = Swatch - 2 * r;
            FillRect(Picture, Left + r, Top + r, Length, 1, Colour);
            FillRect(Picture, Left + r, Top + Swatch - 1 - r, Length, 1, Colour);
            FillRect(Picture, Left + r, Top + r, 1, Length, Colour);
            FillRect(Picture, Left + Swatch - 1 - r, Top + r, 1, Length, Colour);
        }
    }
}

int PaletteEntryAt(int Cell, QPoint Point)
{
    const int X = Point.x();
    const int Y = Point.y();
    // A Cell below 2 would leave no swatch at all, and rejecting it also keeps the divisions below
    // off zero.
    if (Cell < 2 || X < 0 || Y < 0 || X >= PaletteGridSide(Cell) || Y >= PaletteGridSide(Cell))
        return -1;
    // Grid lines sit at every multiple of Cell.
    if (X % Cell == 0 || Y % Cell == 0)
        return -1;
    return (Y / Cell) * PaletteColumns + X / Cell;
}
