#include "FloorDocument.h"

#include "ExternalEdits.h"
#include "Imaging.h"
#include "Painting.h"
#include "TextureEdits.h"

#include <QAction>
#include <QUndoStack>

TFloorDocument::TFloorDocument(QObject *Parent)
    : QObject(Parent)
    , FSet(MakeZeroFloorSet())
    , FHistory(new QUndoStack(this))
{
    ResetPalette(FPalette);
    FHistory->setUndoLimit(UndoHistoryLimit);
    connect(FHistory, &QUndoStack::cleanChanged, this, [this](bool Clean) { emit modifiedChanged(!Clean); });
}

TFloorDocument::~TFloorDocument() = default;

bool TFloorDocument::isModified() const
{
    return !FHistory->isClean();
}

void TFloorDocument::setUndoLimit(int Steps)
{
    // Qt takes a new limit only while the stack is empty.
    FHistory->clear();
    FHistory->setUndoLimit(Steps);
}

void TFloorDocument::setFileName(const QString &Path)
{
    if (Path == FFileName)
        return;
    FFileName = Path;
    emit fileNameChanged(FFileName);
}

void TFloorDocument::setCurrent(int Slot)
{
    if (Slot == FCurrent)
        return;
    FCurrent = Slot;
    emit currentChanged(Slot);
}

// --- the file ---

bool TFloorDocument::open(const QString &Path, QString *ErrorString)
{
    endStroke();
    // A failed read leaves the whole document as it was, so a following Save
    // still belongs to the previous file; either way the user sees slot 0
    // of the document as it now stands.
    const bool Read = FSet->ReadFloors(Path, ErrorString);
    if (Read) {
        // Steps of the previous document would restore its slots into this one.
        FHistory->clear();
        setFileName(Path);
    }
    FCurrent = 0;
    emit documentReplaced();
    return Read;
}

bool TFloorDocument::save(const QString &Path, QString *ErrorString)
{
    endStroke();
    if (!FSet->WriteFloors(Path, ErrorString))
        return false;
    setFileName(Path);
    FHistory->setClean();
    return true;
}

// --- slot edits ---

void TFloorDocument::Applied(const TSlotChange &Change, bool SelectSlot)
{
    if (Change.Pixels)
        emit slotPixelsChanged(Change.Slot, Change.Level0);
    if (Change.Flag)
        emit slotFlagChanged(Change.Slot);
    // Undoing a step shows the slot it changed, as the edit did. Selected
    // last, so that views showing the current slot draw it once, not twice.
    if (SelectSlot)
        setCurrent(Change.Slot);
}

bool TFloorDocument::EditCurrent(TSlotEdit Kind, const TSlotSnapshot &After)
{
    const bool Changed = RecordSlotEdit(*FHistory, *FSet, FCurrent, Kind, After,
                                        [this](const TSlotChange &Change) { Applied(Change, true); });
    // The commands that rewrite level 0 say so even when it is what was
    // there, so that a view drawn from nothing yet draws it; Re-Mip and the
    // flag leave level 0 alone.
    if (!Changed && Kind != TSlotEdit::ReMip && Kind != TSlotEdit::Flag)
        emit slotPixelsChanged(FCurrent, true);
    return Changed;
}

bool TFloorDocument::importPicture(const QImage &Picture, TImportOptions Options, TSlotEdit Kind)
{
    endStroke();
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    ImportIntoPixels(After.Pixels, Picture, FPalette, Options);
    if (!Options.Fit && !Options.Dither)
        return EditCurrent(Kind, After);
    const bool Changed = RecordSlotEdit(
        *FHistory, *FSet, FCurrent, Kind, After, [this](const TSlotChange &Change) { Applied(Change, true); },
        SlotEditText(Kind, FCurrent, Options.Fit, Options.Dither));
    if (!Changed)
        emit slotPixelsChanged(FCurrent, true);
    return Changed;
}

bool TFloorDocument::importExternal(int Slot, const QImage &Picture)
{
    endStroke();
    if (Slot < 0 || Slot >= SlotCount)
        return false;
    TSlotSnapshot After = TakeSnapshot(*FSet, Slot);
    ImportExternalPicture(After.Pixels, Picture, FPalette);
    return RecordSlotEdit(*FHistory, *FSet, Slot, TSlotEdit::ExternalEdit, After,
                          [this](const TSlotChange &Change) { Applied(Change, true); });
}

