// The widget-free half of the touch-ups: the wrapping line and fill, the
// remap text and its stretch rule, and the document's strokes, fills,
// remaps, swaps and copies as steps of the history.
#include "FloorDocument.h"
#include "ImagingTestSupport.h"
#include "Painting.h"
#include "Remap.h"
#include "TestFiles.h"
#include "TextureEdits.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::uint8_t At(const TSlotPixels &Pixels, int Level, int X, int Y)
{
    return Pixels[static_cast<std::size_t>(PixelAddress(Level, X, Y))];
}

std::set<std::pair<int, int>> Painted(const TSlotPixels &Pixels, int Level, std::uint8_t Entry)
{
    std::set<std::pair<int, int>> Points;
    const int Side = MipLevels[Level].Side;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X)
            if (At(Pixels, Level, X, Y) == Entry)
                Points.insert({X, Y});
    return Points;
}

// --- painting ---

TEST(PaintingTest, LineStepsToANeighbourEachTimeAndKeepsBothEnds)
{
    const std::vector<QPoint> Line = LinePoints({2, 3}, {9, 6});
    ASSERT_EQ(Line.size(), 8U);
    EXPECT_EQ(Line.front(), QPoint(2, 3));
    EXPECT_EQ(Line.back(), QPoint(9, 6));
    for (std::size_t i = 1; i < Line.size(); ++i) {
        EXPECT_EQ(Line[i].x() - Line[i - 1].x(), 1);
        EXPECT_LE(std::abs(Line[i].y() - Line[i - 1].y()), 1);
    }
    // Backwards and steep: the same kind of line.
    const std::vector<QPoint> Steep = LinePoints({5, 10}, {3, 0});
    EXPECT_EQ(Steep.size(), 11U);
    EXPECT_EQ(Steep.back(), QPoint(3, 0));
    EXPECT_EQ(LinePoints({4, 4}, {4, 4}), std::vector<QPoint>{QPoint(4, 4)});
}

TEST(PaintingTest, StrokeAcrossASeamLandsOnTheOppositeEdge)
{
    // Level 1 (32 x 32): from x 30 in the first copy to x 33, which is x 1 of the next copy.
    TSlotPixels Pixels{};
    EXPECT_TRUE(PaintLevelLine(Pixels, 1, {30, 5}, {33, 5}, 7));
    EXPECT_EQ(Painted(Pixels, 1, 7), (std::set<std::pair<int, int>>{{30, 5}, {31, 5}, {0, 5}, {1, 5}}));
    // Only level 1 changed.
    EXPECT_TRUE(std::ranges::all_of(LevelBytes(Pixels, 0), [](std::uint8_t V) { return V == 0; }));
    // Upwards past the top, from negative coordinates too.
    TSlotPixels Up{};
    PaintLevelLine(Up, 3, {2, 1}, {2, -2}, 9);
    EXPECT_EQ(Painted(Up, 3, 9), (std::set<std::pair<int, int>>{{2, 1}, {2, 0}, {2, 7}, {2, 6}}));
    EXPECT_EQ(WrapLevelPoint(2, {-1, 35}), QPoint(15, 3));
}

TEST(PaintingTest, PaintingWhatIsThereChangesNothing)
{
    TSlotPixels Pixels{};
    EXPECT_FALSE(PaintLevelLine(Pixels, 0, {0, 0}, {63, 63}, 0));
}

