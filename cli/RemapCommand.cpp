#include "FloorsTool.h"
#include "Remap.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TToolResult RunRemap(const TDocumentArgs &Args, const TRemapTable &Table, std::optional<int> Slot)
{
    TFloorSet Set;
    QString Reason;
    if (!Set.ReadFloors(Args.FloorsPath, &Reason))
        return {ExitFailure, {}, Args.FloorsPath + u": "_s + Reason};
    const qint64 FileSize = QFileInfo(Args.FloorsPath).size();
    // The same entry-for-entry change as the window's Remap Colours, so the
    // two give the same bytes.
    for (int i = 0; i < SlotCount; ++i)
        if (!Slot || *Slot == i)
            RemapPixels(Set.Textures[i].Pixels, Table);
    const QString Target = Args.OutputPath.isEmpty() ? Args.FloorsPath : Args.OutputPath;
    if (!Set.WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly))
        return {ExitFailure, {}, Target + u": "_s + Reason};
    TToolResult Result;
    if (FileSize > FloorsFileBytes)
        Result.Message = u"%1: warning: the last %2 bytes lie beyond the data and were not written to %3"_s
                             .arg(Args.FloorsPath)
                             .arg(FileSize - FloorsFileBytes)
                             .arg(Target);
    return Result;
}
