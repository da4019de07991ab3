/*
 * Keeps an image drawn in device pixels and tags it with the screen's device pixel ratio, so
 * painting copies it one to one. The widget takes the picture's logical size until followLayout
 * hands sizing to the layout. The overload with changed rectangles turns picture-pixel rectangles
 * into logical ones, rounded outwards, and repaints only those. Mouse positions are mapped back to
 * picture pixels and sent out as signals. FPointer keeps the pixel under the pointer, and
 * pointerMoved fires only when it changes.
 */
#include "PixelPicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TPixelPicture::TPixelPicture(QWidget *Parent)
    : QWidget(Parent)
{
    setMouseTracking(true);
    // paintEvent always covers the whole widget, either with the fill or with the picture, so Qt
    // need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal TPixelPicture::deviceRatio() const
{
    return devicePixelRatioF();
}

void TPixelPicture::followLayout(QSize Hint)
{
    FLayoutHint = Hint;
    // Clears the fixed size that setPicture may have set; otherwise the layout could not resize
    // the widget.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    updateGeometry();
}

QSize TPixelPicture::deviceSize() const
{
    const qreal Ratio = deviceRatio();
    return {static_cast<int>(std::lround(width() * Ratio)), static_cast<int>(std::lround(height() * Ratio))};
}

void TPixelPicture::setPicture(const QImage &Picture)
{
    FPicture = Picture;
    // With the ratio set, deviceIndependentSize is the pixel size divided by the ratio, which
    // paintEvent and sizeHint rely on.
    FPicture.setDevicePixelRatio(deviceRatio());
    const QSize Size = sizeHint();
    if (FLayoutHint.isEmpty() && size() != Size)
        setFixedSize(Size);
    update();
}

void TPixelPicture::setPicture(const QImage &Picture, const std::vector<QRect> &Changed)
{
    FPicture = Picture;
    FPicture.setDevicePixelRatio(deviceRatio());
    const QSize Size = sizeHint();
    if (FLayoutHint.isEmpty() && size() != Size) {
        setFixedSize(Size);
        update();
        return;
    }
    const qreal Ratio = deviceRatio();
    QRegion Region;
    for (const QRect &Rect : Changed) {
        // Logical pixels, rounded outwards.
        const int Left = static_cast<int>(std::floor(Rect.left() / Ratio));
        const int Top = static_cast<int>(std::floor(Rect.top() / Ratio));
        const int Right = static_cast<int>(std::ceil((Rect.right() + 1) / Ratio));
        const int Bottom = static_cast<int>(std::ceil((Rect.bottom() + 1) / Ratio));
        Region += QRect(Left, Top, Right - Left, Bottom - Top);
    }
    update(Region);
}

QSize TPixelPicture::sizeHint() const
{
    if (!FLayoutHint.isEmpty())
        return FLayoutHint;
    const qreal Ratio = deviceRatio();
    // Rounding up makes the widget cover the whole picture: 101 pixels at ratio 1.5 give 67.33, so
    // the widget is 68 wide.
    return {static_cast<int>(std::ceil(FPicture.width() / Ratio)),
            static_cast<int>(std::ceil(FPicture.height() / Ratio))};
}

void TPixelPicture::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    // A fractional screen scale can leave a sliver of the widget past the picture.
    if (FPicture.deviceIndependentSize() != QSizeF(size()))
        Painter.fillRect(rect(), palette().window());
    // The picture's own device pixel ratio makes this a 1:1 copy: nothing is
    // scaled, so nothing can be smoothed.
    Painter.drawImage(QPointF(0, 0), FPicture);
}

void TPixelPicture::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (!FLayoutHint.isEmpty())
        emit resized();
}

QPoint TPixelPicture::PicturePoint(const QMouseEvent *Event) const
{
    const qreal Ratio = deviceRatio();
    // Flooring maps every device pixel inside a logical position to one picture pixel: x 10.5 at
    // ratio 1.5 is 15.75, which gives pixel 15.
    return {static_cast<int>(std::floor(Event->position().x() * Ratio)),
            static_cast<int>(std::floor(Event->position().y() * Ratio))};
}

void TPixelPicture::mousePressEvent(QMouseEvent *Event)
{
    emit pressed(PicturePoint(Event), Event->button(), Event->modifiers());
}

void TPixelPicture::mouseReleaseEvent(QMouseEvent *Event)
{
    emit released(Event->button());
}

void TPixelPicture::mouseMoveEvent(QMouseEvent *Event)
{
    const QPoint Point = PicturePoint(Event);
    // Drags are sent before the bounds test, so points past the picture's edges still reach the
    // owner.
    if (Event->buttons() != Qt::NoButton)
        emit dragged(Point);
    if (Point.x() < 0 || Point.y() < 0 || Point.x() >= FPicture.width() || Point.y() >= FPicture.height())
        SetPointer(std::nullopt);
    else
        SetPointer(Point);
}

void TPixelPicture::leaveEvent(QEvent *)
{
    SetPointer(std::nullopt);
}

void TPixelPicture::SetPointer(std::optional<QPoint> Point)
{
    // Same pixel, or still outside, means no signal, so listeners are not told about moves within
    // one pixel.
    if (Point == FPointer)
        return;
    FPointer = Point;
    emit pointerMoved();
}
