/*
 * Builds undo history for the floor set. RecordSlotEdit compares the wanted slot with the document
 * and pushes a TSlotEditCommand holding it; the stack's push runs redo, which swaps it in. Each
 * later undo or redo swaps again, so a command always keeps the other side of its change, and it
 * reports what changed through the TStepApplied callback. Flag edits share an id so the stack
 * merges them. RecordSlotsReplace gathers the slots that differ from a target set into one
 * TSlotsReplaceCommand, which swaps pixels, trailer and flag slot by slot.
 */
#include "UndoSteps.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Any id other than -1 lets QUndoStack offer merges; every other kind returns -1 and never merges.
constexpr int FlagEditId = 1;

} // namespace

TSlotSnapshot TakeSnapshot(const TFloorSet &Set, int Slot)
{
    // A snapshot leaves out the trailer: a single-slot step never changes it.
    return {Set.Textures[Slot].Pixels, Set.Flags[Slot]};
}

void RestoreSnapshot(TFloorSet &Set, int Slot, const TSlotSnapshot &Snapshot)
{
    Set.Textures[Slot].Pixels = Snapshot.Pixels;
    Set.Flags[Slot] = Snapshot.Flag;
}

QString SlotEditText(TSlotEdit Kind, int Slot)
{
    // Stays empty only for a value outside the enum.
    const char *Name = "";
    switch (Kind) {
    case TSlotEdit::OpenPicture:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Open Picture");
        break;
    case TSlotEdit::DropPicture:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Drop Picture");
        break;
    case TSlotEdit::Paste:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Paste");
        break;
    case TSlotEdit::Mirror:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Mirror");
        break;
    case TSlotEdit::ReMip:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Re-Mip");
        break;
    case TSlotEdit::Revert:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Revert");
        break;
    case TSlotEdit::Flag:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Flag");
        break;
    case TSlotEdit::ExternalEdit:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "External Edit");
        break;
    case TSlotEdit::Paint:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Paint");
        break;
    case TSlotEdit::Fill:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Fill");
        break;
    case TSlotEdit::RemapColours:
        Name = QT_TRANSLATE_NOOP("TSlotEdit", "Remap Colours");
        break;
    }
    // QT_TRANSLATE_NOOP only marks the names for translation, so they are translated here, at run
    // time.
    return QCoreApplication::translate("TSlotEdit", "%1 (slot %2)")
        .arg(QCoreApplication::translate("TSlotEdit", Name))
        .arg(Slot);
}

QString SlotEditText(TSlotEdit Kind, int Slot, bool Fitted, bool Dithered)
{
    if (!Fitted && !Dithered)
        return SlotEditText(Kind, Slot);
    const QString How = Fitted && Dithered ? QCoreApplication::translate("TSlotEdit", "fitted and dithered")
        : Fitted                           ? QCoreApplication::translate("TSlotEdit", "fitted")
                                           : QCoreApplication::translate("TSlotEdit", "dithered");
    // The plain name with the options between the command and the slot.
    const QString Plain = SlotEditText(Kind, Slot);
    // "Open Picture (slot 5)" splits at " (slot" and becomes "Open Picture, fitted (slot 5)".
    const qsizetype Open = Plain.lastIndexOf(u" ("_s);
    return Plain.left(Open) + u", "_s + How + Plain.mid(Open);
}

QString ImportFolderText()
{
    return QCoreApplication::translate("TSlotEdit", "Import Folder");
}

QString RemapAllText()
{
    return QCoreApplication::translate("TSlotEdit", "Remap Colours (all slots)");
}

QString SwapFloorsText(int First, int Second)
{
    return QCoreApplication::translate("TSlotEdit", "Swap Floors (slots %1 and %2)").arg(First).arg(Second);
}

QString CopyFloorText(int From, int To)
{
    return QCoreApplication::translate("TSlotEdit", "Copy Floor (slot %1 to %2)").arg(From).arg(To);
}

QString PasteFloorText(int Slot)
{
    return QCoreApplication::translate("TSlotEdit", "Paste Floor (slot %1)").arg(Slot);
}

QString TakeFromComparedText(int Slot)
{
    return QCoreApplication::translate("TSlotEdit", "Take From Compared (slot %1)").arg(Slot);
}

bool ChangesLevel0(TSlotEdit Kind)
{
    // Re-Mip writes only levels 1–3 and a flag edit no pixels, so neither redraws the atlas.
    return Kind != TSlotEdit::ReMip && Kind != TSlotEdit::Flag;
}

TSlotEditCommand::TSlotEditCommand(TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After,
                                   TStepApplied Applied)
    : QUndoCommand(SlotEditText(Kind, Slot))
    , FSet(Set)
    , FSlot(Slot)
    , FKind(Kind)
    , FOther(After)
    , FApplied(std::move(Applied))
{
}

