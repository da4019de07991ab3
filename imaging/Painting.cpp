#include "Painting.h"

#include "Palette.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

int Wrap(int Value, int Side)
{
    const int Rest = Value % Side;
    return Rest < 0 ? Rest + Side : Rest;
}

// Division that rounds towards minus infinity, so that pixel -1 is the one
// left of 0 and not a second pixel 0.
int FloorDiv(int Value, int Divisor)
{
    const int Quotient = Value / Divisor;
    return (Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? Quotient - 1 : Quotient;
}

// Sets the ring of pixels Inset into the swatch of Entry, Thickness deep.
void DrawRing(QImage &Grid, int Cell, int Entry, int Inset, int Thickness, QRgb Colour)
{
    const int Swatch = Cell - 1;
    const int Left = (Entry % 16) * Cell + 1;
    const int Top = (Entry / 16) * Cell + 1;
    for (int r = Inset; r < Inset + Thickness; ++r) {
        const int Length = Swatch - 2 * r;
        if (Length <= 0)
            break;
        for (int i = 0; i < Length; ++i) {
            const int Points[4][2] = {{Left + r + i, Top + r},
                                      {Left + r + i, Top + Swatch - 1 - r},
                                      {Left + r, Top + r + i},
                                      {Left + Swatch - 1 - r, Top + r + i}};
            for (const auto &Point : Points)
                if (Point[0] < Grid.width() && Point[1] < Grid.height())
                    Grid.setPixel(Point[0], Point[1], Colour);
        }
    }
}

void FrameCell(QImage &Grid, int Cell, int Entry, QRgb Colour)
{
    if (Entry < 0 || Entry >= PaletteSize)
        return;
    // A ring just inside the black and white frame of a used entry, as
    // thick as each of its two rings: both frames show together, and the
    // grid lines stay grey. Inside it a ring of black or white, whichever
    // stands out from the swatch, so that the ring shows on a swatch of its
    // own colour too.
    const int Ring = std::max(1, Cell / 10);
    const QPoint Centre((Entry % 16) * Cell + Cell / 2, (Entry / 16) * Cell + Cell / 2);
    const bool Light = Grid.valid(Centre) && qGray(Grid.pixel(Centre)) >= 128;
    DrawRing(Grid, Cell, Entry, 2 * Ring, Ring, Colour);
    DrawRing(Grid, Cell, Entry, 3 * Ring, Ring, Light ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
}

} // namespace

QPoint WrapLevelPoint(int Level, QPoint Point)
{
    const int Side = MipLevels[Level].Side;
    return {Wrap(Point.x(), Side), Wrap(Point.y(), Side)};
}

std::uint8_t LevelEntryAt(const TSlotPixels &Pixels, int Level, QPoint Point)
{
    const QPoint At = WrapLevelPoint(Level, Point);
    return Pixels[static_cast<std::size_t>(PixelAddress(Level, At.x(), At.y()))];
}

std::vector<QPoint> LinePoints(QPoint From, QPoint To)
{
    // Bresenham's line: every step moves to one of the eight neighbours.
    std::vector<QPoint> Points;
    const int Dx = std::abs(To.x() - From.x());
    const int Dy = -std::abs(To.y() - From.y());
    const int Sx = From.x() < To.x() ? 1 : -1;
    const int Sy = From.y() < To.y() ? 1 : -1;
    const int Count = std::max(Dx, -Dy) + 1;
    Points.reserve(static_cast<std::size_t>(Count));
    int X = From.x();
    int Y = From.y();
    int Error = Dx + Dy;
    for (;;) {
        Points.emplace_back(X, Y);
        if (X == To.x() && Y == To.y())
            break;
        const int Twice = 2 * Error;
        if (Twice >= Dy) {
            Error += Dy;
            X += Sx;
        }
        if (Twice <= Dx) {
            Error += Dx;
            Y += Sy;
        }
    }
    return Points;
}

bool PaintLevelLine(TSlotPixels &Pixels, int Level, QPoint From, QPoint To, std::uint8_t Entry)
{
    bool Changed = false;
    for (const QPoint &Point : LinePoints(From, To)) {
        const QPoint At = WrapLevelPoint(Level, Point);
        std::uint8_t &Pixel = Pixels[static_cast<std::size_t>(PixelAddress(Level, At.x(), At.y()))];
        Changed = Changed || Pixel != Entry;
        Pixel = Entry;
    }
    return Changed;
}

bool FillLevelRegion(TSlotPixels &Pixels, int Level, QPoint At, std::uint8_t Entry)
{
    const int Side = MipLevels[Level].Side;
    const int First = MipLevels[Level].FirstByte;
    const QPoint Start = WrapLevelPoint(Level, At);
    const std::uint8_t Old = Pixels[static_cast<std::size_t>(PixelAddress(Level, Start.x(), Start.y()))];
    if (Old == Entry)
        return false;
    // Every pixel is queued at most once: it takes the new entry as it is
    // queued, and only pixels still holding the old one are queued.
    std::array<std::uint16_t, 64 * 64> Queue{};
    std::size_t Head = 0;
    std::size_t Tail = 0;
    const auto Visit = [&](int X, int Y) {
        const int Offset = First + Y * Side + X;
        std::uint8_t &Pixel = Pixels[static_cast<std::size_t>(Offset)];
        if (Pixel != Old)
            return;
        Pixel = Entry;
        Queue[Tail++] = static_cast<std::uint16_t>(Y * Side + X);
    };
    Visit(Start.x(), Start.y());
    while (Head < Tail) {
        const int Index = Queue[Head++];
        const int X = Index % Side;
        const int Y = Index / Side;
        Visit(X == 0 ? Side - 1 : X - 1, Y);
        Visit(X == Side - 1 ? 0 : X + 1, Y);
        Visit(X, Y == 0 ? Side - 1 : Y - 1);
        Visit(X, Y == Side - 1 ? 0 : Y + 1);
    }
    return true;
}

QPoint TiledLevelPoint(int Level, int Zoom, QPoint Point)
{
    const int Block = Zoom << Level;
    return {FloorDiv(Point.x(), Block), FloorDiv(Point.y(), Block)};
}

void FrameBrushEntries(QImage &Grid, int Cell, int Primary, int Secondary)
{
    // The primary entry's ring is drawn last, so it shows whole when both are the same entry.
    FrameCell(Grid, Cell, Secondary, SecondaryFrameColour);
    FrameCell(Grid, Cell, Primary, PrimaryFrameColour);
}

std::vector<QRect> PatchTiledLevel(QImage &Picture, const TSlotPixels &Pixels, const TPalette &Palette, int Level,
                                   int Zoom, const std::vector<QPoint> &Changed)
{
    std::vector<QRect> Rects;
    const int Block = Zoom << Level;
    const int Span = MipLevels[Level].Side * Block;
    if (Picture.isNull() || Picture.format() != QImage::Format_RGB32 || Picture.width() < Span)
        return Rects;
    for (const QPoint &Pixel : Changed) {
        const std::uint8_t Entry = LevelEntryAt(Pixels, Level, Pixel);
        const QRgb Colour = qRgb(Palette.Red[Entry], Palette.Green[Entry], Palette.Blue[Entry]);
        for (int Top = Pixel.y() * Block; Top < Picture.height(); Top += Span)
            for (int Left = Pixel.x() * Block; Left < Picture.width(); Left += Span) {
                for (int Y = Top; Y < Top + Block && Y < Picture.height(); ++Y) {
                    auto *Row = reinterpret_cast<QRgb *>(Picture.scanLine(Y));
                    std::fill(Row + Left, Row + std::min(Left + Block, Picture.width()), Colour);
                }
                Rects.emplace_back(Left, Top, Block, Block);
            }
    }
    return Rects;
}
