#include "AtlasView.h"

#include "Imaging.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The tile a key leads to from Slot, or -1 when the key leads nowhere: the
// arrows stop at the atlas's edges rather than wrap to the far side.
int SlotAfterKey(int Slot, int Key)
{
    const int Column = Slot % AtlasColumns;
    const int Row = Slot / AtlasColumns;
    switch (Key) {
    case Qt::Key_Left:
        return Column > 0 ? Slot - 1 : -1;
    case Qt::Key_Right:
        return Column < AtlasColumns - 1 ? Slot + 1 : -1;
    case Qt::Key_Up:
        return Row > 0 ? Slot - AtlasColumns : -1;
    case Qt::Key_Down:
        return Row < AtlasColumns - 1 ? Slot + AtlasColumns : -1;
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return SlotCount - 1;
    default:
        return -1;
    }
}

const QString TileMimeType = QStringLiteral("application/x-vorrel-floor-tile");

// The process and the view a tile comes from: two editors' windows may share a process.
QByteArray ViewIdentity(const TAtlasView *View)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':'
        + QByteArray::number(reinterpret_cast<quintptr>(View));
}

// Whole pixels towards the top left, so a point on the last pixel row or
// column never rounds onto the next tile.
QPoint AtlasPixel(QPointF Position)
{
    return {static_cast<int>(std::floor(Position.x())), static_cast<int>(std::floor(Position.y()))};
}

} // namespace

TAtlasView::TAtlasView(QWidget *Parent)
    : QWidget(Parent)
{
    setFixedSize(AtlasSide, AtlasSide);
    // Every pixel is painted from the atlas, so the background need not be.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab and a click both bring the keyboard here.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Tiles dragged within the atlas; everything else passes to the window.
    setAcceptDrops(true);
}

void TAtlasView::setAtlas(const QImage &Atlas)
{
    // Band by band: each band is small enough for Qt to convert on this
    // thread, where the whole atlas would be handed to its worker threads.
    for (int Top = 0; Top < AtlasSide; Top += TileSide)
        ShowArea(Atlas, QRect(0, Top, AtlasSide, TileSide));
    update();
}

void TAtlasView::setAtlasTile(const QImage &Atlas, int Slot)
{
    if (Slot < 0 || Slot >= SlotCount || FShown.isNull()) {
        setAtlas(Atlas);
        return;
    }
    const QRect Tile(TileOrigin(Slot), QSize(TileSide, TileSide));
    ShowArea(Atlas, Tile);
    update(Tile);
}

void TAtlasView::ShowArea(const QImage &Atlas, QRect Area)
{
    if (FShown.isNull()) {
        FShown = QImage(AtlasSide, AtlasSide, QImage::Format_RGB32);
        if (FShown.isNull())
            return;
        FShown.fill(Qt::white);
    }
    // An atlas of another size (a null one among them) shows blank, as does
    // an area there was no memory to convert.
    const QImage Converted = Atlas.size() == FShown.size() ? Atlas.copy(Area).convertToFormat(QImage::Format_RGB32)
                                                           : QImage();
    for (int y = 0; y < Area.height(); ++y) {
        auto *Row = reinterpret_cast<QRgb *>(FShown.scanLine(Area.top() + y)) + Area.left();
        if (Converted.isNull())
            std::fill_n(Row, Area.width(), qRgb(255, 255, 255));
        else
            std::memcpy(Row, Converted.constScanLine(y), 4 * static_cast<std::size_t>(Area.width()));
    }
}

void TAtlasView::setCurrent(int Slot)
{
    if (Slot == FCurrent)
        return;
    // The frame leaves one tile and rings another; the rest stays as painted.
    update(QRect(TileOrigin(FCurrent), QSize(TileSide, TileSide)));
    FCurrent = Slot;
    update(QRect(TileOrigin(FCurrent), QSize(TileSide, TileSide)));
}

void TAtlasView::setDropTarget(int Slot)
{
    if (Slot == FDropTarget)
        return;
    FDropTarget = Slot;
    update();
}

