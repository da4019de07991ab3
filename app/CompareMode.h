#pragma once

#include "FloorSet.h"

#include <QList>
#include <QObject>
#include <QString>

#include <bitset>
#include <memory>

class QWidget;
class TCompareMarks;
class TFloorDocument;

// File ▸ Compare With…: another FLOORS file held beside the document, for
// comparison only, and the slots where the two differ. The set of differing
// slots follows the document's every edit, undo and Open. The tiles of those
// slots get a mark of their own, drawn over the atlas view (so the view
// itself is untouched) in the bottom-left corner, inside the selection frame's
// ring: the external-editing mark has the top-right one and the frame stays
// whole. Escape in the atlas ends the comparison.
class TCompareMode final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCompareMode)
public:
    TCompareMode(const TFloorDocument &Document, QWidget *AtlasView, QObject *Parent = nullptr);
    ~TCompareMode() override;

    // Reads Path and compares with it; on failure the comparison goes on as
    // it was and the reason goes to *ErrorString. WithSaved compares with the
    // document's own file, read again whenever the document is saved or
    // another one opened, so the marks show what Save would change.
    bool start(const QString &Path, bool WithSaved, QString *ErrorString = nullptr);
    void stop();

    bool active() const { return FOther != nullptr; }
    bool withSaved() const { return FWithSaved; }
    const QString &fileName() const { return FPath; }
    bool differs(int Slot) const;
    QList<int> differing() const;
    // "3 floors differ from FLOORS.OLD"; empty when not comparing.
    QString statusText() const;
    // The other file's pixels of Slot, or null when not comparing.
    const TSlotPixels *otherPixels(int Slot) const;
    // The other file whole, or null when not comparing.
    const TFloorSet *otherSet() const { return FOther.get(); }

signals:
    // Started, stopped, or another set of slots differs.
    void changed();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Recount();
    void RecountSlot(int Slot);
    void ReadSavedAgain();

    const TFloorDocument &FDocument;
    QWidget *FAtlasView;
    TCompareMarks *FMarks;
    std::unique_ptr<TFloorSet> FOther;
    QString FPath;
    bool FWithSaved = false;
    std::bitset<SlotCount> FDiffers;
};
