#include "FloorView.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORREL_FLOOR_AVX2 1
#endif

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The picture repeats every floor, at every level: the eye's place is taken
// within one floor, so that the row arithmetic keeps its precision however
// far the eye has walked. fmod is exact.
double WithinFloor(double Value)
{
    if (!std::isfinite(Value))
        return 0;
    const double Within = std::fmod(Value, MipLevels[0].Side);
    return Within < 0 ? Within + MipLevels[0].Side : Within;
}

QSize ViewSize(QSize Size)
{
    return {std::clamp(Size.width(), 1, MaxFloorViewSide), std::clamp(Size.height(), 1, MaxFloorViewSide)};
}

// Each channel the mean of the two, rounded down.
constexpr QRgb HalfAndHalf(QRgb A, QRgb B)
{
    return 0xff000000u | (((A & 0xfefefeu) >> 1) + ((B & 0xfefefeu) >> 1) + (A & B & 0x010101u));
}

// A value in fixed point with 32 bits of fraction, kept modulo 2^64: only
// its low whole bits choose a texel.
std::uint64_t Fixed(double Value, int Level)
{
    return static_cast<std::uint64_t>(std::llround(std::ldexp(Value, 32 - Level)));
}

// A texel row's colours repeated along, so that any 16 columns in a row from
// any column of it can be read straight: entry i is the colour of column i
// modulo the level's side.
constexpr int RepeatedColumns = 64 + 16;
using TRepeatedRow = std::array<QRgb, RepeatedColumns>;

// TFloorRow::Column for pixels X to Width - 1, one addition at a time, four
// pixels apart so that the four additions do not wait for each other.
void DrawRowFrom(QRgb *Out, int X, int Width, const QRgb *Colour, int Side, std::uint64_t Start, std::uint64_t Step)
{
    const auto Mask = static_cast<std::uint64_t>(Side - 1);
    std::uint64_t At0 = Start + static_cast<std::uint64_t>(X) * Step;
    std::uint64_t At1 = At0 + Step;
    std::uint64_t At2 = At1 + Step;
    std::uint64_t At3 = At2 + Step;
    const std::uint64_t Step4 = 4 * Step;
    int x = X;
    for (; x + 4 <= Width; x += 4) {
        Out[x] = Colour[(At0 >> 32) & Mask];
        Out[x + 1] = Colour[(At1 >> 32) & Mask];
        Out[x + 2] = Colour[(At2 >> 32) & Mask];
        Out[x + 3] = Colour[(At3 >> 32) & Mask];
        At0 += Step4;
        At1 += Step4;
        At2 += Step4;
        At3 += Step4;
    }
    for (; x < Width; ++x, At0 += Step)
        Out[x] = Colour[(At0 >> 32) & Mask];
}

#if defined(VORREL_FLOOR_AVX2)
// The widest step for which eight pixels in a row never span more than 16
// columns: the first may lie anywhere in its column, the eighth 7 steps on.
constexpr std::uint64_t WidestWindowStep = (std::uint64_t{15} << 32) / 7;

// The row's first whole groups of eight pixels, eight at a time; returns how
// many pixels were drawn. The columns are the same sums as DrawRowFrom's,
// in 64-bit lanes, of which only the whole part is used: lanes hold pixels
// 0, 1, 4, 5 and 2, 3, 6, 7, so that taking the whole parts of both puts
// the eight in order. A level of 8 columns is looked up by one permute; a
// wider one through the 16 columns from the group's first, where the step
// allows, else not at all here.
__attribute__((target("avx2"))) int DrawRowWithAvx2(QRgb *Out, int Width, const QRgb *Colour, int Side,
                                                    std::uint64_t Start, std::uint64_t Step)
{
    const bool Narrow = Side == 8;
    if (!Narrow && Step > WidestWindowStep)
        return 0;
    const auto Sum = [&](int Pixel) { return Start + static_cast<std::uint64_t>(Pixel) * Step; };
    const std::uint64_t LowLanes[4] = {Sum(0), Sum(1), Sum(4), Sum(5)};
    const std::uint64_t HighLanes[4] = {Sum(2), Sum(3), Sum(6), Sum(7)};
    __m256i Low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(LowLanes));
    __m256i High = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(HighLanes));
    const std::uint64_t EightSteps = 8 * Step;
    const __m256i Step8 = _mm256_set1_epi64x(static_cast<long long>(EightSteps));
    const __m256i Seven = _mm256_set1_epi32(7);
    const auto Mask = static_cast<std::uint64_t>(Side - 1);
    const __m256i Eight = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Colour));
    std::uint64_t First = Start;
    int x = 0;
    for (; x + 8 <= Width; x += 8) {
        const __m256i Columns = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(Low), _mm256_castsi256_ps(High), _MM_SHUFFLE(3, 1, 3, 1)));
        __m256i Colours;
        if (Narrow) {
            Colours = _mm256_permutevar8x32_epi32(Eight, Columns);
        } else {
            const auto Whole = static_cast<std::uint32_t>(First >> 32);
            const QRgb *Window = Colour + (Whole & Mask);
            const __m256i Offset = _mm256_sub_epi32(Columns, _mm256_set1_epi32(static_cast<int>(Whole)));
            const __m256i Near = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Window));
            const __m256i Far = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Window + 8));
            Colours = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(Near, Offset),
                                         _mm256_permutevar8x32_epi32(Far, Offset), _mm256_cmpgt_epi32(Offset, Seven));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + x), Colours);
        Low = _mm256_add_epi64(Low, Step8);
        High = _mm256_add_epi64(High, Step8);
        First += EightSteps;
    }
    return x;
}
#endif