void TAtlasView::setMarked(const QList<int> &Slots)
{
    std::bitset<64> Marked;
    for (const int Slot : Slots)
        if (Slot >= 0 && Slot < SlotCount)
            Marked.set(static_cast<std::size_t>(Slot));
    if (Marked == FMarked)
        return;
    FMarked = Marked;
    update();
}

bool TAtlasView::isMarked(int Slot) const
{
    return Slot >= 0 && Slot < SlotCount && FMarked.test(static_cast<std::size_t>(Slot));
}

void TAtlasView::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    // On a scaled screen, fractional scale factors included, texels are
    // repeated, never blended with their neighbours or across a tile edge.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FShown.isNull())
        Painter.fillRect(QRect(0, 0, AtlasSide, AtlasSide), Qt::white);
    else
        Painter.drawImage(0, 0, FShown);
    // The tile's outermost ring of pixels, one logical pixel wide, so as many
    // device pixels as the screen's scale factor: a cosmetic pen would be one
    // device pixel, hard to see at 200 %.
    const QRect Tile(TileOrigin(FCurrent), QSize(TileSide, TileSide));
    const QColor Red(255, 0, 0);
    Painter.fillRect(QRect(Tile.left(), Tile.top(), TileSide, 1), Red);
    Painter.fillRect(QRect(Tile.left(), Tile.bottom(), TileSide, 1), Red);
    Painter.fillRect(QRect(Tile.left(), Tile.top(), 1, TileSide), Red);
    Painter.fillRect(QRect(Tile.right(), Tile.top(), 1, TileSide), Red);

    // A small black-edged triangle in the top-right corner, inside the frame's
    // ring, so the frame shows whole on a marked tile.
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        if (!FMarked.test(static_cast<std::size_t>(Slot)))
            continue;
        const QPoint Corner = TileOrigin(Slot) + QPoint(TileSide - 2, 1);
        for (int Row = 0; Row < 9; ++Row)
            Painter.fillRect(QRect(Corner.x() - 8 + Row, Corner.y() + Row, 9 - Row, 1), Qt::black);
        for (int Row = 0; Row < 6; ++Row)
            Painter.fillRect(QRect(Corner.x() - 5 + Row, Corner.y() + Row, 6 - Row, 1), QColor(255, 200, 0));
    }

    // The keyboard's place: a dotted ring just inside the frame, drawn only
    // while the keyboard works here, so the view is otherwise as it always was.
    if (showsFocus()) {
        const QRect Ring = Tile.adjusted(2, 2, -3, -3);
        Painter.setPen(QPen(Qt::white, 1));
        Painter.drawRect(Ring);
        Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Painter.drawRect(Ring);
    }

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
    // The pointer is in use: the ring would only hide the tile.
    SetShowFocus(false);
    if (Event->button() != Qt::LeftButton)
        return;
    const QPoint Point = AtlasPixel(Event->position());
    // Only the atlas itself selects: a press beyond it must not name a slot past 63.
    const int Slot = SlotAtPoint(Point.x(), Point.y());
    if (Slot < 0)
        return;
    FPressSlot = Slot;
    FPressPoint = Point;
    emit slotClicked(Slot);
}

void TAtlasView::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint Point = AtlasPixel(Event->position());
    const int Slot = SlotAtPoint(Point.x(), Point.y());
    SetPointer(Slot, Slot < 0 ? QPoint() : Point - TileOrigin(Slot));
    if (FPressSlot >= 0 && (Event->buttons() & Qt::LeftButton)
        && (Point - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const int Dragged = FPressSlot;
        FPressSlot = -1;
        StartTileDrag(Dragged);
    }
}

void TAtlasView::mouseReleaseEvent(QMouseEvent *)
{
    FPressSlot = -1;
}

QMimeData *TAtlasView::tileDragData(int Slot) const
{
    auto *Data = new QMimeData;
    Data->setData(TileMimeType, ViewIdentity(this) + ':' + QByteArray::number(Slot));
    if (FTileExport)
        FTileExport(Slot, *Data);
    return Data;
}