bool TFloorDocument::mirror()
{
    endStroke();
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    MirrorPixels(After.Pixels, FPalette);
    return EditCurrent(TSlotEdit::Mirror, After);
}

bool TFloorDocument::reMip()
{
    endStroke();
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    RebuildMipLevels(After.Pixels, FPalette);
    return EditCurrent(TSlotEdit::ReMip, After);
}

bool TFloorDocument::revert()
{
    endStroke();
    // Swaps and copies move trailers, so the trailer comes back with the rest.
    auto Target = std::make_unique<TFloorSet>(*FSet);
    Target->RevertTexture(FCurrent);
    const bool Changed = RecordSlotsReplace(*FHistory, *FSet, *Target, SlotEditText(TSlotEdit::Revert, FCurrent),
                                            [this](const TSlotChange &Change) { Applied(Change, true); });
    // Like the other commands that rewrite level 0, it says so when nothing changed.
    if (!Changed)
        emit slotPixelsChanged(FCurrent, true);
    return Changed;
}

bool TFloorDocument::setFlag(int Value)
{
    endStroke();
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    After.Flag = static_cast<std::uint8_t>(Value);
    return EditCurrent(TSlotEdit::Flag, After);
}

// --- palette ---

bool TFloorDocument::loadPalette(const QString &Path, const std::function<void(const QString &Reason)> &Failed)
{
    TPalette Loaded;
    QString Reason;
    const bool Read = LoadPalette(Loaded, Path, &Reason);
    if (!Read && Failed)
        Failed(Reason);
    // The file's colours, or the default palette in their place.
    FPalette = Loaded;
    emit paletteChanged();
    return Read;
}

// --- folder form ---

TOutcome TFloorDocument::exportFolder(const QString &Folder) const
{
    return UnpackToFolder(*FSet, FPalette, Folder);
}

TOutcome TFloorDocument::importFolder(const QString &Folder, bool *Changed)
{
    endStroke();
    // Read into a copy, so that a folder failing half-way changes nothing and
    // the step can hold exactly the slots that differ.
    auto Target = std::make_unique<TFloorSet>(*FSet);
    TOutcome Outcome = PackFromFolder(Folder, QString(), TImportOptions{}, *Target);
    const bool Replaced = Outcome
        && RecordSlotsReplace(*FHistory, *FSet, *Target, ImportFolderText(),
                              [this](const TSlotChange &Change) { Applied(Change, false); });
    if (Changed)
        *Changed = Replaced;
    return Outcome;
}

// --- touch-ups ---

void TFloorDocument::undo()
{
    endStroke();
    FHistory->undo();
}

void TFloorDocument::redo()
{
    endStroke();
    FHistory->redo();
}

QAction *TFloorDocument::createUndoAction(QObject *Parent, const QString &Prefix)
{
    return RunningHere(FHistory->createUndoAction(Parent, Prefix), &TFloorDocument::undo);
}

QAction *TFloorDocument::createRedoAction(QObject *Parent, const QString &Prefix)
{
    return RunningHere(FHistory->createRedoAction(Parent, Prefix), &TFloorDocument::redo);
}

QAction *TFloorDocument::RunningHere(QAction *Action, void (TFloorDocument::*Command)())
{
    // The stack's own connection would undo or redo beneath a stroke still under way.
    disconnect(Action, &QAction::triggered, nullptr, nullptr);
    connect(Action, &QAction::triggered, this, Command);
    return Action;
}

void TFloorDocument::beginStroke(int Level, QPoint At, std::uint8_t Entry)
{
    endStroke();
    if (Level < 0 || Level >= MipLevelCount)
        return;
    FStroke = TStroke{FCurrent, Level, Entry, At, false, TakeSnapshot(*FSet, FCurrent)};
    continueStroke(At);
}

void TFloorDocument::continueStroke(QPoint To)
{
    if (!FStroke)
        return;
    TSlotPixels &Pixels = FSet->Textures[FStroke->Slot].Pixels;
    const bool Changed = PaintLevelLine(Pixels, FStroke->Level, FStroke->Last, To, FStroke->Entry);
    FStroke->Last = To;
    if (!Changed)
        return;
    FStroke->Changed = true;
    // Shown as it goes; the history learns of it when the stroke ends.
    emit slotPixelsChanged(FStroke->Slot, FStroke->Level == 0);
}

