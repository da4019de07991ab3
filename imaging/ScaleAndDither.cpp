#include "ScaleAndDither.h"

#include "Imaging.h"
#include "PictureLimits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int Channels = 3;

// Numerator / Denominator to the nearest integer, halves to even. Numerator
// must be non-negative and Denominator positive.
std::int64_t DivideHalfEven(std::int64_t Numerator, std::int64_t Denominator)
{
    std::int64_t Quotient = Numerator / Denominator;
    const std::int64_t TwiceRemainder = 2 * (Numerator - Quotient * Denominator);
    if (TwiceRemainder > Denominator || (TwiceRemainder == Denominator && (Quotient & 1) != 0))
        ++Quotient;
    return Quotient;
}

// A carried error, kept in sixteenths, to the nearest whole value, halves to
// even; the shift floors, so negative errors round the same way as positive.
int SixteenthsHalfEven(int Sixteenths)
{
    int Whole = Sixteenths >> 4;
    const int Remainder = Sixteenths - Whole * 16;
    if (Remainder > 8 || (Remainder == 8 && (Whole & 1) != 0))
        ++Whole;
    return Whole;
}

// How much of source pixel I (which covers [64 I, 64 I + 64) in units of
// 1/64 pixel) lies under output pixel X of a source N pixels long (which
// covers [X N, X N + N) in the same units).
int Overlap(int I, int X, int N)
{
    return std::max(0, std::min(64 * I + 64, X * N + N) - std::max(64 * I, X * N));
}

// The source pixels under output pixel X: from X N / 64 down to (X N + N - 1) / 64.
int FirstUnder(int X, int N)
{
    return X * N / 64;
}
int LastUnder(int X, int N)
{
    return (X * N + N - 1) / 64;
}

// The colour channels of a picture with the colour a transparent pixel
// stores, which a premultiplied or blended form would lose.
QImage UnpremultipliedRgba(const QImage &Picture)
{
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0)
        return {};
    QImage Converted = Picture.convertToFormat(QImage::Format_RGBA8888);
    if (Converted.width() != Picture.width() || Converted.height() != Picture.height())
        return {};
    return Converted;
}

} // namespace

QImage FitToTile(const QImage &Picture)
{
    const QImage Source = UnpremultipliedRgba(Picture);
    if (Source.isNull()) {
        QImage Tile(TileSide, TileSide, QImage::Format_RGB888);
        Tile.fill(Qt::white);
        return Tile;
    }
    TTileFit Fit(Source.width(), Source.height());
    for (int y = 0; y < Source.height(); ++y)
        Fit.AddRow(y, Source.constScanLine(y), {});
    return Fit.Tile();
}

TTileFit::TTileFit(int Width, int Height)
    : FWidth(Width)
    , FHeight(Height)
    , FColumns(TileSide)
    , FSums(static_cast<std::size_t>(TileSide) * TileSide * Channels, 0)
{
    for (int X = 0; X < TileSide; ++X) {
        TColumn &Column = FColumns[X];
        Column.First = FirstUnder(X, Width);
        Column.Last = LastUnder(X, Width);
        Column.FirstWeight = Overlap(Column.First, X, Width);
        Column.LastWeight = Overlap(Column.Last, X, Width);
    }
}

namespace {

// One row's column sums (channel times horizontal weight, in 1/64 pixel) for
// pixels PixelBytes apart, channels at the given offsets. Every pixel between
// a column's first and last lies wholly under it, so those are added
// unweighted and scaled once. They are added sixteen pixels at a time, each
// byte of the block into a lane of its own: which lanes hold which channel is
// fixed by the layout, so the block is a few vector additions, and the lanes
// are gathered into their channels once per column. The inner loop sees
// every pixel of the picture; for a picture of little detail, which inflates
// quickly, it is what a fit costs beyond decoding.
// Halves of a block of lanes hold whole pixels: folded onto each other down
// to one pixel, each lane keeps its channel. Every size is known at compile
// time, so each fold is a few vector additions.
template <int Half, int PixelBytes>
void FoldLanes(std::uint16_t *Lanes)
{
    if constexpr (Half >= PixelBytes) {
        for (int i = 0; i < Half; ++i)
            Lanes[i] = static_cast<std::uint16_t>(Lanes[i] + Lanes[i + Half]);
        FoldLanes<Half / 2, PixelBytes>(Lanes);
    }
}

// Adds Blocks blocks of 16 pixels from Pixel on, byte by byte, into the
// 16 x PixelBytes lanes. On x86-64 the lanes stay in vector registers for the
// whole run, written out so that the cost does not depend on what a compiler
// makes of the loop.
template <int PixelBytes>
void AddBlocks(const uchar *Pixel, std::ptrdiff_t Blocks, std::uint16_t *Lanes)
{
    constexpr int BlockBytes = 16 * PixelBytes;
#if defined(__SSE2__)
    // Each 16 bytes of a block widen into two vectors of eight lanes.
    __m128i Sums[2 * PixelBytes];
    for (__m128i &Sum : Sums)
        Sum = _mm_setzero_si128();
    const __m128i Zero = _mm_setzero_si128();
    const auto AddVector = [&](int v) {
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Pixel + 16 * v));
        Sums[2 * v] = _mm_add_epi16(Sums[2 * v], _mm_unpacklo_epi8(Bytes, Zero));
        Sums[2 * v + 1] = _mm_add_epi16(Sums[2 * v + 1], _mm_unpackhi_epi8(Bytes, Zero));
    };
    // Spelled out vector by vector, so that every sum has a register of its own.
    for (std::ptrdiff_t b = 0; b < Blocks; ++b, Pixel += BlockBytes)
        [&]<std::size_t... V>(std::index_sequence<V...>)
        {
            (AddVector(int(V)), ...);
        }
    (std::make_index_sequence<PixelBytes>{});
    for (int k = 0; k < 2 * PixelBytes; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Lanes + 8 * k), Sums[k]);
