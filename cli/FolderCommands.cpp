#include "FloorsTool.h"
#include "FolderForm.h"

#include <QDir>

using namespace Qt::StringLiterals;

TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder)
{
    // The target is judged first: a wrong folder is a usage error whatever the inputs.
    if (const TOutcome Check = CheckUnpackTarget(Folder); !Check)
        return FromOutcome(Check);

    TFloorsInput Input;
    TPalette Palette;
    QString Error;
    if (!ReadFloorsInput(FloorsPath, Input, &Error) || !ReadToolPalette(PalettePath, Palette, &Error))
        return {ExitFailure, {}, Error};
    if (const TOutcome Outcome = UnpackToFolder(Input.Set, Palette, Folder); !Outcome)
        return FromOutcome(Outcome);
    return {ExitSuccess, {}, DroppedTailNotice(FloorsPath, Input, QDir::cleanPath(Folder))};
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
