// A whole floor between files: its bytes on the clipboard, the reader that
// takes them from outside, placing it kept or matched, and the document's
// Paste Floor and Take From Compared steps.
#include "FloorExchange.h"
#include "FloorDocument.h"
#include "ImagingTestSupport.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pixels and trailer come from seeds Seed and Seed + 1, so floors from different seeds differ in
// both; the flag is always 0xA7 and the palette the default.
TWholeFloor RandomFloor(unsigned Seed)
{
    TWholeFloor Floor;
    FillRandom(Floor.Pixels.data(), SlotPixelBytes, Seed);
    FillRandom(Floor.Trailer.data(), TrailerBytes, Seed + 1);
    Floor.Flag = 0xA7;
    ResetPalette(Floor.Palette);
    return Floor;
}

// The default palette with its entries in reverse order: every colour still
// there, at another number.
TPalette ReversedPalette()
{
    // Entry e of the result is entry 255 - e of the default, so entry 155 holds the default's
    // entry 100.
    TPalette Default;
    ResetPalette(Default);
    TPalette Reversed;
    for (int Entry = 0; Entry < PaletteSize; ++Entry) {
        Reversed.Red[Entry] = Default.Red[255 - Entry];
        Reversed.Green[Entry] = Default.Green[255 - Entry];
        Reversed.Blue[Entry] = Default.Blue[255 - Entry];
    }
    return Reversed;
}

} // namespace

TEST(FloorExchangeTest, BytesCarryTheFloorWhole)
{
    TWholeFloor Floor = RandomFloor(3);
    Floor.Palette = ReversedPalette();
    // Uses a palette other than the default, so the round trip proves the palette is carried, not
    // reset.
    const QByteArray Bytes = FloorToBytes(Floor);
    ASSERT_EQ(Bytes.size(), FloorBytesSize);
    // An eight-byte tag followed by version byte 1; the "later version" case sets byte 8 to 2.
    EXPECT_TRUE(Bytes.startsWith("VORRELFL\x01"));
    TWholeFloor Read;
    ASSERT_TRUE(FloorFromBytes(Bytes, Read));
    EXPECT_EQ(Read, Floor);
}

TEST(FloorExchangeTest, ReaderRefusesAnythingButAWholeFloor)
{
    const QByteArray Good = FloorToBytes(RandomFloor(4));
    // Each case gives the input to read and text the refusal message must contain; Good is 6282
    // bytes, per the length messages.
    const struct {
        const char *Name;
        std::function<QByteArray()> Make;
        QString Reason;
    } Cases[] = {
        {"empty", [] { return QByteArray(); }, u"not a floor"_s},
        {"other data", [] { return QByteArray("just some text on the clipboard"); }, u"not a floor"_s},
        {"magic only", [] { return QByteArray("VORRELFL"); }, u"not a floor"_s},
        {"one byte short", [&] { return Good.left(Good.size() - 1); }, u"6281 bytes long, not 6282"_s},
        {"one byte over", [&] { return Good + 'x'; }, u"6283 bytes long, not 6282"_s},
        {"later version",
         [&] {
             QByteArray Bytes = Good;
             Bytes[8] = 2;
             return Bytes;
         },
         u"version 2"_s},
        {"palette not 6-bit",
         [&] {
             QByteArray Bytes = Good;
             // The last 3 * 56 = 168 bytes hold entries 200 to 255, with green at offset 1; 0x41
             // is 65, above 63.
             Bytes[FloorBytesSize - 3 * 56 + 1] = 0x41; // entry 200's green
             return Bytes;
         },
         u"palette entry 200"_s},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A floor different from the one Good was built from, so any partial write would show.
        TWholeFloor Floor = RandomFloor(9);
        const TWholeFloor Before = Floor;
        QString Error;
        EXPECT_FALSE(FloorFromBytes(Case.Make(), Floor, &Error));
        // Only a substring is required, so the message may say more.
        EXPECT_TRUE(Error.contains(Case.Reason)) << Error.toStdString();
        // A refused read must leave the destination floor exactly as it was.
        EXPECT_EQ(Floor, Before);
    }
}

