#pragma once

#include <QFile>
#include <QString>

// What a save does where no file can be made beside its target (a read-only
// folder) but the target itself may be written.
enum class TReplaceMode {
    InPlaceWhenFolderIsReadOnly, // write the target in place: a failed write leaves it incomplete
    WholeFileOnly,               // refuse, and say that the folder is read-only
};

// A file of the user's, replaced whole or not at all. The new contents go to
// a temporary file beside the target, flushed to disk and then renamed over
// the target, so that until then nothing the user has changes. The temporary
// is named so that it is known for one of this program's
// (".FLOORS.vorrel-a1B2c3.tmp"), and it is held while it is written: a kill
// between the write and the rename leaves one that nobody holds, which the
// next replacement in that folder takes away; a user's own "FLOORS.backup"
// never looks like one. A link is followed, so that the file it points to is
// replaced and the link stays; the target's permission bits are kept.
class TReplacementFile : public QFile {
public:
    explicit TReplacementFile(const QString &Target);
    // Takes the temporary away unless CommitReplacement put it in place.
    ~TReplacementFile() override;
    TReplacementFile(const TReplacementFile &) = delete;
    TReplacementFile &operator=(const TReplacementFile &) = delete;

    // The target as it was named.
    QString fileName() const override;

    // Takes the temporary away; the target stays as it was.
    void cancelWriting();

private:
    friend bool OpenReplacement(TReplacementFile &File, QString *ErrorString, TReplaceMode Mode);
    friend bool CommitReplacement(TReplacementFile &File, QString *ErrorString);
    friend bool CommitReplacements(TReplacementFile &First, TReplacementFile &Last, QString *ErrorString,
                                   QString *FailedName);

    QString FTarget;    // as named
    QString FFinal;     // with links followed: the file that is replaced
    QString FTemporary; // empty when the target is written in place
};

// Opens File for writing when its target may be replaced (a regular file or
// nothing yet). Where no file can be made beside the target, Mode decides.
bool OpenReplacement(TReplacementFile &File, QString *ErrorString = nullptr,
                     TReplaceMode Mode = TReplaceMode::InPlaceWhenFolderIsReadOnly);

// Puts the written file in place of the target, unless an earlier write into
// it failed; on failure the target is left as it was and the reason given.
bool CommitReplacement(TReplacementFile &File, QString *ErrorString = nullptr);

// Puts two written files in place together, both or neither: First (a
// review picture) and Last (the document it shows). Both must have been
// opened with TReplaceMode::WholeFileOnly and written. Until Last's rename,
// the point from which the two count as written, First's old file is kept
// aside by a second name (or, where the file system has none, renamed aside),
// never copied, and a journal beside Last's temporary names it; a failure
// puts it back, as it was, and a kill leaves it for the next replacement in
// Last's folder to put back (RemoveAbandonedTemporaries). On failure the
// reason, and in *FailedName the target it concerns, as named.
bool CommitReplacements(TReplacementFile &First, TReplacementFile &Last, QString *ErrorString = nullptr,
                        QString *FailedName = nullptr);

// Whether Name is one of the temporaries above.
bool IsReplacementTemporary(const QString &Name);

// Takes away from Folder the temporaries of replacements whose writer no
// longer runs; those still being written are left alone. A pair of
// replacements killed before its end (CommitReplacements) is undone first:
// the first file's old contents go back in place.
void RemoveAbandonedTemporaries(const QString &Folder);
