#pragma once

#include "FloorSet.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <vector>

class QUndoStack;

// The editor's history: every change to the document touches one slot (or,
// for a folder read back in, a few), so a step keeps those slots as they are
// on the other side of the change and swaps them with the document on undo
// and redo. Nothing here knows about a window.

// Steps kept before the oldest is dropped: with one 5441-byte slot per step,
// about 5.4 MB.
inline constexpr int UndoHistoryLimit = 1000;

// Everything a slot step must put back: all four levels and the flag.
struct TSlotSnapshot {
    TSlotPixels Pixels{};
    std::uint8_t Flag = 0;

    friend bool operator==(const TSlotSnapshot &, const TSlotSnapshot &) = default;
};
static_assert(sizeof(TSlotSnapshot) == SlotPixelBytes + 1);

TSlotSnapshot TakeSnapshot(const TFloorSet &Set, int Slot);
void RestoreSnapshot(TFloorSet &Set, int Slot, const TSlotSnapshot &Snapshot);

// The commands that change a slot, for the step's name.
enum class TSlotEdit {
    OpenPicture,
    DropPicture,
    Paste,
    Mirror,
    ReMip,
    Revert,
    Flag,
    ExternalEdit,
    Paint,
    Fill,
    RemapColours,
};

// "Mirror (slot 12)": what the Undo and Redo items name.
QString SlotEditText(TSlotEdit Kind, int Slot);
// A picture import names how it was made: "Open Picture, fitted and
// dithered (slot 5)"; without options the plain name above.
QString SlotEditText(TSlotEdit Kind, int Slot, bool Fitted, bool Dithered);

// The name of the step that reads a folder form back in.
QString ImportFolderText();

// The names of the steps that change several slots at once: "Remap Colours
// (all slots)", "Swap Floors (slots 3 and 12)", "Copy Floor (slot 3 to 12)".
QString RemapAllText();
QString SwapFloorsText(int First, int Second);
QString CopyFloorText(int From, int To);
// A whole floor from elsewhere: "Paste Floor (slot 5)", "Take From Compared (slot 5)".
QString PasteFloorText(int Slot);
QString TakeFromComparedText(int Slot);

// Whether the edit can change level 0, the only level the atlas shows.
bool ChangesLevel0(TSlotEdit Kind);

// What a step just changed in one slot, so that the views redraw exactly that.
struct TSlotChange {
    int Slot = 0;
    bool Pixels = false; // any of the four levels
    // Level 0, the one the atlas shows, was rewritten: by a command that
    // writes it, or, for a whole set, where it differs.
    bool Level0 = false;
    bool Flag = false;
};

// Called after every redo() and undo() with what changed, slot by slot.
using TStepApplied = std::function<void(const TSlotChange &Change)>;

// One edit of one slot. It is made with the slot as the edit leaves it; its
// redo() puts that into the document, and every undo() or redo() swaps the
// kept slot with the one in the document, so the step holds one slot, never two.
class TSlotEditCommand final : public QUndoCommand {
public:
    TSlotEditCommand(TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After, TStepApplied Applied);

    void undo() override;
    void redo() override;
    // Flag edits share an id so that typing "123" joins into one step.
    int id() const override;
    bool mergeWith(const QUndoCommand *Other) override;

private:
    void Swap();

    TFloorSet &FSet;
    int FSlot;
    TSlotEdit FKind;
    TSlotSnapshot FOther;
    TStepApplied FApplied;
};

// Pushes the step that turns Slot into After; the push itself makes the edit.
// An edit that changes nothing records nothing and keeps what could be
// redone. Returns whether the document changed (a merged flag edit counts).
bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After,
                    TStepApplied Applied);
// The same with a name of the caller's own for the step.
bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After,
                    TStepApplied Applied, const QString &Text);

// Everything of a slot that a folder form can bring back: the four levels,
// the trailer and the flag (never the loaded copies).
struct TSlotRecord {
    int Slot = 0;
    TSlotPixels Pixels{};
    std::array<std::uint8_t, TrailerBytes> Trailer{};
    std::uint8_t Flag = 0;
};

// A whole set read back from a folder: one step over the slots that differ.
class TSlotsReplaceCommand final : public QUndoCommand {
public:
    // After holds only the slots that differ from Set, as they become.
    TSlotsReplaceCommand(TFloorSet &Set, std::vector<TSlotRecord> After, const QString &Text, TStepApplied Applied);

    void undo() override;
    void redo() override;

private:
    void Swap();

    TFloorSet &FSet;
    std::vector<TSlotRecord> FOther;
    TStepApplied FApplied;
};

// Pushes the step that makes every slot of Set as in Target (its loaded copies
// are ignored). Returns false, recording nothing, when no slot differs.
bool RecordSlotsReplace(QUndoStack &Stack, TFloorSet &Set, const TFloorSet &Target, const QString &Text,
                        TStepApplied Applied);
