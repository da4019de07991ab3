#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

// The rows of an uncompressed BMP read apart from the rest of it. A BMP's
// rows lie at fixed places, bottom row first unless its height is negative,
// so a run of them is found by seeking, whichever the order. Qt's own BMP
// reader decodes them, given the file's header (height changed to the run's)
// and just those rows: each row is decoded on its own, so the pixels, the
// format and the colour table are exactly those of the same rows when Qt
// reads the whole picture.
class TBmpRows {
public:
    explicit TBmpRows(QIODevice &Device);

    // Reads the header. False for a BMP whose rows cannot be found this way
    // (run-length compressed, an uncommon header, pixel data that does not
    // begin where its header says or is cut short), which the caller then
    // leaves to Qt's reader whole.
    bool Open();

    QSize Size() const;

    // Rows First .. First + Count - 1, counted from the top, as a
    // Width x Count image; a null image when they cannot be read.
    QImage ReadRows(int First, int Count);

    // How many rows make a run of about Bytes bytes in the file; at least one.
    int RowsPerRun(qint64 Bytes) const;

private:
    QIODevice &FDevice;
    QByteArray FHeader; // everything before the pixel data
    int FWidth = 0;
    int FHeight = 0;
    bool FTopDown = false;
    qint64 FStride = 0; // bytes a row takes in the file
};