#else
    for (std::ptrdiff_t b = 0; b < Blocks; ++b, Pixel += BlockBytes)
        for (int i = 0; i < BlockBytes; ++i)
            Lanes[i] = static_cast<std::uint16_t>(Lanes[i] + Pixel[i]);
#endif
}

template <int PixelBytes, int Red, int Green, int Blue, typename TColumns>
void SumColumns(const uchar *Line, const TColumns &Columns, std::int64_t *Out)
{
    constexpr int Offsets[Channels] = {Red, Green, Blue};
    constexpr int BlockPixels = 16;
    constexpr int BlockBytes = BlockPixels * PixelBytes;
    // A column's inner pixels number at most the picture's width over 64, and
    // one channel of all of them, 255 at most each, fits in a lane.
    static_assert((LargestPictureSide / TileSide + 1) * 255 <= 0xffff);
    for (int X = 0; X < TileSide; ++X) {
        const auto &Column = Columns[X];
        const uchar *First = Line + static_cast<std::size_t>(Column.First) * PixelBytes;
        if (Column.First == Column.Last) {
            for (int c = 0; c < Channels; ++c)
                Out[X * Channels + c] = std::int64_t{Column.FirstWeight} * First[Offsets[c]];
            continue;
        }
        const uchar *Last = Line + static_cast<std::size_t>(Column.Last) * PixelBytes;
        // At most 16384 pixels of 255 each: well within 32 bits.
        std::uint32_t Inner[Channels] = {0, 0, 0};
        const uchar *Pixel = First + PixelBytes;
        const std::ptrdiff_t Blocks = (Last - Pixel) / BlockBytes;
        if (Blocks > 0) {
            std::uint16_t Lanes[BlockBytes] = {};
            AddBlocks<PixelBytes>(Pixel, Blocks, Lanes);
            Pixel += Blocks * BlockBytes;
            FoldLanes<BlockBytes / 2, PixelBytes>(Lanes);
            for (int c = 0; c < Channels; ++c)
                Inner[c] = Lanes[Offsets[c]];
        }
        std::uint32_t R = 0, G = 0, B = 0;
        for (; Pixel < Last; Pixel += PixelBytes) {
            R += Pixel[Red];
            G += Pixel[Green];
            B += Pixel[Blue];
        }
        Inner[0] += R;
        Inner[1] += G;
        Inner[2] += B;
        for (int c = 0; c < Channels; ++c)
            Out[X * Channels + c] = std::int64_t{Column.FirstWeight} * First[Offsets[c]]
                + std::int64_t{Column.LastWeight} * Last[Offsets[c]] + std::int64_t{64} * Inner[c];
    }
}

// The same for any other layout, the offsets known only at run time.
template <typename TColumns>
void SumColumnsOfAnyLayout(const uchar *Line, TTileFit::TLayout Layout, const TColumns &Columns, std::int64_t *Out)
{
    const int Offsets[Channels] = {Layout.Red, Layout.Green, Layout.Blue};
    const auto At = [&](int x, int c) { return Line[static_cast<std::size_t>(x) * Layout.PixelBytes + Offsets[c]]; };
    for (int X = 0; X < TileSide; ++X) {
        const auto &Column = Columns[X];
        for (int c = 0; c < Channels; ++c) {
            std::int64_t Sum = std::int64_t{Column.FirstWeight} * At(Column.First, c);
            if (Column.Last != Column.First) {
                for (int x = Column.First + 1; x < Column.Last; ++x)
                    Sum += std::int64_t{64} * At(x, c);
                Sum += std::int64_t{Column.LastWeight} * At(Column.Last, c);
            }
            Out[X * Channels + c] = Sum;
        }
    }
}

} // namespace