// One ground row: the vector loop where the processor has one, the rest
// pixel by pixel.
void DrawGroundRow(QRgb *Out, int Width, const TRepeatedRow &Colour, int Side, std::uint64_t Start, std::uint64_t Step)
{
    int x = 0;
#if defined(VORREL_FLOOR_AVX2)
    static const bool HasAvx2 = __builtin_cpu_supports("avx2");
    if (HasAvx2)
        x = DrawRowWithAvx2(Out, Width, Colour.data(), Side, Start, Step);
#endif
    DrawRowFrom(Out, x, Width, Colour.data(), Side, Start, Step);
}

} // namespace

int FloorLevelFor(double Rho)
{
    int Level = 0;
    while (Level + 1 < MipLevelCount && std::ldexp(1.0, Level + 1) <= Rho)
        ++Level;
    return Level;
}

TFloorRow FloorViewRow(QSize Size, const TFloorViewSettings &Settings, int Y)
{
    Size = ViewSize(Size);
    TFloorRow Row;
    const double T = (Y + 0.5) - Size.height() / 2.0;
    if (!(T > 0))
        return Row;
    const double Height = Settings.Height > 0 ? std::min(Settings.Height, MaxFloorViewHeight) : 0.0;
    const double Focal = Size.width() / 2.0;
    Row.Ground = true;
    Row.Rho = Height / T;
    Row.Level = Settings.Level >= 0 && Settings.Level < MipLevelCount ? Settings.Level : FloorLevelFor(Row.Rho);
    // Pixel x lies (2x + 1 - W) half pixels from the middle of the view, whose
    // column is U itself: counted from there, the middle column is exact and
    // columns either side of it err alike.
    const std::uint64_t HalfStep = Fixed(Row.Rho / 2, Row.Level);
    Row.Start = Fixed(WithinFloor(Settings.U), Row.Level) + static_cast<std::uint64_t>(1 - Size.width()) * HalfStep;
    Row.Step = 2 * HalfStep;
    const double V = WithinFloor(Settings.V) - Row.Rho * Focal;
    const auto Texel = static_cast<std::int64_t>(std::floor(std::ldexp(V, -Row.Level)));
    Row.TexelRow = static_cast<int>(Texel & (MipLevels[Row.Level].Side - 1));
    return Row;
}

void DrawFloorView(QImage &Picture, QSize Size, const TSlotPixels &Pixels, const TPalette &Palette,
                   const TFloorViewSettings &Settings)
{
    Size = ViewSize(Size);
    if (Picture.size() != Size || Picture.format() != QImage::Format_RGB32)
        Picture = QImage(Size, QImage::Format_RGB32);
    if (Picture.isNull())
        return;
    const int Width = Size.width();

    std::array<QRgb, PaletteSize> Colours{};
    for (int i = 0; i < PaletteSize; ++i)
        Colours[i] = qRgb(Palette.Red[i], Palette.Green[i], Palette.Blue[i]);

    // The sky: the rows above the horizon, all at the top of the picture,
    // filled at once as Qt fills a picture.
    int Sky = 0;
    while (Sky < Size.height() && !FloorViewRow(Size, Settings, Sky).Ground)
        ++Sky;
    QImage(Picture.scanLine(0), Width, Sky, Picture.bytesPerLine(), QImage::Format_RGB32).fill(FloorSkyColour);

    // The colours of the texel row that the rows drawn last showed: rows
    // next to each other often show the same one.
    TRepeatedRow Line{};
    int LineLevel = -1;
    int LineRow = -1;
    for (int y = Sky; y < Size.height(); ++y) {
        const TFloorRow Row = FloorViewRow(Size, Settings, y);
        const int Side = MipLevels[Row.Level].Side;
        if (Row.Level != LineLevel || Row.TexelRow != LineRow) {
            LineLevel = Row.Level;
            LineRow = Row.TexelRow;
            const std::uint8_t *Source = Pixels.data() + PixelAddress(Row.Level, 0, Row.TexelRow);
            const QRgb Tint = FloorLevelTints[Row.Level];
            for (int x = 0; x < Side; ++x)
                Line[x] = Settings.Tint ? HalfAndHalf(Colours[Source[x]], Tint) : Colours[Source[x]];
            for (int x = Side; x < RepeatedColumns; ++x)
                Line[x] = Line[x - Side];
        }
        DrawGroundRow(reinterpret_cast<QRgb *>(Picture.scanLine(y)), Width, Line, Side, Row.Start, Row.Step);
    }
}

std::optional<TFloorTexel> FloorTexelAt(const TSlotPixels &Pixels, QSize Size, const TFloorViewSettings &Settings,
                                        QPoint Point)
{
    Size = ViewSize(Size);
    if (Point.x() < 0 || Point.y() < 0 || Point.x() >= Size.width() || Point.y() >= Size.height())
        return std::nullopt;
    const TFloorRow Row = FloorViewRow(Size, Settings, Point.y());
    if (!Row.Ground)
        return std::nullopt;
    TFloorTexel Texel;
    Texel.Level = Row.Level;
    Texel.Pixel = QPoint(Row.Column(Point.x()), Row.TexelRow);
    Texel.Entry = Pixels[static_cast<std::size_t>(PixelAddress(Row.Level, Texel.Pixel.x(), Texel.Pixel.y()))];
    return Texel;
}

QString FloorTexelText(const TFloorTexel &Texel)
{
    return u"level %1, pixel (%2, %3), entry %4"_s.arg(Texel.Level)
        .arg(Texel.Pixel.x())
        .arg(Texel.Pixel.y())
        .arg(Texel.Entry);
}