int TAtlasView::draggedSlot(const QMimeData *Data) const
{
    if (!Data || !Data->hasFormat(TileMimeType))
        return -1;
    const QByteArray Carried = Data->data(TileMimeType);
    const QByteArray Identity = ViewIdentity(this) + ':';
    if (!Carried.startsWith(Identity))
        return -1;
    bool Number = false;
    const int Slot = Carried.mid(Identity.size()).toInt(&Number);
    return Number && Slot >= 0 && Slot < SlotCount ? Slot : -1;
}

void TAtlasView::StartTileDrag(int Slot)
{
    auto *Drag = new QDrag(this);
    Drag->setMimeData(tileDragData(Slot));
    if (!FShown.isNull()) {
        const QPoint Origin = TileOrigin(Slot);
        Drag->setPixmap(QPixmap::fromImage(FShown.copy(Origin.x(), Origin.y(), TileSide, TileSide)));
        Drag->setHotSpot(FPressPoint - Origin);
    }
    // The cursor shows the action the drop would take: move for a swap, copy with Ctrl.
    Drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TAtlasView::dragEnterEvent(QDragEnterEvent *Event)
{
    if (draggedSlot(Event->mimeData()) < 0) {
        // Pictures and files are the window's business.
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
}

void TAtlasView::dragMoveEvent(QDragMoveEvent *Event)
{
    const QPoint Point = AtlasPixel(Event->position());
    const int Target = SlotAtPoint(Point.x(), Point.y());
    if (draggedSlot(Event->mimeData()) < 0 || Target < 0) {
        setDropTarget(-1);
        Event->ignore();
        return;
    }
    Event->setDropAction(Event->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    Event->accept();
    setDropTarget(Target);
}

void TAtlasView::dragLeaveEvent(QDragLeaveEvent *)
{
    setDropTarget(-1);
}

void TAtlasView::dropEvent(QDropEvent *Event)
{
    setDropTarget(-1);
    const int From = draggedSlot(Event->mimeData());
    const QPoint Point = AtlasPixel(Event->position());
    const int To = SlotAtPoint(Point.x(), Point.y());
    if (From < 0 || To < 0) {
        Event->ignore();
        return;
    }
    const bool Copy = Event->modifiers() & Qt::ControlModifier;
    Event->setDropAction(Copy ? Qt::CopyAction : Qt::MoveAction);
    Event->accept();
    if (From != To)
        emit tileDropped(From, To, Copy);
}

void TAtlasView::leaveEvent(QEvent *)
{
    SetPointer(-1, {});
}

void TAtlasView::SetPointer(int Slot, QPoint Pixel)
{
    if (Slot == FPointerSlot && Pixel == FPointerPixel)
        return;
    FPointerSlot = Slot;
    FPointerPixel = Pixel;
    emit pointerMoved(Slot, Pixel);
}

void TAtlasView::keyPressEvent(QKeyEvent *Event)
{
    // Ctrl+Shift+arrow walks the current floor to its neighbour's place.
    const Qt::KeyboardModifiers Modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    const int Key = Event->key();
    if (Modifiers == (Qt::ControlModifier | Qt::ShiftModifier)
        && (Key == Qt::Key_Left || Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down)) {
        Event->accept();
        SetShowFocus(true);
        const int Neighbour = SlotAfterKey(FCurrent, Key);
        if (Neighbour >= 0)
            emit swapRequested(FCurrent, Neighbour);
        return;
    }
    // With a modifier the key belongs to a shortcut, not to the selection.
    const int Slot = Event->modifiers() & ~Qt::KeypadModifier ? -1 : SlotAfterKey(FCurrent, Event->key());
    if (Slot < 0) {
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
    SetShowFocus(true);
    if (Slot != FCurrent)
        emit slotClicked(Slot);
}

void TAtlasView::SetShowFocus(bool Show)
{
    if (Show == FShowFocus)
        return;
    FShowFocus = Show;
    update();
}

// Not QWidget's handlers: they repaint on every change of focus, and the
// view looks different only while the ring shows.
void TAtlasView::focusInEvent(QFocusEvent *Event)
{
    const Qt::FocusReason Reason = Event->reason();
    SetShowFocus(Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason || Reason == Qt::ShortcutFocusReason);
}

void TAtlasView::focusOutEvent(QFocusEvent *)
{
    SetShowFocus(false);
}
