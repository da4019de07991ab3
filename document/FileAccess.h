#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

// Which paths the program reads and replaces: regular files only, symbolic
// links followed. A FIFO or a device would make a read wait forever for data
// that never comes, and a save renames its new file over the target, which
// would swap a FIFO or a device for a plain file. Every reader and writer of
// the core goes through here, and so do the reasons they give for refusing.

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

// True when A and B both name one existing file, by whatever path: a link, a
// hard link, "./" or "..". Where the system cannot tell files apart, their
// paths with every link resolved are compared, which misses hard links.
bool IsSameFile(const QString &A, const QString &B);

// True when Path cannot be followed to its end because links along it lead
// round in a circle; the system's reason ("Too many levels of symbolic
// links") goes to *ErrorString. A read refuses such a path by itself; a
// write must be stopped first, or it would put a file in place of the link.
bool IsLinkLoop(const QString &Path, QString *ErrorString = nullptr);

// What a save does where no file can be made beside its target (a read-only
// folder) but the target itself may be written.
enum class TReplaceMode {
    InPlaceWhenFolderIsReadOnly, // write the target in place: a failed write leaves it incomplete
    WholeFileOnly,               // refuse, and say that the folder is read-only
};

// Opens File (a QSaveFile named after its target) for writing when the target
// may be replaced. Normally the new contents go to a temporary file beside the
// target, and nothing on disk changes until CommitReplacement puts it in the
// target's place. Where no file can be made beside the target, Mode decides.
bool OpenReplacement(QSaveFile &File, QString *ErrorString = nullptr,
                     TReplaceMode Mode = TReplaceMode::InPlaceWhenFolderIsReadOnly);

// Puts the written file in place of the target, unless an earlier write into
// it failed; on failure the target is left as it was and the reason given.
bool CommitReplacement(QSaveFile &File, QString *ErrorString = nullptr);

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

// Whether some process holds an advisory lock on the file at Path, as
// QLockFile takes one before it writes who owns the lock. Where that can't
// be told, the answer is yes, which keeps the file.
bool IsFileLockHeld(const QString &Path);

// While one of these lives, what anything in the process writes to standard
// error (a codec library that prints its complaints itself, not through Qt)
// goes to a file of its own instead; Release() gives standard error back and
// returns what was written. Where the system cannot redirect it, nothing is
// taken and Release() returns nothing.
class TErrorOutputCapture {
public:
    TErrorOutputCapture();
    ~TErrorOutputCapture();
    TErrorOutputCapture(const TErrorOutputCapture &) = delete;
    TErrorOutputCapture &operator=(const TErrorOutputCapture &) = delete;

    QByteArray Release();

private:
    int FSaved = -1;
    std::FILE *FFile = nullptr;
};

// A descriptor that becomes readable once the process is asked to end by
// SIGTERM, SIGHUP or SIGINT, whose default action would end it on the spot
// with files half written and temporary folders left behind; the program
// then ends in its own time. The first call installs the handlers. -1 where
// the system has no such signals, which leaves their defaults in place.
int EndRequestDescriptor();
