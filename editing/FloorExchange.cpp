/*
 * Moves one floor slot between sets and between editors as a TWholeFloor. TakeWholeFloor copies a
 * slot's levels, trailer and flag together with the palette it is drawn in. PlaceWholeFloor writes
 * these back into a slot, remapping indices through ClosestColourTable when asked to. FloorToBytes
 * and FloorFromBytes give the fixed-size byte form, and FloorFromBytes checks magic, version, size
 * and palette before it touches the caller's floor.
 */
#include "FloorExchange.h"

#include "FileAccess.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

// This is compared with memcmp over exactly MagicBytes, so the literal's terminating zero is never
// written or checked.
constexpr char Magic[] = "VORRELFL";
constexpr int MagicBytes = 8;

QString Tr(const char *Text)
{
    return QCoreApplication::translate("TFloorExchange", Text);
}

} // namespace

TWholeFloor TakeWholeFloor(const TFloorSet &Set, int Slot, const TPalette &Palette)
{
    TWholeFloor Floor;
    Floor.Pixels = Set.Textures[Slot].Pixels;
    Floor.Trailer = Set.Textures[Slot].Trailer;
    Floor.Flag = Set.Flags[Slot];
    Floor.Palette = Palette;
    return Floor;
}

TRemapTable ClosestColourTable(const TPalette &From, const TPalette &To)
{
    // Table[Entry] holds an index into To, so applying the table turns numbers drawn in From into
    // numbers of To.
    TRemapTable Table{};
    for (int Entry = 0; Entry < PaletteSize; ++Entry)
        Table[Entry] = FindClosestColor(To, From.Red[Entry], From.Green[Entry], From.Blue[Entry]);
    return Table;
}

void PlaceWholeFloor(TFloorSet &Set, int Slot, const TWholeFloor &Floor, const TPalette &Palette, TFloorColours Colours)
{
    // With Keep, or with equal palettes, the indices are copied untouched. Only Match across
    // different palettes remaps, and then it remaps all four levels, because Pixels holds them
    // all.
    TFloorTexture &Texture = Set.Textures[Slot];
    Texture.Pixels = Floor.Pixels;
    Texture.Trailer = Floor.Trailer;
    Set.Flags[Slot] = Floor.Flag;
    // A pixel's colour is its entry's colour, so matching entries is matching every pixel.
    if (Colours == TFloorColours::Match && Floor.Palette != Palette)
        RemapPixels(Texture.Pixels, ClosestColourTable(Floor.Palette, Palette));
}

void TakeFloors(TFloorSet &Target, const TPalette &TargetPalette, const TFloorSet &Source,
                const TPalette &SourcePalette, int First, int Last, int At)
{
    // Slot First lands at At and each later slot one further on, so First 10, Last 12, At 40 fills
    // slots 40, 41 and 42.
    for (int Slot = First; Slot <= Last; ++Slot)
        PlaceWholeFloor(Target, At + (Slot - First), TakeWholeFloor(Source, Slot, SourcePalette), TargetPalette,
                        TFloorColours::Match);
}

QByteArray FloorToBytes(const TWholeFloor &Floor)
{
    QByteArray Bytes;
    // The parts add up to 8 + 1 + 5440 + 1 + 64 + 768 = 6282 bytes, so the reserve is exact.
    Bytes.reserve(FloorBytesSize);
    Bytes.append(Magic, MagicBytes);
    Bytes.append(static_cast<char>(FloorBytesVersion));
    Bytes.append(reinterpret_cast<const char *>(Floor.Pixels.data()), SlotPixelBytes);
    Bytes.append(static_cast<char>(Floor.Flag));
    Bytes.append(reinterpret_cast<const char *>(Floor.Trailer.data()), TrailerBytes);
    for (int Entry = 0; Entry < PaletteSize; ++Entry) {
        Bytes.append(static_cast<char>(Floor.Palette.Red[Entry]));
        Bytes.append(static_cast<char>(Floor.Palette.Green[Entry]));
        Bytes.append(static_cast<char>(Floor.Palette.Blue[Entry]));
    }
    return Bytes;
}

bool FloorFromBytes(const QByteArray &Bytes, TWholeFloor &Floor, QString *Error)
{
    if (Bytes.size() < MagicBytes + 1 || std::memcmp(Bytes.constData(), Magic, MagicBytes) != 0)
        return FailWith(Error, Tr("the data is not a floor"));
    // The version is checked before the size, so data of another version is refused for its
    // version, whatever its length.
    const int Version = static_cast<std::uint8_t>(Bytes[MagicBytes]);
    if (Version != FloorBytesVersion)
        return FailWith(Error, Tr("the floor is in format version %1, which this editor does not know").arg(Version));
    if (Bytes.size() != FloorBytesSize)
        return FailWith(Error, Tr("the floor is %1 bytes long, not %2").arg(Bytes.size()).arg(FloorBytesSize));
    // Reading starts at offset 9, just after the magic and the version byte, and follows the order
    // FloorToBytes writes in.
    const auto *At = reinterpret_cast<const std::uint8_t *>(Bytes.constData()) + MagicBytes + 1;
    // Read is filled aside, so a refusal in the palette loop leaves the caller's Floor unchanged.
    TWholeFloor Read;
    std::copy_n(At, SlotPixelBytes, Read.Pixels.begin());
    At += SlotPixelBytes;
    Read.Flag = *At++;
    std::copy_n(At, TrailerBytes, Read.Trailer.begin());
    At += TrailerBytes;
    for (int Entry = 0; Entry < PaletteSize; ++Entry) {
        // The palette is read as 256 red, green, blue triples. A value such as 252 passes the test
        // below, while 253 refuses the whole floor.
        const std::uint8_t Red = *At++;
        const std::uint8_t Green = *At++;
        const std::uint8_t Blue = *At++;
        // Every palette the editor holds has 6-bit colours; anything else was not made by it.
        if (Red % 4 != 0 || Green % 4 != 0 || Blue % 4 != 0)
            return FailWith(Error, Tr("palette entry %1 of the floor is not a 6-bit colour").arg(Entry));
        Read.Palette.Red[Entry] = Red;
        Read.Palette.Green[Entry] = Green;
        Read.Palette.Blue[Entry] = Blue;
    }
    Floor = Read;
    return true;
}
