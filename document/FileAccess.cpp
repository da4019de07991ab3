#include "FileAccess.h"

#include "SystemCalls.h"

#include <QFileInfo>

#include <cerrno>

using namespace Qt::StringLiterals;

QString KindOfNonRegular(const QFileInfo &Info)
{
    return Info.isDir() ? u"a folder, not a file"_s : u"not a regular file"_s;
}

QString WhyNotARegularFile(const QString &Path)
{
    const QFileInfo Info(Path);
    if (!Info.exists())
        return Info.isSymLink() ? u"a link to something that does not exist"_s : u"does not exist"_s;
    if (!Info.isFile())
        return KindOfNonRegular(Info);
    return {};
}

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
    // Opened through a handle, QFile itself keeps no name.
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

QString FollowLinks(const QString &Path)
{
    constexpr int MostLinks = 40;
    QFileInfo Info(Path);
    for (int Followed = 0; Followed < MostLinks && Info.isSymLink(); ++Followed)
        Info = QFileInfo(Info.symLinkTarget());
    return Info.filePath();
}

void RemoveIfAbandoned(const QString &Path)
{
    SettleIfAbandoned(Path, 0, {});
}

bool WriteAll(QFileDevice &File, const char *Bytes, qint64 Size, QString *ErrorString)
{
    errno = 0;
    if (File.write(Bytes, Size) == Size && File.flush())
        return true;
    return FailWith(ErrorString, SystemReason(File, errno));
}

bool SyncOpenFile(QFileDevice &File, QString *ErrorString)
{
    errno = 0;
    if (!File.flush())
        return FailWith(ErrorString, SystemReason(File, errno));
    return SyncHandle(File.handle(), ErrorString);
}
