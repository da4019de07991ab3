#include "UndoSteps.h"
#include "ImagingTestSupport.h"
#include "TextureEdits.h"

#include <QByteArray>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <tuple>
#include <vector>

namespace {

// A document whose every byte, loaded copies and trailers included, is random,
// so that a step restoring the wrong bytes or the wrong slot shows.
std::unique_ptr<TFloorSet> RandomDocument(unsigned Seed)
{
    auto Set = std::make_unique<TFloorSet>();
    FillRandom(Set->Flags.data(), SlotCount, Seed);
    FillRandom(Set->LoadedFlags.data(), SlotCount, Seed + 1);
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        TFloorTexture &Texture = Set->Textures[Slot];
        FillRandom(Texture.Pixels.data(), SlotPixelBytes, Seed * 1000 + Slot * 3);
        FillRandom(Texture.LoadedPixels.data(), SlotPixelBytes, Seed * 1000 + Slot * 3 + 1);
        FillRandom(Texture.Trailer.data(), TrailerBytes, Seed * 1000 + Slot * 3 + 2);
        // The trailer as read: no slot step changes it, Revert of one included.
        Texture.LoadedTrailer = Texture.Trailer;
    }
    return Set;
}

// The FLOORS file a save of Set would write.
QByteArray FileImage(const TFloorSet &Set)
{
    QByteArray Image(FloorsFileBytes, '\0');
    Set.SerializeTo(
        std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Image.data()), FloorsFileBytes));
    return Image;
}

QImage Gradient()
{
    QImage Picture(80, 70, QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            Picture.setPixel(x, y, qRgb(x * 3, y * 3, (x * y) & 0xff));
    return Picture;
}

// Performs one edit of Kind on Slot with the core's slot edits.
void Perform(TFloorSet &Set, int Slot, TSlotEdit Kind, const TPalette &Palette, int FlagValue = 77)
{
    switch (Kind) {
    case TSlotEdit::OpenPicture:
    case TSlotEdit::DropPicture:
    case TSlotEdit::Paste:
    case TSlotEdit::ExternalEdit:
        ImportIntoPixels(Set.Textures[Slot].Pixels, Gradient(), Palette);
        break;
    case TSlotEdit::Mirror:
        MirrorPixels(Set.Textures[Slot].Pixels, Palette);
        break;
    case TSlotEdit::ReMip:
        RebuildMipLevels(Set.Textures[Slot].Pixels, Palette);
        break;
    case TSlotEdit::Revert:
        Set.RevertTexture(Slot);
        break;
    case TSlotEdit::Flag:
        Set.Flags[Slot] = static_cast<std::uint8_t>(FlagValue);
        break;
    case TSlotEdit::Paint:
    case TSlotEdit::Fill:
    case TSlotEdit::RemapColours:
        // A smaller level changed alone, as painting it leaves it.
        Set.Textures[Slot].Pixels[static_cast<std::size_t>(PixelAddress(2, 3, 3))] ^= 0x55;
        break;
    }
}

// Every change a step reported, in order.
struct TChangeLog {
    std::vector<std::tuple<int, bool, bool>> Calls;
    TStepApplied Callback()
    {
        return [this](const TSlotChange &Change) { Calls.emplace_back(Change.Slot, Change.Pixels, Change.Flag); };
    }
};

// Works out what an edit of Kind makes of Slot with the core's slot edits,
// then records the step that makes it.
bool Edit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TPalette &Palette,
          TStepApplied Applied = {}, int FlagValue = 77)
{
    const TSlotSnapshot Before = TakeSnapshot(Set, Slot);
    Perform(Set, Slot, Kind, Palette, FlagValue);
    const TSlotSnapshot After = TakeSnapshot(Set, Slot);
    RestoreSnapshot(Set, Slot, Before);
    return RecordSlotEdit(Stack, Set, Slot, Kind, After, std::move(Applied));
}

class UndoStepKinds : public testing::TestWithParam<TSlotEdit> {};

