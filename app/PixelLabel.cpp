/*
 * Paints the label's pixmap at its device-independent size with smoothing turned off, so enlarging
 * it to device pixels repeats pixels; a label without a pixmap paints as a plain QLabel.
 */
#include "PixelLabel.h"

#include <QPainter>
#include <QStyle>

void TPixelLabel::paintEvent(QPaintEvent *Event)
{
    const QPixmap Picture = pixmap();
    if (Picture.isNull()) {
        QLabel::paintEvent(Event);
        return;
    }
    QPainter Painter(this);
    drawFrame(&Painter);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect Target = QStyle::alignedRect(layoutDirection(), alignment(), Picture.deviceIndependentSize().toSize(),
                                             contentsRect());
    Painter.drawPixmap(Target, Picture);
}
