#pragma once

// The library's other jobs, standard error and the requests to end, for the
// callers that take them from here.
#include "EndRequestPipe.h"
#include "ErrorOutputCapture.h"

#include <QFile>
#include <QString>

#include <functional>

// Which paths the program reads and replaces: regular files only, symbolic
// links followed. A FIFO or a device would make a read wait forever for data
// that never comes, and a save renames its new file over the target, which
// would swap a FIFO or a device for a plain file. Every reader and writer of
// the core goes through here, and so do the reasons they give for refusing.
// What differs between systems sits behind SystemCalls.h.

// Stores Reason in *ErrorString when the caller asked for one; returns false,
// so that a failing reader or writer can return it directly.
bool FailWith(QString *ErrorString, const QString &Reason);

// A file to read that opens only when it is a regular file, without ever
// waiting on a FIFO or a device. Where the system can open a file without
// waiting, the opened handle is what is checked, so even a file swapped for a
// FIFO at the last moment is refused; elsewhere the path is checked just
// before it is opened. fileName() stays the path however the file was opened:
// Qt's picture readers pick a format by the name's extension.
class TRegularFile : public QFile {
public:
    explicit TRegularFile(const QString &Path);

    // Opens the file read-only; Extra may add QIODevice::Unbuffered. On
    // failure the reason ("does not exist", "not a regular file", the system's
    // error text...) goes to *ErrorString.
    bool OpenForReading(QString *ErrorString = nullptr, QIODevice::OpenMode Extra = {});

    QString fileName() const override;

private:
    QString FPath;
};

// True when Path names nothing yet or a regular file, so a save may put a new
// file there; otherwise false with the reason.
bool IsReplaceableFile(const QString &Path, QString *ErrorString = nullptr);

// Where a write of Path goes: a link is followed to the file it points to,
// even one that does not exist yet, as far as the system would follow it.
// Every writer replaces that file and keeps the link.
QString FollowLinks(const QString &Path);

// True when A and B both name one existing file, by whatever path: a link, a
// hard link, "./" or "..". Where the system cannot tell files apart, their
// paths with every link resolved are compared, which misses hard links.
bool IsSameFile(const QString &A, const QString &B);

// True when Path cannot be followed to its end because links along it lead
// round in a circle; the system's reason ("Too many levels of symbolic
// links") goes to *ErrorString. A read refuses such a path by itself; a
// write must be stopped first, or it would put a file in place of the link.
bool IsLinkLoop(const QString &Path, QString *ErrorString = nullptr);

// How the making of a new file went (MakeHeldFile).
enum class TNewFile {
    Made,
    NameTaken,  // something has that name, or a sweep took the file away at once: try another name
    NotAllowed, // the folder takes no new file (its permission bits)
    Failed,
};

// Makes a new file at Path, where nothing may be yet, and opens it in File for
// writing, with the permission bits Mode (octal, before the umask). While File
// keeps it open, the file carries an advisory lock, so that a later writer can
// tell it from one that a killed writer left (RemoveIfAbandoned). Where the
// system has no such locks, the file is made without one.
TNewFile MakeHeldFile(QFile &File, const QString &Path, unsigned Mode, QString *ErrorString = nullptr);

// Removes the regular file at Path when no living writer holds it. Where the
// system cannot tell, only a file untouched for a day counts as abandoned.
// Links and anything but regular files are left alone.
void RemoveIfAbandoned(const QString &Path);

// As RemoveIfAbandoned, but first hands what the file holds (its first
// MostBytes) to Settle, which finishes or undoes what the file's dead writer
// recorded there; while Settle runs, the file is held, so that no other
// process settles it too. The file is removed once Settle returns. A file
// that another user owns is left alone.
void SettleIfAbandoned(const QString &Path, qint64 MostBytes, const std::function<void(const QByteArray &)> &Settle);

// Flushes the data of File, open for writing, to the disk itself. A file
// system that cannot flush is no fault.
bool SyncOpenFile(QFileDevice &File, QString *ErrorString = nullptr);

// Renames From to To, replacing a file at To in the same step; on failure the
// system's reason.
bool RenameReplacing(const QString &From, const QString &To, QString *ErrorString = nullptr);

// The reason a read or write of File failed: the file's own error text, or
// where that is Qt's generic "Unknown error", the system's text for Error (an
// errno value taken right after the failing call).
QString SystemReason(const QFileDevice &File, int Error);

// Writes Bytes to File, open for writing, and says why not with the system's
// own reason ("No space left on device") where a write or a flush fails.
bool WriteAll(QFileDevice &File, const char *Bytes, qint64 Size, QString *ErrorString = nullptr);

// Flushes a written file, or a folder's list of names, to the disk itself,
// so that it outlasts a power cut; where the system offers no way to, this
// does nothing and succeeds.
bool SyncFile(const QString &Path, QString *ErrorString = nullptr);
bool SyncFolder(const QString &Path, QString *ErrorString = nullptr);
