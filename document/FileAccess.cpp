#include "FileAccess.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QString KindOfNonRegular(const QFileInfo &Info)
{
    return Info.isDir() ? u"a folder, not a file"_s : u"not a regular file"_s;
}

// Why Path cannot be opened for reading as a regular file, from the file
// system's own view of it; empty when nothing speaks against it.
QString WhyNotARegularFile(const QString &Path)
{
    const QFileInfo Info(Path);
    if (!Info.exists())
        return Info.isSymLink() ? u"a link to something that does not exist"_s : u"does not exist"_s;
    if (!Info.isFile())
        return KindOfNonRegular(Info);
    return {};
}

#ifdef Q_OS_UNIX
// Opens Path for File without waiting on a FIFO, and keeps the handle only
// when it belongs to a regular file. Checking the handle, not the path, also
// catches a file swapped for a FIFO since anyone looked, and spares the
// reader a separate look at the path.
bool OpenRegularHandle(QFile &File, const QString &Path, QIODevice::OpenMode Mode, QString *ErrorString)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files ignore it.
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
#else
// Without a way to open a file without waiting, the path is checked before it
// is opened. A file swapped for a FIFO in the instant between the two is not
// caught.
bool OpenRegularHandle(QFile &File, const QString &Path, QIODevice::OpenMode Mode, QString *ErrorString)
{
    const QString Reason = WhyNotARegularFile(Path);
    if (!Reason.isEmpty())
        return FailWith(ErrorString, Reason);
    if (!File.open(Mode))
        return FailWith(ErrorString, File.errorString());
    return true;
}
#endif

} // namespace

QString SystemReason(const QFileDevice &File, int Error)
{
    // Qt's text for a write that failed part way is its generic one, though
    // the system said why: then the system's words are the reason.
    static const QString Generic = QFile().errorString();
    QString Reason = File.errorString();
    if (Error != 0 && (Reason.isEmpty() || Reason == Generic))
        return qt_error_string(Error);
    return Reason;
}

bool FailWith(QString *ErrorString, const QString &Reason)
{
    if (ErrorString != nullptr)
        *ErrorString = Reason;
    return false;
}

TRegularFile::TRegularFile(const QString &Path)
    : QFile(Path)
    , FPath(Path)
{
}

bool TRegularFile::OpenForReading(QString *ErrorString, QIODevice::OpenMode Extra)
{
    if (FPath.isEmpty())
        return FailWith(ErrorString, u"no file name given"_s);
    return OpenRegularHandle(*this, FPath, QIODevice::ReadOnly | Extra, ErrorString);
}

QString TRegularFile::fileName() const
{
    // Opened through a handle, QFile itself no longer knows the name.
    return FPath;
}

bool IsReplaceableFile(const QString &Path, QString *ErrorString)
{
    if (Path.isEmpty())
        return FailWith(ErrorString, u"no file name given"_s);
    const QFileInfo Info(Path);
    if (Info.exists() && !Info.isFile())
        return FailWith(ErrorString, KindOfNonRegular(Info));
    return true;
}

#ifdef Q_OS_UNIX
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
#else
bool IsSameFile(const QString &A, const QString &B)
{
    const QString PathA = QFileInfo(A).canonicalFilePath();
    return !PathA.isEmpty() && PathA == QFileInfo(B).canonicalFilePath();
}

// Links are followed by hand, as far as the system itself would follow them.
bool IsLinkLoop(const QString &Path, QString *ErrorString)
{
    constexpr int MostLinks = 40;
    QFileInfo Info(Path);
    for (int Followed = 0; Info.isSymLink(); ++Followed) {
        if (Followed == MostLinks) {
            FailWith(ErrorString, u"Too many levels of symbolic links"_s);
            return true;
        }
        Info = QFileInfo(Info.symLinkTarget());
    }
    return false;
}
#endif

bool WriteAll(QFileDevice &File, const char *Bytes, qint64 Size, QString *ErrorString)
{
    errno = 0;
    if (File.write(Bytes, Size) == Size && File.flush())
        return true;
    return FailWith(ErrorString, SystemReason(File, errno));
}

#ifdef Q_OS_UNIX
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
#else
bool SyncFile(const QString &, QString *)
{
    return true;
}

bool SyncFolder(const QString &, QString *)
{
    return true;
}
#endif

#ifdef Q_OS_UNIX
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

void RemoveIfAbandoned(const QString &Path)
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
        && ::lstat(Name.constData(), &Named) == 0 && Named.st_dev == Held.st_dev && Named.st_ino == Held.st_ino)
        ::unlink(Name.constData());
    ::close(Fd); // also lets go of the lock
}

