#include "Imaging.h"

#include "FileAccess.h"
#include "PictureLimits.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString ClaimedSize(QSize Size)
{
    return u"picture header claims %1 × %2 pixels"_s.arg(Size.width()).arg(Size.height());
}

// Why a picture within the size bound could not be read: Qt's readers refuse
// to decode a picture larger than their allocation limit, which a header may
// claim in a form whose size is only known while decoding. Asked only after a
// failure, so a good picture is read exactly as Qt reads it.
QString WhyUnreadable(QFile &File)
{
    File.seek(0);
    const QSize Claimed = QImageReader(&File).size();
    // Decoded pictures take four bytes a pixel, or more.
    const qint64 LimitBytes = qint64(QImageReader::allocationLimit()) << 20;
    if (Claimed.isValid() && LimitBytes > 0 && qint64(Claimed.width()) * Claimed.height() * 4 > LimitBytes)
        return ClaimedSize(Claimed);
    return u"unknown or damaged picture"_s;
}

} // namespace

namespace {

// Reads the picture in File, or only its top-left Needed pixels when Needed is
// valid. The header's size is checked before anything is decoded, so a
// damaged or hostile header costs neither time nor memory.
QImage ReadPicture(TRegularFile &File, QSize Needed, QString *ErrorString)
{
    AllowLargestPictures();
    QImageReader Reader(&File);
    const QSize Claimed = Reader.size();
    if (Claimed.isValid() && !IsWithinPictureBound(Claimed)) {
        FailWith(ErrorString, ClaimedSize(Claimed));
        return {};
    }
    // Only readers that can stop early (JPEG) are given the rectangle; the
    // others would decode the whole picture anyway and then copy it.
    if (Needed.isValid() && Claimed.isValid() && Reader.supportsOption(QImageIOHandler::ClipRect))
        Reader.setClipRect(QRect(QPoint(0, 0), Needed.boundedTo(Claimed)));
    QImage Picture = Reader.read();
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) {
        FailWith(ErrorString, WhyUnreadable(File));
        return {};
    }
    if (!Claimed.isValid() && !IsWithinPictureBound(Picture.size())) {
        FailWith(ErrorString, ClaimedSize(Picture.size()));
        return {};
    }
    // The rest of a large picture is let go of here, not held by the caller.
    if (Needed.isValid() && (Picture.width() > Needed.width() || Picture.height() > Needed.height()))
        Picture = Picture.copy(QRect(QPoint(0, 0), Needed.boundedTo(Picture.size())));
    return Picture;
}

} // namespace

QImage ReadPictureFile(const QString &Path, QString *ErrorString)
{
    TRegularFile File(Path);
    if (!File.OpenForReading(ErrorString))
        return {};
    return ReadPicture(File, QSize(), ErrorString);
}

QImage ReadPictureCorner(const QString &Path, QSize Corner, QString *ErrorString)
{
    TRegularFile File(Path);
    if (!File.OpenForReading(ErrorString))
        return {};
    return ReadPicture(File, Corner, ErrorString);
}

bool WritePngFile(const QImage &Image, const QString &Path, QString *ErrorString)
{
    if (Image.isNull())
        return FailWith(ErrorString, u"no picture to write"_s);
    QSaveFile File(Path);
    if (!OpenReplacement(File, ErrorString))
        return false;
    // A 24-bit form: the file shows exactly these colours, fully opaque.
    const QImage Opaque = Image.convertToFormat(QImage::Format_RGB888);
    if (Opaque.isNull()) {
        File.cancelWriting();
        return FailWith(ErrorString, u"not enough memory to convert the picture"_s);
    }
    // Encoded in memory first: a write that fails inside the encoder loses
    // the system's reason, one of the file's own keeps it.
    QBuffer Encoded;
    Encoded.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Encoded, "png");
    if (!Writer.write(Opaque)) {
        File.cancelWriting();
        return FailWith(ErrorString, Writer.errorString());
    }
    if (!WriteAll(File, Encoded.data().constData(), Encoded.data().size(), ErrorString)) {
        File.cancelWriting();
        return false;
    }
    return CommitReplacement(File, ErrorString);
}
