// Three FLOORS files, made from the input, through the three-way merge: each
// file is read from a real file as the merge driver reads it, and the result
// must follow the rules byte for byte. The input is three patches, split at
// the first two 0xFF 0xFF pairs: base, ours, theirs. Each patch is a run of
// 4-byte records (slot, offset high, offset low, value) over a set whose
// levels 1-3 are rebuilds, so that the rebuild rule gets reached; slots are
// taken modulo 4 and offsets modulo 5505 (5504 is the flag), so that the
// sides meet often. Ours and theirs are patched on top of the patched base.
#include "FloorSet.h"
#include "FloorsMerge.h"
#include "FuzzSupport.h"
#include "Imaging.h"
#include "Palette.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int PatchedSlots = 4;
constexpr int FlagOffset = SlotRecordBytes; // the record's bytes, then the flag

std::uint8_t &ByteOf(TFloorSet &Set, int Slot, int Offset)
{
    if (Offset == FlagOffset)
        return Set.Flags[Slot];
    if (Offset >= SlotPixelBytes)
        return Set.Textures[Slot].Trailer[Offset - SlotPixelBytes];
    return Set.Textures[Slot].Pixels[Offset];
}

void Patch(TFloorSet &Set, const std::uint8_t *Data, std::size_t Size)
{
    for (std::size_t i = 0; i + 4 <= Size; i += 4) {
        const int Slot = Data[i] % PatchedSlots;
        const int Offset = ((Data[i + 1] << 8) | Data[i + 2]) % (FlagOffset + 1);
        ByteOf(Set, Slot, Offset) = Data[i + 3];
    }
}

// Where the input splits into its three patches.
std::vector<std::pair<std::size_t, std::size_t>> Split(const std::uint8_t *Data, std::size_t Size)
{
    std::vector<std::pair<std::size_t, std::size_t>> Parts;
    std::size_t Start = 0;
    for (std::size_t i = 0; i + 1 < Size && Parts.size() < 2; ++i)
        if (Data[i] == 0xFF && Data[i + 1] == 0xFF) {
            Parts.emplace_back(Start, i - Start);
            Start = i + 2;
            ++i;
        }
    Parts.emplace_back(Start, Size - Start);
    while (Parts.size() < 3)
        Parts.emplace_back(Size, 0);
    return Parts;
}

void ThroughFile(TFloorSet &Set, const QString &Path)
{
    QByteArray Bytes(FloorsFileBytes, Qt::Uninitialized);
    Set.SerializeTo(
        std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Bytes.data()), FloorsFileBytes));
    WriteFuzzFile(Path, reinterpret_cast<const std::uint8_t *>(Bytes.constData()), std::size_t(Bytes.size()));
    Set = TFloorSet();
    FuzzRequire(Set.ReadFloors(Path), "a FLOORS file just written could not be read");
}

bool IsRebuild(const TSlotPixels &Pixels, const TPalette &Palette)
{
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    return Rebuilt == Pixels;
}

bool SameLevel0(const TSlotPixels &A, const TSlotPixels &B)
{
    return std::equal(A.begin(), A.begin() + MipLevels[1].FirstByte, B.begin());
}

