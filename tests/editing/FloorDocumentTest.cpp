// The document model seen from a view that only listens: every command
// emits for exactly what it changed, undo and redo emit the same, and the
// modified state follows the history's clean point.
#include "FloorDocument.h"
#include "ImagingTestSupport.h"
#include "ListeningView.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TWhat = TListeningView::TWhat;
using TEvents = std::vector<TListeningView::TEvent>;

// A FLOORS image whose every byte is random, loaded copies differing from
// nothing yet, so any edit changes something.
QByteArray RandomFloors(unsigned Seed)
{
    // The buffer is sized to a whole FLOORS file so Open accepts it, and a fixed seed makes every
    // run read the same bytes; other seeds give other files, as the short-file failure test uses.
    QByteArray Bytes(FloorsFileBytes, '\0');
    FillRandom(reinterpret_cast<std::uint8_t *>(Bytes.data()), FloorsFileBytes, Seed);
    return Bytes;
}

// Red rises 3 per column (79 gives 237) and green 3 per row (69 gives 207), so neither passes 255;
// blue is x*y masked to its low byte.
QImage Gradient()
{
    QImage Picture(80, 70, QImage::Format_RGB32);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            Picture.setPixel(x, y, qRgb(x * 3, y * 3, (x * y) & 0xff));
    return Picture;
}

// The events other than the modified state, which has tests of its own.
TEvents WithoutModified(TEvents Events)
{
    // Whether Modified is emitted depends on the history crossing its clean point, not on what a
    // command changed, so the table compares everything else; ModifiedFollowsTheCleanPoint checks
    // that event.
    std::erase_if(Events, [](const TListeningView::TEvent &Event) { return Event.What == TWhat::Modified; });
    return Events;
}

// Every test starts from a fresh temporary folder whose random FLOORS file is already open, so the
// history starts empty.
class FloorDocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Every path lives under Dir, so a folder that could not be made would fail every later
        // step.
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(WriteBytes(Path(u"FLOORS"), RandomFloors(7)));
        ASSERT_TRUE(Document.open(Path(u"FLOORS")));
    }

    // Name may include subfolders that do not exist, which the failure test relies on.
    QString Path(QStringView Name) const { return Dir.filePath(Name.toString()); }

    // Declared before Document so that Document is destroyed first, while its folder still exists.
    QTemporaryDir Dir;
    TFloorDocument Document;
};

// One command of the table: Setup runs before the view listens, Command is
// what is measured.
struct TCommandCase {
    // Used as the instantiated test's name, so each must be unique and usable as a test name.
    const char *Name;
    // May be empty; it runs after slot 12 is selected and before the baseline copy, so its own
    // edits and events are never measured.
    std::function<void(TFloorDocument &, const QString &Folder)> Setup;
    std::function<bool(TFloorDocument &, const QString &Folder)> Command;
    TEvents Expected;
    // When false the command must add no undo step, and the undo and redo half of the test is
    // skipped.
    bool InHistory;
};

