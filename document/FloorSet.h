#pragma once

#include "FileAccess.h"
#include "Replacement.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// The FLOORS document: 64 texture slots, each a chain of four mip levels of
// palette indices, with a flag byte per slot and an opaque trailer per slot.

inline constexpr int SlotCount = 64;
inline constexpr int MipLevelCount = 4;
inline constexpr int SlotPixelBytes = 5440;
inline constexpr int TrailerBytes = 64;
inline constexpr int SlotRecordBytes = SlotPixelBytes + TrailerBytes;
inline constexpr int FlagBytes = SlotCount;
inline constexpr int FloorsFileBytes = FlagBytes + SlotCount * SlotRecordBytes; // 352320

// Slots are shown as tiles in rows of this many: slot i in column i mod 8, row i div 8.
inline constexpr int AtlasColumns = 8;

struct TMipLevel {
    int Side;
    int FirstByte;
};

inline constexpr std::array<TMipLevel, MipLevelCount> MipLevels{{
    {64, 0},
    {32, 4096},
    {16, 5120},
    {8, 5376},
}};

// The one rule for where pixel (x, y) of a mip level lives inside a slot's pixel bytes.
constexpr int PixelAddress(int level, int x, int y)
{
    return MipLevels[level].FirstByte + y * MipLevels[level].Side + x;
}

using TSlotPixels = std::array<std::uint8_t, SlotPixelBytes>;

// The bytes of one mip level of a slot, row after row, Side bytes each.
inline std::span<std::uint8_t> LevelBytes(TSlotPixels &Pixels, int Level)
{
    const TMipLevel &L = MipLevels[Level];
    return std::span<std::uint8_t>(Pixels).subspan(L.FirstByte, L.Side * L.Side);
}

inline std::span<const std::uint8_t> LevelBytes(const TSlotPixels &Pixels, int Level)
{
    const TMipLevel &L = MipLevels[Level];
    return std::span<const std::uint8_t>(Pixels).subspan(L.FirstByte, L.Side * L.Side);
}

struct TFloorTexture {
    TSlotPixels Pixels{};
    TSlotPixels LoadedPixels{}; // as last read; the source of Revert
    std::array<std::uint8_t, TrailerBytes> Trailer{};
    std::array<std::uint8_t, TrailerBytes> LoadedTrailer{}; // as last read

    friend bool operator==(const TFloorTexture &, const TFloorTexture &) = default;
};

// The data of a FLOORS file, a plain value: zero-filled at construction,
// which is also what Revert brings back before any file has been read. Where
// it came from and which slot is being worked on belong to whoever holds it.
struct TFloorSet {
    std::array<std::uint8_t, SlotCount> Flags{};
    std::array<std::uint8_t, SlotCount> LoadedFlags{};
    std::array<TFloorTexture, SlotCount> Textures{};

    // Copies the slot's loaded pixels (all four levels), flag and trailer back.
    void RevertTexture(int Index);

    // Reads a FLOORS file: its first 352320 bytes, a longer file being
    // accepted. On failure the set is left exactly as it was and the reason
    // goes to *ErrorString.
    bool ReadFloors(const QString &Path, QString *ErrorString = nullptr);

    // Writes the set to Path through a temporary file that replaces the target
    // only once everything is on disk, so a failure never damages an old file.
    // Mode says what happens where no temporary file can be made (OpenReplacement).
    bool WriteFloors(const QString &Path, QString *ErrorString = nullptr,
                     TReplaceMode Mode = TReplaceMode::InPlaceWhenFolderIsReadOnly) const;

    // Writes the file image into File, open for writing (a replacement that
    // its caller puts in place, with CommitReplacements for one written
    // together with another file).
    bool WriteInto(QFileDevice &File, QString *ErrorString = nullptr) const;

    // The 352320 bytes of the file image, and the inverse for complete images.
    void SerializeTo(std::span<std::uint8_t, FloorsFileBytes> Out) const;
    void LoadFromImage(std::span<const std::uint8_t, FloorsFileBytes> Image);

    friend bool operator==(const TFloorSet &, const TFloorSet &) = default;
};

struct TFreeFloorSet {
    void operator()(TFloorSet *Set) const noexcept;
};
using TZeroFloorSetPtr = std::unique_ptr<TFloorSet, TFreeFloorSet>;

// A zero-filled set on the heap whose 700 KB are not written up front: a
// fresh allocation's pages are zero already, and cost only once first used.
TZeroFloorSetPtr MakeZeroFloorSet();
