#include "FloorDocument.h"

#include "ExternalEdits.h"
#include "TextureEdits.h"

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
    if (Slot < 0 || Slot >= SlotCount)
        return false;
    TSlotSnapshot After = TakeSnapshot(*FSet, Slot);
    ImportExternalPicture(After.Pixels, Picture, FPalette);
    return RecordSlotEdit(*FHistory, *FSet, Slot, TSlotEdit::ExternalEdit, After,
                          [this](const TSlotChange &Change) { Applied(Change, true); });
}

bool TFloorDocument::mirror()
{
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    MirrorPixels(After.Pixels, FPalette);
    return EditCurrent(TSlotEdit::Mirror, After);
}

bool TFloorDocument::reMip()
{
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    ReMipPixels(After.Pixels, FPalette);
    return EditCurrent(TSlotEdit::ReMip, After);
}

bool TFloorDocument::revert()
{
    const TSlotSnapshot After{FSet->Textures[FCurrent].LoadedPixels, FSet->LoadedFlags[FCurrent]};
    return EditCurrent(TSlotEdit::Revert, After);
}

bool TFloorDocument::setFlag(int Value)
{
    TSlotSnapshot After = TakeSnapshot(*FSet, FCurrent);
    After.Flag = static_cast<std::uint8_t>(Value);
    return EditCurrent(TSlotEdit::Flag, After);
}

// --- palette ---

bool TFloorDocument::loadPalette(const QString &Path, QString *ErrorString,
                                 const std::function<void(const QString &Reason)> &Told)
{
    TPalette Loaded;
    QString Reason;
    const bool Read = LoadPalette(Loaded, Path, &Reason);
    if (Read) {
        FPalette = Loaded;
    } else {
        if (ErrorString)
            *ErrorString = Reason;
        if (Told)
            Told(Reason);
        ResetPalette(FPalette);
    }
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
