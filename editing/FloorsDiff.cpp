/*
 * Compares two floor sets slot by slot and writes a stable text form of one set. CompareFloorSets
 * screens each slot with the cheap SlotDiffers and only then counts differing bytes with
 * CompareSlot, which splits the pixels at the first byte of level 1. DescribeDifference and
 * DifferenceReport turn those counts into lines. SlotTextLine reduces a slot to hashes plus a
 * rebuilt or hand-made mark, and FloorsTextForm joins one such line per slot.
 */
#include "FloorsDiff.h"

#include "Imaging.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// This counts positions, not runs: bytes 1 2 3 against 1 9 9 give 2.
int CountDifferent(const std::uint8_t *A, const std::uint8_t *B, int Size)
{
    int Count = 0;
    for (int i = 0; i < Size; ++i)
        Count += A[i] != B[i] ? 1 : 0;
    return Count;
}

QString Counted(int Count, const QString &One, const QString &Many)
{
    // The singular is used only for exactly one, so 0 would read as plural, but DescribeDifference
    // passes only non-zero counts.
    return u"%1 %2"_s.arg(Count).arg(Count == 1 ? One : Many);
}

} // namespace

bool SlotDiffers(const TFloorSet &A, const TFloorSet &B, int Slot)
{
    const TFloorTexture &TA = A.Textures[Slot];
    const TFloorTexture &TB = B.Textures[Slot];
    return A.Flags[Slot] != B.Flags[Slot] || TA.Pixels != TB.Pixels || TA.Trailer != TB.Trailer;
}

TSlotDifference CompareSlot(const TFloorSet &A, const TFloorSet &B, int Slot)
{
    const TFloorTexture &TA = A.Textures[Slot];
    const TFloorTexture &TB = B.Textures[Slot];
    // Level 0 takes every byte before level 1 starts, so this offset is both its size and where
    // levels 1-3 begin.
    const int Level0Bytes = MipLevels[1].FirstByte;
    TSlotDifference D;
    D.Slot = Slot;
    D.Level0Pixels = CountDifferent(TA.Pixels.data(), TB.Pixels.data(), Level0Bytes);
    D.MipPixels = CountDifferent(TA.Pixels.data() + Level0Bytes, TB.Pixels.data() + Level0Bytes,
                                 SlotPixelBytes - Level0Bytes);
    D.TrailerBytes = CountDifferent(TA.Trailer.data(), TB.Trailer.data(), TrailerBytes);
    D.FlagBefore = A.Flags[Slot];
    D.FlagAfter = B.Flags[Slot];
    return D;
}

std::vector<TSlotDifference> CompareFloorSets(const TFloorSet &A, const TFloorSet &B)
{
    std::vector<TSlotDifference> Differences;
    for (int i = 0; i < SlotCount; ++i)
        if (SlotDiffers(A, B, i))
            Differences.push_back(CompareSlot(A, B, i));
    return Differences;
}

QString DescribeDifference(const TSlotDifference &D)
{
    // Each part appears only when its count or flag differs, so a slot whose only change is the
    // flag yields just the flag part.
    QStringList Parts;
    if (D.Level0Pixels != 0)
        Parts.append(u"level 0 "_s + Counted(D.Level0Pixels, u"pixel"_s, u"pixels"_s));
    if (D.MipPixels != 0)
        Parts.append(u"levels 1-3 "_s + Counted(D.MipPixels, u"pixel"_s, u"pixels"_s));
    if (D.FlagBefore != D.FlagAfter)
        Parts.append(u"flag %1 -> %2"_s.arg(D.FlagBefore).arg(D.FlagAfter));
    if (D.TrailerBytes != 0)
        Parts.append(u"trailer "_s + Counted(D.TrailerBytes, u"byte"_s, u"bytes"_s));
    return u"slot %1: "_s.arg(D.Slot) + Parts.join(u", "_s);
}

QString DifferenceReport(const std::vector<TSlotDifference> &Differences)
{
    if (Differences.empty())
        return u"the files are the same\n"_s;
    QString Text;
    for (const TSlotDifference &D : Differences)
        Text += DescribeDifference(D) + u'\n';
    Text += u"%1 of %2 floors differ\n"_s.arg(Differences.size()).arg(SlotCount);
    return Text;
}

QString ShortHash(const std::uint8_t *Bytes, int Size)
{
    // The SHA-256 digest is 32 bytes, or 64 hex digits, and left(16) keeps the first 8 bytes'
    // worth.
    const QByteArray Digest = QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(Bytes), Size),
                                                       QCryptographicHash::Sha256);
    return QString::fromLatin1(Digest.toHex().left(16));
}

QString SlotTextLine(const TFloorSet &Set, int Slot, const TPalette &Palette)
{
    const TFloorTexture &Texture = Set.Textures[Slot];
    const int Level0Bytes = MipLevels[1].FirstByte;
    // The rebuild works on a copy, so the set is untouched. The slot counts as rebuilt only if the
    // whole rebuilt copy equals the stored pixels byte for byte.
    TSlotPixels Rebuilt = Texture.Pixels;
    RebuildMipLevels(Rebuilt, Palette);
    const bool IsRebuild = Rebuilt == Texture.Pixels;
    const bool ZeroTrailer = std::all_of(Texture.Trailer.begin(), Texture.Trailer.end(),
                                         [](std::uint8_t Byte) { return Byte == 0; });
    // Slot and flag are padded with spaces to 2 and 3 characters, so slot 5 reads " 5" and the
    // columns line up from line to line.
    return u"slot %1 flag %2 level0 %3 levels1-3 %4 %5 trailer %6"_s.arg(Slot, 2)
        .arg(Set.Flags[Slot], 3)
        .arg(ShortHash(Texture.Pixels.data(), Level0Bytes))
        .arg(ShortHash(Texture.Pixels.data() + Level0Bytes, SlotPixelBytes - Level0Bytes))
        .arg(IsRebuild ? u"rebuilt"_s : u"hand-made"_s)
        .arg(ZeroTrailer ? u"zero"_s : ShortHash(Texture.Trailer.data(), TrailerBytes));
}

QString FloorsTextForm(const TFloorSet &Set, const TPalette &Palette)
{
    QString Text;
    for (int i = 0; i < SlotCount; ++i)
        Text += SlotTextLine(Set, i, Palette) + u'\n';
    return Text;
}