bool SameSlot(const TFloorSet &A, const TFloorSet &B, int Slot)
{
    return A.Flags[Slot] == B.Flags[Slot] && A.Textures[Slot].Pixels == B.Textures[Slot].Pixels
        && A.Textures[Slot].Trailer == B.Textures[Slot].Trailer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static const QString Paths[3] = {FuzzFilePath("BASE"), FuzzFilePath("OURS"), FuzzFilePath("THEIRS")};
    static const TPalette Palette = [] {
        TPalette P;
        ResetPalette(P);
        return P;
    }();
    static const auto Start = [] {
        auto Set = std::make_unique<TFloorSet>();
        for (int i = 0; i < SlotCount; ++i) {
            for (int b = 0; b < MipLevels[1].FirstByte; ++b)
                Set->Textures[i].Pixels[b] = static_cast<std::uint8_t>((b / 64 / 8 + b % 64 / 8 + i) * 37);
            RebuildMipLevels(Set->Textures[i].Pixels, Palette);
            Set->Flags[i] = static_cast<std::uint8_t>(i);
        }
        return Set;
    }();

    const auto Parts = Split(Data, Size);
    auto Base = std::make_unique<TFloorSet>(*Start);
    Patch(*Base, Data + Parts[0].first, Parts[0].second);
    auto Ours = std::make_unique<TFloorSet>(*Base);
    Patch(*Ours, Data + Parts[1].first, Parts[1].second);
    auto Theirs = std::make_unique<TFloorSet>(*Base);
    Patch(*Theirs, Data + Parts[2].first, Parts[2].second);
    ThroughFile(*Base, Paths[0]);
    ThroughFile(*Ours, Paths[1]);
    ThroughFile(*Theirs, Paths[2]);

    auto Result = std::make_unique<TFloorSet>();
    const TMergeReport Report = MergeFloorSets(*Base, *Ours, *Theirs, Palette, *Result);

    // Only the patched slots can differ; every other slot is ours as it was.
    for (int Slot = PatchedSlots; Slot < SlotCount; ++Slot)
        FuzzRequire(SameSlot(*Result, *Ours, Slot), "a slot no side changed differs from ours");
    std::size_t Next = 0; // the next conflict of the report
    for (int Slot = 0; Slot < PatchedSlots; ++Slot) {
        const TSlotPixels &O = Ours->Textures[Slot].Pixels;
        const TSlotPixels &T = Theirs->Textures[Slot].Pixels;
        const TSlotPixels &B = Base->Textures[Slot].Pixels;
        const bool BothChanged = !SameSlot(*Base, *Ours, Slot) && !SameSlot(*Base, *Theirs, Slot)
            && !SameSlot(*Ours, *Theirs, Slot);
        const bool Rebuilt = BothChanged && !SameLevel0(B, O) && !SameLevel0(B, T) && IsRebuild(O, Palette)
            && IsRebuild(T, Palette);
        int Clashes = 0;
        bool FlagClash = false;
        for (int Offset = 0; Offset <= FlagOffset; ++Offset) {
            const bool InMips = Offset >= MipLevels[1].FirstByte && Offset < SlotPixelBytes;
            const std::uint8_t Got = ByteOf(*Result, Slot, Offset);
            if (Rebuilt && InMips)
                continue; // checked as a whole below
            const std::uint8_t Bb = ByteOf(*Base, Slot, Offset);
            const std::uint8_t Ob = ByteOf(*Ours, Slot, Offset);
            const std::uint8_t Tb = ByteOf(*Theirs, Slot, Offset);
            const std::uint8_t Want = (Ob == Tb || Tb == Bb) ? Ob : (Ob == Bb ? Tb : Ob);
            FuzzRequire(Got == Want, "a merged byte breaks the three-way rule");
            if (BothChanged && Ob != Tb && Tb != Bb && Ob != Bb) {
                if (Offset == FlagOffset)
                    FlagClash = true;
                else
                    ++Clashes;
            }
        }
        if (Rebuilt) {
            TSlotPixels Expected = Result->Textures[Slot].Pixels;
            RebuildMipLevels(Expected, Palette);
            FuzzRequire(Expected == Result->Textures[Slot].Pixels, "levels 1-3 are not the merged level 0's rebuild");
        }
        const bool Conflict = Clashes != 0 || FlagClash;
        FuzzRequire(Conflict == (Next < Report.Conflicts.size() && Report.Conflicts[Next].Slot == Slot),
                    "the report's conflicts are not the slots with clashes");
        if (Conflict) {
            const TMergeConflict &C = Report.Conflicts[Next++];
            FuzzRequire(C.Flag == FlagClash, "the flag clash is misreported");
            FuzzRequire(int(C.Pixels.size()) + C.TrailerBytes == Clashes, "the clash count is wrong");
        }
    }
    FuzzRequire(Next == Report.Conflicts.size(), "the report names more slots than clash");

    // Merging a side with itself changes nothing; with an unchanged other side, takes it.
    auto Again = std::make_unique<TFloorSet>();
    FuzzRequire(MergeFloorSets(*Base, *Ours, *Base, Palette, *Again).clean(), "an unchanged theirs clashed");
    for (int Slot = 0; Slot < PatchedSlots; ++Slot)
        FuzzRequire(SameSlot(*Again, *Ours, Slot), "merging an unchanged theirs changed ours");
    FuzzRequire(MergeFloorSets(*Base, *Base, *Theirs, Palette, *Again).clean(), "an unchanged ours clashed");
    for (int Slot = 0; Slot < PatchedSlots; ++Slot)
        FuzzRequire(SameSlot(*Again, *Theirs, Slot), "merging an unchanged ours did not take theirs");
    return 0;
}
