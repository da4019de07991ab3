#include "Imaging.h"

#include "FileAccess.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// Why a picture could not be read: Qt's readers refuse to decode a picture
// larger than their allocation limit, which a damaged or hostile header can
// claim. Asked only after a failure, so a good picture is read exactly as
// Qt reads it.
QString WhyUnreadable(QFile &File)
{
    File.seek(0);
    const QSize Claimed = QImageReader(&File).size();
    // Decoded pictures take four bytes a pixel.
    const qint64 LimitBytes = qint64(QImageReader::allocationLimit()) << 20;
    if (Claimed.isValid() && LimitBytes > 0 && qint64(Claimed.width()) * Claimed.height() * 4 > LimitBytes)
        return u"picture header claims %1 × %2 pixels"_s.arg(Claimed.width()).arg(Claimed.height());
    return u"unknown or damaged picture"_s;
}

} // namespace

QImage ReadPictureFile(const QString &Path, QString *ErrorString)
{
    TRegularFile File(Path);
    if (!File.OpenForReading(ErrorString))
        return {};
    // The reader's allocation limit stays on, so a header that claims an
    // enormous size fails instead of exhausting memory.
    QImageReader Reader(&File);
    QImage Picture = Reader.read();
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) {
        FailWith(ErrorString, WhyUnreadable(File));
        return {};
    }
    return Picture;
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
    QImageWriter Writer(&File, "png");
    if (!Writer.write(Opaque) && File.error() == QFileDevice::NoError) {
        File.cancelWriting();
        return FailWith(ErrorString, Writer.errorString());
    }
    return CommitReplacement(File, ErrorString);
}
