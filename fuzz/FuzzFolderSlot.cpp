// Two pictures as one slot of an unpacked folder, as pack takes them: each is
// read like Tex0.png and Mips0.png and built into the slot against the block
// unpack wrote for slot 0 of the seed file. The input is a 4-byte
// little-endian length, that many bytes of the level 0 picture, and the
// levels picture after it.
#include "FolderSlots.h"
#include "FuzzSupport.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Manifest.h"
#include "PictureLimits.h"

#include <QCoreApplication>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication App(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

namespace {

// Slot 0 of the FLOORS file the seeds were unpacked from (fuzz/make-seeds.py):
// pixel (x, y) of every level is x + y, the trailer counts up from 0.
TFloorTexture SeedTexture()
{
    TFloorTexture Texture;
    for (int Level = 0; Level < MipLevelCount; ++Level)
        for (int y = 0; y < MipLevels[Level].Side; ++y)
            for (int x = 0; x < MipLevels[Level].Side; ++x)
                Texture.Pixels[PixelAddress(Level, x, y)] = static_cast<std::uint8_t>(x + y);
    for (int b = 0; b < TrailerBytes; ++b)
        Texture.Trailer[b] = static_cast<std::uint8_t>(b);
    return Texture;
}

// Large headers are the picture harness's business; here they would only
// spend the memory limit.
bool ClaimsTooMuch(const QString &Path)
{
    const QSize Claimed = QImageReader(Path).size();
    return IsWithinPictureBound(Claimed) && qint64(Claimed.width()) * Claimed.height() > qint64(1024) * 1024;
}

bool IndicesEqual(const QImage &Picture, int X, int Side, const std::uint8_t *Indices)
{
    std::uint8_t Read[TileSide * TileSide];
    TakeIndices(Picture, X, 0, Side, Read);
    return std::memcmp(Read, Indices, static_cast<std::size_t>(Side * Side)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static const QString TexPath = FuzzFilePath("Tex0.png");
    static const QString MipsPath = FuzzFilePath("Mips0.png");
    static const TPalette Palette = [] {
        TPalette Default;
        ResetPalette(Default);
        return Default;
    }();
    static const TFloorTexture Seed = SeedTexture();
    static const TSlotEntry Entry = SlotEntryOf(Seed, 0, Palette);

    if (Size < 4)
        return 0;
    const std::size_t TexSize = std::size_t(Data[0]) | std::size_t(Data[1]) << 8 | std::size_t(Data[2]) << 16
        | std::size_t(Data[3]) << 24;
    if (TexSize > Size - 4)
        return 0;
    WriteFuzzFile(TexPath, Data + 4, TexSize);
    WriteFuzzFile(MipsPath, Data + 4 + TexSize, Size - 4 - TexSize);
    if (ClaimsTooMuch(TexPath) || ClaimsTooMuch(MipsPath))
        return 0;
    // Read as pack reads them: only the part a slot takes.
    TSlotPicture Level0Read;
    TSlotPicture LevelsRead;
    if (!ReadSlotPicture(TexPath, QSize(TileSide, TileSide), {}, Level0Read)
        || !ReadSlotPicture(MipsPath, QSize(LevelsPictureWidth, LevelsPictureHeight), {}, LevelsRead))
        return 0;
    const QImage &Level0Picture = Level0Read.Picture;
    const QImage &LevelsPicture = LevelsRead.Picture;
    if (Level0Picture.isNull() || LevelsPicture.isNull())
        return 0;

    TSlotPixels Pixels = Seed.Pixels;
    const TSlotTaking Taking = BuildSlot(Pixels, Level0Read, LevelsRead, Entry, Palette, {});

    if (Taking.Level0 == TPictureTaking::Exact) {
        FuzzRequire(IndicesEqual(Level0Picture, 0, TileSide, Pixels.data()),
                    "an exact level 0 picture did not give its indices");
        FuzzRequire(Level0Read.Size == QSize(TileSide, TileSide), "a picture of another size counted as exact");
    }
    const bool Level0AsUnpacked = std::memcmp(Pixels.data(), Seed.Pixels.data(), TileSide * TileSide) == 0;
    if (Taking.Levels == TPictureTaking::Exact) {
        const bool LevelsAsUnpacked = IndicesEqual(LevelsPicture, 0, 32, Seed.Pixels.data() + MipLevels[1].FirstByte)
            && IndicesEqual(LevelsPicture, 32, 16, Seed.Pixels.data() + MipLevels[2].FirstByte)
            && IndicesEqual(LevelsPicture, 48, 8, Seed.Pixels.data() + MipLevels[3].FirstByte);
        // Nothing changed: the slot comes back byte for byte.
        if (Level0AsUnpacked && LevelsAsUnpacked)
            FuzzRequire(Pixels == Seed.Pixels, "an unchanged slot did not come back as it was");
    }
    // The levels are the levels picture's, or a rebuild of level 0 as built:
    // nothing else.
    if (Taking.Levels == TPictureTaking::Exact) {
        const bool FromPicture = IndicesEqual(LevelsPicture, 0, 32, Pixels.data() + MipLevels[1].FirstByte)
            && IndicesEqual(LevelsPicture, 32, 16, Pixels.data() + MipLevels[2].FirstByte)
            && IndicesEqual(LevelsPicture, 48, 8, Pixels.data() + MipLevels[3].FirstByte);
        TSlotPixels Rebuilt = Pixels;
        RebuildMipLevels(Rebuilt, Palette);
        FuzzRequire(FromPicture || Rebuilt == Pixels, "levels that are neither the picture's nor a rebuild");
    }
    return 0;
}