// Lets gtest name a failing case by Name instead of dumping the struct.
void PrintTo(const TCommandCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class DocumentCommands : public FloorDocumentTest, public testing::WithParamInterface<TCommandCase> {};

TEST_P(DocumentCommands, EmitForExactlyWhatChangedAndUndoRedoEmitTheSame)
{
    const TCommandCase &Case = GetParam();
    // Slot 12 is the slot that every slot-editing case names in its expected events.
    Document.setCurrent(12);
    if (Case.Setup)
        Case.Setup(Document, Dir.path());
    // Taken after Setup, so only Command's changes are compared against it.
    const auto Before = std::make_unique<TFloorSet>(Document.floorSet());
    const int StepsBefore = Document.undoStack()->count();
    // Attached after Setup so that it hears only the command.
    TListeningView View(Document);

    EXPECT_TRUE(Case.Command(Document, Dir.path()));
    // The lists are compared as vectors, so the events must arrive in the order given, not just as
    // a set.
    EXPECT_EQ(WithoutModified(View.TakeEvents()), Case.Expected);
    EXPECT_TRUE(View.ShowsDocument());
    // Only the slots named changed, and nothing else of them than named; a
    // changed level 0 is always named.
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        // True when the case expects an event of this kind for this slot; palette events carry -1
        // and so never match a slot.
        const auto Named = [&](TWhat What) {
            return std::ranges::find(Case.Expected, TListeningView::TEvent{What, Slot}) != Case.Expected.end();
        };
        // Both directions are checked: changed pixels must be named, and a named slot must really
        // have changed.
        EXPECT_EQ(Document.floorSet().Textures[Slot].Pixels != Before->Textures[Slot].Pixels, Named(TWhat::Pixels))
            << "slot " << Slot;
        EXPECT_EQ(Document.floorSet().Flags[Slot] != Before->Flags[Slot], Named(TWhat::Flag)) << "slot " << Slot;
        // Checked one way only: a level-0 change must be named, but naming Level0 does not require
        // a change, and ReMip names Pixels alone because it leaves level 0 as it was.
        if (!std::ranges::equal(LevelBytes(Document.floorSet().Textures[Slot].Pixels, 0),
                                LevelBytes(Before->Textures[Slot].Pixels, 0))) {
            EXPECT_TRUE(Named(TWhat::Level0)) << "slot " << Slot;
        }
    }
    // Commands kept in history add exactly one step; the others add none.
    EXPECT_EQ(Document.undoStack()->count(), StepsBefore + (Case.InHistory ? 1 : 0));
    if (!Case.InHistory)
        return;

    // The result is captured before undoing so redo can be compared with it byte for byte.
    const auto After = std::make_unique<TFloorSet>(Document.floorSet());
    // Undo and redo must emit the same events in the same order as the command did.
    Document.undoStack()->undo();
    EXPECT_EQ(WithoutModified(View.TakeEvents()), Case.Expected);
    EXPECT_TRUE(Document.floorSet() == *Before);
    EXPECT_TRUE(View.ShowsDocument());
    Document.undoStack()->redo();
    EXPECT_EQ(WithoutModified(View.TakeEvents()), Case.Expected);
    EXPECT_TRUE(Document.floorSet() == *After);
    EXPECT_TRUE(View.ShowsDocument());
}

// A folder form of the same file with slot 40 mirrored and slot 12's flag
// changed, written by a second document.
void WriteEditedFolder(const QString &Folder, const QString &Floors)
{
    // A second document on the same file, so the measured document learns of these edits only
    // through the folder it imports.
    TFloorDocument Other;
    ASSERT_TRUE(Other.open(Floors));
    Other.setCurrent(40);
    ASSERT_TRUE(Other.mirror());
    Other.setCurrent(12);
    // XOR with 0x21 flips two bits, so the flag always differs from the one in the file.
    ASSERT_TRUE(Other.setFlag(Other.currentFlag() ^ 0x21));
    // Written to a "form" subfolder; the ImportFolder case reads that same path.
    const TOutcome Outcome = Other.exportFolder(Folder + QStringLiteral("/form"));
    ASSERT_TRUE(Outcome) << Outcome.reason().toStdString();
}

