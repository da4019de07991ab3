/*
 * Replaces a set of files in one folder all at once or not at all. Begin() records which folders
 * on the path are missing and makes them, then creates a staging folder inside the target with a
 * subfolder for old files. Stage() hands out paths in the staging folder and remembers each name.
 * Commit() moves each old file aside and the staged file into its place, logging every rename so
 * that RollBack() can undo them in reverse. The destructor rolls back unless Commit() succeeded,
 * so Begin() must run before Stage() and Commit().
 */
#include "FolderUpdate.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Old files wait here, inside the staging folder, until the update is done.
const QString AsideFolder = u"replaced"_s;

} // namespace

TFolderUpdate::TFolderUpdate(const QString &Folder, TRename Rename)
    : FFolder(Folder)
    , FTarget(Folder)
    , FRename(std::move(Rename))
{
    // An empty rename function falls back to QFile::rename, so every move still goes through
    // FRename.
    if (!FRename)
        FRename = [](const QString &From, const QString &To) { return QFile::rename(From, To); };
}

TFolderUpdate::~TFolderUpdate()
{
    if (!FCommitted)
        RollBack();
}

std::optional<QString> TFolderUpdate::Begin()
{
    // Walks up from the absolute path while each step is missing, prepending each one so FCreated
    // ends outermost first. For example, with /a existing and /a/b/c asked for, it holds /a/b then
    // /a/b/c. The loop stops at the root, whose parent is itself.
    for (QString Missing = QDir::cleanPath(QFileInfo(FFolder).absoluteFilePath()); !QFileInfo::exists(Missing);) {
        FCreated.prepend(Missing);
        const QString Parent = QFileInfo(Missing).absolutePath();
        if (Parent == Missing)
            break;
        Missing = Parent;
    }
    if (!FCreated.isEmpty() && !QDir().mkpath(FFolder))
        return FFolder + u": the folder could not be created"_s;

    // QTemporaryDir fills in XXXXXX to make a unique name; a staging folder inside the target
    // keeps every later move a rename within one tree.
    FStaging = std::make_unique<QTemporaryDir>(FTarget.filePath(u".vorrel-floors-XXXXXX"_s));
    if (!FStaging->isValid())
        return FFolder + u": cannot be written: "_s + FStaging->errorString();
    if (!QDir(FStaging->path()).mkdir(AsideFolder))
        return FFolder + u": cannot be written"_s;
    return std::nullopt;
}

QString TFolderUpdate::Stage(const QString &Name)
{
    FNames.append(Name);
    return FStaging->filePath(Name);
}

QString TFolderUpdate::TargetPath(const QString &Name) const
{
    return FTarget.filePath(Name);
}

std::optional<QString> TFolderUpdate::Commit()
{
    for (const QString &Name : FNames) {
        const QString Target = TargetPath(Name);
        const QFileInfo Old(Target);
        // A link that leads nowhere is one of the folder's files too, and is kept.
        const bool HasOld = Old.exists() || Old.isSymLink();
        // The old file leaves before the new one arrives; if either rename fails, every move made
        // so far is undone.
        if ((HasOld && !Move(Target, FStaging->filePath(AsideFolder + u'/' + Name)))
            || !Move(FStaging->filePath(Name), Target)) {
            if (RollBack())
                return Target + u": could not be replaced"_s;
            return Target + u": could not be replaced, and not every old file could be put back; they are in "_s
                + FStaging->filePath(AsideFolder);
        }
    }
    FCommitted = true;
    FStaging.reset();
    return std::nullopt;
}

bool TFolderUpdate::Move(const QString &From, const QString &To)
{
    if (!FRename(From, To))
        return false;
    FMoves.push_back({From, To});
    return true;
}

bool TFolderUpdate::RollBack()
{
    bool Restored = true;
    // Moves are undone newest first, so a new file leaves a target before the old one returns to
    // it; each undo is tried even after an earlier one fails.
    for (auto It = FMoves.crbegin(); It != FMoves.crend(); ++It)
        Restored = FRename(It->To, It->From) && Restored;
    FMoves.clear();
    // The staging folder is kept because an old file that could not be moved back is still inside
    // its replaced folder.
    if (!Restored) {
        FStaging->setAutoRemove(false);
        return false;
    }
    FStaging.reset();
    // Innermost folders are removed first, since rmdir removes only empty folders.
    for (auto It = FCreated.crbegin(); It != FCreated.crend(); ++It)
        QDir().rmdir(*It);
    FCreated.clear();
    return true;
}
