#include "Drops.h"

#include "FileAccess.h"
#include "FloorExchange.h"
#include "FloorSet.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool HasPictureData(const QMimeData &Data)
{
    if (Data.hasImage())
        return true;
    const QStringList Formats = Data.formats();
    return std::any_of(Formats.begin(), Formats.end(),
                       [](const QString &Format) { return Format.startsWith(u"image/"_s); });
}

} // namespace

bool IsPictureFileName(const QString &Path)
{
    const QByteArray Suffix = QFileInfo(Path).suffix().toLower().toUtf8();
    if (Suffix.isEmpty())
        return false;
    // The Open… dialog's own list and the common formats that some Qt builds
    // read and others do not, so the answer never hangs on which reader
    // plugins happen to be installed.
    static const QByteArrayList Listed{"png", "jpg",  "jpeg", "bmp",  "gif", "webp", "tif", "tiff", "tga",
                                       "ico", "icns", "svg",  "svgz", "pcx", "ppm",  "pgm", "pbm",  "xpm",
                                       "xbm", "heic", "heif", "avif", "jxl", "jp2",  "dds", "psd",  "exr"};
    return Listed.contains(Suffix) || QImageReader::supportedImageFormats().contains(Suffix);
}

TDrop ClassifyDrop(const QMimeData &Data)
{
    if (Data.hasFormat(QString::fromLatin1(FloorMimeType)))
        return {TDropKind::Floor, {}, {}};
    const QList<QUrl> Urls = Data.hasUrls() ? Data.urls() : QList<QUrl>();
    const bool AnyLocal = std::any_of(Urls.begin(), Urls.end(), [](const QUrl &Url) { return Url.isLocalFile(); });
    if (!AnyLocal)
        return HasPictureData(Data) ? TDrop{TDropKind::PictureData, {}, {}} : TDrop{};
    if (Urls.size() != 1)
        return {TDropKind::None, {}, u"%1 files at once: drop one file at a time"_s.arg(Urls.size())};

    const QString Path = Urls.first().toLocalFile();
    // Folders, devices and pipes are refused here already: the readers take
    // regular files only, and a refused drag shows so under the pointer.
    const QFileInfo Info(Path);
    if (Info.isDir())
        return {TDropKind::None, Path, u"%1 is a folder: drop a FLOORS file, a .pal file or a picture"_s.arg(Path)};
    if (!Info.isFile())
        return {TDropKind::None, Path, u"%1 is not a regular file"_s.arg(Path)};
    if (Path.endsWith(u".pal"_s, Qt::CaseInsensitive))
        return {TDropKind::Palette, Path, {}};
    if (IsPictureFileName(Path))
        return {TDropKind::PictureFile, Path, {}};
    // A sound, an archive or a text would be cut to a FLOORS file by the next save.
    const qint64 Size = QFileInfo(Path).size();
    if (Size != FloorsFileBytes)
        return {TDropKind::NotFloors, Path,
                u"%1 is not a FLOORS file: %2 bytes, a FLOORS file has %3"_s.arg(Path).arg(Size).arg(FloorsFileBytes)};
    return {TDropKind::Floors, Path, {}};
}

bool IsDropTaken(const TDrop &Drop, int Slot, QString *ErrorString)
{
    if (Drop.Kind == TDropKind::None)
        return FailWith(ErrorString, Drop.Reason);
    if (Drop.Kind == TDropKind::Floor && Slot < 0)
        return FailWith(ErrorString, u"A floor takes the place of a floor: drop it on a tile"_s);
    if (Drop.isPicture() && Slot < 0)
        return FailWith(ErrorString, u"A picture goes onto a floor: drop it on a tile"_s);
    return true;
}

QImage DroppedPicture(const QMimeData &Data)
{
    if (Data.hasImage()) {
        QImage Picture = qvariant_cast<QImage>(Data.imageData());
        if (!Picture.isNull())
            return Picture;
    }
    const QStringList Formats = Data.formats();
    for (const QString &Format : Formats) {
        if (!Format.startsWith(u"image/"_s))
            continue;
        QImage Picture = QImage::fromData(Data.data(Format));
        if (!Picture.isNull())
            return Picture;
    }
    return {};
}