TEST(PaintingTest, FillTakesTheFourConnectedRegionAcrossEdges)
{
    // Level 3 (8 x 8), entry 1 everywhere but a wall of 2 in column 4; the
    // region at (1, 1) reaches the right edge only around the level's sides.
    TSlotPixels Pixels{};
    for (std::uint8_t &Pixel : LevelBytes(Pixels, 3))
        Pixel = 1;
    for (int Y = 0; Y < 8; ++Y)
        Pixels[static_cast<std::size_t>(PixelAddress(3, 4, Y))] = 2;
    // (6, 6) holds entry 1 too, but entry 3 walls in its four sides: a
    // diagonal neighbour does not join the region.
    for (const QPoint P : {QPoint(6, 5), QPoint(5, 6), QPoint(7, 6), QPoint(6, 7)})
        Pixels[static_cast<std::size_t>(PixelAddress(3, P.x(), P.y()))] = 3;
    EXPECT_TRUE(FillLevelRegion(Pixels, 3, {1, 1}, 9));
    // Everything of entry 1 but (6, 6) is reached: across the left edge to columns 5-7.
    for (int Y = 0; Y < 8; ++Y)
        for (int X = 0; X < 8; ++X) {
            const std::uint8_t Want = X == 4                                       ? 2
                : (X == 6 && (Y == 5 || Y == 7)) || (Y == 6 && (X == 5 || X == 7)) ? 3
                : X == 6 && Y == 6                                                 ? 1
                                                                                   : 9;
            EXPECT_EQ(At(Pixels, 3, X, Y), Want) << X << ", " << Y;
        }
    EXPECT_FALSE(FillLevelRegion(Pixels, 3, {0, 0}, 9));
}

// Two halves split by a wall, joined only across one edge of the level: a
// fill started in one half reaches the other only by wrapping over that edge.
TEST(PaintingTest, FillCrossesEachEdgeOnItsOwn)
{
    struct TCase {
        const char *Edge;
        int Level;
        bool WallIsColumn; // else a row
        QPoint Start;
    };
    // The wall is column or row 3; the start lies in the half that must cross Edge.
    const TCase Cases[] = {
        {"left", 3, true, {1, 4}},      // columns 0-2, on to 7-4 over the left edge
        {"right", 2, true, {5, 9}},     // columns 4-15, on to 0-2 over the right edge
        {"top", 1, false, {20, 1}},     // rows 0-2, on to 31-4 over the top edge
        {"bottom", 0, false, {40, 50}}, // rows 4-63, on to 0-2 over the bottom edge
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Edge);
        const int Side = MipLevels[Case.Level].Side;
        TSlotPixels Pixels{};
        Pixels.fill(1);
        for (int I = 0; I < Side; ++I)
            Pixels[static_cast<std::size_t>(Case.WallIsColumn ? PixelAddress(Case.Level, 3, I)
                                                              : PixelAddress(Case.Level, I, 3))] = 2;
        const TSlotPixels Before = Pixels;
        EXPECT_TRUE(FillLevelRegion(Pixels, Case.Level, Case.Start, 9));
        for (int Y = 0; Y < Side; ++Y)
            for (int X = 0; X < Side; ++X)
                ASSERT_EQ(At(Pixels, Case.Level, X, Y), (Case.WallIsColumn ? X : Y) == 3 ? 2 : 9) << X << ", " << Y;
        // The other levels are left alone.
        for (int Level = 0; Level < MipLevelCount; ++Level) {
            if (Level != Case.Level) {
                EXPECT_TRUE(std::ranges::equal(LevelBytes(Pixels, Level), LevelBytes(Before, Level))) << Level;
            }
        }
    }
}

TEST(PaintingTest, TiledPointsCountAcrossTheWholeArea)
{
    // At zoom 2, a level-1 pixel is 4 picture pixels; beyond the picture the count goes on.
    EXPECT_EQ(TiledLevelPoint(1, 2, {0, 3}), QPoint(0, 0));
    EXPECT_EQ(TiledLevelPoint(1, 2, {132, 4}), QPoint(33, 1));
    EXPECT_EQ(TiledLevelPoint(1, 2, {-1, -4}), QPoint(-1, -1));
    EXPECT_EQ(TiledLevelPoint(1, 2, {-5, 0}), QPoint(-2, 0));
}

// --- remap ---

TRemapTable Identity()
{
    TRemapTable Table{};
    for (int i = 0; i < 256; ++i)
        Table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return Table;
}