const TCommandCase CommandCases[] = {
    {"ImportPicture",
     {},
     [](TFloorDocument &D, const QString &) { return D.importPicture(Gradient(), {}, TSlotEdit::OpenPicture); },
     {{TWhat::Pixels, 12}, {TWhat::Level0, 12}},
     true},
    {"ImportPictureFittedAndDithered",
     {},
     [](TFloorDocument &D, const QString &) {
         // The same import with fitting and dithering both on, and recorded as a paste rather than
         // an opened picture.
         return D.importPicture(Gradient(), {true, true}, TSlotEdit::Paste);
     },
     {{TWhat::Pixels, 12}, {TWhat::Level0, 12}},
     true},
    {"Mirror",
     {},
     [](TFloorDocument &D, const QString &) { return D.mirror(); },
     {{TWhat::Pixels, 12}, {TWhat::Level0, 12}},
     true},
    {"ReMip", {}, [](TFloorDocument &D, const QString &) { return D.reMip(); }, {{TWhat::Pixels, 12}}, true},
    {"Revert",
     [](TFloorDocument &D, const QString &) {
         // Mirroring and flipping a flag bit first gives Revert both pixels and a flag to restore,
         // hence its three expected events.
         D.mirror();
         D.setFlag(D.currentFlag() ^ 1);
     },
     [](TFloorDocument &D, const QString &) { return D.revert(); },
     {{TWhat::Pixels, 12}, {TWhat::Level0, 12}, {TWhat::Flag, 12}},
     true},
    {"SetFlag",
     {},
     [](TFloorDocument &D, const QString &) { return D.setFlag(D.currentFlag() ^ 0x40); },
     {{TWhat::Flag, 12}},
     true},
    {"ImportFolder",
     [](TFloorDocument &D, const QString &Folder) { WriteEditedFolder(Folder, D.fileName()); },
     [](TFloorDocument &D, const QString &Folder) {
         // importFolder reports success through Outcome and whether anything changed through
         // Changed, so Changed is the command's result.
         bool Changed = false;
         const TOutcome Outcome = D.importFolder(Folder + QStringLiteral("/form"), &Changed);
         EXPECT_TRUE(Outcome) << Outcome.reason().toStdString();
         return Changed;
     },
     {{TWhat::Flag, 12}, {TWhat::Pixels, 40}, {TWhat::Level0, 40}},
     true},
    {"LoadPalette",
     [](TFloorDocument &, const QString &Folder) {
         // Byte i holds i % 61, so no byte exceeds 60, below the 64 a 6-bit palette entry allows.
         QByteArray Bytes(PaletteFileBytes, '\0');
         for (int i = 0; i < PaletteFileBytes; ++i)
             Bytes[i] = static_cast<char>(i % 61);
         ASSERT_TRUE(WriteBytes(Folder + QStringLiteral("/game.pal"), Bytes));
     },
     [](TFloorDocument &D, const QString &Folder) { return D.loadPalette(Folder + QStringLiteral("/game.pal")); },
     {{TWhat::Palette, -1}},
     false},
    {"SetCurrent",
     {},
     [](TFloorDocument &D, const QString &) {
         // Selecting a slot goes into no history step, and it reports the newly selected slot, 63.
         D.setCurrent(63);
         return true;
     },
     {{TWhat::Current, 63}},
     false},
};

// The fourth argument names each instance after its case, such as
// EveryCommand/DocumentCommands.Mirror.
INSTANTIATE_TEST_SUITE_P(EveryCommand, DocumentCommands, testing::ValuesIn(CommandCases),
                         [](const testing::TestParamInfo<TCommandCase> &Info) { return Info.param.Name; });

TEST_F(FloorDocumentTest, UndoFromAnotherSlotSelectsTheSlotItChanged)
{
    // The mirror is recorded while slot 12 is current; moving to slot 3 makes undo act from
    // another slot.
    Document.setCurrent(12);
    ASSERT_TRUE(Document.mirror());
    Document.setCurrent(3);
    TListeningView View(Document);

    Document.undoStack()->undo();
    EXPECT_EQ(Document.current(), 12);
    // The slot is reselected after its pixels are restored, so Current comes last.
    EXPECT_EQ(WithoutModified(View.TakeEvents()),
              (TEvents{{TWhat::Pixels, 12}, {TWhat::Level0, 12}, {TWhat::Current, 12}}));
    EXPECT_TRUE(View.ShowsDocument());
}

