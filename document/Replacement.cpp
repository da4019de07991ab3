#include "Replacement.h"

#include "FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// Enough of the target's name to tell whose temporary it is, short enough
// that the temporary's name fits where the target's did.
constexpr qsizetype MostNameCharacters = 50;
constexpr int RandomCharacters = 6;
constexpr int MostTries = 100;

QString TemporaryName(const QString &TargetName)
{
    static const QString Alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    QString Random;
    for (int i = 0; i < RandomCharacters; ++i)
        Random += Alphabet[QRandomGenerator::global()->bounded(static_cast<int>(Alphabet.size()))];
    return u".%1.vorrel-%2.tmp"_s.arg(TargetName.left(MostNameCharacters), Random);
}

// Where a save of Path writes: a link is followed to the file it points to,
// even one that does not exist yet, as far as the system would follow it.
QString FollowLinks(const QString &Path)
{
    constexpr int MostLinks = 40;
    QFileInfo Info(Path);
    for (int Followed = 0; Followed < MostLinks && Info.isSymLink(); ++Followed)
        Info = QFileInfo(Info.symLinkTarget());
    return Info.filePath();
}

} // namespace

TReplacementFile::TReplacementFile(const QString &Target)
    : FTarget(Target)
{
}

TReplacementFile::~TReplacementFile()
{
    cancelWriting();
}

QString TReplacementFile::fileName() const
{
    return FTarget;
}

void TReplacementFile::cancelWriting()
{
    if (isOpen())
        close();
    if (!FTemporary.isEmpty())
        QFile::remove(FTemporary);
    FTemporary.clear();
}

bool IsReplacementTemporary(const QString &Name)
{
    static const QRegularExpression Form(u"^\\..+\\.vorrel-[A-Za-z0-9]{%1}\\.tmp$"_s.arg(RandomCharacters));
    return Form.match(Name).hasMatch();
}

void RemoveAbandonedTemporaries(const QString &Folder)
{
    const QDir Dir(Folder);
    for (const QString &Name : Dir.entryList({u".*.vorrel-*.tmp"_s}, QDir::Files | QDir::Hidden | QDir::System))
        if (IsReplacementTemporary(Name))
            RemoveIfAbandoned(Dir.filePath(Name));
}

bool OpenReplacement(TReplacementFile &File, QString *ErrorString, TReplaceMode Mode)
{
    File.cancelWriting();
    const QString &Target = File.FTarget;
    if (!IsReplaceableFile(Target, ErrorString))
        return false;
    // Followed to its end, a loop would put a new file in place of a link.
    if (IsLinkLoop(Target, ErrorString))
        return false;
    File.FFinal = FollowLinks(Target);
    const QFileInfo Final(File.FFinal);
    if (Final.exists() && !Final.isWritable())
        // The caller names the file; the reason is what the system would say.
        return FailWith(ErrorString, u"is not writable: "_s + qt_error_string(EACCES));

    const QString Folder = Final.absolutePath();
    RemoveAbandonedTemporaries(Folder);
    // Until the target's own bits are copied, nobody else may read what is
    // written in its place.
    const unsigned Bits = Final.exists() ? 0600 : 0666;
    QString Reason;
    TNewFile Made = TNewFile::NameTaken;
    for (int Try = 0; Try < MostTries && Made == TNewFile::NameTaken; ++Try) {
        File.FTemporary = QDir(Folder).filePath(TemporaryName(Final.fileName()));
        Made = MakeHeldFile(File, File.FTemporary, Bits, &Reason);
    }
    if (Made == TNewFile::Made) {
        if (Final.exists())
            File.setPermissions(Final.permissions());
        return true;
    }
    File.FTemporary.clear();
    if (Made == TNewFile::NotAllowed) {
        // Where the folder takes no new file but the file itself may be
        // written, it is rewritten in place rather than not saved at all,
        // unless the caller wants it whole or not at all.
        if (Mode == TReplaceMode::WholeFileOnly) {
            if (Final.exists() && Final.isWritable())
                return FailWith(ErrorString,
                                u"is in a read-only folder; %1 can't be replaced safely there"_s.arg(Final.fileName()));
            return FailWith(ErrorString, Reason);
        }
        File.setFileName(File.FFinal);
        if (File.open(QIODevice::WriteOnly))
            return true;
        return FailWith(ErrorString, File.errorString());
    }
    return FailWith(ErrorString, Reason);
}

bool CommitReplacement(TReplacementFile &File, QString *ErrorString)
{
    // After a failed write the reason is that write's.
    if (File.error() != QFileDevice::NoError) {
        const QString Reason = File.errorString();
        File.cancelWriting();
        return FailWith(ErrorString, Reason);
    }
    QString Reason;
    // The data is on the disk before the rename, so that after a power cut
    // the target is the old file or the whole new one, never an empty one.
    if (!SyncOpenFile(File, &Reason)
        || (!File.FTemporary.isEmpty() && !RenameReplacing(File.FTemporary, File.FFinal, &Reason))) {
        File.cancelWriting();
        return FailWith(ErrorString, Reason);
    }
    // Renamed while still held, so that no sweep ever finds it unheld.
    File.FTemporary.clear();
    File.close();
    return true;
}