TEST(RemapTest, StretchRuleEndsOntoEndsHalvesUp)
{
    // 16 onto 8: each target exactly twice.
    std::vector<int> Sixteen;
    for (int K = 0; K < 16; ++K)
        Sixteen.push_back(StretchStep(K, 16, 8));
    EXPECT_EQ(Sixteen, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}));
    // 8 onto 16: k·15/7 = 0, 2.14, 4.29, 6.43, 8.57, 10.71, 12.86, 15.
    std::vector<int> Eight;
    for (int K = 0; K < 8; ++K)
        Eight.push_back(StretchStep(K, 8, 16));
    EXPECT_EQ(Eight, (std::vector<int>{0, 2, 4, 6, 9, 11, 13, 15}));
    // A half rounds up: 3 onto 2 puts the middle (0.5) on the last.
    EXPECT_EQ(StretchStep(1, 3, 2), 1);
    EXPECT_EQ(StretchStep(0, 1, 9), 0);
}

TEST(RemapTest, TextsReadAsHandWorkedTables)
{
    struct TCase {
        const char *Text;
        std::vector<std::pair<int, int>> Changes; // entries that move, and where
    };
    const TCase Cases[] = {
        {"5=9", {{5, 9}}},
        {" 5 = 9 , 6=6", {{5, 9}}},
        {"1:3=10:12", {{1, 10}, {2, 11}, {3, 12}}},
        {"1:3=12:10", {{1, 12}, {2, 11}, {3, 10}}},
        {"3:1=10:12", {{3, 10}, {2, 11}, {1, 12}}},
        {"1:4=20:21", {{1, 20}, {2, 20}, {3, 21}, {4, 21}}},
        {"1:2=20:23", {{1, 20}, {2, 23}}},
        {"4=7:9", {{4, 7}}},
        // The later pair wins.
        {"5=9,5=10", {{5, 10}}},
        {"1:3=10:12,2=0", {{1, 10}, {2, 0}, {3, 12}}},
        {"0:255=255:0", {}},
    };
    for (const TCase &Case : Cases) {
        QString Error;
        TRemapTable Table{};
        ASSERT_TRUE(ParseRemap(QString::fromUtf8(Case.Text), Table, &Error))
            << Case.Text << ": " << Error.toStdString();
        TRemapTable Want = Identity();
        for (const auto &[From, To] : Case.Changes)
            Want[static_cast<std::size_t>(From)] = static_cast<std::uint8_t>(To);
        if (QString::fromUtf8(Case.Text) == u"0:255=255:0")
            for (int i = 0; i < 256; ++i)
                Want[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
        EXPECT_EQ(Table, Want) << Case.Text;
    }
}

TEST(RemapTest, UnreadableTextsSayWhy)
{
    const std::pair<const char *, const char *> Cases[] = {
        {"300=1", "300 is not a palette entry (0–255)"},
        {"1:256=2", "256 is not a palette entry (0–255)"},
        {"5=99999", "99999 is not a palette entry (0–255)"},
        {"5", "“5” has no “=”"},
        {"5=6=7", "“5=6=7” has more than one “=”"},
        {"a=1", "“a” is not a number"},
        {"-1=2", "-1 is not a palette entry (0–255)"},
        {"80-95=1", "“80-95” is not a number: ranges are written 80:95"},
        {"1=80 – 95", "“80 – 95” is not a number: ranges are written 80:95"},
        {"8-a=1", "“8-a” is not a number"},
        {"1:2:3=4", "“1:2:3” has more than one “:”"},
        {"1=", "an entry is missing"},
        {"1=2,,3=4", "a pair between commas is empty"},
        {"", "nothing to remap: write pairs such as 112:127=176:191 or 5=9"},
    };
    for (const auto &[Text, Message] : Cases) {
        // A table held from before is not half overwritten by a text that fails late.
        TRemapTable Table = Identity();
        Table[7] = 9;
        const TRemapTable Before = Table;
        QString Error;
        EXPECT_FALSE(ParseRemap(QString::fromUtf8(Text), Table, &Error)) << Text;
        EXPECT_EQ(Error, QString::fromUtf8(Message)) << Text;
        EXPECT_EQ(Table, Before) << Text;
    }
}

TEST(RemapTest, AllFourLevelsEntryForEntry)
{
    TSlotPixels Pixels{};
    FillRandom(Pixels.data(), static_cast<int>(Pixels.size()), 3);
    const TSlotPixels Before = Pixels;
    TRemapTable Table{};
    ASSERT_TRUE(ParseRemap(u"112:127=176:191,5=9"_s, Table));
    EXPECT_TRUE(RemapPixels(Pixels, Table));
    for (std::size_t i = 0; i < Pixels.size(); ++i)
        EXPECT_EQ(Pixels[i], Table[Before[i]]);
    EXPECT_FALSE(RemapPixels(Pixels, Identity()));
}

// --- the document ---

class TouchUpsDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QByteArray Bytes(FloorsFileBytes, '\0');
        FillRandom(reinterpret_cast<std::uint8_t *>(Bytes.data()), FloorsFileBytes, 11);
        ASSERT_TRUE(WriteBytes(Dir.filePath(u"FLOORS"_s), Bytes));
        ASSERT_TRUE(Document.open(Dir.filePath(u"FLOORS"_s)));
        Document.setCurrent(5);
    }
    const TSlotPixels &Pixels(int Slot) const { return Document.floorSet().Textures[Slot].Pixels; }

    QTemporaryDir Dir;
    TFloorDocument Document;
};

