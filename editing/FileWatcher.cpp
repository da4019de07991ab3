#include "FileWatcher.h"

#include "FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

TFileWatcher::TFileWatcher(QObject *Parent)
    : QObject(Parent)
{
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(DefaultDelay);
    connect(&FQuiet, &QTimer::timeout, this, &TFileWatcher::ReportQuietFiles);
    connect(&FWatcher, &QFileSystemWatcher::fileChanged, this, &TFileWatcher::FileChanged);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFileWatcher::FolderChanged);
}

QString TFileWatcher::normalPath(const QString &Path)
{
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

TFileWatcher::TStamp TFileWatcher::StampOf(const QString &Path)
{
    TStamp Stamp;
    const QFileInfo Info(Path);
    if (!Info.exists())
        return Stamp;
    Stamp.Exists = true;
    Stamp.Size = Info.size();
    Stamp.Modified = Info.lastModified();
    // Only regular files are read: a FIFO put in the file's place would never end.
    TRegularFile File(Path);
    if (File.OpenForReading()) {
        QCryptographicHash Hash(QCryptographicHash::Sha1);
        if (Hash.addData(&File))
            Stamp.Digest = Hash.result();
    }
    return Stamp;
}

void TFileWatcher::addPath(const QString &Path)
{
    const QString Key = normalPath(Path);
    TEntry &Entry = FEntries[Key];
    if (Entry.Count++ > 0)
        return;
    Entry.Known = StampOf(Key);
    Entry.Reported = Entry.Known;
    const QString Folder = QFileInfo(Key).path();
    if (!FWatcher.directories().contains(Folder) && QFileInfo(Folder).isDir())
        FWatcher.addPath(Folder);
    Arm(Key);
}

void TFileWatcher::removePath(const QString &Path)
{
    const QString Key = normalPath(Path);
    const auto Found = FEntries.find(Key);
    if (Found == FEntries.end() || --Found->Count > 0)
        return;
    FEntries.erase(Found);
    FPending.remove(Key);
    if (FWatcher.files().contains(Key))
        FWatcher.removePath(Key);
    const QString Folder = QFileInfo(Key).path();
    if (!FoldersInUse().contains(Folder) && FWatcher.directories().contains(Folder))
        FWatcher.removePath(Folder);
}

void TFileWatcher::clear()
{
    FEntries.clear();
    FPending.clear();
    FQuiet.stop();
    const QStringList Watched = FWatcher.files() + FWatcher.directories();
    if (!Watched.isEmpty())
        FWatcher.removePaths(Watched);
}

QStringList TFileWatcher::paths() const
{
    return FEntries.keys();
}

void TFileWatcher::setDelay(int Milliseconds)
{
    FQuiet.setInterval(Milliseconds);
}

void TFileWatcher::ignoreChangesUntilNow(const QString &Path)
{
    const QString Key = normalPath(Path);
    const auto Found = FEntries.find(Key);
    if (Found == FEntries.end())
        return;
    Found->Known = StampOf(Key);
    Found->Reported = Found->Known;
    // A save renames a new file over the old one, which ends the old watch.
    Arm(Key);
}

bool TFileWatcher::hasChangedOnDisk(const QString &Path) const
{
    const QString Key = normalPath(Path);
    const auto Found = FEntries.constFind(Key);
    return Found != FEntries.constEnd() && StampOf(Key) != Found->Known;
}

void TFileWatcher::Arm(const QString &Path)
{
    if (!FWatcher.files().contains(Path) && QFileInfo::exists(Path))
        FWatcher.addPath(Path);
}

void TFileWatcher::FileChanged(const QString &Path)
{
    if (!FEntries.contains(Path))
        return;
    // Replaced by rename or removed: the old watch is gone with the old file.
    Arm(Path);
    Touch(Path);
}

void TFileWatcher::FolderChanged(const QString &Folder)
{
    // Something in the folder came, went or was renamed: a watched file may be
    // among them, written anew under a temporary name and renamed into place.
    // The old watch may still follow the replaced file (it lives on while
    // another name or a reader holds it), so it is set up afresh on the path.
    const QStringList Watched = FWatcher.files();
    for (auto Entry = FEntries.cbegin(); Entry != FEntries.cend(); ++Entry) {
        if (QFileInfo(Entry.key()).path() != Folder)
            continue;
        if (Watched.contains(Entry.key()))
            FWatcher.removePath(Entry.key());
        Arm(Entry.key());
        Touch(Entry.key());
    }
}

void TFileWatcher::Touch(const QString &Path)
{
    FPending.insert(Path);
    // Every event starts the quiet time afresh: a file still being written is left alone.
    FQuiet.start();
}

void TFileWatcher::ReportQuietFiles()
{
    const QSet<QString> Pending = std::exchange(FPending, {});
    QStringList Changed;
    for (const QString &Path : Pending) {
        const auto Found = FEntries.find(Path);
        if (Found == FEntries.end())
            continue;
        const TStamp Now = StampOf(Path);
        if (Now == Found->Reported)
            continue;
        Found->Reported = Now;
        Changed.append(Path);
    }
    // A receiver may remove or add paths, so the reports go out after the walk.
    for (const QString &Path : std::as_const(Changed))
        emit changed(Path);
}

QSet<QString> TFileWatcher::FoldersInUse() const
{
    QSet<QString> Folders;
    for (auto Entry = FEntries.cbegin(); Entry != FEntries.cend(); ++Entry)
        Folders.insert(QFileInfo(Entry.key()).path());
    return Folders;
}
