#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <bitset>
#include <functional>

class QMimeData;

// The 512x512 view of the atlas: it paints the atlas it was given, unscaled,
// with the red frame around the current slot, and names the slot under a
// left press. It takes the keyboard focus (Tab or a click): the arrow keys
// name the neighbouring tile, Home and End the first and last, as a press
// would. What the atlas holds and which slot is current stay the window's
// business.
class TAtlasView final : public QWidget {
    Q_OBJECT
public:
    explicit TAtlasView(QWidget *Parent = nullptr);

    // Both ask for a repaint through the event loop. A null atlas shows as a
    // blank, white one.
    void setAtlas(const QImage &Atlas);
    void setCurrent(int Slot);
    // As setAtlas, where only Slot's tile differs from the atlas given last:
    // only that tile is taken and repainted.
    void setAtlasTile(const QImage &Atlas, int Slot);
    int current() const { return FCurrent; }
    // Whether the focus ring is drawn: the atlas has the focus and the
    // keyboard brought it there or was used since.
    bool showsFocus() const { return hasFocus() && FShowFocus; }
    // Outlines the tile where a dragged picture would land; -1 for none.
    void setDropTarget(int Slot);
    int dropTarget() const { return FDropTarget; }
    // Tiles that carry a small mark in their top-right corner: the slots out
    // in another program.
    void setMarked(const QList<int> &Slots);
    bool isMarked(int Slot) const;

    // What a tile dragged out of the atlas carries: its slot, for this view
    // only, so that a tile from another editor's window is never taken for
    // one of this atlas; and what the tile export adds for other windows.
    QMimeData *tileDragData(int Slot) const;
    // The slot such data of this view carries, or -1 for anything else.
    int draggedSlot(const QMimeData *Data) const;
    // Adds to a dragged tile what another window takes from it.
    void setTileExport(std::function<void(int Slot, QMimeData &Data)> Export) { FTileExport = std::move(Export); }

signals:
    // A left press on the atlas, or a key that moves to another tile; never
    // sent for a press beyond it.
    void slotClicked(int Slot);
    // The pointer over the atlas: the slot and the pixel of its largest size
    // under it. Slot is -1 once the pointer has left the atlas.
    void pointerMoved(int Slot, QPoint Pixel);
    // A tile dragged onto another: Copy (Ctrl held) asks to copy From onto
    // To, else to swap the two. Never sent for a tile dropped on itself.
    void tileDropped(int From, int To, bool Copy);
    // Ctrl+Shift+arrow: the current slot is to change places with its neighbour.
    void swapRequested(int From, int To);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    void SetPointer(int Slot, QPoint Pixel);
    void SetShowFocus(bool Show);
    void StartTileDrag(int Slot);
    void ShowArea(const QImage &Atlas, QRect Area);

    // The atlas in the screen's own 32-bit form, so that a paint is a plain
    // copy: a 24-bit atlas would be converted whole on every paint.
    QImage FShown;
    std::function<void(int Slot, QMimeData &Data)> FTileExport;
    int FCurrent = 0;
    int FDropTarget = -1;
    std::bitset<64> FMarked;
    // The focus ring shows once the keyboard is used here, as most desktops
    // show focus: after Tab or a key, not after a click.
    bool FShowFocus = false;
    int FPointerSlot = -1;
    QPoint FPointerPixel;
    // Where the left button went down on a tile, until it is released or a
    // drag of that tile begins; slot -1 for none.
    int FPressSlot = -1;
    QPoint FPressPoint;
};
