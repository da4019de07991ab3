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

void TAtlasView::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    emit Paint(Painter);
}

void TAtlasView::mousePressEvent(QMouseEvent *Event)
{
    // Whole pixels towards the top left, so a press on the last pixel row or
    // column never rounds onto the next tile.
    const QPointF Position = Event->position();
    emit MouseDown(Event->button(), Event->modifiers(), static_cast<int>(std::floor(Position.x())),
                   static_cast<int>(std::floor(Position.y())));
}
