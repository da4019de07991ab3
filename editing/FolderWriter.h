#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Whether Path is a folder with nothing in it, hidden entries included.
bool IsEmptyFolder(const QString &Path);

// Renames From to To, replacing a file at To in the same step, as the
// writer's moves do (QFile::rename refuses an existing target).
bool RenameOver(const QString &From, const QString &To);

// Writes a set of files into a folder all or nothing. The files are written
// into a staging folder, flushed to disk, and only then put in place; a lock
// file says while the writer runs, and the next writer in the same place
// takes away (or finishes) what a killed one left. Two kinds:
//
// NewFolder (unpack): the folder must be absent or empty. The staging folder
// lies beside it (.DIR.unpack-staging, locked by .DIR.unpack-lock) and is
// renamed into place whole, so the folder is absent (or empty) or complete.
// A link to an empty folder fills that folder. The current folder cannot be
// replaced under its user: it is filled by moving the finished files in,
// LastName last.
//
// IntoFolder (export): the files replace those of the same names in a folder
// that may hold others; the folder and missing parents are made. The staging
// folder lies inside it (.vorrel-floors.staging, locked by
// .vorrel-floors.lock). Once every file is on disk the staging folder is
// renamed to .vorrel-floors.commit, the point from which the writing counts
// as done: each new file then replaces its old one by one rename, the old one
// kept aside until all are in. A failure before that point, or on the way,
// puts every old file back; a kill after it leaves each file whole, old or
// new, and the next writer into the folder puts the rest of the new ones in
// before it starts.
class TFolderWriter {
public:
    enum class TKind { NewFolder, IntoFolder };
    // Moves one file; false when it could not. The per-file moves of
    // IntoFolder go only through this, so that a test can make any one fail.
    using TRename = std::function<bool(const QString &From, const QString &To)>;

    // Folder as the user named it: messages name it so.
    TFolderWriter(const QString &Folder, TKind Kind, QString LastName = {}, TRename Rename = {});
    // Unless Commit() succeeded: takes the staging folder away, puts the old
    // files back and takes away folders that Begin() made.
    ~TFolderWriter();
    TFolderWriter(const TFolderWriter &) = delete;
    TFolderWriter &operator=(const TFolderWriter &) = delete;

    // Makes the folder (IntoFolder), clears or finishes what killed writers
    // left, takes the lock and makes the staging folder. On failure, the one
    // line that says why.
    bool Begin(QString *ErrorString);
    // Where the new files are written before Commit().
    QDir Staging() const { return QDir(FStaging); }
    QString TargetPath(const QString &Name) const;
    // Flushes the staged files and puts them in place.
    bool Commit(QString *ErrorString);

private:
    struct TMove {
        QString From;
        QString To;
    };

    bool BeginNewFolder(QString *ErrorString);
    bool BeginIntoFolder(QString *ErrorString);
    bool CommitNewFolder(QString *ErrorString);
    bool CommitIntoFolder(QString *ErrorString);
    bool Move(const QString &From, const QString &To);
    bool RollBack();

    QString FFolder; // as given
    QString FTarget; // where the work goes
    TKind FKind;
    QString FLastName; // moved in last when a folder is filled in place
    TRename FRename;
    QString FStaging;
    std::unique_ptr<QLockFile> FLock;
    QStringList FCreated;      // folders that Begin() made, outermost first
    std::vector<TMove> FMoves; // made by CommitIntoFolder(), undone in reverse
    bool FStaged = false;
    bool FCommitted = false;
};

// Whether Path holds nothing but what killed exports into it left (their
// lock, staging or commit folder): unpack, which fills only an empty folder,
// finishes or clears that first and then fills it.
bool HoldsOnlyExportLeftovers(const QString &Path);

// Whether an export into Path has begun putting its files in place and not
// ended: running now, or killed, so that the folder holds old and new files
// side by side until the next writer into it finishes the work.
bool HoldsUnfinishedExport(const QString &Path);

// Why the link at Path leads to nothing usable, in the system's words ("Too
// many levels of symbolic links" for a loop).
QString LinkTrouble(const QString &Path);
