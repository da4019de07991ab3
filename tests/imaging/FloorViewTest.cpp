#include "FloorView.h"
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QRgb PictureRgb(const QImage &Picture, QPoint Point)
{
    return reinterpret_cast<const QRgb *>(Picture.constScanLine(Point.y()))[Point.x()];
}

TSlotPixels RandomSlot(unsigned Seed)
{
    TSlotPixels Pixels{};
    FillRandom(Pixels.data(), SlotPixelBytes, Seed);
    return Pixels;
}

TFloorViewSettings Settings(double Height, double U, double V, int Level = FloorLevelByDistance, bool Tint = false)
{
    TFloorViewSettings Result;
    Result.Height = Height;
    Result.U = U;
    Result.V = V;
    Result.Level = Level;
    Result.Tint = Tint;
    return Result;
}

// One pixel of a view worked out by hand from the rule: t = y + 0.5 - H/2,
// rho = h/t, u = U + (x + 0.5 - W/2) rho, v = V - rho W/2, the level the
// largest L with 2^L <= rho unless forced, the texel floor(u/2^L) and
// floor(v/2^L) modulo the level's side. Level -1: the sky.
struct TWorkedPixel {
    const char *Name;
    QSize Size;
    TFloorViewSettings Settings;
    QPoint Point;
    int Level;
    QPoint Texel;
};

std::ostream &operator<<(std::ostream &Stream, const TWorkedPixel &Case)
{
    return Stream << Case.Name;
}

// 65 x 65, h 32 at (32, 32): the horizon is H/2 = 32.5 and f = 32.5, so
// t = y - 32 and the level changes where rho = 32/t passes 8, 4, 2, 1.
const QSize Odd(65, 65);
const TFloorViewSettings Start = Settings(32, 32, 32);
// 64 x 40, h 4 at (-10, 5): the horizon is 20 and f = 32.
const QSize Even(64, 40);
const TFloorViewSettings West = Settings(4, -10, 5);
// The same place a long walk away: whole floors further in both directions.
const TFloorViewSettings FarWest = Settings(4, -10 + 64.0 * 100000, 5 - 64.0 * 3000000);

const TWorkedPixel WorkedPixels[] = {
    // t = -1 and t = 0 (the horizon row of an odd height): sky.
    {"AboveTheHorizon", Odd, Start, {0, 31}, -1, {}},
    {"HorizonRowOfAnOddHeight", Odd, Start, {32, 32}, -1, {}},
    // t = 1, rho = 32: u = 32 -> 4; v = 32 - 1040 = -1008 -> -126 mod 8 = 2.
    {"FirstGroundRow", Odd, Start, {32, 33}, 3, {4, 2}},
    // t = 4, rho = 8 exactly: still level 3. v = 32 - 260 = -228 -> floor(-28.5) = -29 mod 8 = 3.
    {"LastRowOfLevel3", Odd, Start, {32, 36}, 3, {4, 3}},
    // x = 0: u = 32 - 32 * 8 = -224 -> -28 mod 8 = 4; x = 1: -216 -> -27 mod 8 = 5.
    {"LeftEdgeNegativeU", Odd, Start, {0, 36}, 3, {4, 3}},
    {"OnePixelRight", Odd, Start, {1, 36}, 3, {5, 3}},
    // t = 5, rho = 6.4: level 2. u = 32 -> 8; v = 32 - 208 = -176 -> -44 mod 16 = 4.
    {"FirstRowOfLevel2", Odd, Start, {32, 37}, 2, {8, 4}},
    // t = 8, rho = 4 exactly: level 2. v = 32 - 130 = -98 -> floor(-24.5) = -25 mod 16 = 7.
    {"LastRowOfLevel2", Odd, Start, {32, 40}, 2, {8, 7}},
    // t = 9, rho = 32/9: level 1. v = 32 - 1040/9 = -83.6 -> floor(-41.8) = -42 mod 32 = 22.
    {"FirstRowOfLevel1", Odd, Start, {32, 41}, 1, {16, 22}},
    // t = 16, rho = 2 exactly: level 1. v = 32 - 65 = -33 -> floor(-16.5) = -17 mod 32 = 15.
    {"LastRowOfLevel1", Odd, Start, {32, 48}, 1, {16, 15}},
    // t = 17, rho = 32/17: level 0. v = 32 - 1040/17 = -29.2 -> -30 mod 64 = 34.
    {"FirstRowOfLevel0", Odd, Start, {32, 49}, 0, {32, 34}},
    // t = 32, rho = 1: v = -0.5 -> -1 mod 64 = 63; u = 32 + (x - 32) = x.
    {"BottomLeft", Odd, Start, {0, 64}, 0, {0, 63}},
    {"BottomNextToRight", Odd, Start, {63, 64}, 0, {63, 63}},
    {"BottomRightWrapsToColumn0", Odd, Start, {64, 64}, 0, {0, 63}},
    // h 8: t = 32, rho = 0.25 < 1 is level 0. v = 32 - 8.125 = 23.875 -> 23.
    {"NearerThanOneTexelAPixel", Odd, Settings(8, 32, 32), {32, 64}, 0, {32, 23}},
    // Forced levels: rho = 32 shown at level 0, rho = 1 at level 3.
    // v = -1008 -> -1008 mod 64 = 16.
    {"ForcedLevel0FarAway", Odd, Settings(32, 32, 32, 0), {32, 33}, 0, {32, 16}},
    // u = 0 -> 0; v = -0.5 -> floor(-0.0625) = -1 mod 8 = 7.
    {"ForcedLevel3NearBy", Odd, Settings(32, 32, 32, 3), {0, 64}, 3, {0, 7}},
    // Even size: t = 0.5 on row 20, rho = 8. u = -10 - 31.5 * 8 = -262 -> floor(-32.75) = -33
    // mod 8 = 7; v = 5 - 256 = -251 -> floor(-31.4) = -32 mod 8 = 0.
    {"EvenHeightLastSkyRow", Even, West, {0, 19}, -1, {}},
    {"EvenHeightFirstGroundRow", Even, West, {0, 20}, 3, {7, 0}},
    // t = 1.5, rho = 8/3: level 1. u = -10 + 8.5 * 8/3 = 12.7 -> 6; v = 5 - 256/3 = -80.3
    // -> floor(-40.2) = -41 mod 32 = 23.
    {"NegativeUThirds", Even, West, {40, 21}, 1, {6, 23}},
    // t = 19.5, rho = 4/19.5: u = -10 + 31.5 rho = -3.5 -> -4 mod 64 = 60;
    // v = 5 - 32 rho = -1.6 -> -2 mod 64 = 62.
    {"NegativeUAndV", Even, West, {63, 39}, 0, {60, 62}},
    {"FarAwayFirstGroundRow", Even, FarWest, {0, 20}, 3, {7, 0}},
    {"FarAwayThirds", Even, FarWest, {40, 21}, 1, {6, 23}},
    {"FarAwayNegative", Even, FarWest, {63, 39}, 0, {60, 62}},
    // 5 x 3, h 2: rows 0 and 1 are sky (t = -1, 0); row 2 has t = 1, rho = 2, f = 2.5.
    // u = 32 + (x - 2) * 2: 28 -> 14 and 36 -> 18; v = 32 - 5 = 27 -> 13.
    {"TinyTopRow", QSize(5, 3), Settings(2, 32, 32), {0, 0}, -1, {}},
    {"TinyHorizonRow", QSize(5, 3), Settings(2, 32, 32), {0, 1}, -1, {}},
    {"TinyLeft", QSize(5, 3), Settings(2, 32, 32), {0, 2}, 1, {14, 13}},
    {"TinyRight", QSize(5, 3), Settings(2, 32, 32), {4, 2}, 1, {18, 13}},
};

