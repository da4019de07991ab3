/*
 * Draws the comparison's marks over the atlas view and ends the comparison on Escape.
 * TCompareMarks creates one TCompareMarkLayer as a child of the atlas view and filters the view's
 * events to keep the layer at the view's size. It follows TCompareMode's changed signal: each
 * change copies the differing set into the layer, shows the layer only while a comparison is
 * active, and raises it. The layer repaints only when the set of marked slots really changes.
 */
#include "CompareMarks.h"

#include "Imaging.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

// A transparent layer over the atlas view that lets every press and move
// through to it.
class TCompareMarkLayer final : public QWidget {
public:
    explicit TCompareMarkLayer(QWidget *AtlasView)
        : QWidget(AtlasView)
    {
        setObjectName(u"pbCompareMarks"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Nothing is filled behind the marks, so only the triangles cover the atlas.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(AtlasView->rect());
        // Hidden until Follow finds a comparison active.
        hide();
    }

    void setMarked(const std::bitset<SlotCount> &Marked)
    {
        // Every recount hands over a whole set, so an unchanged one costs no repaint.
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
            // The tile's bottom-left pixel moved one right and one up: the black rows shrink from
            // 9 pixels wide at the bottom to 1, and the blue ones, shifted one up and right, from
            // 6 to 1, leaving a black edge.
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

TCompareMarks::TCompareMarks(TCompareMode &Compare, QWidget *AtlasView)
    : QObject(AtlasView)
    , FCompare(&Compare)
    , FAtlasView(AtlasView)
    , FLayer(new TCompareMarkLayer(AtlasView))
{
    AtlasView->installEventFilter(this);
    connect(&Compare, &TCompareMode::changed, this, &TCompareMarks::Follow);
}

void TCompareMarks::Follow()
{
    FLayer->setMarked(FCompare->differingSet());
    FLayer->setVisible(FCompare->active());
    // Raised so the layer paints above the view's other children.
    if (FCompare->active())
        FLayer->raise();
}

bool TCompareMarks::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FAtlasView) {
        if (Event->type() == QEvent::Resize)
            FLayer->setGeometry(FAtlasView->rect());
        // FCompare is a QPointer, so once the comparison object is gone, Escape passes on to the
        // view untouched.
        if (Event->type() == QEvent::KeyPress && FCompare && FCompare->active()
            && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
            FCompare->stop();
            // Swallowed so the view does not also take Escape as one of its own keys.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
