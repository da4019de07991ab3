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

// The sets of a merge are 700 KB each; they live on the heap.
std::unique_ptr<TFloorsInput> NewInput()
{
    return std::make_unique<TFloorsInput>();
}

std::unique_ptr<TFloorSet> NewSet()
{
    return std::make_unique<TFloorSet>();
}

} // namespace

TToolResult RunDiff(const QString &A, const QString &B, const QString &PicturePath, const QString &PalettePath)
{
    const auto InputA = NewInput();
    const auto InputB = NewInput();
    TPalette Palette;
    QString Error;
    if (!ReadFloorsInput(A, *InputA, &Error) || !ReadFloorsInput(B, *InputB, &Error)
        || !ReadToolPalette(PalettePath, Palette, &Error))
        return Trouble(Error);
    const TFloorSet *SetA = &InputA->Set;
    const TFloorSet *SetB = &InputB->Set;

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
    const auto Input = NewInput();
    TPalette Palette;
    QString Error;
    if (!ReadFloorsInput(FloorsPath, *Input, &Error) || !ReadToolPalette(PalettePath, Palette, &Error))
        return {ExitFailure, {}, Error};
    return {ExitSuccess, FloorsTextForm(Input->Set, Palette), {}};
}

TToolResult RunMerge(const QString &Base, const QString &Ours, const QString &Theirs, const QString &OutputPath,
                     const QString &PalettePath, const QString &PicturePath)
{
    // The files' roles were checked before it runs (FileRoles.h).
    const QString Target = OutputPath.isEmpty() ? Ours : OutputPath;
    QString Reason;
    const auto BaseInput = NewInput();
    const auto OursInput = NewInput();
    const auto TheirsInput = NewInput();
    TPalette Palette;
    for (const auto &[Path, Input] :
         {std::pair{&Base, BaseInput.get()}, {&Ours, OursInput.get()}, {&Theirs, TheirsInput.get()}})
        if (!ReadFloorsInput(*Path, *Input, &Reason))
            return Trouble(Reason);
    if (!ReadToolPalette(PalettePath, Palette, &Reason))
        return Trouble(Reason);
    const TFloorSet *BaseSet = &BaseInput->Set;
    const TFloorSet *OursSet = &OursInput->Set;
    const TFloorSet *TheirsSet = &TheirsInput->Set;
    // Bytes past the data of any side are in no result; each is told on its line.
    QStringList Notices;
    for (const auto &[Path, Input] :
         {std::pair{&Base, BaseInput.get()}, {&Ours, OursInput.get()}, {&Theirs, TheirsInput.get()}})
        if (const QString Notice = DroppedTailNotice(*Path, *Input, Target); !Notice.isEmpty())
            Notices.append(Notice);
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

    QStringList Lines = Notices;
    for (const TMergeConflict &Conflict : Report.Conflicts)
        Lines.append(DescribeConflict(Conflict));
    if (Report.clean())
        return {ExitSuccess, {}, Lines.join(u'\n')};
    return {.Status = ExitSuccess, .Output = {}, .Message = Lines.join(u'\n'), .Differs = true};
}