void TTileFit::AddRow(int Y, const uchar *Line, TLayout Layout)
{
    std::int64_t Row[TileSide * Channels];
    const auto Is = [&](int PixelBytes, int Red, int Green, int Blue) {
        return Layout.PixelBytes == PixelBytes && Layout.Red == Red && Layout.Green == Green && Layout.Blue == Blue;
    };
    // The layouts pictures are decoded into.
    if (Is(4, 0, 1, 2))
        SumColumns<4, 0, 1, 2>(Line, FColumns, Row);
    else if (Is(4, 2, 1, 0))
        SumColumns<4, 2, 1, 0>(Line, FColumns, Row);
    else if (Is(4, 1, 2, 3))
        SumColumns<4, 1, 2, 3>(Line, FColumns, Row);
    else if (Is(3, 0, 1, 2))
        SumColumns<3, 0, 1, 2>(Line, FColumns, Row);
    else if (Is(1, 0, 0, 0))
        SumColumns<1, 0, 0, 0>(Line, FColumns, Row);
    else
        SumColumnsOfAnyLayout(Line, Layout, FColumns, Row);
    // Then down the columns: the row goes to the one or more output rows it
    // lies under, weighted by how much of it lies under each.
    const int LastY = std::min(TileSide - 1, (64 * Y + 63) / FHeight);
    for (int OutY = 64 * Y / FHeight; OutY <= LastY; ++OutY) {
        const int Weight = Overlap(Y, OutY, FHeight);
        std::int64_t *Sums = FSums.data() + static_cast<std::size_t>(OutY) * TileSide * Channels;
        for (int i = 0; i < TileSide * Channels; ++i)
            Sums[i] += Weight * Row[i];
    }
}

QImage TTileFit::Tile() const
{
    QImage Tile(TileSide, TileSide, QImage::Format_RGB888);
    if (Tile.isNull())
        return Tile;
    // All weights together come to Width * Height.
    const std::int64_t Total = static_cast<std::int64_t>(FWidth) * FHeight;
    for (int Y = 0; Y < TileSide; ++Y) {
        uchar *Line = Tile.scanLine(Y);
        const std::int64_t *Sums = FSums.data() + static_cast<std::size_t>(Y) * TileSide * Channels;
        for (int i = 0; i < TileSide * Channels; ++i)
            Line[i] = static_cast<uchar>(DivideHalfEven(Sums[i], Total));
    }
    return Tile;
}

void DitherPictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette)
{
    // The tile as plain channel values, white where the picture does not reach.
    std::array<int, TileSide * TileSide * Channels> Value{};
    Value.fill(255);
    const QImage Source = UnpremultipliedRgba(Picture);
    if (!Source.isNull()) {
        const int Width = std::min(Source.width(), TileSide);
        const int Height = std::min(Source.height(), TileSide);
        for (int y = 0; y < Height; ++y) {
            const uchar *Line = Source.constScanLine(y);
            for (int x = 0; x < Width; ++x)
                for (int c = 0; c < Channels; ++c)
                    Value[(y * TileSide + x) * Channels + c] = Line[4 * x + c];
        }
    }

    // Errors carried to this row and to the next, in sixteenths, with one
    // spare column at either end so that the edges need no tests.
    constexpr int Padded = TileSide + 2;
    std::array<int, Padded * Channels> ThisRow{};
    std::array<int, Padded * Channels> NextRow{};
    for (int y = 0; y < TileSide; ++y) {
        const bool LeftToRight = (y & 1) == 0;
        const int Ahead = LeftToRight ? 1 : -1;
        NextRow.fill(0);
        for (int Step = 0; Step < TileSide; ++Step) {
            const int x = LeftToRight ? Step : TileSide - 1 - Step;
            const int Column = x + 1;
            int Wanted[Channels];
            for (int c = 0; c < Channels; ++c)
                Wanted[c] = std::clamp(Value[(y * TileSide + x) * Channels + c]
                                           + SixteenthsHalfEven(ThisRow[Column * Channels + c]),
                                       0, 255);
            const std::uint8_t Index = FindClosestColor(Palette, Wanted[0], Wanted[1], Wanted[2]);
            Pixels[y * TileSide + x] = Index;
            const int Got[Channels] = {Palette.Red[Index], Palette.Green[Index], Palette.Blue[Index]};
            for (int c = 0; c < Channels; ++c) {
                const int Error = Wanted[c] - Got[c];
                ThisRow[(Column + Ahead) * Channels + c] += 7 * Error;
                NextRow[(Column - Ahead) * Channels + c] += 3 * Error;
                NextRow[Column * Channels + c] += 5 * Error;
                NextRow[(Column + Ahead) * Channels + c] += Error;
            }
        }
        ThisRow = NextRow;
    }
}

void ImportPictureIntoLevel0(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette,
                             TImportOptions Options)
{
    const QImage Source = Options.Fit ? FitToTile(Picture) : Picture;
    if (Options.Dither)
        DitherPictureIntoLevel0(Pixels, Source, Palette);
    else
        QuantizePictureIntoLevel0(Pixels, Source, Palette);
}