class WorkedPixel : public testing::TestWithParam<TWorkedPixel> {};

// The texel under the pointer and the colour drawn there are both the rule's.
TEST_P(WorkedPixel, ShowsTheTexelWorkedOutByHand)
{
    const TWorkedPixel &Case = GetParam();
    const TSlotPixels Pixels = RandomSlot(7);
    const TPalette Palette = DistinctPalette();
    QImage Picture;

    DrawFloorView(Picture, Case.Size, Pixels, Palette, Case.Settings);
    const std::optional<TFloorTexel> Texel = FloorTexelAt(Pixels, Case.Size, Case.Settings, Case.Point);

    ASSERT_EQ(Picture.size(), Case.Size);
    if (Case.Level < 0) {
        EXPECT_FALSE(Texel.has_value());
        EXPECT_EQ(PictureRgb(Picture, Case.Point), FloorSkyColour);
        return;
    }
    ASSERT_TRUE(Texel.has_value());
    const int Entry = Pixels[PixelAddress(Case.Level, Case.Texel.x(), Case.Texel.y())];
    EXPECT_EQ(*Texel, (TFloorTexel{Case.Level, Case.Texel, Entry}));
    EXPECT_EQ(PictureRgb(Picture, Case.Point), EntryRgb(Palette, Entry));
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedPixel, testing::ValuesIn(WorkedPixels),
                         [](const testing::TestParamInfo<TWorkedPixel> &Info) { return std::string(Info.param.Name); });

TEST(FloorLevelFor, IsTheLargestLevelWhosePixelsFitIntoOneScreenPixel)
{
    EXPECT_EQ(FloorLevelFor(0.0), 0);
    EXPECT_EQ(FloorLevelFor(0.999), 0);
    EXPECT_EQ(FloorLevelFor(1.999), 0);
    EXPECT_EQ(FloorLevelFor(2.0), 1);
    EXPECT_EQ(FloorLevelFor(3.999), 1);
    EXPECT_EQ(FloorLevelFor(4.0), 2);
    EXPECT_EQ(FloorLevelFor(7.999), 2);
    EXPECT_EQ(FloorLevelFor(8.0), 3);
    EXPECT_EQ(FloorLevelFor(1e9), 3);
}

