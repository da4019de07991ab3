#pragma once

#include <QSize>

// The largest picture the editor and the batch tool read, from a file or from
// the clipboard: 16384 pixels wide and 16384 high. A picture header that
// claims more is taken for damage and refused before anything is decoded.
inline constexpr int LargestPictureSide = 16384;

// True when a picture of Size has pixels and is no larger than the largest one.
bool IsWithinPictureBound(QSize Size);

// Qt's image readers refuse by default to decode a picture that needs more
// than 128 MB, which an 8000 × 5000 photo already does. This raises that
// limit, for the whole process, to what the largest picture needs in the
// deepest form Qt decodes into (8 bytes a pixel, 16 bits a channel): 2 GiB.
// It never lowers a higher limit. The picture readers call it themselves; the
// window calls it at start as well, since Qt decodes the clipboard's pictures
// with the same readers.
void AllowLargestPictures();
