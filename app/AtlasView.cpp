#include "AtlasView.h"

#include "Imaging.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TAtlasView::TAtlasView(QWidget *Parent)
    : QWidget(Parent)
{
    setFixedSize(AtlasSide, AtlasSide);
    // Every pixel is painted from the atlas, so the background need not be.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TAtlasView::Invalidate()
{
    ++FRepaintRequests;
    update();
}

void TAtlasView::setDropTarget(int Slot)
{
    if (Slot == FDropTarget)
        return;
    FDropTarget = Slot;
    update();
}

void TAtlasView::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    emit Paint(Painter);
    if (FDropTarget < 0)
        return;
    // Inside the selection frame's ring, so both show when they meet; white
    // under black dashes stands out on any tile.
    const QRect Tile((FDropTarget % 8) * TileSide, (FDropTarget / 8) * TileSide, TileSide, TileSide);
    const QRectF Outline = QRectF(Tile).adjusted(2, 2, -2, -2);
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Qt::white, 2));
    Painter.drawRect(Outline);
    Painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    Painter.drawRect(Outline);
}

void TAtlasView::mousePressEvent(QMouseEvent *Event)
{
    // Whole pixels towards the top left, so a press on the last pixel row or
    // column never rounds onto the next tile.
    const QPointF Position = Event->position();
    emit MouseDown(Event->button(), Event->modifiers(), static_cast<int>(std::floor(Position.x())),
                   static_cast<int>(std::floor(Position.y())));
}
