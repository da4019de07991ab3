#pragma once

#include "FloorSet.h"
#include "UndoSteps.h"

#include <QList>
#include <QObject>
#include <QString>

#include <bitset>
#include <memory>
#include <optional>

class TFloorDocument;

// File ▸ Compare With…: another FLOORS file held beside the document, for
// comparison only, and the slots where the two differ. The set of differing
// slots follows the document's every edit, undo and Open, and the other file
// is read again whenever it changes on disk (fileChangedOnDisk), so the
// count is always what the two files would show side by side.
class TCompareMode final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCompareMode)
public:
    explicit TCompareMode(const TFloorDocument &Document, QObject *Parent = nullptr);
    ~TCompareMode() override;

    // Reads Path and compares with it; on failure the comparison goes on as
    // it was and the reason goes to *ErrorString. WithSaved compares with the
    // document's own file, read again whenever the document is saved or
    // another one opened, so the marks show what Save would change.
    bool start(const QString &Path, bool WithSaved, QString *ErrorString = nullptr);
    void stop();
    // The file at Path was changed by another program: when it is the one
    // compared with, it is read again; a file gone ends the comparison.
    void fileChangedOnDisk(const QString &Path);

    bool active() const { return FOther != nullptr; }
    const QString &fileName() const { return FPath; }
    bool differs(int Slot) const;
    QList<int> differing() const;
    const std::bitset<SlotCount> &differingSet() const { return FDiffers; }
    // "3 floors differ from FLOORS.OLD", with ": trailers differ" when
    // nothing else does; empty when not comparing.
    QString statusText() const;
    // The other file's pixels of Slot, or null when not comparing.
    const TSlotPixels *otherPixels(int Slot) const;
    // The other file's slot whole, as it would be taken from there: the
    // four levels, the trailer and the flag. Nothing when not comparing.
    std::optional<TSlotRecord> otherSlot(int Slot) const;

signals:
    // Started, stopped, read again, or another set of slots differs.
    void changed();

private:
    void Recount();
    void RecountSlot(int Slot);
    void ReadSavedAgain();
    // The slot differs from the other file in its trailer and nothing else.
    bool TrailerAloneDiffers(int Slot) const;

    const TFloorDocument &FDocument;
    std::unique_ptr<TFloorSet> FOther;
    QString FPath;
    bool FWithSaved = false;
    std::bitset<SlotCount> FDiffers;
    std::bitset<SlotCount> FTrailersOnly;
};