TEST_F(FloorDocumentTest, EditsThatChangeNothingEmitNothingAndRecordNothing)
{
    Document.setCurrent(5);
    // This reMip records a step, so the second one below has nothing left to rebuild.
    ASSERT_TRUE(Document.reMip());
    ASSERT_TRUE(Document.mirror());
    // Undoing leaves the mirror waiting to be redone; the no-op edits below must not discard it.
    Document.undoStack()->undo();
    TListeningView View(Document);

    // Levels already rebuilt, a slot as read, a flag set to its own value.
    EXPECT_FALSE(Document.reMip());
    // Slot 6 has been untouched since Open, so reverting it restores nothing.
    Document.setCurrent(6);
    // Drops the Current event from the slot change.
    View.TakeEvents();
    EXPECT_TRUE(View.TakeEvents().empty());
    EXPECT_FALSE(Document.setFlag(Document.currentFlag()));
    EXPECT_TRUE(View.TakeEvents().empty());
    // Revert rewrites level 0 even when it is what was there, and says so:
    // views that have drawn nothing yet draw the slot.
    EXPECT_FALSE(Document.revert());
    EXPECT_EQ(View.TakeEvents(), (TEvents{{TWhat::Pixels, 6}, {TWhat::Level0, 6}}));
    // The reMip and the undone mirror; none of the no-op edits added a step.
    EXPECT_EQ(Document.undoStack()->count(), 2);
    EXPECT_TRUE(Document.undoStack()->canRedo()) << "a change of nothing keeps what could be redone";
}

TEST_F(FloorDocumentTest, ModifiedFollowsTheCleanPoint)
{
    TListeningView View(Document);
    EXPECT_FALSE(Document.isModified());
    // Selecting slot 9 first puts Current at the head of the events, and Modified comes last,
    // after the edit.
    Document.setCurrent(9);
    ASSERT_TRUE(Document.mirror());
    EXPECT_TRUE(Document.isModified());
    EXPECT_EQ(View.TakeEvents(),
              (TEvents{{TWhat::Current, 9}, {TWhat::Pixels, 9}, {TWhat::Level0, 9}, {TWhat::Modified, -1}}));

    Document.undoStack()->undo();
    EXPECT_FALSE(Document.isModified()) << "undone back to the file as read";
    Document.undoStack()->redo();
    EXPECT_TRUE(Document.isModified());

    // Saving under a new name moves the clean point to the mirrored state and adopts that name.
    ASSERT_TRUE(Document.save(Path(u"FLOORS.saved")));
    EXPECT_FALSE(Document.isModified());
    EXPECT_EQ(Document.fileName(), Path(u"FLOORS.saved"));
    EXPECT_EQ(ReadBytes(Path(u"FLOORS.saved")).size(), FloorsFileBytes);
    // The clean point is now after the mirror, so undoing it leaves the document modified.
    Document.undoStack()->undo();
    EXPECT_TRUE(Document.isModified()) << "the saved point is after the mirror now";

    // A palette is no change to the document.
    View.TakeEvents();
    // Every palette byte is 0x11, which is 17.
    QByteArray Bytes(PaletteFileBytes, '\x11');
    ASSERT_TRUE(WriteBytes(Path(u"game.pal"), Bytes));
    // Redo returns to the saved state, so the document is clean before the palette is loaded.
    Document.undoStack()->redo();
    EXPECT_FALSE(Document.isModified());
    EXPECT_TRUE(Document.loadPalette(Path(u"game.pal")));
    EXPECT_FALSE(Document.isModified());

    // Open starts again: a new history, unmodified.
    Document.undoStack()->undo();
    ASSERT_TRUE(Document.isModified());
    View.TakeEvents();
    ASSERT_TRUE(Document.open(Path(u"FLOORS")));
    EXPECT_FALSE(Document.isModified());
    EXPECT_EQ(Document.undoStack()->count(), 0);
    // Reopening emits the modified state, then the file name, then Replaced, in that order.
    EXPECT_EQ(View.TakeEvents(), (TEvents{{TWhat::Modified, -1}, {TWhat::FileName, -1}, {TWhat::Replaced, -1}}));
    EXPECT_TRUE(View.ShowsDocument());
}