TEST_P(UndoStepKinds, UndoAndRedoGiveBackTheWholeDocumentByteForByte)
{
    const TSlotEdit Kind = GetParam();
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(5);
    const TFloorSet Before = *Set;
    auto Expected = std::make_unique<TFloorSet>(*Set);
    Perform(*Expected, 12, Kind, Palette);
    QUndoStack Stack;
    TChangeLog Log;

    ASSERT_TRUE(Edit(Stack, *Set, 12, Kind, Palette, Log.Callback()));
    const TFloorSet After = *Set;
    ASSERT_FALSE(After == Before);
    EXPECT_TRUE(After == *Expected) << "pushing the step makes the edit";
    EXPECT_EQ(Stack.count(), 1);
    EXPECT_EQ(Stack.undoText(), SlotEditText(Kind, 12));

    Stack.undo();
    EXPECT_TRUE(*Set == Before);
    Stack.redo();
    EXPECT_TRUE(*Set == After);
    Stack.undo();
    EXPECT_TRUE(*Set == Before);

    // The push, undo, redo, undo: each reports what differs, the same each time.
    const bool Pixels = After.Textures[12].Pixels != Before.Textures[12].Pixels;
    const bool Flag = After.Flags[12] != Before.Flags[12];
    EXPECT_EQ(Pixels, Kind != TSlotEdit::Flag);
    EXPECT_EQ(Flag, Kind == TSlotEdit::Flag || Kind == TSlotEdit::Revert);
    const std::vector<std::tuple<int, bool, bool>> Calls(4, {12, Pixels, Flag});
    EXPECT_EQ(Log.Calls, Calls);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoStepKinds,
                         testing::Values(TSlotEdit::OpenPicture, TSlotEdit::DropPicture, TSlotEdit::Paste,
                                         TSlotEdit::Mirror, TSlotEdit::ReMip, TSlotEdit::Revert, TSlotEdit::Flag,
                                         TSlotEdit::Paint, TSlotEdit::Fill, TSlotEdit::RemapColours),
                         [](const testing::TestParamInfo<TSlotEdit> &Info) {
                             QString Name = SlotEditText(Info.param, 0);
                             return Name.left(Name.indexOf(u'(')).remove(u' ').remove(u'-').toStdString();
                         });

TEST(UndoSteps, NamesTheCommandAndTheSlot)
{
    EXPECT_EQ(SlotEditText(TSlotEdit::Mirror, 12), QStringLiteral("Mirror (slot 12)"));
    EXPECT_EQ(SlotEditText(TSlotEdit::Paste, 3), QStringLiteral("Paste (slot 3)"));
    EXPECT_EQ(SlotEditText(TSlotEdit::ReMip, 0), QStringLiteral("Re-Mip (slot 0)"));
    EXPECT_EQ(SlotEditText(TSlotEdit::Flag, 63), QStringLiteral("Flag (slot 63)"));
}

TEST(UndoSteps, StepsOverSeveralSlotsUndoAndRedoInOrder)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(9);
    QUndoStack Stack;
    struct TStep {
        int Slot;
        TSlotEdit Kind;
    };
    // The same slot more than once, so that a step must restore the slot as
    // the previous step left it, not as it was read.
    const TStep Steps[] = {{3, TSlotEdit::Mirror},  {40, TSlotEdit::Paste}, {3, TSlotEdit::Flag},
                           {63, TSlotEdit::Revert}, {63, TSlotEdit::ReMip}, {0, TSlotEdit::Mirror},
                           {3, TSlotEdit::Mirror},  {40, TSlotEdit::Mirror}};
    std::vector<TFloorSet> States{*Set};
    for (const TStep &Step : Steps) {
        ASSERT_TRUE(Edit(Stack, *Set, Step.Slot, Step.Kind, Palette)) << "step " << States.size() - 1;
        States.push_back(*Set);
    }
    ASSERT_EQ(Stack.count(), static_cast<int>(std::size(Steps)));

    for (int i = static_cast<int>(std::size(Steps)) - 1; i >= 0; --i) {
        Stack.undo();
        ASSERT_TRUE(*Set == States[i]) << "after undoing step " << i;
    }
    EXPECT_FALSE(Stack.canUndo());
    for (size_t i = 1; i < States.size(); ++i) {
        Stack.redo();
        ASSERT_TRUE(*Set == States[i]) << "after redoing step " << i - 1;
    }
    EXPECT_FALSE(Stack.canRedo());
}

