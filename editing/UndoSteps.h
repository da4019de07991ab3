#pragma once

#include "FloorSet.h"

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>

class QUndoStack;

// The editor's history: every change to the document touches one slot, so a
// step keeps that slot as it was on the other side of the change and swaps it
// with the document on undo and redo. Nothing here knows about a window.

// Steps kept before the oldest is dropped: with one 5441-byte slot per step,
// about 5.4 MB.
inline constexpr int UndoHistoryLimit = 1000;

// Everything a step must put back: all four levels and the flag.
struct TSlotSnapshot {
    TSlotPixels Pixels{};
    std::uint8_t Flag = 0;

    friend bool operator==(const TSlotSnapshot &, const TSlotSnapshot &) = default;
};
static_assert(sizeof(TSlotSnapshot) == SlotPixelBytes + 1);

TSlotSnapshot TakeSnapshot(const TFloorSet &Set, int Slot);
void RestoreSnapshot(TFloorSet &Set, int Slot, const TSlotSnapshot &Snapshot);

// The commands that change a slot, for the step's name and for what the views
// must redraw when it is undone or redone.
enum class TSlotEdit { OpenPicture, DropPicture, Paste, Mirror, ReMip, Revert, Flag };

// "Mirror (slot 12)": what the Undo and Redo items name.
QString SlotEditText(TSlotEdit Kind, int Slot);

// Whether the edit can change level 0, the only level the atlas shows.
bool ChangesLevel0(TSlotEdit Kind);

// Called after undo or redo has changed the slot, so the views catch up.
using TSlotRefresh = std::function<void(int Slot, TSlotEdit Kind)>;

// One step of the history. It is made after the edit, holding the slot as it
// was before; the stack's first redo() finds the edit already done and only
// takes its place. Each undo() or redo() swaps the kept slot with the one in
// the document, so the step holds one slot, never two.
class TSlotEditCommand final : public QUndoCommand {
public:
    TSlotEditCommand(TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &Before, TSlotRefresh Refresh);

    void undo() override;
    void redo() override;
    // Flag edits share an id so that typing "123" joins into one step.
    int id() const override;
    bool mergeWith(const QUndoCommand *Other) override;

    int Slot() const { return FSlot; }
    TSlotEdit Kind() const { return FKind; }

private:
    void Swap();

    TFloorSet &FSet;
    int FSlot;
    TSlotEdit FKind;
    TSlotSnapshot FOther;
    TSlotRefresh FRefresh;
    // The edit was made before the step existed; the stack's first redo() must not repeat it.
    bool FFirstRedo = true;
};

// Pushes a step for an edit of Slot that has just been made, Before being the
// slot as it was. An edit that changed nothing records nothing; returns
// whether a step was recorded (a merged flag edit counts).
bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &Before,
                    TSlotRefresh Refresh);
