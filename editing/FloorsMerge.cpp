/*
 * Performs a three-way merge of floor sets slot by slot. MergeFloorSets starts from a copy of Ours
 * and leaves alone the slots where Theirs brings nothing new. It takes whole any slot that only
 * Theirs changed, and merges the rest byte by byte through MergeByte, collecting clashes in one
 * TMergeConflict per slot. Levels 1-3 are either merged the same way or rebuilt from the merged
 * level 0. DescribeConflict words one entry of the report.
 */
#include "FloorsMerge.h"

#include "Imaging.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One byte of a three-way merge; a byte changed differently on both sides
// keeps ours and counts as a conflict.
std::uint8_t MergeByte(std::uint8_t Base, std::uint8_t Ours, std::uint8_t Theirs, bool &Conflict)
{
    // The flag is cleared first, so a caller may reuse one flag across bytes. Base 5, ours 5,
    // theirs 9 gives 9; base 5, ours 7, theirs 9 gives 7 and a conflict.
    Conflict = false;
    if (Ours == Theirs || Theirs == Base)
        return Ours;
    if (Ours == Base)
        return Theirs;
    Conflict = true;
    return Ours;
}

bool SlotEqual(const TFloorSet &A, const TFloorSet &B, int Slot)
{
    return A.Flags[Slot] == B.Flags[Slot] && A.Textures[Slot].Pixels == B.Textures[Slot].Pixels
        && A.Textures[Slot].Trailer == B.Textures[Slot].Trailer;
}

void TakeSlot(const TFloorSet &From, int Slot, TFloorSet &Result)
{
    Result.Flags[Slot] = From.Flags[Slot];
    Result.Textures[Slot].Pixels = From.Textures[Slot].Pixels;
    Result.Textures[Slot].Trailer = From.Textures[Slot].Trailer;
}

bool IsRebuild(const TSlotPixels &Pixels, const TPalette &Palette)
{
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    return Rebuilt == Pixels;
}

bool Level0Equal(const TSlotPixels &A, const TSlotPixels &B)
{
    // Only level 0 is compared, so this tells whether a side drew new level 0 pixels, whatever it
    // did to levels 1-3.
    const auto LA = LevelBytes(A, 0);
    const auto LB = LevelBytes(B, 0);
    return std::equal(LA.begin(), LA.end(), LB.begin());
}

// Pixel bytes From to To (offsets within the slot) merged one by one.
void MergePixels(const TSlotPixels &Base, const TSlotPixels &Ours, const TSlotPixels &Theirs, int From, int To,
                 TSlotPixels &Result, TMergeConflict &Conflict)
{
    for (int i = From; i < To; ++i) {
        bool Clash = false;
        Result[i] = MergeByte(Base[i], Ours[i], Theirs[i], Clash);
        if (Clash)
            Conflict.Pixels.push_back(static_cast<std::uint16_t>(i));
    }
}

} // namespace

TMergeReport MergeFloorSets(const TFloorSet &Base, const TFloorSet &Ours, const TFloorSet &Theirs,
                            const TPalette &Palette, TFloorSet &Result)
{
    // Copying Ours first makes every slot, and the copies for Revert, ours by default. The loop
    // then overwrites only the slots where Theirs brings a change.
    Result = Ours;
    TMergeReport Report;
    for (int Slot = 0; Slot < SlotCount; ++Slot) {
        if (SlotEqual(Ours, Theirs, Slot) || SlotEqual(Base, Theirs, Slot))
            continue; // ours already
        if (SlotEqual(Base, Ours, Slot)) {
            TakeSlot(Theirs, Slot, Result);
            continue;
        }
        const TFloorTexture &B = Base.Textures[Slot];
        const TFloorTexture &O = Ours.Textures[Slot];
        const TFloorTexture &T = Theirs.Textures[Slot];
        TFloorTexture &R = Result.Textures[Slot];
        TMergeConflict Conflict;
        Conflict.Slot = Slot;

        // Conflict.Flag serves directly as MergeByte's clash flag.
        Result.Flags[Slot] = MergeByte(Base.Flags[Slot], Ours.Flags[Slot], Theirs.Flags[Slot], Conflict.Flag);
        for (int i = 0; i < TrailerBytes; ++i) {
            bool Clash = false;
            R.Trailer[i] = MergeByte(B.Trailer[i], O.Trailer[i], T.Trailer[i], Clash);
            Conflict.TrailerBytes += Clash ? 1 : 0;
        }

        const int Level0End = MipLevels[1].FirstByte;
        // Level 0 is merged first because the rebuild below reads the merged level 0 from
        // R.Pixels.
        MergePixels(B.Pixels, O.Pixels, T.Pixels, 0, Level0End, R.Pixels, Conflict);
        // A rebuild needs both sides to have changed level 0 and both to hold exact rebuilds. In
        // every other case levels 1-3 are merged byte by byte, and their clashes join the same
        // pixel list.
        const bool BothDrewLevel0 = !Level0Equal(B.Pixels, O.Pixels) && !Level0Equal(B.Pixels, T.Pixels);
        if (BothDrewLevel0 && IsRebuild(O.Pixels, Palette) && IsRebuild(T.Pixels, Palette))
            RebuildMipLevels(R.Pixels, Palette);
        else
            MergePixels(B.Pixels, O.Pixels, T.Pixels, Level0End, SlotPixelBytes, R.Pixels, Conflict);

        // A slot merged without any clash leaves no entry, so the report lists only slots with at
        // least one conflict.
        if (!Conflict.Pixels.empty() || Conflict.Flag || Conflict.TrailerBytes != 0)
            Report.Conflicts.push_back(std::move(Conflict));
    }
    return Report;
}

QString DescribeConflict(const TMergeConflict &Conflict)
{
    QStringList Parts;
    if (!Conflict.Pixels.empty())
        Parts.append(Conflict.Pixels.size() == 1 ? u"1 pixel"_s : u"%1 pixels"_s.arg(Conflict.Pixels.size()));
    if (Conflict.Flag)
        Parts.append(u"the flag"_s);
    if (Conflict.TrailerBytes != 0)
        Parts.append(Conflict.TrailerBytes == 1 ? u"1 trailer byte"_s
                                                : u"%1 trailer bytes"_s.arg(Conflict.TrailerBytes));
    // The last part is taken off so it can follow "and". Pixels, flag and trailer give "37 pixels,
    // the flag and 3 trailer bytes".
    QString What = Parts.takeLast();
    if (!Parts.isEmpty())
        What = Parts.join(u", "_s) + u" and "_s + What;
    return u"slot %1: %2 changed on both sides; kept ours"_s.arg(Conflict.Slot).arg(What);
}