TEST(UndoSteps, ConsecutiveFlagEditsOfOneSlotMergeIntoOneStep)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(2);
    Set->Flags[7] = 0;
    const TFloorSet Before = *Set;
    QUndoStack Stack;

    // Typing "123": the editor reports 1, 12, 123.
    for (int Value : {1, 12, 123})
        Edit(Stack, *Set, 7, TSlotEdit::Flag, Palette, {}, Value);
    EXPECT_EQ(Stack.count(), 1);
    EXPECT_EQ(Set->Flags[7], 123);
    Stack.undo();
    EXPECT_TRUE(*Set == Before);
    Stack.redo();
    EXPECT_EQ(Set->Flags[7], 123);

    // Another slot's flag, or another kind of step in between, starts a new step.
    Edit(Stack, *Set, 8, TSlotEdit::Flag, Palette, {}, 5);
    EXPECT_EQ(Stack.count(), 2);
    Edit(Stack, *Set, 8, TSlotEdit::Mirror, Palette);
    Edit(Stack, *Set, 8, TSlotEdit::Flag, Palette, {}, 6);
    EXPECT_EQ(Stack.count(), 4);
}

TEST(UndoSteps, FlagTypedBackToWhereItStartedLeavesNoStep)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(3);
    Set->Flags[4] = 9;
    QUndoStack Stack;
    Edit(Stack, *Set, 1, TSlotEdit::Mirror, Palette);
    Edit(Stack, *Set, 4, TSlotEdit::Flag, Palette, {}, 90);
    Edit(Stack, *Set, 4, TSlotEdit::Flag, Palette, {}, 9);
    EXPECT_EQ(Stack.count(), 1);
    EXPECT_EQ(Stack.undoText(), SlotEditText(TSlotEdit::Mirror, 1));
}

TEST(UndoSteps, FlagEditsDoNotMergeIntoTheSavedStep)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(4);
    QUndoStack Stack;
    Edit(Stack, *Set, 2, TSlotEdit::Flag, Palette, {}, 10);
    Stack.setClean();
    Edit(Stack, *Set, 2, TSlotEdit::Flag, Palette, {}, 11);
    EXPECT_EQ(Stack.count(), 2);
    Stack.undo();
    EXPECT_TRUE(Stack.isClean());
    EXPECT_EQ(Set->Flags[2], 10);
}

TEST(UndoSteps, AnEditThatChangesNothingRecordsNothing)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(6);
    QUndoStack Stack;
    ASSERT_TRUE(Edit(Stack, *Set, 5, TSlotEdit::Mirror, Palette));
    Stack.undo();
    const TFloorSet Undone = *Set;

    // A flag set to its own value, Revert of a slot as read, Re-Mip of a
    // slot whose levels are already rebuilt: no step, and the redo is kept.
    Set->Flags[6] = 44;
    EXPECT_FALSE(Edit(Stack, *Set, 6, TSlotEdit::Flag, Palette, {}, 44));
    Set->Textures[6].Pixels = Set->Textures[6].LoadedPixels;
    Set->Flags[6] = Set->LoadedFlags[6];
    EXPECT_FALSE(Edit(Stack, *Set, 6, TSlotEdit::Revert, Palette));
    RebuildMipLevels(Set->Textures[6].Pixels, Palette);
    EXPECT_FALSE(Edit(Stack, *Set, 6, TSlotEdit::ReMip, Palette));
    EXPECT_EQ(Stack.count(), 1);
    EXPECT_TRUE(Stack.canRedo());
    Set->Flags[6] = Undone.Flags[6];
    Set->Textures[6].Pixels = Undone.Textures[6].Pixels;
    EXPECT_TRUE(*Set == Undone);
}

