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

void TAtlasView::setAtlas(const QImage &Atlas)
{
    // A shallow copy: the window's atlas and this one share pixels until the
    // window draws into its own again.
    FAtlas = Atlas;
    update();
}

void TAtlasView::setCurrent(int Slot)
{
    FCurrent = Slot;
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
    // On a scaled screen, fractional scale factors included, texels are
    // repeated, never blended with their neighbours or across a tile edge.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.drawImage(0, 0, FAtlas);
    // The tile's outermost ring of pixels, one logical pixel wide, so as many
    // device pixels as the screen's scale factor: a cosmetic pen would be one
    // device pixel, hard to see at 200 %.
    const QRect Tile(TileOrigin(FCurrent), QSize(TileSide, TileSide));
    const QColor Red(255, 0, 0);
    Painter.fillRect(QRect(Tile.left(), Tile.top(), TileSide, 1), Red);
    Painter.fillRect(QRect(Tile.left(), Tile.bottom(), TileSide, 1), Red);
    Painter.fillRect(QRect(Tile.left(), Tile.top(), 1, TileSide), Red);
    Painter.fillRect(QRect(Tile.right(), Tile.top(), 1, TileSide), Red);

    if (FDropTarget < 0)
        return;
    // Inside the selection frame's ring, so both show when they meet; white
    // under black dashes stands out on any tile.
    const QRect Target(TileOrigin(FDropTarget), QSize(TileSide, TileSide));
    const QRectF Outline = QRectF(Target).adjusted(2, 2, -2, -2);
    Painter.setPen(QPen(Qt::white, 2));
    Painter.drawRect(Outline);
    Painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    Painter.drawRect(Outline);
}

void TAtlasView::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // Whole pixels towards the top left, so a press on the last pixel row or
    // column never rounds onto the next tile.
    const QPointF Position = Event->position();
    const int X = static_cast<int>(std::floor(Position.x()));
    const int Y = static_cast<int>(std::floor(Position.y()));
    // Only the atlas itself selects: a press beyond it must not name a slot past 63.
    const int Slot = SlotAtPoint(X, Y);
    if (Slot < 0)
        return;
    emit slotClicked(Slot);
}
