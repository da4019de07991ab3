#include "FolderWriter.h"

#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

bool IsEmptyFolder(const QString &Path)
{
    return QDir(Path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool RenameOver(const QString &From, const QString &To)
{
    return std::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0;
}

namespace {

// Inside a folder that export writes into: its lock, the folder being
// filled, and the same folder once every file is on disk.
const QString IntoLockName = u".vorrel-floors.lock"_s;
const QString IntoStagingName = u".vorrel-floors.staging"_s;
const QString IntoCommitName = u".vorrel-floors.commit"_s;
// Where a commit dir goes when an old file could not be put back: never
// cleared by a later run, as it holds the user's only copy.
const QString IntoKeptName = u".vorrel-floors.kept"_s;
// Inside the commit folder: the old files, until every new one is in.
const QString AsideName = u"replaced"_s;

std::filesystem::path FsPath(const QString &Path)
{
    return std::filesystem::path(QFile::encodeName(Path).toStdString());
}

QString SystemText(const std::error_code &Error)
{
    return QString::fromLocal8Bit(Error.message());
}

} // namespace

QString LinkTrouble(const QString &Path)
{
    std::error_code Error;
    [[maybe_unused]] const auto Status = std::filesystem::status(FsPath(Path), Error);
    return Error ? SystemText(Error) : u"it leads nowhere"_s;
}

namespace {

// Takes away the lock file at LockPath when no living writer holds it, and
// before it every removal lock beside it (".rmlock", ".rmlock.rmlock"...)
// that nobody holds, the deepest first. Qt takes a dead writer's lock away
// only while holding such a removal lock, and takes a dead remover's the same
// way, so a writer killed there leaves one, and kills at the same moment
// again leave chains. Cleared first, they leave Qt nothing to take away: no
// lock is made here that a kill could leave behind.
void ClearAbandonedLock(const QString &LockPath)
{
    const QFileInfo Lock(LockPath);
    const QString Name = Lock.fileName();
    const QRegularExpression Chain(u"^"_s + QRegularExpression::escape(Name) + u"(\\.rmlock)+$"_s);
    QStringList Removal = Lock.dir().entryList({Name + u".rmlock*"_s}, QDir::Files | QDir::Hidden | QDir::System);
    Removal.removeIf([&Chain](const QString &Entry) { return !Chain.match(Entry).hasMatch(); });
    std::sort(Removal.begin(), Removal.end(), [](const QString &A, const QString &B) { return A.size() > B.size(); });
    for (const QString &Entry : std::as_const(Removal))
        RemoveIfAbandoned(Lock.dir().filePath(Entry));
    RemoveIfAbandoned(LockPath);
}

// Takes Lock, a lock whose writer may have been killed: before or after it
// named itself in the lock file, or while it took an earlier dead writer's
// lock away. A living writer holds its lock file before it writes its name,
// so a lock file that nobody holds is a dead writer's.
bool TakeLock(QLockFile &Lock, const QString &LockPath)
{
    Lock.setStaleLockTime(0);
    ClearAbandonedLock(LockPath);
    return Lock.tryLock(0);
}

// The system's reason why no new file can be made at Path (no permission,
// a full disk), found by trying; nothing is left behind.
QString WhyNoNewFile(const QString &Path)
{
    QFile Probe(Path);
    if (!Probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Probe.errorString();
    QString Reason;
    if (!WriteAll(Probe, "x", 1, &Reason))
        Reason = Reason.isEmpty() ? Probe.errorString() : Reason;
    Probe.close();
    Probe.remove();
    return Reason.isEmpty() ? u"the lock file could not be made"_s : Reason;
}

bool MakeFolder(const QString &Path, QString *ErrorString)
{
    std::error_code Error;
    if (std::filesystem::create_directory(FsPath(Path), Error))
        return true;
    return FailWith(ErrorString, Error ? SystemText(Error) : u"it is in the way"_s);
}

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
        QLockFile Lock(Parent.filePath(LockName(Target)));
        if (!TakeLock(Lock, Parent.filePath(LockName(Target))))
            continue;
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
bool FillInPlace(const QString &Staging, const QString &Target, const QString &LastName, QString *ErrorString)
{
    QDir From(Staging);
    QStringList Names = From.entryList(QDir::Files | QDir::Hidden);
    Names.removeAll(LastName);
    Names.append(LastName);
    for (const QString &Name : std::as_const(Names)) {
        const QString To = QDir(Target).filePath(Name);
        if (!QFile::rename(From.filePath(Name), To))
            return FailWith(ErrorString, To + u": could not be moved in place"_s);
    }
    return SyncFolder(Target, ErrorString) && From.rmdir(Staging);
}

bool IsCurrentFolder(const QString &Target)
{
    return QFileInfo(Target).canonicalFilePath() == QFileInfo(QDir::currentPath()).canonicalFilePath();
}

// Flushes every file of the finished folder, and the folder itself, to disk,
// so that what the rename puts in place is there after a power cut too.
bool SyncStaging(const QString &Staging, const QString &Shown, QString *ErrorString)
{
    const QDir Out(Staging);
    QString Why;
    for (const QString &Name : Out.entryList(QDir::Files | QDir::Hidden))
        if (!SyncFile(Out.filePath(Name), &Why))
            return FailWith(ErrorString, QDir(Shown).filePath(Name) + u": could not be written: "_s + Why);
    if (!SyncFolder(Staging, &Why))
        return FailWith(ErrorString, Shown + u": could not be written: "_s + Why);
    return true;
}

// Finishes or clears what a killed export into Folder left: a commit folder
// is finished (its files were all on disk before it got its name) and a
// staging folder is taken away. Called with the folder's lock held.
void RecoverInto(const QDir &Folder)
{
    const QDir Committed(Folder.filePath(IntoCommitName));
    if (Committed.exists()) {
        for (const QString &Name : Committed.entryList(QDir::Files | QDir::Hidden | QDir::System))
            RenameOver(Committed.filePath(Name), FollowLinks(Folder.filePath(Name)));
        SyncFolder(Folder.path());
        QDir(Committed.path()).removeRecursively();
    }
    QDir(Folder.filePath(IntoStagingName)).removeRecursively();
}

bool IsExportLeftover(const QString &Name)
{
    return Name == IntoLockName || Name == IntoStagingName || Name == IntoCommitName;
}

} // namespace

bool HoldsOnlyExportLeftovers(const QString &Path)
{
    const QStringList Names = QDir(Path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                   | QDir::System);
    return !Names.isEmpty() && std::all_of(Names.cbegin(), Names.cend(), IsExportLeftover);
}

bool HoldsUnfinishedExport(const QString &Path)
{
    return QFileInfo::exists(QDir(Path).filePath(IntoCommitName));
}

TFolderWriter::TFolderWriter(const QString &Folder, TKind Kind, QString LastName, TRename Rename)
    : FFolder(QDir::cleanPath(Folder))
    , FTarget(Kind == TKind::NewFolder ? ResolveTarget(FFolder)
                                       : QDir::cleanPath(QFileInfo(FFolder).absoluteFilePath()))
    , FKind(Kind)
    , FLastName(std::move(LastName))
    , FRename(std::move(Rename))
{
    if (!FRename)
        FRename = RenameOver;
}

TFolderWriter::~TFolderWriter()
{
    if (FCommitted)
        return;
    if (!RollBack())
        return;
    if (FStaged)
        QDir(FStaging).removeRecursively();
    // The lock goes before the folders that hold it.
    FLock.reset();
    for (auto It = FCreated.crbegin(); It != FCreated.crend(); ++It)
        QDir().rmdir(*It);
}

QString TFolderWriter::TargetPath(const QString &Name) const
{
    return QDir(FTarget).filePath(Name);
}

bool TFolderWriter::Begin(QString *ErrorString)
{
    return FKind == TKind::NewFolder ? BeginNewFolder(ErrorString) : BeginIntoFolder(ErrorString);
}

bool TFolderWriter::Commit(QString *ErrorString)
{
    return FKind == TKind::NewFolder ? CommitNewFolder(ErrorString) : CommitIntoFolder(ErrorString);
}

bool TFolderWriter::BeginNewFolder(QString *ErrorString)
{
    const QFileInfo TargetInfo(FTarget);
    const QDir Parent(TargetInfo.absolutePath());
    if (!QFileInfo(Parent.path()).isDir())
        return FailWith(ErrorString,
                        FFolder + u": cannot be made: the folder "_s + Parent.path() + u" does not exist"_s);

    RemoveAbandonedStaging(Parent);
    // An empty folder but for what a killed export left: that export is
    // finished or cleared first, under its own lock.
    if (TargetInfo.isDir() && HoldsOnlyExportLeftovers(FTarget)) {
        const QString ExportLockPath = QDir(FTarget).filePath(IntoLockName);
        QLockFile ExportLock(ExportLockPath);
        if (!TakeLock(ExportLock, ExportLockPath))
            return FailWith(ErrorString, FFolder + u": an export into this folder is running"_s);
        RecoverInto(QDir(FTarget));
        ExportLock.unlock();
        if (!IsEmptyFolder(FTarget))
            return FailWith(ErrorString,
                            FFolder + u": is not empty; unpack makes a new folder or fills an empty one"_s);
    }
    const QString LockPath = Parent.filePath(LockName(TargetInfo.fileName()));
    FLock = std::make_unique<QLockFile>(LockPath);
    if (!TakeLock(*FLock, LockPath)) {
        if (FLock->error() == QLockFile::LockFailedError)
            return FailWith(ErrorString, FFolder + u": another unpack into this folder is running"_s);
        return FailWith(ErrorString,
                        FFolder + u": cannot be made: no new file could be made in "_s + Parent.path() + u": "_s
                            + WhyNoNewFile(LockPath));
    }
    FStaging = Parent.filePath(StagingName(TargetInfo.fileName()));
    QDir(FStaging).removeRecursively();
    QString Why;
    if (!MakeFolder(FStaging, &Why))
        return FailWith(ErrorString,
                        FFolder + u": cannot be made: no new folder could be made in "_s + Parent.path() + u": "_s
                            + Why);
    FStaged = true;
    return true;
}

bool TFolderWriter::BeginIntoFolder(QString *ErrorString)
{
    for (QString Missing = FTarget; !QFileInfo::exists(Missing) && !QFileInfo(Missing).isSymLink();) {
        FCreated.prepend(Missing);
        const QString Parent = QFileInfo(Missing).absolutePath();
        if (Parent == Missing)
            break;
        Missing = Parent;
    }
    for (const QString &Folder : std::as_const(FCreated)) {
        std::error_code Error;
        if (!std::filesystem::create_directory(FsPath(Folder), Error)) {
            // Only what was made is taken away again.
            FCreated = FCreated.mid(0, FCreated.indexOf(Folder));
            return FailWith(ErrorString,
                            FFolder + u": the folder could not be created: "_s
                                + (Error ? SystemText(Error) : u"something else is in the way"_s));
        }
    }
    const QFileInfo Info(FTarget);
    if (!Info.isDir() && Info.isSymLink())
        return FailWith(ErrorString, FFolder + u": the folder could not be created: "_s + LinkTrouble(FTarget));
    if (!Info.isDir())
        return FailWith(ErrorString, FFolder + u": is not a folder"_s);

    const QDir Target(FTarget);
    const QString LockPath = Target.filePath(IntoLockName);
    FLock = std::make_unique<QLockFile>(LockPath);
    if (!TakeLock(*FLock, LockPath)) {
        if (FLock->error() == QLockFile::LockFailedError)
            return FailWith(ErrorString, FFolder + u": another export into this folder is running"_s);
        return FailWith(ErrorString, FFolder + u": cannot be written: "_s + WhyNoNewFile(LockPath));
    }
    RecoverInto(Target);
    FStaging = Target.filePath(IntoStagingName);
    QString Why;
    if (!MakeFolder(FStaging, &Why))
        return FailWith(ErrorString, FFolder + u": cannot be written: "_s + Why);
    FStaged = true;
    return true;
}

bool TFolderWriter::CommitNewFolder(QString *ErrorString)
{
    if (!SyncStaging(FStaging, FFolder, ErrorString))
        return false;
    QString Why;
    if (QFileInfo(FTarget).isDir() && IsCurrentFolder(FTarget)) {
        if (!FillInPlace(FStaging, FTarget, FLastName, ErrorString))
            return false;
    } else if (!MoveIntoPlace(FStaging, FTarget)) {
        return FailWith(ErrorString, FFolder + u": could not be put in place"_s);
    }
    FStaged = false;
    FCommitted = true;
    // The rename itself is only lasting once the folder that holds it is.
    if (!SyncFolder(QFileInfo(FTarget).absolutePath(), &Why))
        return FailWith(ErrorString, FFolder + u": could not be written: "_s + Why);
    return true;
}

bool TFolderWriter::CommitIntoFolder(QString *ErrorString)
{
    if (!SyncStaging(FStaging, FFolder, ErrorString))
        return false;
    const QDir Target(FTarget);
    const QString Committed = Target.filePath(IntoCommitName);
    QString Why;
    // From this rename on, a killed run is finished by the next one.
    if (!QDir().rename(FStaging, Committed))
        return FailWith(ErrorString, FFolder + u": could not be written: "_s + Committed + u" could not be made"_s);
    FStaging = Committed;
    const QDir From(Committed);
    if (!SyncFolder(FTarget, &Why) || !MakeFolder(From.filePath(AsideName), &Why))
        return FailWith(ErrorString, FFolder + u": could not be written: "_s + Why);

    for (const QString &Name : From.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // A link is followed, as by every writer: the file it points to is
        // replaced and the link stays.
        const QString To = FollowLinks(Target.filePath(Name));
        const QString Aside = From.filePath(AsideName + u'/' + Name);
        const QFileInfo Old(To);
        // An old file is kept aside by a second name where the system
        // allows, so that it never goes missing, else moved.
        bool Kept = true;
        if (Old.exists() || Old.isSymLink()) {
            std::error_code Error;
            std::filesystem::create_hard_link(FsPath(To), FsPath(Aside), Error);
            Kept = !Error ? (FMoves.push_back({To, Aside}), true) : Move(To, Aside);
        }
        if (!Kept || !Move(From.filePath(Name), To)) {
            if (RollBack())
                return FailWith(ErrorString, To + u": could not be replaced"_s);
            return FailWith(ErrorString,
                            To + u": could not be replaced, and not every old file could be put back; they are in "_s
                                + Target.filePath(IntoKeptName + u'/' + AsideName));
        }
    }
    FCommitted = true;
    FMoves.clear();
    if (!SyncFolder(FTarget, &Why))
        return FailWith(ErrorString, FFolder + u": could not be written: "_s + Why);
    QDir(Committed).removeRecursively();
    return true;
}

bool TFolderWriter::Move(const QString &From, const QString &To)
{
    if (!FRename(From, To))
        return false;
    FMoves.push_back({From, To});
    return true;
}

// Puts back what CommitIntoFolder() moved. False when an old file could not
// be put back; the folder holding it is then kept under a name that no later
// run clears.
bool TFolderWriter::RollBack()
{
    bool Restored = true;
    for (auto It = FMoves.crbegin(); It != FMoves.crend(); ++It)
        Restored = FRename(It->To, It->From) && Restored;
    FMoves.clear();
    if (!Restored && FStaged) {
        const QString Kept = QDir(FTarget).filePath(IntoKeptName);
        QDir(Kept).removeRecursively();
        QDir().rename(FStaging, Kept);
        FStaged = false;
    }
    return Restored;
}
