#pragma once

#include <QWidget>

class QPainter;

// The 512x512 view of the atlas. It holds no picture of its own: painting and
// presses go to the window, which owns the atlas and the selection.
class TAtlasView final : public QWidget {
    Q_OBJECT
public:
    explicit TAtlasView(QWidget *Parent = nullptr);

    // Asks for a repaint through the event loop. Counted, so that a check can
    // tell whether an action asked for one at all.
    void Invalidate();
    int RepaintRequests() const { return FRepaintRequests; }

    // Outlines the tile where a dragged picture would land; -1 for none.
    void setDropTarget(int Slot);
    int dropTarget() const { return FDropTarget; }

signals:
    void Paint(QPainter &Painter);
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;

private:
    int FRepaintRequests = 0;
    int FDropTarget = -1;
};
