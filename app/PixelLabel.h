#pragma once

#include <QLabel>

// A label for pixel art: on a scaled screen its picture is enlarged by
// repeating pixels, never by blending neighbours, at whole and fractional
// scale factors alike. Otherwise it is a QLabel with a picture.
class TPixelLabel final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *Event) override;
};