TEST(FloorExchangeTest, PlacingKeepsEveryByteUnlessColoursAreMatched)
{
    TPalette Default;
    ResetPalette(Default);
    TWholeFloor Floor = RandomFloor(5);
    // 254 and 255 are both black in the default palette: a picture would
    // come back as 254, a whole floor keeps 255.
    Floor.Pixels[100] = 255;
    // The same black index on level 3 at (7,7), so the check covers more than level 0.
    Floor.Pixels[PixelAddress(3, 7, 7)] = 255;

    auto Set = std::make_unique<TFloorSet>();
    // LoadedPixels are what Revert restores; placing a floor must leave them alone.
    FillRandom(Set->Textures[12].LoadedPixels.data(), SlotPixelBytes, 6);
    const TSlotPixels Loaded = Set->Textures[12].LoadedPixels;

    // With the floor drawn in the default palette, Keep and Match both copy every byte, including
    // index 255.
    for (const TFloorColours Colours : {TFloorColours::Keep, TFloorColours::Match}) {
        PlaceWholeFloor(*Set, 12, Floor, Default, Colours);
        EXPECT_EQ(Set->Textures[12].Pixels, Floor.Pixels);
        EXPECT_EQ(Set->Textures[12].Trailer, Floor.Trailer);
        EXPECT_EQ(Set->Flags[12], Floor.Flag);
        EXPECT_EQ(Set->Textures[12].LoadedPixels, Loaded);
    }

    // Drawn in another palette: Keep takes the numbers, Match the colours.
    Floor.Palette = ReversedPalette();
    // Index 155 in the reversed palette is the default's entry 100, on level 0 and on level 2.
    Floor.Pixels[PixelAddress(0, 5, 5)] = 155;
    Floor.Pixels[PixelAddress(2, 3, 3)] = 155;
    // Keep copies index numbers whatever palette they were drawn in.
    PlaceWholeFloor(*Set, 12, Floor, Default, TFloorColours::Keep);
    EXPECT_EQ(Set->Textures[12].Pixels, Floor.Pixels);
    PlaceWholeFloor(*Set, 12, Floor, Default, TFloorColours::Match);
    const TSlotPixels &Matched = Set->Textures[12].Pixels;
    // Every pixel of every level, levels 1-3 matched where they stand, not rebuilt from level 0.
    for (int Level = 0; Level < MipLevelCount; ++Level) {
        const int Side = MipLevels[Level].Side;
        for (int Y = 0; Y < Side; ++Y)
            for (int X = 0; X < Side; ++X) {
                const int Address = PixelAddress(Level, X, Y);
                const int Was = Floor.Pixels[Address];
                // ASSERT stops at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ(Matched[Address],
                          FindClosestColor(Default, Floor.Palette.Red[Was], Floor.Palette.Green[Was],
                                           Floor.Palette.Blue[Was]))
                    << "level " << Level << " at " << X << "," << Y;
            }
    }
    // The reversed palette holds the same colours: one held once in the
    // default palette comes back at its own number, on level 2 as on level 0.
    for (int Entry = 0; Entry < PaletteSize; ++Entry)
        if (Entry != 100) {
            // Entry 100's colour appears nowhere else in the default palette, so the
            // closest-colour search can only answer 100.
            ASSERT_FALSE(Default.Red[Entry] == Default.Red[100] && Default.Green[Entry] == Default.Green[100]
                         && Default.Blue[Entry] == Default.Blue[100]);
        }
    EXPECT_EQ(Matched[PixelAddress(0, 5, 5)], 100);
    EXPECT_EQ(Matched[PixelAddress(2, 3, 3)], 100);
    EXPECT_EQ(Set->Textures[12].Trailer, Floor.Trailer);
    EXPECT_EQ(Set->Flags[12], Floor.Flag);
}

TEST(FloorExchangeTest, TakeFloorsLandsEachSlotOfTheRangeWhole)
{
    TPalette Default;
    ResetPalette(Default);
    // Source slots come from seeds 100 + slot with flags slot * 3 (63 gives 189, still a byte);
    // Original slots come from seeds 300 + slot.
    auto Source = std::make_unique<TFloorSet>();
    auto Original = std::make_unique<TFloorSet>();
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        const TWholeFloor Floor = RandomFloor(100 + Slot);
        PlaceWholeFloor(*Source, Slot, Floor, Default, TFloorColours::Keep);
        Source->Flags[Slot] = static_cast<std::uint8_t>(Slot * 3);
        PlaceWholeFloor(*Original, Slot, RandomFloor(300 + Slot), Default, TFloorColours::Keep);
    }
    // A case copies source slots First to Last into the target from At; {60, 63, 0} fills slots 0
    // to 3, and {5, 6, 62} fills 62 and 63 from a reversed palette.
    const struct {
        int First, Last, At;
        bool OtherPalette;
    } Cases[] = {
        {3, 3, 3, false}, {10, 12, 40, false}, {0, 63, 0, false}, {60, 63, 0, false}, {5, 6, 62, true},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.First << "-" << Case.Last << " at " << Case.At
                                        << (Case.OtherPalette ? ", other palette" : ""));
        // Each case starts from its own copy of Original, so no case sees another's result.
        auto Target = std::make_unique<TFloorSet>(*Original);
        const TPalette SourcePalette = Case.OtherPalette ? ReversedPalette() : Default;
        TakeFloors(*Target, Default, *Source, SourcePalette, Case.First, Case.Last, Case.At);
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            // Maps a target slot to its source: with First 10, At 40 and Last 12, slot 41 takes
            // slot 11, and slot 43 gives 13 and is left alone.
            const int From = Slot - Case.At + Case.First;
            if (Slot < Case.At || From > Case.Last) {
                EXPECT_EQ(Target->Textures[Slot], Original->Textures[Slot]) << "slot " << Slot;
                EXPECT_EQ(Target->Flags[Slot], Original->Flags[Slot]) << "slot " << Slot;
                continue;
            }
            EXPECT_EQ(Target->Textures[Slot].Trailer, Source->Textures[From].Trailer) << "slot " << Slot;
            EXPECT_EQ(Target->Flags[Slot], Source->Flags[From]) << "slot " << Slot;
            // The target's own LoadedPixels survive, as with PlaceWholeFloor.
            EXPECT_EQ(Target->Textures[Slot].LoadedPixels, Original->Textures[Slot].LoadedPixels);
            if (!Case.OtherPalette) {
                EXPECT_EQ(Target->Textures[Slot].Pixels, Source->Textures[From].Pixels) << "slot " << Slot;
                continue;
            }
            // Reversed, entry e of the source is the default palette's 255 - e: a
            // colour held once comes back at that number.
            const TSlotPixels &Was = Source->Textures[From].Pixels;
            const TSlotPixels &Now = Target->Textures[Slot].Pixels;
            for (int Address = 0; Address < SlotPixelBytes; ++Address)
                if (Was[Address] == 155) {
                    ASSERT_EQ(Now[Address], 100) << "slot " << Slot << " byte " << Address;
                }
        }
    }
}

class FloorExchangeDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // A random FLOORS file from seed 21, opened so the history starts empty.
        QByteArray Bytes(FloorsFileBytes, '\0');
        FillRandom(reinterpret_cast<std::uint8_t *>(Bytes.data()), FloorsFileBytes, 21);
        ASSERT_TRUE(WriteBytes(Dir.filePath(u"FLOORS"_s), Bytes));
        ASSERT_TRUE(Document.open(Dir.filePath(u"FLOORS"_s)));
    }

    QTemporaryDir Dir;
    TFloorDocument Document;
};

TEST_F(FloorExchangeDocumentTest, PasteFloorIsOneStepThatUndoesWhole)
{
    const TFloorSet Before = Document.floorSet();
    const TWholeFloor Floor = RandomFloor(7);
    // Pasted into slot 40, with colours matched to the document's palette.
    ASSERT_TRUE(Document.pasteFloor(40, Floor, TFloorColours::Match));
    EXPECT_EQ(Document.undoStack()->count(), 1);
    EXPECT_EQ(Document.undoStack()->undoText(), u"Paste Floor (slot 40)"_s);
    // Reading slot 40 back as a whole floor gives the pasted one exactly: pixels, trailer, flag
    // and palette.
    EXPECT_EQ(TakeWholeFloor(Document.floorSet(), 40, Document.palette()), Floor);
    EXPECT_TRUE(Document.isModified());
    // The same floor again changes nothing and records nothing.
    EXPECT_FALSE(Document.pasteFloor(40, Floor, TFloorColours::Keep));
    // Slot 64 lies past 63, the highest slot these tests use; it is refused and nothing is
    // recorded.
    EXPECT_FALSE(Document.pasteFloor(64, Floor, TFloorColours::Keep));
    EXPECT_EQ(Document.undoStack()->count(), 1);

    // The document's own undo and redo, rather than its stack's.
    Document.undo();
    EXPECT_TRUE(Document.floorSet() == Before);
    Document.redo();
    EXPECT_EQ(TakeWholeFloor(Document.floorSet(), 40, Document.palette()), Floor);
}

TEST_F(FloorExchangeDocumentTest, TakeFromComparedCopiesTheOtherSlotExactly)
{
    // Only slot 9 of Other is filled, and only slot 9 is taken.
    auto Other = std::make_unique<TFloorSet>();
    FillRandom(Other->Textures[9].Pixels.data(), SlotPixelBytes, 31);
    FillRandom(Other->Textures[9].Trailer.data(), TrailerBytes, 32);
    Other->Flags[9] = 200;
    const TFloorSet Before = Document.floorSet();

    // The slot number, pixels, trailer and flag of the compared slot, in that order.
    ASSERT_TRUE(Document.takeFromCompared({9, Other->Textures[9].Pixels, Other->Textures[9].Trailer, Other->Flags[9]}));
    EXPECT_EQ(Document.undoStack()->undoText(), u"Take From Compared (slot 9)"_s);
    EXPECT_EQ(Document.floorSet().Textures[9].Pixels, Other->Textures[9].Pixels);
    EXPECT_EQ(Document.floorSet().Textures[9].Trailer, Other->Textures[9].Trailer);
    EXPECT_EQ(Document.floorSet().Flags[9], 200);
    // Revert goes back to this file's own floor, not the other's.
    EXPECT_EQ(Document.floorSet().Textures[9].LoadedPixels, Before.Textures[9].LoadedPixels);
    // No slot except 9 may change.
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        if (Slot != 9) {
            EXPECT_EQ(Document.floorSet().Textures[Slot], Before.Textures[Slot]);
        }
    Document.undo();
    // One undo restores the whole set, so the take was a single step.
    EXPECT_TRUE(Document.floorSet() == Before);
}
