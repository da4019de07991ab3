#include "ExternalEdits.h"

#include "Imaging.h"
#include "IndexedPng.h"
#include "PictureLimits.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Long enough for a program that writes a picture in a few pieces, short
// enough that the tile follows a save at once.
constexpr int DefaultQuietDelay = 250;

QByteArray ReadWhole(const QString &Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return File.readAll();
}

// A PNG ends with its IEND chunk: the type, no data, then the chunk's CRC.
bool IsCompletePng(const QByteArray &Bytes)
{
    static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
    if (!Bytes.startsWith(Signature))
        return true;
    const qsizetype End = Bytes.lastIndexOf("IEND");
    return End >= Signature.size() && End + 8 <= Bytes.size();
}

} // namespace

bool OpenInImageEditor(const QString &Path)
{
    const QString Program = qEnvironmentVariable(ImageEditorVariable);
    if (!Program.isEmpty())
        return QProcess::startDetached(Program, {Path});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

QImage ReadCompletePicture(const QByteArray &Bytes)
{
    if (Bytes.isEmpty() || !IsCompletePng(Bytes))
        return {};
    AllowLargestPictures();
    QBuffer Buffer;
    Buffer.setData(Bytes);
    if (!Buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader Reader(&Buffer);
    const QSize Claimed = Reader.size();
    if (Claimed.isValid() && !IsWithinPictureBound(Claimed))
        return {};
    QImage Picture = Reader.read();
    if (Picture.isNull() || !IsWithinPictureBound(Picture.size()))
        return {};
    return Picture;
}

void ImportExternalPicture(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette)
{
    const bool Exact = Picture.format() == QImage::Format_Indexed8 && Picture.width() >= TileSide
        && Picture.height() >= TileSide && HasPaletteColorTable(Picture, Palette);
    if (Exact)
        TakeIndices(Picture, 0, 0, TileSide, Pixels.data());
    else
        QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    RebuildMipLevels(Pixels, Palette);
}

TExternalEdits::TExternalEdits(QObject *Parent)
    : QObject(Parent)
    , FWatcher(new QFileSystemWatcher(this))
    , FQuiet(new QTimer(this))
    , FOpener(OpenInImageEditor)
{
    FQuiet->setSingleShot(true);
    FQuiet->setInterval(DefaultQuietDelay);
    // Every signal restarts the wait, so a file is read once its writer has paused.
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FQuiet, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FQuiet, qOverload<>(&QTimer::start));
    connect(FQuiet, &QTimer::timeout, this, &TExternalEdits::Changed);
}

TExternalEdits::~TExternalEdits() = default;

void TExternalEdits::setQuietDelay(int Milliseconds)
{
    FQuiet->setInterval(Milliseconds);
}

void TExternalEdits::setOpener(TOpener Opener)
{
    FOpener = std::move(Opener);
}

QList<int> TExternalEdits::slotsOut() const
{
    QList<int> Slots = FOut.keys();
    std::sort(Slots.begin(), Slots.end());
    return Slots;
}

QString TExternalEdits::filePath(int Slot) const
{
    const auto Found = FOut.constFind(Slot);
    return Found == FOut.cend() ? QString() : Found->Path;
}

bool TExternalEdits::EnsureFolder(QString *ErrorString)
{
    if (FFolder && FFolder->isValid())
        return true;
    // Private to this editor (created 0700) and named so that a user who finds it knows whose it is.
    FFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/vorrel-floors-XXXXXX"_s);
    if (FFolder->isValid())
        return true;
    if (ErrorString)
        *ErrorString = u"cannot make a temporary folder: "_s + FFolder->errorString();
    FFolder.reset();
    return false;
}

TExternalEdits::TStart TExternalEdits::edit(int Slot, const TSlotPixels &Pixels, const TPalette &Palette,
                                            QString *ErrorString)
{
    if (FOut.contains(Slot))
        return TStart::AlreadyOut;
    if (!EnsureFolder(ErrorString))
        return TStart::Failed;
    const QString Path = FFolder->filePath(u"Tex%1.png"_s.arg(Slot));
    QImage Image = MakeIndexedImage(TileSide, TileSide, Palette);
    PutIndices(Image, 0, 0, TileSide, Pixels.data());
    // A file left by an earlier watch of this slot is replaced, never reused.
    QFile::remove(Path);
    if (!WriteIndexedPng(Image, Path, ErrorString))
        return TStart::Failed;
    if (!FOpener(Path)) {
        QFile::remove(Path);
        if (ErrorString)
            *ErrorString = u"no program could be started for "_s + Path;
        return TStart::Failed;
    }
    FOut.insert(Slot, {Path, ReadWhole(Path)});
    Watch();
    emit slotsOutChanged();
    return TStart::Started;
}

void TExternalEdits::stopAll()
{
    FQuiet->stop();
    if (const QStringList Watched = FWatcher->files() + FWatcher->directories(); !Watched.isEmpty())
        FWatcher->removePaths(Watched);
    if (FOut.isEmpty())
        return;
    for (const TOut &Out : std::as_const(FOut))
        QFile::remove(Out.Path);
    FOut.clear();
    emit slotsOutChanged();
}

// A program that saves by writing a new file and renaming it over the old one
// ends the watch on the old file: the folder's watch sees the new one arrive,
// and it is watched from then on.
void TExternalEdits::Watch()
{
    if (!FFolder || FOut.isEmpty())
        return;
    if (!FWatcher->directories().contains(FFolder->path()))
        FWatcher->addPath(FFolder->path());
    const QStringList Watched = FWatcher->files();
    for (const TOut &Out : std::as_const(FOut)) {
        if (!Watched.contains(Out.Path) && QFile::exists(Out.Path))
            FWatcher->addPath(Out.Path);
    }
}

void TExternalEdits::checkNow()
{
    FQuiet->stop();
    Changed();
}

void TExternalEdits::Changed()
{
    Watch();
    // In slot order, so several files saved at once become steps in a fixed order.
    for (const int Slot : slotsOut()) {
        TOut &Out = FOut[Slot];
        const QByteArray Bytes = ReadWhole(Out.Path);
        if (Bytes.isEmpty() || Bytes == Out.Seen)
            continue;
        const QImage Picture = ReadCompletePicture(Bytes);
        if (Picture.isNull())
            continue;
        Out.Seen = Bytes;
        emit pictureChanged(Slot, Picture);
        // A receiver may have stopped every watch.
        if (FOut.isEmpty())
            return;
    }
}
