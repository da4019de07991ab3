/*
 * Runs the diff, textconv and merge commands on FLOORS files. Each command reads all of its inputs
 * and the palette first and fails with the reader's one-line reason. It then compares, renders as
 * text or merges through the core functions. The large sets are allocated on the heap through
 * NewInput and NewSet. Diff and merge report a "no" answer through Differs rather than through the
 * status. Merge writes its result and, when asked, a review picture; it puts neither file in place
 * unless both were written.
 */
#include "VersionControlCommands.h"

#include "FileAccess.h"
#include "FloorSet.h"
#include "FloorsDiff.h"
#include "FloorsMerge.h"
#include "FloorsReview.h"
#include "Imaging.h"
#include "Palette.h"
#include "Replacement.h"

#include <QFileInfo>

#include <memory>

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
    // Reading stops at the first failure, so Error holds only that one reason; B is not read when
    // A fails.
    if (!ReadFloorsInput(A, *InputA, &Error) || !ReadFloorsInput(B, *InputB, &Error)
        || !ReadToolPalette(PalettePath, Palette, &Error))
        return Trouble(Error);
    const TFloorSet *SetA = &InputA->Set;
    const TFloorSet *SetB = &InputB->Set;

    const std::vector<TSlotDifference> Differences = CompareFloorSets(*SetA, *SetB);
    // The picture is written before the report is returned, so failing to write it makes the
    // command fail even when the two sets differ.
    if (!PicturePath.isEmpty()) {
        QString Reason;
        // If the review picture could not be allocated, Drawn throws, so a null picture never
        // reaches the PNG writer.
        if (!WritePngFile(Drawn(DiffReviewPicture(*SetA, *SetB, Palette)), PicturePath, &Reason,
                          TReplaceMode::WholeFileOnly))
            return Trouble(PicturePath + u": "_s + Reason);
    }
    // Differs is true whenever at least one slot differs; the tool turns that into exit 1.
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
    // Textconv writes no file; the text form goes only to standard output.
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
    // The three sides are read as base, ours, then theirs, all before the palette, so the first
    // file that cannot be read supplies the reason.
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
    // Each notice compares one side's file size against Target, so the notices are gathered before
    // anything is written.
    for (const auto &[Path, Input] :
         {std::pair{&Base, BaseInput.get()}, {&Ours, OursInput.get()}, {&Theirs, TheirsInput.get()}})
        if (const QString Notice = DroppedTailNotice(*Path, *Input, Target); !Notice.isEmpty())
            Notices.append(Notice);
    // Target is checked before merging, so an output that cannot be replaced fails before any
    // merge work is done.
    if (!IsReplaceableFile(Target, &Reason))
        return Trouble(Target + u": "_s + Reason);

    const auto Merged = NewSet();
    // Conflicts do not stop the write; the merged set is written even when the report lists
    // conflicts.
    const TMergeReport Report = MergeFloorSets(*BaseSet, *OursSet, *TheirsSet, Palette, *Merged);

    // The picture and the result are written beside their targets, then put
    // in place together (CommitReplacements): both or neither.
    if (PicturePath.isEmpty()) {
        if (!Merged->WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly))
            return Trouble(Target + u": "_s + Reason);
    } else {
        // Both files are opened and fully written beside their targets first; an error before
        // CommitReplacements returns with neither target changed, and Failed names whichever
        // target the commit could not place.
        TReplacementFile PictureFile(PicturePath);
        TReplacementFile Result(Target);
        if (!OpenReplacement(PictureFile, &Reason, TReplaceMode::WholeFileOnly)
            || !WritePngInto(Drawn(MergeReviewPicture(*BaseSet, *OursSet, *TheirsSet, *Merged, Report, Palette)),
                             PictureFile, &Reason))
            return Trouble(PicturePath + u": "_s + Reason);
        if (!OpenReplacement(Result, &Reason, TReplaceMode::WholeFileOnly) || !Merged->WriteInto(Result, &Reason))
            return Trouble(Target + u": "_s + Reason);
        QString Failed;
        if (!CommitReplacements(PictureFile, Result, &Reason, &Failed))
            return Trouble(Failed + u": "_s + Reason);
    }

    // The message lists the dropped-tail notices first, then one line for each conflict.
    QStringList Lines = Notices;
    for (const TMergeConflict &Conflict : Report.Conflicts)
        Lines.append(DescribeConflict(Conflict));
    // A clean merge returns only the notices; otherwise Differs marks "conflicts remain", which
    // gives exit 1.
    if (Report.clean())
        return {ExitSuccess, {}, Lines.join(u'\n')};
    return {.Status = ExitSuccess, .Output = {}, .Message = Lines.join(u'\n'), .Differs = true};
}