// Every pixel of whole pictures, at places that are no round numbers, agrees
// with the texel said to be under it: sky above, its entry's colour below.
TEST(DrawFloorView, EveryPixelIsTheColourOfTheTexelUnderIt)
{
    const TSlotPixels Pixels = RandomSlot(11);
    const TPalette Palette = DistinctPalette();
    const std::vector<std::pair<QSize, TFloorViewSettings>> Views = {
        {QSize(97, 61), Settings(17.3, -10.3, 1e9 + 0.7)},
        {QSize(320, 200), Settings(512, 123456.789, -98765.4321)},
        {QSize(31, 200), Settings(4, 0.001, -0.001, 2)},
        {QSize(640, 400), Settings(1024, -1e12, 3e11)},
        // Where a view opens, as wide as the window's and the tool's, and one
        // pixel narrower: eight pixels are drawn at a time where the
        // processor allows, the rest one by one.
        {QSize(640, 400), Settings(32, 32, 32)},
        {QSize(639, 401), Settings(32, 32, 32)},
        // Every forced level near and far: level 0 far away steps many texels a pixel.
        {QSize(203, 150), Settings(300, 7.7, -3.1, 0)},
        {QSize(203, 150), Settings(300, 7.7, -3.1, 1)},
        {QSize(203, 150), Settings(0.5, 7.7, -3.1, 2)},
        {QSize(203, 150), Settings(300, 7.7, -3.1, 3)},
        {QSize(16, 16), Settings(4, 0.001, -0.001)},
    };
    for (const auto &[Size, View] : Views) {
        QImage Picture;
        DrawFloorView(Picture, Size, Pixels, Palette, View);
        ASSERT_EQ(Picture.size(), Size);
        ASSERT_EQ(Picture.format(), QImage::Format_RGB32);
        for (int Y = 0; Y < Size.height(); ++Y)
            for (int X = 0; X < Size.width(); ++X) {
                const std::optional<TFloorTexel> Texel = FloorTexelAt(Pixels, Size, View, {X, Y});
                // Row y is ground exactly when y + 0.5 > H/2.
                ASSERT_EQ(Texel.has_value(), 2 * Y + 1 > Size.height()) << X << "," << Y;
                const QRgb Expected = Texel ? EntryRgb(Palette, Texel->Entry) : FloorSkyColour;
                ASSERT_EQ(PictureRgb(Picture, {X, Y}), Expected) << Size.width() << " " << X << "," << Y;
            }
    }
}

// The ground repeats every floor: whole floors further along either way show
// the same picture, and half a floor does not.
TEST(DrawFloorView, WalkingWholeFloorsAwayShowsTheSamePicture)
{
    const TSlotPixels Pixels = RandomSlot(12);
    const TPalette Palette = DistinctPalette();
    QImage Here;
    QImage Far;
    QImage Half;

    DrawFloorView(Here, QSize(200, 120), Pixels, Palette, Settings(24, 5.25, -7.5));
    DrawFloorView(Far, QSize(200, 120), Pixels, Palette, Settings(24, 5.25 - 64.0 * 987654321, -7.5 + 64.0 * 12345));
    DrawFloorView(Half, QSize(200, 120), Pixels, Palette, Settings(24, 5.25 + 32, -7.5));

    EXPECT_EQ(Here, Far);
    EXPECT_NE(Here, Half);
}

// "Tint levels": each channel the mean of the entry's colour and the level's
// tint, rounded down. Entry 0 of the test palette is (4, 4, 200).
TEST(DrawFloorView, TintBlendsEachLevelHalfAndHalfWithItsColour)
{
    const TSlotPixels Zero{};
    const TPalette Palette = DistinctPalette();
    // The rows of Odd under Start at levels 3, 2, 1 and 0 (see the worked pixels).
    const std::pair<int, QRgb> Rows[] = {
        {33, qRgb(2, 2, 227)},     // blue
        {37, qRgb(2, 129, 100)},   // green
        {41, qRgb(129, 129, 100)}, // yellow
        {49, qRgb(129, 2, 100)},   // red
    };
    TFloorViewSettings Tinted = Start;
    Tinted.Tint = true;
    QImage Picture;

    DrawFloorView(Picture, Odd, Zero, Palette, Tinted);

    for (const auto &[Row, Colour] : Rows)
        for (int X = 0; X < Odd.width(); ++X)
            ASSERT_EQ(PictureRgb(Picture, {X, Row}), Colour) << X << "," << Row;
    EXPECT_EQ(PictureRgb(Picture, {0, 0}), FloorSkyColour); // the sky is never tinted
}

TEST(FloorTexelAt, NothingOutsideTheView)
{
    const TSlotPixels Pixels{};
    for (const QPoint Point : {QPoint(-1, 64), QPoint(65, 64), QPoint(10, 65), QPoint(10, -1)})
        EXPECT_FALSE(FloorTexelAt(Pixels, Odd, Start, Point).has_value()) << Point.x() << "," << Point.y();
}

TEST(FloorTexelText, NamesLevelPixelAndEntry)
{
    EXPECT_EQ(FloorTexelText({2, QPoint(12, 5), 37}), u"level 2, pixel (12, 5), entry 37"_s);
}

} // namespace
