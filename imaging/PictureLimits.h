#pragma once

#include <QImage>
#include <QSize>
#include <QString>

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

// A folder (pack, Import Folder) is read in a bounded amount of memory,
// whatever its pictures: PNG and BMP by rows, a JPEG's corner alone. A
// picture that cannot be read by rows (a run-length BMP, a GIF, a 16-bit RGB
// PNG with a transparent colour, a JPEG fitted whole, the other formats) is
// decoded whole, and in a folder only when that takes at most this much:
// 32 MiB, 2048 × 2048 pixels at 8 bytes a pixel, 2896 × 2896 at 4.
inline constexpr qint64 LargestWholeDecodeBytes = qint64(32) << 20;

// How large a picture a reader decodes whole: any up to the largest picture,
// or, in a folder, one within LargestWholeDecodeBytes.
enum class TWholeDecode { UpToLargestPicture, WithinFolderBound };

// Whether a picture of Size, decoded whole by Qt into Format (Invalid when
// its reader does not tell), stays within Whole's bound; if not, the reason
// goes to *ErrorString.
bool IsWholeDecodeWithinBound(QSize Size, QImage::Format Format, TWholeDecode Whole, QString *ErrorString);
