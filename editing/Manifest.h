#pragma once

// floors.json, the folder form's manifest: what unpack writes into it and how
// pack reads and checks it.

#include "FloorSet.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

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

// The text of floors.json for these blocks, one per slot.
QByteArray ManifestText(const TManifestEntries &Entries);

// Checks the text of floors.json and fills Entries; on failure *ErrorString is the
// one line that says why, starting with Path (which is only named, never
// opened).
bool ParseManifest(const QByteArray &Text, const QString &Path, TManifestEntries &Entries,
                   QString *ErrorString = nullptr);

// Reads and checks floors.json at Path. Every reason names the file and,
// where one applies, the slot and the key.
bool ReadManifest(const QString &Path, TManifestEntries &Entries, QString *ErrorString = nullptr);
