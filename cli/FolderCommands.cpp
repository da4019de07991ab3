#include "FloorsTool.h"
#include "FolderForm.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder)
{
    // The target is judged first: a wrong folder is a usage error whatever the inputs.
    if (const TOutcome Check = CheckUnpackTarget(Folder); !Check)
        return FromOutcome(Check);

    TFloorSet Set;
    QString Reason;
    if (!Set.ReadFloors(FloorsPath, &Reason))
        return {ExitFailure, {}, FloorsPath + u": "_s + Reason};
    const qint64 FileSize = QFileInfo(FloorsPath).size();
    TPalette Palette;
    if (PalettePath.isEmpty())
        ResetPalette(Palette);
    else if (!LoadPalette(Palette, PalettePath, &Reason))
        return {ExitFailure, {}, PalettePath + u": "_s + Reason};

    if (const TOutcome Outcome = UnpackToFolder(Set, Palette, Folder); !Outcome)
        return FromOutcome(Outcome);
    TToolResult Result;
    if (FileSize > FloorsFileBytes)
        Result.Message = u"%1: warning: the last %2 bytes lie beyond the data and are not in %3"_s.arg(FloorsPath)
                             .arg(FileSize - FloorsFileBytes)
                             .arg(QDir::cleanPath(Folder));
    return Result;
}

TToolResult RunPack(const QString &Folder, const QString &FloorsPath, const QString &PalettePath,
                    TImportOptions Options)
{
    TFloorSet Set;
    const TOutcome Outcome = PackFromFolder(Folder, PalettePath, Options, Set);
    if (!Outcome)
        return FromOutcome(Outcome);
    // The only write, and a safe one: a failure leaves FLOORS as it was.
    QString Reason;
    if (!Set.WriteFloors(FloorsPath, &Reason, TReplaceMode::WholeFileOnly))
        return {ExitFailure, {}, FloorsPath + u": "_s + Reason};
    return FromOutcome(Outcome);
}
