#include "Replacement.h"

#include "FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <system_error>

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

namespace {

// A pair's journal is named as the temporary of its last file, ".undo" for
// ".tmp"; the first file's old one is kept aside as ".NAME.vorrel-a1B2c3.old"
// with the same random characters.
const QString TemporaryEnd = u".tmp"_s;
const QString JournalEnd = u".undo"_s;
// A journal holds two paths, each ended by a zero byte, which no path holds.
constexpr qint64 MostJournalBytes = 64 * 1024;

bool IsPairJournal(const QString &Name)
{
    static const QRegularExpression Form(u"^\\..+\\.vorrel-[A-Za-z0-9]{%1}\\.undo$"_s.arg(RandomCharacters));
    return Form.match(Name).hasMatch();
}

// Where the old file of Name is kept while its pair is put in place.
QString AsideName(const QString &Name, const QString &Random)
{
    return u".%1.vorrel-%2.old"_s.arg(Name.left(MostNameCharacters), Random);
}

// Keeps the file at Path under the name Aside too, by a second name where
// the file system allows, else by moving it there.
bool KeepAside(const QString &Path, const QString &Aside, QString *ErrorString)
{
    std::error_code Error;
    std::filesystem::create_hard_link(std::filesystem::path(QFile::encodeName(Path).toStdString()),
                                      std::filesystem::path(QFile::encodeName(Aside).toStdString()), Error);
    return !Error || RenameReplacing(Path, Aside, ErrorString);
}

// Puts the old file kept at Aside back at Path, the very file with its
// group, bits and links; with no old file (an empty Aside), takes away what
// is at Path.
void PutBack(const QString &Path, const QString &Aside)
{
    if (Aside.isEmpty()) {
        QFile::remove(Path);
        return;
    }
    if (QFileInfo::exists(Aside))
        RenameReplacing(Aside, Path);
    // Where both names were one file already, the rename kept both.
    QFile::remove(Aside);
}

// Undoes or finishes the pair of a killed writer that Journal, in Folder,
// recorded: until the last file's temporary was renamed, the first file's
// old one goes back; after it, only the kept copy goes.
void SettlePair(const QDir &Folder, const QString &Journal, const QByteArray &Contents)
{
    const QStringList Lines = QString::fromUtf8(Contents).split(QChar(u'\0'));
    if (Lines.size() < 2 || Lines[0].isEmpty())
        return;
    const QString LastTemporary = Folder.filePath(Journal.chopped(JournalEnd.size()) + TemporaryEnd);
    // Only the old file's own place beside it, named for this journal, is
    // ever moved: a damaged journal moves nothing else.
    const QFileInfo First(Lines[0]);
    if (!Lines[1].isEmpty()
        && Lines[1]
            != First.dir().filePath(
                AsideName(First.fileName(), Journal.chopped(JournalEnd.size()).right(RandomCharacters))))
        return;
    if (QFileInfo::exists(LastTemporary))
        PutBack(Lines[0], Lines[1]);
    else if (!Lines[1].isEmpty())
        QFile::remove(Lines[1]);
}

} // namespace

void RemoveAbandonedTemporaries(const QString &Folder)
{
    const QDir Dir(Folder);
    // Journals first: each tells by its last file's temporary how far its
    // pair came, so that temporary must still be there.
    for (const QString &Name : Dir.entryList({u".*.vorrel-*.undo"_s}, QDir::Files | QDir::Hidden | QDir::System))
        if (IsPairJournal(Name))
            SettleIfAbandoned(Dir.filePath(Name), MostJournalBytes,
                              [&Dir, &Name](const QByteArray &Contents) { SettlePair(Dir, Name, Contents); });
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

bool CommitReplacements(TReplacementFile &First, TReplacementFile &Last, QString *ErrorString, QString *FailedName)
{
    auto Fail = [&](const TReplacementFile &Which, const QString &Reason) {
        First.cancelWriting();
        Last.cancelWriting();
        if (FailedName != nullptr)
            *FailedName = Which.FTarget;
        return FailWith(ErrorString, Reason);
    };
    QString Reason;
    for (TReplacementFile *File : {&First, &Last}) {
        if (File->error() != QFileDevice::NoError)
            return Fail(*File, File->errorString());
        if (File->FTemporary.isEmpty())
            return Fail(*File, u"is not replaced whole; it can't be written together with another file"_s);
        if (!SyncOpenFile(*File, &Reason))
            return Fail(*File, Reason);
    }

    const QFileInfo LastTemporary(Last.FTemporary);
    const QString Key = LastTemporary.fileName().chopped(TemporaryEnd.size());
    const QString Journal = LastTemporary.dir().filePath(Key + JournalEnd);
    const QFileInfo FirstFinal(QFileInfo(First.FFinal).absoluteFilePath());
    const QString Aside = FirstFinal.exists()
        ? FirstFinal.dir().filePath(AsideName(FirstFinal.fileName(), Key.right(RandomCharacters)))
        : QString();
    // The journal is on the disk before anything of the user's changes.
    QFile JournalFile;
    const QByteArray Record = (FirstFinal.absoluteFilePath() + QChar(u'\0') + Aside + QChar(u'\0')).toUtf8();
    if (MakeHeldFile(JournalFile, Journal, 0600, &Reason) != TNewFile::Made)
        return Fail(Last, Reason);
    // Taken away while still held, so that no sweep ever settles it meanwhile.
    auto DropJournal = [&JournalFile, &Journal] {
        QFile::remove(Journal);
        JournalFile.close();
    };
    if (!WriteAll(JournalFile, Record.constData(), Record.size(), &Reason) || !SyncOpenFile(JournalFile, &Reason)
        || !SyncFolder(LastTemporary.absolutePath(), &Reason)) {
        DropJournal();
        return Fail(Last, Reason);
    }
    if (!Aside.isEmpty() && !KeepAside(First.FFinal, Aside, &Reason)) {
        DropJournal();
        return Fail(First, Reason);
    }
    if (!RenameReplacing(First.FTemporary, First.FFinal, &Reason)) {
        if (!Aside.isEmpty())
            PutBack(First.FFinal, Aside);
        DropJournal();
        return Fail(First, Reason);
    }
    First.FTemporary.clear();
    First.close();
    // The point from which the pair counts as written.
    if (!RenameReplacing(Last.FTemporary, Last.FFinal, &Reason)) {
        PutBack(First.FFinal, Aside);
        DropJournal();
        return Fail(Last, Reason);
    }
    Last.FTemporary.clear();
    Last.close();
    SyncFolder(LastTemporary.absolutePath());
    if (!Aside.isEmpty())
        QFile::remove(Aside);
    DropJournal();
    return true;
}