TEST_F(FloorDocumentTest, FailuresGiveTheReasonAndChangeNothing)
{
    Document.setCurrent(2);
    // One history step that must survive every failure below.
    ASSERT_TRUE(Document.mirror());
    const auto Before = std::make_unique<TFloorSet>(Document.floorSet());
    const QString Name = Document.fileName();
    TListeningView View(Document);

    // 352000 bytes is 320 short of the 352320 the message gives for a whole file.
    ASSERT_TRUE(WriteBytes(Path(u"FLOORS.short"), RandomFloors(3).left(352000)));
    QString Reason;
    EXPECT_FALSE(Document.open(Path(u"FLOORS.short"), &Reason));
    EXPECT_EQ(Reason, QStringLiteral("too short: 352000 bytes, a FLOORS file has 352320"));

    Reason.clear();
    // The folder does not exist, so the save fails; only a non-empty reason is required.
    EXPECT_FALSE(Document.save(Path(u"no such folder/FLOORS"), &Reason));
    EXPECT_FALSE(Reason.isEmpty());

    // Called without the Changed pointer, which the folder-import case above passes.
    const TOutcome Outcome = Document.importFolder(Path(u"no such folder"));
    EXPECT_FALSE(Outcome);
    EXPECT_FALSE(Outcome.reason().isEmpty());

    // The failed Open alone speaks: slot 0 of the document as it stands is shown afresh.
    EXPECT_EQ(View.TakeEvents(), (TEvents{{TWhat::Replaced, -1}})) << "from the failed Open alone";
    // The failed Open keeps the document but still selects slot 0, as if it were shown afresh.
    EXPECT_EQ(Document.current(), 0);
    EXPECT_TRUE(Document.floorSet() == *Before);
    EXPECT_EQ(Document.fileName(), Name);
    EXPECT_EQ(Document.undoStack()->count(), 1);
    EXPECT_TRUE(Document.isModified());
}

// A palette that cannot be read changes nothing while the user is told
// why; the default palette follows once they have been.
TEST_F(FloorDocumentTest, AFailedPaletteChangesNothingUntilTheDefaultIsPutBack)
{
    // 0x20 is 32, a value a 6-bit palette entry can hold.
    ASSERT_TRUE(WriteBytes(Path(u"game.pal"), QByteArray(PaletteFileBytes, '\x20')));
    ASSERT_TRUE(Document.loadPalette(Path(u"game.pal")));
    // The loaded palette must differ from the default, or the reset at the end would show nothing.
    ASSERT_FALSE(Document.palette() == DefaultTestPalette());
    TListeningView View(Document);

    // 100 bytes is fewer than a palette file holds, so loading it fails.
    ASSERT_TRUE(WriteBytes(Path(u"short.pal"), QByteArray(100, '\x01')));
    QString Reason;
    const TPalette Old = Document.palette();
    int Told = 0;
    // The callback runs while the old palette is still in place and before any event; the default
    // palette is put back only after it returns.
    EXPECT_FALSE(Document.loadPalette(Path(u"short.pal"), [&](const QString &Why) {
        ++Told;
        Reason = Why;
        EXPECT_TRUE(Document.palette() == Old);
        EXPECT_TRUE(View.TakeEvents().empty());
    }));
    EXPECT_EQ(Told, 1);
    EXPECT_FALSE(Reason.isEmpty());

    EXPECT_TRUE(Document.palette() == DefaultTestPalette());
    // The view took its palette from the Palette event, so it too must now hold the default.
    EXPECT_TRUE(View.Palette == DefaultTestPalette());
    EXPECT_EQ(View.TakeEvents(), (TEvents{{TWhat::Palette, -1}}));
    EXPECT_FALSE(Document.isModified());
}

} // namespace