TEST_F(TouchUpsDocumentTest, StrokeShowsLiveAndIsOneStep)
{
    const TSlotPixels Before = Pixels(5);
    int Shown = 0;
    QObject::connect(&Document, &TFloorDocument::slotPixelsChanged, [&](int Slot) {
        EXPECT_EQ(Slot, 5);
        ++Shown;
    });
    Document.beginStroke(2, {1, 1}, 200);
    Document.continueStroke({4, 1});
    EXPECT_GE(Shown, 1);
    EXPECT_EQ(At(Pixels(5), 2, 3, 1), 200);
    EXPECT_EQ(Document.undoStack()->count(), 0);
    EXPECT_TRUE(Document.endStroke());
    ASSERT_EQ(Document.undoStack()->count(), 1);
    EXPECT_EQ(Document.undoStack()->undoText(), u"Paint (slot 5)"_s);
    // A level-2 stroke leaves the other levels as they were.
    for (int Level : {0, 1, 3})
        EXPECT_TRUE(std::ranges::equal(LevelBytes(Pixels(5), Level), LevelBytes(Before, Level)));
    const TSlotPixels After = Pixels(5);
    Document.undoStack()->undo();
    EXPECT_EQ(Pixels(5), Before);
    Document.undoStack()->redo();
    EXPECT_EQ(Pixels(5), After);
}

TEST_F(TouchUpsDocumentTest, LevelZeroStrokeRebuildsTheMipsAsItEnds)
{
    Document.beginStroke(0, {10, 10}, 3);
    Document.continueStroke({20, 10});
    EXPECT_TRUE(Document.endStroke());
    TSlotPixels Rebuilt = Pixels(5);
    RebuildMipLevels(Rebuilt, Document.palette());
    EXPECT_EQ(Pixels(5), Rebuilt);
}

TEST_F(TouchUpsDocumentTest, StrokeThatChangesNothingRecordsNothing)
{
    const std::uint8_t There = At(Pixels(5), 1, 7, 7);
    Document.beginStroke(1, {7, 7}, There);
    EXPECT_FALSE(Document.endStroke());
    EXPECT_EQ(Document.undoStack()->count(), 0);
    EXPECT_FALSE(Document.fill(1, {7, 7}, There));
    EXPECT_EQ(Document.undoStack()->count(), 0);
}

