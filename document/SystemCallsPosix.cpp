// The POSIX form of the system seam (SystemCalls.h).

#include "FileAccess.h"
#include "SystemCalls.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// --- reading and replacing files ---

bool OpenRegularHandle(QFile &File, const QString &Path, QIODevice::OpenMode Mode, QString *ErrorString)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files
    // ignore it. Checking the handle, not the path, also catches a file
    // swapped for a FIFO since anyone looked, and spares the reader a
    // separate look at the path.
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) {
        const int Error = errno;
        return FailWith(ErrorString, Error == ENOENT ? WhyNotARegularFile(Path) : qt_error_string(Error));
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(Fd);
        return FailWith(ErrorString, S_ISDIR(Info.st_mode) ? u"a folder, not a file"_s : u"not a regular file"_s);
    }
    // From here the file owns the handle and closes it, even if this fails.
    if (!File.open(Fd, Mode, QFileDevice::AutoCloseHandle))
        return FailWith(ErrorString, File.errorString());
    return true;
}

bool IsSameFile(const QString &A, const QString &B)
{
    struct stat InfoA {};
    struct stat InfoB {};
    return ::stat(QFile::encodeName(A).constData(), &InfoA) == 0
        && ::stat(QFile::encodeName(B).constData(), &InfoB) == 0 && InfoA.st_dev == InfoB.st_dev
        && InfoA.st_ino == InfoB.st_ino;
}

bool IsLinkLoop(const QString &Path, QString *ErrorString)
{
    struct stat Info {};
    if (::stat(QFile::encodeName(Path).constData(), &Info) == 0 || errno != ELOOP)
        return false;
    FailWith(ErrorString, qt_error_string(ELOOP));
    return true;
}

namespace {

bool SyncPath(const QString &Path, int Flags, QString *ErrorString)
{
    const int Fd = ::open(QFile::encodeName(Path).constData(), Flags | O_CLOEXEC);
    if (Fd < 0)
        return FailWith(ErrorString, qt_error_string(errno));
    if (::fsync(Fd) != 0) {
        const int Error = errno;
        ::close(Fd);
        // A folder on a file system that cannot flush folders is no fault.
        if (Error == EINVAL && (Flags & O_DIRECTORY) != 0)
            return true;
        return FailWith(ErrorString, qt_error_string(Error));
    }
    ::close(Fd);
    return true;
}

} // namespace

bool SyncFile(const QString &Path, QString *ErrorString)
{
    return SyncPath(Path, O_RDONLY, ErrorString);
}

bool SyncFolder(const QString &Path, QString *ErrorString)
{
    return SyncPath(Path, O_RDONLY | O_DIRECTORY, ErrorString);
}

bool SyncHandle(int Handle, QString *ErrorString)
{
    // The data, and of the metadata only what reading it back needs, where
    // the system can tell the two apart.
#ifdef Q_OS_LINUX
    const int Flushed = ::fdatasync(Handle);
#else
    const int Flushed = ::fsync(Handle);
#endif
    if (Flushed != 0 && errno != EINVAL)
        return FailWith(ErrorString, qt_error_string(errno));
    return true;
}

TNewFile MakeHeldFile(QFile &File, const QString &Path, unsigned Mode, QString *ErrorString)
{
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(Mode));
    if (Fd < 0) {
        const int Error = errno;
        FailWith(ErrorString, qt_error_string(Error));
        if (Error == EEXIST)
            return TNewFile::NameTaken;
        return Error == EACCES ? TNewFile::NotAllowed : TNewFile::Failed;
    }
    // Between the making and the lock, a sweep may have found the file
    // unheld and taken it away, or hold it right now: then it is given up
    // for another name.
    struct stat Info {};
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(Fd, &Info) != 0 || Info.st_nlink == 0) {
        ::close(Fd);
        FailWith(ErrorString, qt_error_string(EEXIST));
        return TNewFile::NameTaken;
    }
    if (!File.open(Fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        FailWith(ErrorString, File.errorString());
        ::unlink(QFile::encodeName(Path).constData());
        return TNewFile::Failed;
    }
    return TNewFile::Made;
}

void SettleIfAbandoned(const QString &Path, qint64 MostBytes, const std::function<void(const QByteArray &)> &Settle)
{
    const QByteArray Name = QFile::encodeName(Path);
    const int Fd = ::open(Name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return;
    struct stat Held {};
    struct stat Named {};
    // The name must still be that very file once the lock is taken: a writer
    // that finished in the meantime renamed it away.
    if (::fstat(Fd, &Held) == 0 && S_ISREG(Held.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(Name.constData(), &Named) == 0 && Named.st_dev == Held.st_dev && Named.st_ino == Held.st_ino) {
        // What another user recorded is not acted on: in a folder shared
        // with others it could name any file of this user's.
        if (Settle && Held.st_uid != ::geteuid()) {
            ::close(Fd);
            return;
        }
        if (Settle) {
            QByteArray Contents(static_cast<qsizetype>(std::min<qint64>(MostBytes, Held.st_size)), Qt::Uninitialized);
            const ssize_t Read = ::pread(Fd, Contents.data(), static_cast<std::size_t>(Contents.size()), 0);
            Contents.truncate(Read < 0 ? 0 : static_cast<qsizetype>(Read));
            Settle(Contents);
        }
        ::unlink(Name.constData());
    }
    ::close(Fd); // also lets go of the lock
}

bool RenameReplacing(const QString &From, const QString &To, QString *ErrorString)
{
    if (::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) != 0)
        return FailWith(ErrorString, qt_error_string(errno));
    return true;
}

// --- standard error ---

int RedirectErrorOutput(std::FILE *To)
{
    const int Saved = ::dup(STDERR_FILENO);
    if (Saved < 0)
        return -1;
    if (::dup2(::fileno(To), STDERR_FILENO) < 0) {
        ::close(Saved);
        return -1;
    }
    return Saved;
}

void RestoreErrorOutput(int Saved)
{
    ::dup2(Saved, STDERR_FILENO);
    ::close(Saved);
}

// --- requests to end ---

namespace {

// The write end of the pipe, for the handler: one byte per request.
int EndRequestWriter = -1;

extern "C" void NoteEndRequest(int)
{
    const int Saved = errno;
    const char Byte = 1;
    // A full pipe already holds a request: nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t Written = ::write(EndRequestWriter, &Byte, 1);
    errno = Saved;
}

} // namespace

int InstallEndRequestHandlers()
{
    int Ends[2];
    if (::pipe(Ends) != 0)
        return -1;
    for (const int End : Ends) {
        ::fcntl(End, F_SETFD, FD_CLOEXEC);
        ::fcntl(End, F_SETFL, ::fcntl(End, F_GETFL) | O_NONBLOCK);
    }
    EndRequestWriter = Ends[1];
    struct sigaction Action {};
    Action.sa_handler = NoteEndRequest;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (const int Signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(Signal, &Action, nullptr);
    return Ends[0];
}
