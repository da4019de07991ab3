#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <vector>

// Shows a picture that was drawn for the screen's device pixels, one picture
// pixel to one device pixel, so that magnified texture pixels stay sharp
// squares at any screen scale; the picture is never scaled. Reports where the
// pointer is, in picture pixels.
class TPixelPicture final : public QWidget {
    Q_OBJECT
public:
    explicit TPixelPicture(QWidget *Parent = nullptr);

    // Picture must have been drawn for deviceRatio(); the widget takes its size.
    void setPicture(const QImage &Picture);
    const QImage &picture() const { return FPicture; }
    // Lets go of the picture without a repaint or a new size, so that its
    // owner can change its own copy in place without Qt copying it first;
    // setPicture with the changed part follows.
    void releasePicture() { FPicture = QImage(); }
    // As setPicture, repainting only Changed, in picture pixels.
    void setPicture(const QImage &Picture, const std::vector<QRect> &Changed);

    // Device pixels per logical pixel of the screen the widget is on.
    qreal deviceRatio() const;

    // Lets the layout size the widget, starting from Hint, instead of each
    // picture: its owner draws pictures of deviceSize(), again on resized().
    void followLayout(QSize Hint);
    // The widget's size in device pixels.
    QSize deviceSize() const;

    // The picture pixel under the pointer, none when it is outside.
    std::optional<QPoint> pointer() const { return FPointer; }

    QSize sizeHint() const override;

signals:
    void pointerMoved();
    // The widget took another size while following the layout.
    void resized();
    // The buttons, in picture pixels; while a button is held the pointer may
    // leave the picture, and the points go on past its edges.
    void pressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    void dragged(QPoint Point);
    void released(Qt::MouseButton Button);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    void SetPointer(std::optional<QPoint> Point);
    QPoint PicturePoint(const QMouseEvent *Event) const;

    QImage FPicture;
    std::optional<QPoint> FPointer;
    // The size asked for while following the layout; empty while the picture sets the size.
    QSize FLayoutHint;
};