bool TFloorDocument::endStroke()
{
    if (!FStroke)
        return false;
    const TStroke Stroke = *FStroke;
    FStroke.reset();
    emit strokeEnded();
    if (!Stroke.Changed)
        return false;
    TSlotSnapshot After = TakeSnapshot(*FSet, Stroke.Slot);
    if (Stroke.Level == 0)
        RebuildMipLevels(After.Pixels, FPalette);
    // The step itself makes the change, so that redo is the same change again.
    RestoreSnapshot(*FSet, Stroke.Slot, Stroke.Before);
    const bool Changed = RecordSlotEdit(*FHistory, *FSet, Stroke.Slot, TSlotEdit::Paint, After,
                                        [this](const TSlotChange &Change) { Applied(Change, true); });
    if (!Changed)
        emit slotPixelsChanged(Stroke.Slot, Stroke.Level == 0);
    return Changed;
}

bool TFloorDocument::fill(int Level, QPoint At, std::uint8_t Entry)
{
    endStroke();
    if (Level < 0 || Level >= MipLevelCount)
        return false;
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    if (!FillLevelRegion(After.Pixels, Level, At, Entry))
        return false;
    if (Level == 0)
        RebuildMipLevels(After.Pixels, FPalette);
    return RecordSlotEdit(*FHistory, *FSet, FCurrent, TSlotEdit::Fill, After,
                          [this](const TSlotChange &Change) { Applied(Change, true); });
}

bool TFloorDocument::ReplaceSlots(const TFloorSet &Target, const QString &Text)
{
    return RecordSlotsReplace(*FHistory, *FSet, Target, Text,
                              [this](const TSlotChange &Change) { Applied(Change, false); });
}

bool TFloorDocument::remapColours(const TRemapTable &Table, bool AllSlots)
{
    endStroke();
    if (!AllSlots) {
        TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
        if (!RemapPixels(After.Pixels, Table))
            return false;
        return RecordSlotEdit(*FHistory, *FSet, FCurrent, TSlotEdit::RemapColours, After,
                              [this](const TSlotChange &Change) { Applied(Change, true); });
    }
    auto Target = std::make_unique<TFloorSet>(*FSet);
    for (TFloorTexture &Texture : Target->Textures)
        RemapPixels(Texture.Pixels, Table);
    return ReplaceSlots(*Target, RemapAllText());
}

bool TFloorDocument::swapSlots(int First, int Second)
{
    endStroke();
    if (First == Second || First < 0 || Second < 0 || First >= SlotCount || Second >= SlotCount)
        return false;
    auto Target = std::make_unique<TFloorSet>(*FSet);
    std::swap(Target->Textures[First].Pixels, Target->Textures[Second].Pixels);
    std::swap(Target->Textures[First].Trailer, Target->Textures[Second].Trailer);
    std::swap(Target->Flags[First], Target->Flags[Second]);
    return ReplaceSlots(*Target, SwapFloorsText(First, Second));
}

bool TFloorDocument::copySlot(int From, int To)
{
    endStroke();
    if (From == To || From < 0 || To < 0 || From >= SlotCount || To >= SlotCount)
        return false;
    auto Target = std::make_unique<TFloorSet>(*FSet);
    Target->Textures[To].Pixels = Target->Textures[From].Pixels;
    Target->Textures[To].Trailer = Target->Textures[From].Trailer;
    Target->Flags[To] = Target->Flags[From];
    return ReplaceSlots(*Target, CopyFloorText(From, To));
}

bool TFloorDocument::pasteFloor(int Slot, const TWholeFloor &Floor, TFloorColours Colours)
{
    endStroke();
    if (Slot < 0 || Slot >= SlotCount)
        return false;
    auto Target = std::make_unique<TFloorSet>(*FSet);
    PlaceWholeFloor(*Target, Slot, Floor, FPalette, Colours);
    return ReplaceSlots(*Target, PasteFloorText(Slot));
}

bool TFloorDocument::takeFromCompared(const TSlotRecord &Other)
{
    endStroke();
    if (Other.Slot < 0 || Other.Slot >= SlotCount)
        return false;
    auto Target = std::make_unique<TFloorSet>(*FSet);
    PlaceWholeFloor(*Target, Other.Slot, {Other.Pixels, Other.Trailer, Other.Flag, FPalette}, FPalette,
                    TFloorColours::Keep);
    return ReplaceSlots(*Target, TakeFromComparedText(Other.Slot));
}
