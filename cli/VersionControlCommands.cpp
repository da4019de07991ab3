#include "VersionControlCommands.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "FloorsDiff.h"
#include "FloorsMerge.h"
#include "FloorsReview.h"
#include "Imaging.h"
#include "Palette.h"
#include "Replacement.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A failure, which the tool tells as trouble (exit 2) for these commands.
TToolResult Trouble(const QString &Message)
{
    return {ExitFailure, {}, Message};
}

bool ReadSet(const QString &Path, TFloorSet &Set, QString *ErrorString)
{
    QString Reason;
    if (!Set.ReadFloors(Path, &Reason))
        return FailWith(ErrorString, Path + u": "_s + Reason);
    return true;
}

bool ReadPalette(const QString &Path, TPalette &Palette, QString *ErrorString)
{
    ResetPalette(Palette);
    QString Reason;
    if (!Path.isEmpty() && !LoadPalette(Palette, Path, &Reason))
        return FailWith(ErrorString, Path + u": "_s + Reason);
    return true;
}

// Whether two paths name one file: the same path, or (for files that exist)
// the same file reached another way.
bool SameFile(const QString &A, const QString &B)
{
    const QFileInfo IA(A);
    const QFileInfo IB(B);
    if (IA.absoluteFilePath() == IB.absoluteFilePath())
        return true;
    return IA.exists() && IB.exists() && IA.canonicalFilePath() == IB.canonicalFilePath();
}

// An output may not overwrite an input before it has been read, nor at all:
// false with the one line that refuses it, naming what it is.
bool CheckOutputIsNoInput(const QString &Output, const QStringList &Inputs, QString *ErrorString)
{
    for (const QString &Input : Inputs)
        if (!Input.isEmpty() && SameFile(Output, Input))
            return FailWith(ErrorString, Output + u": is also an input ("_s + Input + u"); give another file"_s);
    return true;
}

// The sets of a merge are 700 KB each; they live on the heap.
std::unique_ptr<TFloorSet> NewSet()
{
    return std::make_unique<TFloorSet>();
}

} // namespace

TToolResult RunDiff(const QString &A, const QString &B, const QString &PicturePath, const QString &PalettePath)
{
    const auto SetA = NewSet();
    const auto SetB = NewSet();
    TPalette Palette;
    QString Error;
    if (!ReadSet(A, *SetA, &Error) || !ReadSet(B, *SetB, &Error) || !ReadPalette(PalettePath, Palette, &Error))
        return Trouble(Error);

    const std::vector<TSlotDifference> Differences = CompareFloorSets(*SetA, *SetB);
    if (!PicturePath.isEmpty()) {
        QString Reason;
        if (!WritePngFile(Drawn(DiffReviewPicture(*SetA, *SetB, Palette)), PicturePath, &Reason))
            return Trouble(PicturePath + u": "_s + Reason);
    }
    return {
        .Status = ExitSuccess, .Output = DifferenceReport(Differences), .Message = {}, .Differs = !Differences.empty()};
}

TToolResult RunTextconv(const QString &FloorsPath, const QString &PalettePath)
{
    const auto Set = NewSet();
    TPalette Palette;
    QString Error;
    if (!ReadSet(FloorsPath, *Set, &Error) || !ReadPalette(PalettePath, Palette, &Error))
        return {ExitFailure, {}, Error};
    return {ExitSuccess, FloorsTextForm(*Set, Palette), {}};
}

TToolResult RunMerge(const QString &Base, const QString &Ours, const QString &Theirs, const QString &OutputPath,
                     const QString &PalettePath, const QString &PicturePath)
{
    const QString Target = OutputPath.isEmpty() ? Ours : OutputPath;
    QString Reason;
    if (!CheckOutputIsNoInput(Target, {Base, Theirs, PalettePath}, &Reason))
        return Trouble(Reason);
    if (!PicturePath.isEmpty()
        && !CheckOutputIsNoInput(PicturePath, {Base, Ours, Theirs, PalettePath, Target}, &Reason))
        return Trouble(Reason);

    const auto BaseSet = NewSet();
    const auto OursSet = NewSet();
    const auto TheirsSet = NewSet();
    TPalette Palette;
    for (const auto &[Path, Set] :
         {std::pair{&Base, BaseSet.get()}, {&Ours, OursSet.get()}, {&Theirs, TheirsSet.get()}})
        if (!ReadSet(*Path, *Set, &Reason))
            return Trouble(Reason);
    if (!ReadPalette(PalettePath, Palette, &Reason))
        return Trouble(Reason);
    if (!IsReplaceableFile(Target, &Reason))
        return Trouble(Target + u": "_s + Reason);

    const auto Merged = NewSet();
    const TMergeReport Report = MergeFloorSets(*BaseSet, *OursSet, *TheirsSet, Palette, *Merged);

    // The picture goes first and is taken back if the merge cannot be
    // written, so that the two appear together or not at all.
    std::optional<QByteArray> OldPicture;
    if (!PicturePath.isEmpty()) {
        if (!IsReplaceableFile(PicturePath, &Reason))
            return Trouble(PicturePath + u": "_s + Reason);
        if (QFileInfo::exists(PicturePath)) {
            TRegularFile Old(PicturePath);
            if (!Old.OpenForReading(&Reason))
                return Trouble(PicturePath + u": "_s + Reason);
            OldPicture = Old.readAll();
        }
        const QImage Picture = Drawn(MergeReviewPicture(*BaseSet, *OursSet, *TheirsSet, *Merged, Report, Palette));
        if (!WritePngFile(Picture, PicturePath, &Reason))
            return Trouble(PicturePath + u": "_s + Reason);
    }
    if (!Merged->WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly)) {
        if (!PicturePath.isEmpty()) {
            if (!OldPicture) {
                QFile::remove(PicturePath);
            } else {
                TReplacementFile Restore(PicturePath);
                if (OpenReplacement(Restore))
                    if (WriteAll(Restore, OldPicture->constData(), OldPicture->size()))
                        CommitReplacement(Restore);
            }
        }
        return Trouble(Target + u": "_s + Reason);
    }

    if (Report.clean())
        return {};
    QStringList Lines;
    for (const TMergeConflict &Conflict : Report.Conflicts)
        Lines.append(DescribeConflict(Conflict));
    return {.Status = ExitSuccess, .Output = {}, .Message = Lines.join(u'\n'), .Differs = true};
}
