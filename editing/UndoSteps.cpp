#include "UndoSteps.h"

#include <QUndoStack>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int FlagEditId = 1;

} // namespace

TSlotSnapshot TakeSnapshot(const TFloorSet &Set, int Slot)
{
    return {Set.Textures[Slot].Pixels, Set.Flags[Slot]};
}

void RestoreSnapshot(TFloorSet &Set, int Slot, const TSlotSnapshot &Snapshot)
{
    Set.Textures[Slot].Pixels = Snapshot.Pixels;
    Set.Flags[Slot] = Snapshot.Flag;
}

QString SlotEditText(TSlotEdit Kind, int Slot)
{
    QString Name;
    switch (Kind) {
    case TSlotEdit::OpenPicture:
        Name = u"Open Picture"_s;
        break;
    case TSlotEdit::DropPicture:
        Name = u"Drop Picture"_s;
        break;
    case TSlotEdit::Paste:
        Name = u"Paste"_s;
        break;
    case TSlotEdit::Mirror:
        Name = u"Mirror"_s;
        break;
    case TSlotEdit::ReMip:
        Name = u"Re-Mip"_s;
        break;
    case TSlotEdit::Revert:
        Name = u"Revert"_s;
        break;
    case TSlotEdit::Flag:
        Name = u"Flag"_s;
        break;
    }
    return Name + u" (slot "_s + QString::number(Slot) + u')';
}

bool ChangesLevel0(TSlotEdit Kind)
{
    return Kind != TSlotEdit::ReMip && Kind != TSlotEdit::Flag;
}

TSlotEditCommand::TSlotEditCommand(TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &Before,
                                   TSlotRefresh Refresh)
    : QUndoCommand(SlotEditText(Kind, Slot))
    , FSet(Set)
    , FSlot(Slot)
    , FKind(Kind)
    , FOther(Before)
    , FRefresh(std::move(Refresh))
{
}

void TSlotEditCommand::Swap()
{
    TSlotSnapshot Now = TakeSnapshot(FSet, FSlot);
    RestoreSnapshot(FSet, FSlot, FOther);
    FOther = Now;
    if (FRefresh)
        FRefresh(FSlot, FKind);
}

void TSlotEditCommand::undo()
{
    Swap();
}

void TSlotEditCommand::redo()
{
    if (FFirstRedo) {
        FFirstRedo = false;
        return;
    }
    Swap();
}

int TSlotEditCommand::id() const
{
    return FKind == TSlotEdit::Flag ? FlagEditId : -1;
}

bool TSlotEditCommand::mergeWith(const QUndoCommand *Other)
{
    const auto *Later = dynamic_cast<const TSlotEditCommand *>(Other);
    if (!Later || Later->FKind != TSlotEdit::Flag || Later->FSlot != FSlot || &Later->FSet != &FSet)
        return false;
    // The document already holds the later edit's result, and this step keeps
    // the slot from before the first one: nothing of the later step is needed.
    // Typing a flag back to where it started leaves no step at all.
    if (FOther == TakeSnapshot(FSet, FSlot))
        setObsolete(true);
    return true;
}

bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &Before,
                    TSlotRefresh Refresh)
{
    if (Before == TakeSnapshot(Set, Slot))
        return false;
    Stack.push(new TSlotEditCommand(Set, Slot, Kind, Before, std::move(Refresh)));
    return true;
}
