#include "FloorsTool.h"
#include "Remap.h"

using namespace Qt::StringLiterals;

TToolResult RunRemap(const TDocumentArgs &Args, const TRemapTable &Table, std::optional<int> Slot)
{
    TFloorsInput Input;
    QString Reason;
    if (!ReadFloorsInput(Args.FloorsPath, Input, &Reason))
        return {ExitFailure, {}, Reason};
    TFloorSet &Set = Input.Set;
    // The same entry-for-entry change as the window's Remap Colours, so the
    // two give the same bytes.
    for (int i = 0; i < SlotCount; ++i)
        if (!Slot || *Slot == i)
            RemapPixels(Set.Textures[i].Pixels, Table);
    const QString Target = Args.OutputPath.isEmpty() ? Args.FloorsPath : Args.OutputPath;
    if (!Set.WriteFloors(Target, &Reason, TReplaceMode::WholeFileOnly))
        return {ExitFailure, {}, Target + u": "_s + Reason};
    return {ExitSuccess, {}, DroppedTailNotice(Args.FloorsPath, Input, Target)};
}