bool SyncOpenFile(QFileDevice &File, QString *ErrorString)
{
    errno = 0;
    if (!File.flush())
        return FailWith(ErrorString, SystemReason(File, errno));
        // The data, and of the metadata only what reading it back needs.
#ifdef Q_OS_LINUX
    const int Flushed = ::fdatasync(File.handle());
#else
    const int Flushed = ::fsync(File.handle());
#endif
    if (Flushed != 0 && errno != EINVAL)
        return FailWith(ErrorString, qt_error_string(errno));
    return true;
}

bool RenameReplacing(const QString &From, const QString &To, QString *ErrorString)
{
    if (::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) != 0)
        return FailWith(ErrorString, qt_error_string(errno));
    return true;
}
#else
TNewFile MakeHeldFile(QFile &File, const QString &Path, unsigned Mode, QString *ErrorString)
{
    File.setFileName(Path);
    if (QFileInfo::exists(Path) || QFileInfo(Path).isSymLink()) {
        FailWith(ErrorString, u"already exists"_s);
        return TNewFile::NameTaken;
    }
    if (!File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        FailWith(ErrorString, File.errorString());
        return QFileInfo(QFileInfo(Path).absolutePath()).isWritable() ? TNewFile::Failed : TNewFile::NotAllowed;
    }
    // The bits the caller asked for, as far as Qt can set them.
    const unsigned Owner = (Mode >> 6) & 7;
    File.setPermissions(
        QFileDevice::Permissions::fromInt((Owner << 12) | (Owner << 8) | (((Mode >> 3) & 7) << 4) | (Mode & 7)));
    return TNewFile::Made;
}

void RemoveIfAbandoned(const QString &Path)
{
    const QFileInfo Info(Path);
    if (Info.isFile() && !Info.isSymLink() && Info.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
        QFile::remove(Path);
}

bool SyncOpenFile(QFileDevice &File, QString *ErrorString)
{
    errno = 0;
    if (!File.flush())
        return FailWith(ErrorString, SystemReason(File, errno));
    return true;
}

bool RenameReplacing(const QString &From, const QString &To, QString *ErrorString)
{
    std::error_code Error;
    std::filesystem::rename(std::filesystem::path(From.toStdWString()), std::filesystem::path(To.toStdWString()),
                            Error);
    if (Error)
        return FailWith(ErrorString, QString::fromLocal8Bit(Error.message()));
    return true;
}
#endif

#ifdef Q_OS_UNIX
bool IsFileLockHeld(const QString &Path)
{
    const int Handle = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Handle < 0)
        return errno != ENOENT;
    const bool Held = ::flock(Handle, LOCK_EX | LOCK_NB) != 0;
    ::close(Handle); // also lets go of the lock just taken
    return Held;
}
#else
bool IsFileLockHeld(const QString &Path)
{
    return QFileInfo::exists(Path);
}
#endif

#ifdef Q_OS_UNIX
TErrorOutputCapture::TErrorOutputCapture()
{
    std::fflush(stderr);
    FFile = std::tmpfile();
    if (FFile == nullptr)
        return;
    FSaved = ::dup(STDERR_FILENO);
    if (FSaved < 0 || ::dup2(::fileno(FFile), STDERR_FILENO) < 0) {
        if (FSaved >= 0)
            ::close(FSaved);
        FSaved = -1;
        std::fclose(FFile);
        FFile = nullptr;
    }
}

QByteArray TErrorOutputCapture::Release()
{
    if (FFile == nullptr)
        return {};
    std::fflush(stderr);
    ::dup2(FSaved, STDERR_FILENO);
    ::close(FSaved);
    FSaved = -1;
    QByteArray Taken;
    std::rewind(FFile);
    char Buffer[4096];
    std::size_t N = 0;
    while (Taken.size() < ErrorOutputKeptBytes && (N = std::fread(Buffer, 1, sizeof Buffer, FFile)) > 0)
        Taken.append(Buffer, static_cast<qsizetype>(N));
    std::fclose(FFile);
    FFile = nullptr;
    return Taken;
}
#else
TErrorOutputCapture::TErrorOutputCapture() = default;

QByteArray TErrorOutputCapture::Release()
{
    return {};
}
#endif

TErrorOutputCapture::~TErrorOutputCapture()
{
    Release();
}

#ifdef Q_OS_UNIX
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

} // namespace

int EndRequestDescriptor()
{
    static const int Reader = InstallEndRequestHandlers();
    return Reader;
}
#else
int EndRequestDescriptor()
{
    return -1;
}
#endif
