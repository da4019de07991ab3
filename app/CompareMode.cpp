/*
 * Holds a second FLOORS set read from disk and keeps, for each slot, whether the document differs
 * from it and whether only the trailer does. start reads the file and recounts every slot. After
 * that the document's signals keep the bits current: a pixel or flag change recounts one slot, and
 * a replaced document recounts all of them or, when comparing with the saved file, reads that file
 * again. Each recount hands the differing bits to the marks layer over the atlas view and emits
 * changed. stop drops the other set and clears the bits, and Escape in the atlas view calls it
 * through the event filter.
 */
#include "CompareMode.h"

#include "FloorDocument.h"
#include "FloorsDiff.h"
#include "Imaging.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

// The marks, a transparent layer over the atlas view that lets every press
// and move through to it.
class TCompareMarks final : public QWidget {
public:
    explicit TCompareMarks(QWidget *AtlasView)
        : QWidget(AtlasView)
    {
        setObjectName(u"pbCompareMarks"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(AtlasView->rect());
        hide();
    }

    void setMarked(const std::bitset<SlotCount> &Marked)
    {
        if (Marked == FMarked)
            return;
        FMarked = Marked;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(this);
        // A black-edged blue triangle in the bottom-left corner, one pixel
        // inside the tile so the selection frame's ring shows whole.
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            if (!FMarked.test(static_cast<std::size_t>(Slot)))
                continue;
            const QPoint Corner = TileOrigin(Slot) + QPoint(1, TileSide - 2);
            for (int Row = 0; Row < 9; ++Row)
                Painter.fillRect(QRect(Corner.x(), Corner.y() - Row, 9 - Row, 1), Qt::black);
            for (int Row = 0; Row < 6; ++Row)
                Painter.fillRect(QRect(Corner.x() + 1, Corner.y() - 1 - Row, 6 - Row, 1), QColor(0, 160, 255));
        }
    }

private:
    std::bitset<SlotCount> FMarked;
};

TCompareMode::TCompareMode(const TFloorDocument &Document, QWidget *AtlasView, QObject *Parent)
    : QObject(Parent)
    , FDocument(Document)
    , FAtlasView(AtlasView)
    , FMarks(new TCompareMarks(AtlasView))
{
    AtlasView->installEventFilter(this);
    // Only the edited slot is compared again, one comparison rather than one per slot.
    connect(&Document, &TFloorDocument::slotPixelsChanged, this, &TCompareMode::RecountSlot);
    connect(&Document, &TFloorDocument::slotFlagChanged, this, &TCompareMode::RecountSlot);
    // Another document or a reload: every slot may differ, and with WithSaved the document's file
    // may be another one too.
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
    // Read into a set of its own, and FOther is replaced only once the read succeeds.
    auto Other = std::make_unique<TFloorSet>();
    if (!Other->ReadFloors(Path, ErrorString))
        return false;
    FOther = std::move(Other);
    FPath = Path;
    FWithSaved = WithSaved;
    FMarks->show();
    FMarks->raise();
    // Recount fills both bit sets from scratch, so nothing from an earlier comparison survives.
    Recount();
    return true;
}

void TCompareMode::stop()
{
    // Not comparing: there is nothing to clear, and changed is not emitted.
    if (!FOther)
        return;
    FOther.reset();
    FPath.clear();
    FWithSaved = false;
    FDiffers.reset();
    FTrailersOnly.reset();
    // The layer keeps no marks while hidden.
    FMarks->setMarked(FDiffers);
    FMarks->hide();
    emit changed();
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
    // One slot gives "1 floor differs from NAME", three give "3 floors differ from NAME"; the name
    // is the file's name without its folder.
    const QString Text = Count == 1 ? u"1 floor differs from %1"_s.arg(Name)
                                    : u"%1 floors differ from %2"_s.arg(Count).arg(Name);
    // Trailers show nowhere in the window: marks with nothing to see say why.
    const bool TrailersOnly = Count > 0 && (FDiffers & ~FTrailersOnly).none();
    // For example, slots 2 and 5 differ, both by trailer alone: the masked set is empty and the
    // note is added. A pixel difference in slot 5 drops the note.
    return TrailersOnly ? Text + u": trailers differ"_s : Text;
}

const TSlotPixels *TCompareMode::otherPixels(int Slot) const
{
    // Points into FOther, so it holds only until the next start or stop replaces that set.
    return FOther ? &FOther->Textures[Slot].Pixels : nullptr;
}

bool TCompareMode::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FAtlasView) {
        if (Event->type() == QEvent::Resize)
            FMarks->setGeometry(FAtlasView->rect());
        // Escape ends the comparison only while one runs; otherwise the view gets the key.
        if (Event->type() == QEvent::KeyPress && FOther && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
            stop();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TCompareMode::Recount()
{
    if (!FOther)
        return;
    for (int i = 0; i < SlotCount; ++i) {
        // Both bits of every slot are recomputed from the document's set and the other set.
        FDiffers.set(static_cast<std::size_t>(i), SlotDiffers(FDocument.floorSet(), *FOther, i));
        FTrailersOnly.set(static_cast<std::size_t>(i), TrailerAloneDiffers(i));
    }
    FMarks->setMarked(FDiffers);
    emit changed();
}

void TCompareMode::RecountSlot(int Slot)
{
    if (!FOther)
        return;
    const bool Differs = SlotDiffers(FDocument.floorSet(), *FOther, Slot);
    // Checked only for a slot that differs, so a matching slot never carries a trailer-only bit.
    const bool TrailerAlone = Differs && TrailerAloneDiffers(Slot);
    const auto At = static_cast<std::size_t>(Slot);
    // This slot reads as it did: no repaint and no changed signal.
    if (Differs == FDiffers.test(At) && TrailerAlone == FTrailersOnly.test(At))
        return;
    FDiffers.set(At, Differs);
    FTrailersOnly.set(At, TrailerAlone);
    FMarks->setMarked(FDiffers);
    emit changed();
}

bool TCompareMode::TrailerAloneDiffers(int Slot) const
{
    const TSlotDifference Difference = CompareSlot(FDocument.floorSet(), *FOther, Slot);
    // Trailer bytes differ while no level-0 or mip pixel does and the flag is the same on both
    // sides.
    return Difference.TrailerBytes != 0 && Difference.Level0Pixels == 0 && Difference.MipPixels == 0
        && Difference.FlagBefore == Difference.FlagAfter;
}

void TCompareMode::ReadSavedAgain()
{
    // A document without a file, or a file gone, leaves nothing to compare with.
    if (FDocument.fileName().isEmpty() || !start(FDocument.fileName(), true))
        stop();
}