TEST(UndoSteps, TheHistoryKeepsTheLatestStepsUpToItsLimit)
{
    const TPalette Palette = DefaultTestPalette();
    auto Set = RandomDocument(8);
    QUndoStack Stack;
    Stack.setUndoLimit(UndoHistoryLimit);

    // Flags of changing slots, so no two neighbouring steps merge; Mirror
    // now and then so that pixels take part too.
    std::vector<TFloorSet> States{*Set};
    for (int i = 0; i < UndoHistoryLimit + 1; ++i) {
        const int Slot = i % SlotCount;
        if (i % 10 == 0)
            ASSERT_TRUE(Edit(Stack, *Set, Slot, TSlotEdit::Mirror, Palette));
        else
            ASSERT_TRUE(Edit(Stack, *Set, Slot, TSlotEdit::Flag, Palette, {}, Set->Flags[Slot] ^ 0x5a));
        if (i < 2)
            States.push_back(*Set);
    }
    EXPECT_EQ(Stack.count(), UndoHistoryLimit);
    while (Stack.canUndo())
        Stack.undo();
    // The first step was dropped: the oldest state reachable is after it.
    EXPECT_TRUE(*Set == States[1]);
    EXPECT_FALSE(*Set == States[0]);
}

// A whole set read back at once: a folder of the document with some slots
// edited, one of them only in its trailer.
TEST(SlotsReplace, OneStepRestoresEverySlotItChangedAndOnlyThose)
{
    auto Set = RandomDocument(11);
    const TFloorSet Before = *Set;
    auto Target = std::make_unique<TFloorSet>(*Set);
    Target->Textures[2].Pixels[100] ^= 0xff;
    Target->Flags[2] ^= 1;
    Target->Textures[40].Trailer[63] ^= 0x10;
    Target->Flags[63] ^= 0x80;
    Target->Textures[9].Pixels[SlotPixelBytes - 1] ^= 3;
    // Loaded copies are no part of the folder form: a step leaves them alone.
    Target->Textures[5].LoadedPixels[0] ^= 1;
    QUndoStack Stack;
    TChangeLog Log;

    ASSERT_TRUE(RecordSlotsReplace(Stack, *Set, *Target, ImportFolderText(), Log.Callback()));
    EXPECT_EQ(Stack.count(), 1);
    EXPECT_EQ(Stack.undoText(), QStringLiteral("Import Folder"));
    Target->Textures[5].LoadedPixels = Before.Textures[5].LoadedPixels;
    EXPECT_TRUE(*Set == *Target);
    const std::vector<std::tuple<int, bool, bool>> Changes{
        {2, true, true}, {9, true, false}, {40, false, false}, {63, false, true}};
    EXPECT_EQ(Log.Calls, Changes);

    // Slot 40 changed in its trailer alone: the bytes a save writes follow it.
    const auto TrailerOf40 = [](const TFloorSet &Of) {
        return FileImage(Of).mid(FlagBytes + 40 * SlotRecordBytes + SlotPixelBytes, TrailerBytes);
    };
    const QByteArray Edited = TrailerOf40(*Target);
    ASSERT_NE(Edited, TrailerOf40(Before));
    EXPECT_EQ(TrailerOf40(*Set), Edited);

    Stack.undo();
    EXPECT_TRUE(*Set == Before);
    EXPECT_EQ(TrailerOf40(*Set), TrailerOf40(Before));
    Stack.redo();
    EXPECT_TRUE(*Set == *Target);
    EXPECT_EQ(TrailerOf40(*Set), Edited);
    std::vector<std::tuple<int, bool, bool>> Thrice = Changes;
    Thrice.insert(Thrice.end(), Changes.begin(), Changes.end());
    Thrice.insert(Thrice.end(), Changes.begin(), Changes.end());
    EXPECT_EQ(Log.Calls, Thrice);
}

TEST(SlotsReplace, NothingDifferentRecordsNothing)
{
    auto Set = RandomDocument(12);
    auto Same = std::make_unique<TFloorSet>(*Set);
    Same->LoadedFlags[0] ^= 1; // loaded copies do not count
    QUndoStack Stack;
    EXPECT_FALSE(RecordSlotsReplace(Stack, *Set, *Same, ImportFolderText(), {}));
    EXPECT_EQ(Stack.count(), 0);
}

} // namespace
