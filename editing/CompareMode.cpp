/*
 * Holds a second floor set read from a file, with one bit per slot marking where it differs from
 * the document and another marking slots that differ in the trailer alone. The constructor ties
 * this to the document's signals: a pixel or flag edit recounts only that slot, while a replaced
 * document or a save either reads the saved file again or recounts every slot. start must succeed
 * before any query returns the other file's data. stop clears all state and emits changed once.
 */
#include "CompareMode.h"

#include "FileWatcher.h"
#include "FloorDocument.h"
#include "FloorsDiff.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TCompareMode::TCompareMode(const TFloorDocument &Document, QObject *Parent)
    : QObject(Parent)
    , FDocument(Document)
{
    connect(&Document, &TFloorDocument::slotPixelsChanged, this, &TCompareMode::RecountSlot);
    connect(&Document, &TFloorDocument::slotFlagChanged, this, &TCompareMode::RecountSlot);
    // With WithSaved, a newly opened document has its own file read rather than being compared
    // with the previous document's file.
    connect(&Document, &TFloorDocument::documentReplaced, this, [this] {
        if (FWithSaved)
            ReadSavedAgain();
        else
            Recount();
    });
    connect(&Document, &TFloorDocument::modifiedChanged, this, [this](bool Modified) {
        // Saved: the file on disk is what the document holds now.
        if (FWithSaved && !Modified)
            ReadSavedAgain();
    });
}

TCompareMode::~TCompareMode() = default;

bool TCompareMode::start(const QString &Path, bool WithSaved, QString *ErrorString)
{
    // The file is read into a fresh set first, so a failed read leaves FOther, FPath and both bit
    // sets as they were.
    auto Other = std::make_unique<TFloorSet>();
    if (!Other->ReadFloors(Path, ErrorString))
        return false;
    FOther = std::move(Other);
    FPath = Path;
    FWithSaved = WithSaved;
    Recount();
    return true;
}

void TCompareMode::stop()
{
    // When not comparing there is nothing to clear, and changed is not emitted.
    if (!FOther)
        return;
    FOther.reset();
    FPath.clear();
    FWithSaved = false;
    FDiffers.reset();
    FTrailersOnly.reset();
    emit changed();
}

void TCompareMode::fileChangedOnDisk(const QString &Path)
{
    if (!FOther || TFileWatcher::normalPath(FPath) != TFileWatcher::normalPath(Path))
        return;
    // Unreadable for now, or gone: nothing is left to compare with.
    if (!start(FPath, FWithSaved))
        stop();
}

bool TCompareMode::differs(int Slot) const
{
    return Slot >= 0 && Slot < SlotCount && FDiffers.test(static_cast<std::size_t>(Slot));
}

QList<int> TCompareMode::differing() const
{
    QList<int> Slots;
    for (int i = 0; i < SlotCount; ++i)
        if (differs(i))
            Slots.append(i);
    return Slots;
}

QString TCompareMode::statusText() const
{
    if (!FOther)
        return {};
    const auto Count = FDiffers.count();
    const QString Name = QFileInfo(FPath).fileName();
    const QString Text = Count == 1 ? u"1 floor differs from %1"_s.arg(Name)
                                    : u"%1 floors differ from %2"_s.arg(Count).arg(Name);
    // Trailers show nowhere in the window: marks with nothing to see say why.
    const bool TrailersOnly = Count > 0 && (FDiffers & ~FTrailersOnly).none();
    return TrailersOnly ? Text + u": trailers differ"_s : Text;
}

const TSlotPixels *TCompareMode::otherPixels(int Slot) const
{
    return FOther ? &FOther->Textures[Slot].Pixels : nullptr;
}

std::optional<TSlotRecord> TCompareMode::otherSlot(int Slot) const
{
    if (!FOther || Slot < 0 || Slot >= SlotCount)
        return std::nullopt;
    const TFloorTexture &Texture = FOther->Textures[Slot];
    return TSlotRecord{Slot, Texture.Pixels, Texture.Trailer, FOther->Flags[Slot]};
}

void TCompareMode::Recount()
{
    if (!FOther)
        return;
    for (int i = 0; i < SlotCount; ++i) {
        FDiffers.set(static_cast<std::size_t>(i), SlotDiffers(FDocument.floorSet(), *FOther, i));
        FTrailersOnly.set(static_cast<std::size_t>(i), TrailerAloneDiffers(i));
    }
    emit changed();
}

void TCompareMode::RecountSlot(int Slot)
{
    if (!FOther)
        return;
    const bool Differs = SlotDiffers(FDocument.floorSet(), *FOther, Slot);
    // The second CompareSlot is skipped for a slot that matches, so its trailer bit is cleared.
    const bool TrailerAlone = Differs && TrailerAloneDiffers(Slot);
    const auto At = static_cast<std::size_t>(Slot);
    // Only a change to either bit emits changed, so an edit that leaves the comparison as it was
    // causes no repaint.
    if (Differs == FDiffers.test(At) && TrailerAlone == FTrailersOnly.test(At))
        return;
    FDiffers.set(At, Differs);
    FTrailersOnly.set(At, TrailerAlone);
    emit changed();
}

bool TCompareMode::TrailerAloneDiffers(int Slot) const
{
    const TSlotDifference Difference = CompareSlot(FDocument.floorSet(), *FOther, Slot);
    // This counts as a trailer-only difference when trailer bytes differ but no level-0 or mip
    // pixel does and the flag is unchanged.
    return Difference.TrailerBytes != 0 && Difference.Level0Pixels == 0 && Difference.MipPixels == 0
        && Difference.FlagBefore == Difference.FlagAfter;
}

void TCompareMode::ReadSavedAgain()
{
    // A document without a file, or a file gone, leaves nothing to compare with.
    if (FDocument.fileName().isEmpty() || !start(FDocument.fileName(), true))
        stop();
}
