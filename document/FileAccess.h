#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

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

// Opens File (a QSaveFile named after its target) for writing when the target
// may be replaced. Normally the new contents go to a temporary file beside the
// target, and nothing on disk changes until CommitReplacement puts it in the
// target's place. Only where no file can be made beside the target (a
// read-only folder) is an existing, writable target written in place: then a
// failed write leaves it incomplete.
bool OpenReplacement(QSaveFile &File, QString *ErrorString = nullptr);

// Puts the written file in place of the target, unless an earlier write into
// it failed; on failure the target is left as it was and the reason given.
bool CommitReplacement(QSaveFile &File, QString *ErrorString = nullptr);
