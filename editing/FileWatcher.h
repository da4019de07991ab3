#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

// Tells when files that the program has open are changed by someone else.
//
// QFileSystemWatcher alone loses a file that another program replaces by
// writing a new file and renaming it over the old one, reports every single
// write of a file still being written, and cannot watch one path for two
// owners. This wrapper watches each file's folder too, so the watch is armed
// again when the path reappears; counts how often a path was added; and
// reports a path once the file has been quiet for delay() milliseconds, and
// only when its contents really differ from what it last reported.
//
// Paths are kept and reported in absolute, cleaned form.
class TFileWatcher final : public QObject {
    Q_OBJECT
public:
    // Long enough for a program writing a file in a few pieces, short enough
    // that the question follows the change at once for the user.
    static constexpr int DefaultDelay = 250;

    explicit TFileWatcher(QObject *Parent = nullptr);

    // Watches Path, which need not exist yet (its folder must). A path added
    // twice must be removed twice. What the file holds now counts as known.
    void addPath(const QString &Path);
    void removePath(const QString &Path);
    void clear();
    QStringList paths() const;

    // Milliseconds of quiet after the last event before a change is reported.
    void setDelay(int Milliseconds);
    int delay() const { return FQuiet.interval(); }

    // The file as it is now is the program's own doing (it was just read or
    // saved): changes up to now are never reported, and it counts as known.
    void ignoreChangesUntilNow(const QString &Path);

    // Whether the file on disk differs from what it held when it was added or
    // last passed to ignoreChangesUntilNow, reported already or not.
    bool hasChangedOnDisk(const QString &Path) const;

    // The absolute, cleaned form in which paths are kept and reported.
    static QString normalPath(const QString &Path);

signals:
    // The file at Path was written, replaced or removed by someone else and has
    // been quiet since. Reported once per distinct state of the file.
    void changed(const QString &Path);

private:
    // What tells two states of a file apart: its contents. A time can repeat
    // within its resolution and changes when the same bytes are written
    // again (a checkout of the same revision), so it counts only for a file
    // that could not be read.
    struct TStamp {
        bool Exists = false;
        qint64 Size = -1;
        QDateTime Modified;
        QByteArray Digest;

        bool operator==(const TStamp &Other) const
        {
            if (Exists != Other.Exists || Size != Other.Size)
                return false;
            if (!Digest.isEmpty() && !Other.Digest.isEmpty())
                return Digest == Other.Digest;
            return Modified == Other.Modified && Digest == Other.Digest;
        }
    };
    struct TEntry {
        int Count = 0;
        TStamp Known;    // as read or saved by the program
        TStamp Reported; // as last reported, or known
    };

    static TStamp StampOf(const QString &Path);
    // Watches the file itself again when it exists and the watch was lost.
    void Arm(const QString &Path);
    void FolderChanged(const QString &Folder);
    void FileChanged(const QString &Path);
    void Touch(const QString &Path);
    void ReportQuietFiles();
    QSet<QString> FoldersInUse() const;

    QFileSystemWatcher FWatcher;
    QHash<QString, TEntry> FEntries;
    QSet<QString> FPending;
    QTimer FQuiet;
};
