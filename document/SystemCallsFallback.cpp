// The system seam (SystemCalls.h) where POSIX calls are not there: Qt's
// portable calls where they do the job, and otherwise nothing, which every
// caller takes as the absence it is.

#include "FileAccess.h"
#include "SystemCalls.h"

#include <QDateTime>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

// --- reading and replacing files ---

bool OpenRegularHandle(QFile &File, const QString &Path, QIODevice::OpenMode Mode, QString *ErrorString)
{
    // Without a way to open a file without waiting, the path is checked
    // before it is opened. A file swapped for a FIFO in the instant between
    // the two is not caught.
    const QString Reason = WhyNotARegularFile(Path);
    if (!Reason.isEmpty())
        return FailWith(ErrorString, Reason);
    if (!File.open(Mode))
        return FailWith(ErrorString, File.errorString());
    return true;
}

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

bool SyncFile(const QString &, QString *)
{
    return true;
}

bool SyncFolder(const QString &, QString *)
{
    return true;
}

bool SyncHandle(int, QString *)
{
    return true;
}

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

void SettleIfAbandoned(const QString &Path, qint64 MostBytes, const std::function<void(const QByteArray &)> &Settle)
{
    const QFileInfo Info(Path);
    if (!Info.isFile() || Info.isSymLink() || Info.lastModified().secsTo(QDateTime::currentDateTime()) <= 24 * 3600)
        return;
    if (Settle) {
        QFile File(Path);
        Settle(File.open(QIODevice::ReadOnly) ? File.read(MostBytes) : QByteArray());
    }
    QFile::remove(Path);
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

// --- standard error ---

int RedirectErrorOutput(std::FILE *)
{
    return -1;
}

void RestoreErrorOutput(int)
{
}

// --- requests to end ---

int InstallEndRequestHandlers()
{
    return -1;
}
