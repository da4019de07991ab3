#include "PictureLimits.h"

#include "FileAccess.h"

#include <QImageReader>

#include <algorithm>
#include <limits>

namespace {

// Bytes a pixel in the deepest image format Qt's readers produce (RGBA64).
constexpr qint64 DeepestPixelBytes = 8;

} // namespace

using namespace Qt::StringLiterals;

bool IsWithinPictureBound(QSize Size)
{
    return Size.width() > 0 && Size.height() > 0 && Size.width() <= LargestPictureSide
        && Size.height() <= LargestPictureSide;
}

void AllowLargestPictures()
{
    constexpr qint64 NeededMegabytes = (qint64(LargestPictureSide) * LargestPictureSide * DeepestPixelBytes) >> 20;
    static_assert(NeededMegabytes <= std::numeric_limits<int>::max());
    // Zero means no limit at all, which is enough already.
    const int Current = QImageReader::allocationLimit();
    if (Current != 0 && Current < NeededMegabytes)
        QImageReader::setAllocationLimit(int(NeededMegabytes));
}

bool IsWholeDecodeWithinBound(QSize Size, QImage::Format Format, TWholeDecode Whole, QString *ErrorString)
{
    if (Whole == TWholeDecode::UpToLargestPicture)
        return true;
    if (!Size.isValid())
        return FailWith(ErrorString,
                        u"a picture in a form that does not tell its size before it is decoded "
                        u"is not read from a folder"_s);
    // A reader that does not say what it decodes into is taken at the deepest.
    const qint64 PixelBytes = Format == QImage::Format_Invalid
        ? DeepestPixelBytes
        : std::max<qint64>(1, QImage::toPixelFormat(Format).bitsPerPixel() / 8);
    const qint64 Bytes = qint64(Size.width()) * Size.height() * PixelBytes;
    if (Bytes <= LargestWholeDecodeBytes)
        return true;
    return FailWith(ErrorString,
                    u"picture of %1 × %2 pixels cannot be read by rows: decoded whole it takes %3 MiB, and a "
                    u"folder's picture %4 MiB at most"_s.arg(Size.width())
                        .arg(Size.height())
                        .arg((Bytes + (1 << 20) - 1) >> 20)
                        .arg(LargestWholeDecodeBytes >> 20));
}
