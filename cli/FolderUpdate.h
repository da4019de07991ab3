#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

// Puts a set of new files into one folder, all of them or none. The new files
// are written into a hidden staging folder inside the target folder; Commit()
// then moves each old file aside into that staging folder and the new one into
// its place. Both are renames within one folder tree, which need no further
// space. Until Commit() has succeeded, destroying the update puts everything
// back as it was: the old files, and no folder that it made. After it, the old
// files are gone with the staging folder.
class TFolderUpdate {
public:
    // Moves one file; false when it could not. The update moves files only
    // through this, so that a test can make any single move fail.
    using TRename = std::function<bool(const QString &From, const QString &To)>;

    explicit TFolderUpdate(const QString &Folder, TRename Rename = {});
    ~TFolderUpdate();
    TFolderUpdate(const TFolderUpdate &) = delete;
    TFolderUpdate &operator=(const TFolderUpdate &) = delete;

    // Makes the folder, with any missing parents, and the staging folder in it.
    // On failure, the one line that says why.
    std::optional<QString> Begin();

    // Where the new file Name is to be written before Commit() puts it in place.
    QString Stage(const QString &Name);
    QString TargetPath(const QString &Name) const;

    // Puts every staged file in place. On failure everything is put back, and
    // the one line that says why comes back.
    std::optional<QString> Commit();

private:
    struct TMove {
        QString From;
        QString To;
    };

    // Renames one file and remembers it for RollBack().
    bool Move(const QString &From, const QString &To);
    // False when an old file could not be put back; the staging folder is
    // then kept, as it holds that file.
    bool RollBack();

    QString FFolder;
    QDir FTarget;
    TRename FRename;
    QStringList FCreated; // folders that Begin() made, outermost first
    std::unique_ptr<QTemporaryDir> FStaging;
    QStringList FNames;
    std::vector<TMove> FMoves; // made by Commit(), undone in reverse
    bool FCommitted = false;
};