// A command that comes while the button is still down (undo, redo, another
// edit, a save) ends the stroke first, as its own step beneath
// the command's; the rest of the drag paints nothing.
TEST_F(TouchUpsDocumentTest, EveryCommandEndsTheStrokeUnderWayFirst)
{
    QImage Picture(64, 64, QImage::Format_RGB32);
    Picture.fill(qRgb(10, 200, 30));
    const std::vector<std::pair<const char *, std::function<void(TFloorDocument &)>>> Commands{
        {"undo", [](TFloorDocument &D) { D.undo(); }},
        {"redo", [](TFloorDocument &D) { D.redo(); }},
        {"mirror", [](TFloorDocument &D) { D.mirror(); }},
        {"re-mip", [](TFloorDocument &D) { D.reMip(); }},
        {"revert", [](TFloorDocument &D) { D.revert(); }},
        {"flag", [](TFloorDocument &D) { D.setFlag(D.currentFlag() ^ 1); }},
        {"fill",
         [](TFloorDocument &D) {
             D.fill(1, {0, 0}, 9);
         }},
        {"remap",
         [](TFloorDocument &D) {
             TRemapTable Table{};
             ASSERT_TRUE(ParseRemap(u"200=1"_s, Table));
             D.remapColours(Table, false);
         }},
        {"swap", [](TFloorDocument &D) { D.swapSlots(5, 9); }},
        {"copy", [](TFloorDocument &D) { D.copySlot(5, 9); }},
        {"picture", [&](TFloorDocument &D) { D.importPicture(Picture, {}, TSlotEdit::Paste); }},
        {"external edit", [&](TFloorDocument &D) { D.importExternal(5, Picture); }},
        {"save", [this](TFloorDocument &D) { ASSERT_TRUE(D.save(Dir.filePath(u"FLOORS.saved"_s))); }},
    };
    for (const auto &[Name, Command] : Commands) {
        SCOPED_TRACE(Name);
        TFloorDocument Document;
        ASSERT_TRUE(Document.open(Dir.filePath(u"FLOORS"_s)));
        Document.setCurrent(5);
        const auto Original = std::make_unique<TFloorSet>(Document.floorSet());
        TSlotPixels Stroked = Document.floorSet().Textures[5].Pixels;
        PaintLevelLine(Stroked, 2, {1, 1}, {4, 1}, 200);

        Document.beginStroke(2, {1, 1}, 200);
        Document.continueStroke({4, 1});
        Command(Document);
        Document.continueStroke({4, 6});
        EXPECT_FALSE(Document.endStroke());

        QUndoStack &History = *Document.undoStack();
        ASSERT_GE(History.count(), 1);
        EXPECT_EQ(History.text(0), u"Paint (slot 5)"_s);
        History.setIndex(1);
        EXPECT_EQ(Document.floorSet().Textures[5].Pixels, Stroked);
        History.setIndex(0);
        EXPECT_TRUE(Document.floorSet() == *Original);
    }
}

