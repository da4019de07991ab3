#include "FloorView.h"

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

    // The colours of the texel row that the rows drawn last showed: rows
    // next to each other often show the same one.
    std::array<QRgb, 64> Line{};
    int LineLevel = -1;
    int LineRow = -1;
    for (int y = 0; y < Size.height(); ++y) {
        auto *Out = reinterpret_cast<QRgb *>(Picture.scanLine(y));
        const TFloorRow Row = FloorViewRow(Size, Settings, y);
        if (!Row.Ground) {
            std::fill_n(Out, Width, FloorSkyColour);
            continue;
        }
        const int Side = MipLevels[Row.Level].Side;
        if (Row.Level != LineLevel || Row.TexelRow != LineRow) {
            LineLevel = Row.Level;
            LineRow = Row.TexelRow;
            const std::uint8_t *Source = Pixels.data() + PixelAddress(Row.Level, 0, Row.TexelRow);
            for (int x = 0; x < Side; ++x)
                Line[x] = Settings.Tint ? HalfAndHalf(Colours[Source[x]], FloorLevelTints[Row.Level])
                                        : Colours[Source[x]];
        }
        // TFloorRow::Column, one addition at a time, four pixels apart so
        // that the four additions do not wait for each other.
        const auto Mask = static_cast<std::uint64_t>(Side - 1);
        const QRgb *Colour = Line.data();
        const std::uint64_t Step = Row.Step;
        std::uint64_t At0 = Row.Start;
        std::uint64_t At1 = At0 + Step;
        std::uint64_t At2 = At1 + Step;
        std::uint64_t At3 = At2 + Step;
        const std::uint64_t Step4 = 4 * Step;
        int x = 0;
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