// FOther starts as the slot after the edit; each call puts it into the document and keeps what was
// there, so undo and redo are the same swap.
void TSlotEditCommand::Swap()
{
    TSlotSnapshot Now = TakeSnapshot(FSet, FSlot);
    RestoreSnapshot(FSet, FSlot, FOther);
    TSlotChange Change;
    Change.Slot = FSlot;
    // Compares all four levels, so a Re-Mip that changes nothing reports no pixel change.
    Change.Pixels = Now.Pixels != FOther.Pixels;
    // A command that rewrites level 0 redraws what shows it even where the
    // values came out the same (a mirror of a symmetric floor).
    Change.Level0 = Change.Pixels && ChangesLevel0(FKind);
    Change.Flag = Now.Flag != FOther.Flag;
    FOther = Now;
    if (FApplied)
        FApplied(Change);
}

void TSlotEditCommand::undo()
{
    Swap();
}

void TSlotEditCommand::redo()
{
    Swap();
}

int TSlotEditCommand::id() const
{
    return FKind == TSlotEdit::Flag ? FlagEditId : -1;
}

// QUndoStack calls this on the top step with the new step, which it has already redone. Only a
// flag edit of the same slot in the same set joins in.
bool TSlotEditCommand::mergeWith(const QUndoCommand *Other)
{
    const auto *Later = dynamic_cast<const TSlotEditCommand *>(Other);
    if (!Later || Later->FKind != TSlotEdit::Flag || Later->FSlot != FSlot || &Later->FSet != &FSet)
        return false;
    // The later step has already been done, and this step keeps the slot
    // from before the first one: nothing of the later step is needed.
    // Typing a flag back to where it started leaves no step at all.
    if (FOther == TakeSnapshot(FSet, FSlot))
        setObsolete(true);
    return true;
}

bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After,
                    TStepApplied Applied)
{
    // Pushing would discard the redo side of the stack, so an edit that changes nothing pushes
    // nothing.
    if (After == TakeSnapshot(Set, Slot))
        return false;
    Stack.push(new TSlotEditCommand(Set, Slot, Kind, After, std::move(Applied)));
    return true;
}

bool RecordSlotEdit(QUndoStack &Stack, TFloorSet &Set, int Slot, TSlotEdit Kind, const TSlotSnapshot &After,
                    TStepApplied Applied, const QString &Text)
{
    if (After == TakeSnapshot(Set, Slot))
        return false;
    auto *Step = new TSlotEditCommand(Set, Slot, Kind, After, std::move(Applied));
    // Replaces the name the constructor gave from Kind.
    Step->setText(Text);
    Stack.push(Step);
    return true;
}

TSlotsReplaceCommand::TSlotsReplaceCommand(TFloorSet &Set, std::vector<TSlotRecord> After, const QString &Text,
                                           TStepApplied Applied)
    : QUndoCommand(Text)
    , FSet(Set)
    , FOther(std::move(After))
    , FApplied(std::move(Applied))
{
}

void TSlotsReplaceCommand::Swap()
{
    // Each record trades places with its slot, so after the loop FOther holds the other side for
    // the next swap. The callback runs once per record.
    for (TSlotRecord &Record : FOther) {
        TFloorTexture &Texture = FSet.Textures[Record.Slot];
        std::uint8_t &Flag = FSet.Flags[Record.Slot];
        TSlotChange Change;
        Change.Slot = Record.Slot;
        Change.Pixels = Texture.Pixels != Record.Pixels;
        // Level 0 is compared by its bytes here, unlike TSlotEditCommand, which reports it from
        // the kind of edit.
        Change.Level0 = !std::ranges::equal(LevelBytes(Texture.Pixels, 0), LevelBytes(Record.Pixels, 0));
        Change.Flag = Flag != Record.Flag;
        std::swap(Texture.Pixels, Record.Pixels);
        std::swap(Texture.Trailer, Record.Trailer);
        std::swap(Flag, Record.Flag);
        if (FApplied)
            FApplied(Change);
    }
}

void TSlotsReplaceCommand::undo()
{
    Swap();
}

void TSlotsReplaceCommand::redo()
{
    Swap();
}

bool RecordSlotsReplace(QUndoStack &Stack, TFloorSet &Set, const TFloorSet &Target, const QString &Text,
                        TStepApplied Applied)
{
    std::vector<TSlotRecord> After;
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        const TFloorTexture &Now = Set.Textures[Slot];
        const TFloorTexture &Then = Target.Textures[Slot];
        // A slot is kept when its pixels, trailer or flag differ; loaded copies are never
        // compared.
        if (Now.Pixels == Then.Pixels && Now.Trailer == Then.Trailer && Set.Flags[Slot] == Target.Flags[Slot])
            continue;
        After.push_back({Slot, Then.Pixels, Then.Trailer, Target.Flags[Slot]});
    }
    if (After.empty())
        return false;
    Stack.push(new TSlotsReplaceCommand(Set, std::move(After), Text, std::move(Applied)));
    return true;
}