TEST_F(TouchUpsDocumentTest, RemapSwapAndCopyAreOneStepEach)
{
    const QByteArray Original = [this] {
        QByteArray Image(FloorsFileBytes, '\0');
        Document.floorSet().SerializeTo(
            std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Image.data()), FloorsFileBytes));
        return Image;
    }();
    const TFloorTexture Three = Document.floorSet().Textures[3];
    const TFloorTexture Twelve = Document.floorSet().Textures[12];
    const std::uint8_t Flag3 = Document.floorSet().Flags[3];
    const std::uint8_t Flag12 = Document.floorSet().Flags[12];

    EXPECT_TRUE(Document.swapSlots(3, 12));
    EXPECT_EQ(Document.undoStack()->undoText(), u"Swap Floors (slots 3 and 12)"_s);
    EXPECT_EQ(Document.floorSet().Textures[3].Pixels, Twelve.Pixels);
    EXPECT_EQ(Document.floorSet().Textures[3].Trailer, Twelve.Trailer);
    EXPECT_EQ(Document.floorSet().Textures[12].Pixels, Three.Pixels);
    EXPECT_EQ(Document.floorSet().Flags[3], Flag12);
    EXPECT_EQ(Document.floorSet().Flags[12], Flag3);
    // Revert still puts back what the file held in each place.
    EXPECT_EQ(Document.floorSet().Textures[3].LoadedPixels, Three.LoadedPixels);

    EXPECT_TRUE(Document.copySlot(12, 40));
    EXPECT_EQ(Document.undoStack()->undoText(), u"Copy Floor (slot 12 to 40)"_s);
    EXPECT_EQ(Document.floorSet().Textures[40].Pixels, Three.Pixels);
    EXPECT_EQ(Document.floorSet().Textures[40].Trailer, Three.Trailer);
    EXPECT_EQ(Document.floorSet().Flags[40], Flag3);
    EXPECT_FALSE(Document.copySlot(12, 40));
    EXPECT_FALSE(Document.swapSlots(7, 7));

    TRemapTable Table{};
    ASSERT_TRUE(ParseRemap(u"0:127=128:255"_s, Table));
    EXPECT_TRUE(Document.remapColours(Table, true));
    EXPECT_EQ(Document.undoStack()->undoText(), u"Remap Colours (all slots)"_s);
    ASSERT_TRUE(ParseRemap(u"200=1"_s, Table));
    EXPECT_TRUE(Document.remapColours(Table, false));
    EXPECT_EQ(Document.undoStack()->undoText(), u"Remap Colours (slot 5)"_s);
    EXPECT_EQ(Document.undoStack()->count(), 4);

    while (Document.undoStack()->canUndo())
        Document.undoStack()->undo();
    QByteArray Back(FloorsFileBytes, '\0');
    Document.floorSet().SerializeTo(
        std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Back.data()), FloorsFileBytes));
    EXPECT_EQ(Back, Original);
}

// Swaps and copies move trailers, so Revert brings back the whole slot as the
// file held it, as one step that undo takes back whole.
TEST_F(TouchUpsDocumentTest, RevertAfterASwapOrCopyBringsBackPixelsFlagAndTrailer)
{
    const TFloorSet AsRead = Document.floorSet();
    ASSERT_NE(AsRead.Textures[1].Trailer, AsRead.Textures[2].Trailer);
    ASSERT_NE(AsRead.Flags[1], AsRead.Flags[2]);
    for (const bool Copy : {false, true}) {
        SCOPED_TRACE(Copy ? "copy" : "swap");
        ASSERT_TRUE(Copy ? Document.copySlot(1, 2) : Document.swapSlots(1, 2));
        Document.setCurrent(2);
        const TFloorSet Moved = Document.floorSet();
        EXPECT_TRUE(Document.revert());
        EXPECT_EQ(Document.undoStack()->undoText(), u"Revert (slot 2)"_s);
        const TFloorSet &Now = Document.floorSet();
        EXPECT_EQ(Now.Textures[2].Pixels, AsRead.Textures[2].Pixels);
        EXPECT_EQ(Now.Textures[2].Trailer, AsRead.Textures[2].Trailer);
        EXPECT_EQ(Now.Flags[2], AsRead.Flags[2]);
        // Slot 1 keeps what the swap or copy made of it.
        EXPECT_EQ(Now.Textures[1], Moved.Textures[1]);
        EXPECT_EQ(Now.Flags[1], Moved.Flags[1]);
        Document.undo();
        EXPECT_TRUE(Document.floorSet() == Moved);
        Document.undo();
        EXPECT_TRUE(Document.floorSet() == AsRead);
        EXPECT_FALSE(Document.isModified());
    }
}

} // namespace
