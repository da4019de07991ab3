#include "ExternalEdits.h"

#include "FileAccess.h"
#include "FileWatcher.h"
#include "FolderForm.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "PictureLimits.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray ReadWhole(const QString &Path)
{
    // Only a regular file: anything else put in its place might never end.
    TRegularFile File(Path);
    if (!File.OpenForReading())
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

bool OpenInImageEditor(const QString &Path, QString *ErrorString)
{
    const QString Program = qEnvironmentVariable(ImageEditorVariable);
    if (!Program.isEmpty()) {
        if (QProcess::startDetached(Program, {Path}))
            return true;
        return FailWith(
            ErrorString,
            u"%1 names '%2', which could not be started"_s.arg(QString::fromLatin1(ImageEditorVariable), Program));
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(Path)))
        return true;
    return FailWith(
        ErrorString,
        u"the desktop has no program for PNG files; name one in %1"_s.arg(QString::fromLatin1(ImageEditorVariable)));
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
    , FWatcher(new TFileWatcher(this))
    , FOpener(OpenInImageEditor)
{
    connect(FWatcher, &TFileWatcher::changed, this, [this](const QString &Path) {
        const QString Changed = TFileWatcher::normalPath(Path);
        for (auto Out = FOut.cbegin(); Out != FOut.cend(); ++Out) {
            if (TFileWatcher::normalPath(Out->Path) == Changed) {
                Check(Out.key());
                return;
            }
        }
    });
}

TExternalEdits::~TExternalEdits() = default;

void TExternalEdits::setQuietDelay(int Milliseconds)
{
    FWatcher->setDelay(Milliseconds);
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
    const QString Reason = u"cannot make a temporary folder: "_s + FFolder->errorString();
    FFolder.reset();
    return FailWith(ErrorString, Reason);
}

bool TExternalEdits::edit(int Slot, const TSlotPixels &Pixels, const TPalette &Palette, QString *ErrorString)
{
    if (FOut.contains(Slot))
        return true;
    if (!EnsureFolder(ErrorString))
        return false;
    const QString Path = FFolder->filePath(TextureFileName(Slot));
    QImage Image = MakeIndexedImage(TileSide, TileSide, Palette);
    PutIndices(Image, 0, 0, TileSide, Pixels.data());
    // A file left by an earlier watch of this slot is replaced, never reused.
    QFile::remove(Path);
    if (!WriteIndexedPng(Image, Path, ErrorString))
        return false;
    // Watched before the program starts: a program quicker than this editor
    // must not save unseen.
    FOut.insert(Slot, {Path, ReadWhole(Path)});
    FWatcher->addPath(Path);
    QString Reason;
    if (!FOpener(Path, &Reason)) {
        FWatcher->removePath(Path);
        FOut.remove(Slot);
        QFile::remove(Path);
        return FailWith(ErrorString, Reason.isEmpty() ? u"no program could be started for "_s + Path : Reason);
    }
    emit slotsOutChanged();
    return true;
}

void TExternalEdits::stopAll()
{
    FWatcher->clear();
    if (FOut.isEmpty())
        return;
    for (const TOut &Out : std::as_const(FOut))
        QFile::remove(Out.Path);
    FOut.clear();
    emit slotsOutChanged();
}

void TExternalEdits::checkNow()
{
    // In slot order, so several files saved at once become steps in a fixed order.
    for (const int Slot : slotsOut()) {
        // A receiver may have stopped every watch.
        if (FOut.contains(Slot))
            Check(Slot);
    }
}

// A file caught half written, emptied or deleted is passed over: the watch
// reports again once it changes, and a complete picture is read then.
void TExternalEdits::Check(int Slot)
{
    TOut &Out = FOut[Slot];
    const QByteArray Bytes = ReadWhole(Out.Path);
    if (Bytes.isEmpty() || Bytes == Out.Seen)
        return;
    const QImage Picture = ReadCompletePicture(Bytes);
    if (Picture.isNull())
        return;
    Out.Seen = Bytes;
    emit pictureChanged(Slot, Picture);
}
