#include "Imaging.h"

#include "SaveTarget.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

QImage ReadPictureFile(const QString &Path)
{
    // Only regular files: reading a FIFO or a device could block forever.
    if (!QFileInfo(Path).isFile())
        return {};
    // The reader's default allocation limit stays on, so a header that claims
    // an enormous size fails instead of exhausting memory.
    QImageReader Reader(Path);
    QImage Picture = Reader.read();
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0)
        return {};
    return Picture;
}

bool WritePngFile(const QImage &Image, const QString &Path)
{
    if (Image.isNull() || !IsReplaceableFile(Path))
        return false;
    // A 24-bit form: the file shows exactly these colours, fully opaque.
    const QImage Opaque = Image.convertToFormat(QImage::Format_RGB888);
    if (Opaque.isNull())
        return false;

    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    QImageWriter Writer(&File, "png");
    if (!Writer.write(Opaque) || File.error() != QFileDevice::NoError) {
        File.cancelWriting();
        return false;
    }
    return File.commit();
}
