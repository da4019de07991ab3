#include "FloorsTool.h"
#include "FolderForm.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

TToolResult FromFolderError(const TFolderError &Error)
{
    return {Error.TargetRefused ? ExitUsage : ExitFailure, {}, Error.Message};
}

} // namespace

TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder)
{
    // The target is judged first: a wrong folder is a usage error whatever the inputs.
    TFolderError Error;
    if (!CheckUnpackTarget(Folder, &Error))
        return FromFolderError(Error);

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

    if (!UnpackToFolder(Set, Palette, Folder, &Error))
        return FromFolderError(Error);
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
    TFolderError Error;
    QString Notice;
    if (!PackFromFolder(Folder, PalettePath, Options, Set, &Error, &Notice))
        return FromFolderError(Error);
    // The only write, and a safe one: a failure leaves FLOORS as it was.
    QString Reason;
    if (!Set.WriteFloors(FloorsPath, &Reason, TReplaceMode::WholeFileOnly))
        return {ExitFailure, {}, FloorsPath + u": "_s + Reason};
    return {ExitSuccess, {}, Notice};
}
