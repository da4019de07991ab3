#include "FolderWriter.h"

#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

bool IsEmptyFolder(const QString &Path)
{
    return QDir(Path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

namespace {

// The folder an unpack into Folder fills: "out/" and "." name a folder, not
// a place inside it, and a link to a folder is followed, so that the link
// stays and the folder it points to is filled.
QString ResolveTarget(const QString &Folder)
{
    const QFileInfo Info(QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()));
    if (Info.isSymLink() && Info.isDir())
        return Info.canonicalFilePath();
    return Info.absoluteFilePath();
}

// Beside each target folder, while it is written: the folder being filled and
// a lock file that says whether its writer still runs. The names are the
// target's own, so that a later unpack finds what a killed one left.
QString StagingName(const QString &TargetName)
{
    return u".%1.unpack-staging"_s.arg(TargetName);
}

QString LockName(const QString &TargetName)
{
    return u".%1.unpack-lock"_s.arg(TargetName);
}

// Takes away what killed unpacks left in Parent: staging folders and lock
// files whose writer no longer runs. One still being written keeps its lock
// and is left alone.
void RemoveAbandonedStaging(const QDir &Parent)
{
    static const QRegularExpression Leftover(u"^\\.(.+)\\.unpack-(staging|lock)$"_s);
    QSet<QString> Targets;
    for (const QString &Name :
         Parent.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch Match = Leftover.match(Name);
        if (Match.hasMatch())
            Targets.insert(Match.captured(1));
    }
    for (const QString &Target : std::as_const(Targets)) {
        const QString LockPath = Parent.filePath(LockName(Target));
        QLockFile Lock(LockPath);
        Lock.setStaleLockTime(0);
        if (!Lock.tryLock(0)) {
            // A writer killed after making its lock file but before naming
            // itself in it leaves a lock that names no one and that no one
            // holds: a live writer holds its lock before it writes its name.
            qint64 Pid = 0;
            QString Host;
            QString Application;
            if (Lock.getLockInfo(&Pid, &Host, &Application) || IsFileLockHeld(LockPath) || !QFile::remove(LockPath)
                || !Lock.tryLock(0))
                continue;
        }
        QDir(Parent.filePath(StagingName(Target))).removeRecursively();
        Lock.unlock();
    }
}

// Puts the finished folder in place of Target. An empty folder at Target
// gives way to it: rename() replaces an empty folder in one step where the
// system allows that, else the empty one is removed first.
bool MoveIntoPlace(const QString &Staging, const QString &Target)
{
    const QByteArray From = QFile::encodeName(Staging);
    const QByteArray To = QFile::encodeName(Target);
    if (std::rename(From.constData(), To.constData()) == 0)
        return true;
    const QFileInfo Info(Target);
    if (!Info.isDir() || !IsEmptyFolder(Target) || !QDir().rmdir(Target))
        return false;
    if (std::rename(From.constData(), To.constData()) == 0)
        return true;
    QDir().mkdir(Target); // put the empty folder back as it was
    return false;
}

// The current folder cannot give way to a new one: the caller (a shell, a
// script) would be left in a folder that no longer has a name. It is filled
// instead, the finished files moved in one by one and floors.json last, so
// that a folder filled only in part has no manifest and pack refuses it.
bool FillInPlace(const QString &Staging, const QString &Target, const QString &LastName, QString &Reason)
{
    QDir From(Staging);
    QStringList Names = From.entryList(QDir::Files | QDir::Hidden);
    Names.removeAll(LastName);
    Names.append(LastName);
    for (const QString &Name : std::as_const(Names)) {
        const QString To = QDir(Target).filePath(Name);
        if (!QFile::rename(From.filePath(Name), To)) {
            Reason = To + u": could not be moved in place"_s;
            return false;
        }
    }
    return SyncFolder(Target, &Reason) && From.rmdir(Staging);
}

bool IsCurrentFolder(const QString &Target)
{
    return QFileInfo(Target).canonicalFilePath() == QFileInfo(QDir::currentPath()).canonicalFilePath();
}

// Flushes every file of the finished folder, and the folder itself, to disk,
// so that what the rename puts in place is there after a power cut too.
std::optional<QString> SyncStaging(const QString &Staging, const QString &Shown)
{
    const QDir Out(Staging);
    QString Reason;
    for (const QString &Name : Out.entryList(QDir::Files | QDir::Hidden))
        if (!SyncFile(Out.filePath(Name), &Reason))
            return QDir(Shown).filePath(Name) + u": could not be written: "_s + Reason;
    if (!SyncFolder(Staging, &Reason))
        return Shown + u": could not be written: "_s + Reason;
    return std::nullopt;
}

} // namespace

TFolderWriter::TFolderWriter(const QString &Folder, QString LastName)
    : FFolder(QDir::cleanPath(Folder))
    , FTarget(ResolveTarget(FFolder))
    , FLastName(std::move(LastName))
{
}

TFolderWriter::~TFolderWriter()
{
    if (FStaged)
        QDir(FStaging).removeRecursively();
}

bool TFolderWriter::Begin(QString *Reason)
{
    const QFileInfo TargetInfo(FTarget);
    const QDir Parent(TargetInfo.absolutePath());
    if (!QFileInfo(Parent.path()).isDir())
        return FailWith(Reason, FFolder + u": cannot be made: the folder "_s + Parent.path() + u" does not exist"_s);

    RemoveAbandonedStaging(Parent);
    FLock = std::make_unique<QLockFile>(Parent.filePath(LockName(TargetInfo.fileName())));
    FLock->setStaleLockTime(0);
    if (!FLock->tryLock(0)) {
        if (FLock->error() == QLockFile::LockFailedError)
            return FailWith(Reason, FFolder + u": another unpack into this folder is running"_s);
        return FailWith(Reason, FFolder + u": cannot be made: no new file could be made in "_s + Parent.path());
    }
    FStaging = Parent.filePath(StagingName(TargetInfo.fileName()));
    QDir(FStaging).removeRecursively();
    if (!Parent.mkdir(StagingName(TargetInfo.fileName())))
        return FailWith(Reason, FFolder + u": cannot be made: no new folder could be made in "_s + Parent.path());
    FStaged = true;
    return true;
}

bool TFolderWriter::Commit(QString *Reason)
{
    if (auto Message = SyncStaging(FStaging, FFolder))
        return FailWith(Reason, *Message);
    QString Why;
    if (QFileInfo(FTarget).isDir() && IsCurrentFolder(FTarget)) {
        if (!FillInPlace(FStaging, FTarget, FLastName, Why))
            return FailWith(Reason, Why);
    } else if (!MoveIntoPlace(FStaging, FTarget)) {
        return FailWith(Reason, FFolder + u": could not be put in place"_s);
    }
    FStaged = false;
    // The rename itself is only lasting once the folder that holds it is.
    if (!SyncFolder(QFileInfo(FTarget).absolutePath(), &Why))
        return FailWith(Reason, FFolder + u": could not be written: "_s + Why);
    return true;
}
