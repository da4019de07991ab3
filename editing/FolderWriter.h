#pragma once

#include <QDir>
#include <QLockFile>
#include <QString>

#include <memory>

// Whether Path is a folder with nothing in it, hidden entries included.
bool IsEmptyFolder(const QString &Path);

// Writes a new folder all or nothing: its files go into a staging folder
// beside the target, are flushed to disk, and the staging folder is renamed
// into place whole, so the target is either absent (or empty) or complete.
// A lock file beside the target says while its writer runs; what a killed
// writer left (staging folder, lock) is taken away by the next writer in the
// same place. A link to an empty folder fills that folder; the current folder
// cannot be replaced under its user and is filled by moving the finished
// files in, ManifestName last.
class TFolderWriter {
public:
    // Folder as the user named it: messages name it so.
    TFolderWriter(const QString &Folder, QString LastName);
    // Takes the staging folder away unless Commit() succeeded.
    ~TFolderWriter();
    TFolderWriter(const TFolderWriter &) = delete;
    TFolderWriter &operator=(const TFolderWriter &) = delete;

    // Clears what killed writers left, takes the lock and makes the staging
    // folder. On failure, the one line that says why.
    bool Begin(QString *Reason);
    // Where the new files are written before Commit().
    QDir Staging() const { return QDir(FStaging); }
    // Flushes the staged files and puts them in place.
    bool Commit(QString *Reason);

private:
    QString FFolder;   // as given
    QString FTarget;   // where the work goes
    QString FLastName; // moved in last when the folder is filled in place
    QString FStaging;
    std::unique_ptr<QLockFile> FLock;
    bool FStaged = false;
};
