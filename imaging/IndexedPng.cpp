/*
 * Builds, checks, copies and writes 8-bit indexed pictures whose colour table is the palette.
 * MakeIndexedImage and PutIndices assemble such a picture block by block. HasPaletteColorTable
 * decides whether a picture that was read qualifies before TakeIndices copies its blocks back out.
 * WriteIndexedPng hands the image to WritePngFile in whole-file mode.
 */
#include "IndexedPng.h"

#include "FileAccess.h"
#include "Imaging.h"

#include <cstring>

using namespace Qt::StringLiterals;

QList<QRgb> PaletteColorTable(const TPalette &Palette)
{
    QList<QRgb> Table(PaletteSize);
    for (int i = 0; i < PaletteSize; ++i)
        Table[i] = qRgb(Palette.Red[i], Palette.Green[i], Palette.Blue[i]);
    return Table;
}

QImage MakeIndexedImage(int Width, int Height, const TPalette &Palette)
{
    QImage Image(Width, Height, QImage::Format_Indexed8);
    if (Image.isNull())
        return Image;
    Image.setColorTable(PaletteColorTable(Palette));
    // Every index starts at 0, since a new QImage's bytes are uninitialised.
    Image.fill(0u);
    return Image;
}

void PutIndices(QImage &Image, int X, int Y, int Side, const std::uint8_t *Indices)
{
    // Format_Indexed8 has one byte a pixel, so X is a byte offset and each row is a single copy of
    // Side bytes.
    for (int y = 0; y < Side; ++y)
        std::memcpy(Image.scanLine(Y + y) + X, Indices + y * Side, static_cast<std::size_t>(Side));
}

bool HasPaletteColorTable(const QImage &Picture, const TPalette &Palette)
{
    if (Picture.format() != QImage::Format_Indexed8)
        return false;
    const QList<QRgb> Table = Picture.colorTable();
    // An empty table, or one with more than 256 entries, cannot be the palette.
    if (Table.isEmpty() || Table.size() > PaletteSize)
        return false;
    for (qsizetype i = 0; i < Table.size(); ++i)
        if (qRed(Table[i]) != Palette.Red[i] || qGreen(Table[i]) != Palette.Green[i]
            || qBlue(Table[i]) != Palette.Blue[i])
            return false;
    // With all 256 entries named, every byte value is a valid index, so there is no pixel scan; a
    // 16-entry table instead refuses any pixel byte of 16 or above.
    if (Table.size() == PaletteSize)
        return true;
    // A short table names fewer colours than an index can reach.
    for (int y = 0; y < Picture.height(); ++y) {
        const uchar *Line = Picture.constScanLine(y);
        for (int x = 0; x < Picture.width(); ++x)
            if (Line[x] >= Table.size())
                return false;
    }
    return true;
}

void TakeIndices(const QImage &Picture, int X, int Y, int Side, std::uint8_t *Indices)
{
    for (int y = 0; y < Side; ++y)
        std::memcpy(Indices + y * Side, Picture.constScanLine(Y + y) + X, static_cast<std::size_t>(Side));
}

bool WriteIndexedPng(const QImage &Image, const QString &Path, QString *ErrorString)
{
    // A non-indexed image is refused before any file is touched.
    if (Image.isNull() || Image.format() != QImage::Format_Indexed8)
        return FailWith(ErrorString, u"not an indexed picture"_s);
    return WritePngFile(Image, Path, ErrorString, TReplaceMode::WholeFileOnly);
}
