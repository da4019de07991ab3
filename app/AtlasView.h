#pragma once

#include <QImage>
#include <QWidget>

// The 512x512 view of the atlas: it paints the atlas it was given, unscaled,
// with the red frame around the current slot, and names the slot under a
// left press. What the atlas holds and which slot is current stay the
// window's business.
class TAtlasView final : public QWidget {
    Q_OBJECT
public:
    explicit TAtlasView(QWidget *Parent = nullptr);

    // Both ask for a repaint through the event loop.
    void setAtlas(const QImage &Atlas);
    void setCurrent(int Slot);
    // Outlines the tile where a dragged picture would land; -1 for none.
    void setDropTarget(int Slot);
    int dropTarget() const { return FDropTarget; }

signals:
    // A left press on the atlas; never sent for a press beyond it.
    void slotClicked(int Slot);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;

private:
    QImage FAtlas;
    int FCurrent = 0;
    int FDropTarget = -1;
};
