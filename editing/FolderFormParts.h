#pragma once

// The pieces of pack that read outside input on their own, for callers that
// take them one at a time (the fuzz harnesses) rather than a whole folder.

#include "FloorSet.h"
#include "FolderPictures.h"
#include "Palette.h"
#include "ScaleAndDither.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// One slot's block of floors.json. The hashes are SHA-256 in lower-case hex:
// of the picture's indices as unpack wrote them, and of the colours those
// indices showed (red, green, blue bytes per pixel, rows top to bottom). A
// block without colour hashes (a folder from before they were written) is
// judged by its indices alone.
struct TSlotEntry {
    int Flag = 0;
    std::array<std::uint8_t, TrailerBytes> Trailer{};
    QString Level0Hash;
    QString MipsHash;
    QString Level0ColoursHash;
    QString MipsColoursHash;
};

using TManifestEntries = std::array<TSlotEntry, SlotCount>;

// The block unpack writes for a slot with these pixels, flag and trailer.
TSlotEntry SlotEntryOf(const TFloorTexture &Texture, std::uint8_t Flag, const TPalette &Palette);

// Checks the text of floors.json and fills Entries; on failure the one line
// that says why, starting with Path (which is only named, never opened).
std::optional<QString> ParseManifest(const QByteArray &Text, const QString &Path, TManifestEntries &Entries);

// How the two pictures of a slot were taken: exactly by their indices, or
// matched by colour, and for the latter why.
enum class TPictureTaking {
    Exact,
    OtherPalette, // an 8-bit indexed picture whose colour table is not the palette
    NoPalette,    // a picture with no colour table (RGB, grey...)
    OtherSize,    // the palette as colour table, but not the size unpack writes
};

struct TSlotTaking {
    TPictureTaking Level0 = TPictureTaking::Exact;
    TPictureTaking Levels = TPictureTaking::Exact;
};

// Builds one slot's four levels from its two pictures as read and its block:
// level 0 from Level0Picture; levels 1-3 from LevelsPicture when its colours
// differ from the levels as unpacked, else rebuilt from level 0 when that
// changed, else as read.
TSlotTaking BuildSlot(TSlotPixels &Pixels, const QImage &Level0Picture, const QImage &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options);

// The same from pictures as pack reads them (FolderPictures.h): only their
// used part, with the whole picture's size, and level 0 fitted where --fit
// asks for it.
TSlotTaking BuildSlot(TSlotPixels &Pixels, const TSlotPicture &Level0, const TSlotPicture &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options);
