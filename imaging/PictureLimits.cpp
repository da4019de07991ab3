#include "PictureLimits.h"

#include <QImageReader>

#include <limits>

namespace {

// Bytes a pixel in the deepest image format Qt's readers produce (RGBA64).
constexpr qint64 DeepestPixelBytes = 8;

} // namespace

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
