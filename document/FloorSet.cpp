#include "FloorSet.h"

#include "SaveTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <vector>

void TFloorSet::RevertTexture(int Index)
{
    TFloorTexture &Texture = Textures[Index];
    Texture.Pixels = Texture.LoadedPixels;
    Flags[Index] = LoadedFlags[Index];
}

void TFloorSet::SerializeTo(std::uint8_t *Out) const
{
    Out = std::copy(Flags.begin(), Flags.end(), Out);
    for (const TFloorTexture &Texture : Textures) {
        Out = std::copy(Texture.Pixels.begin(), Texture.Pixels.end(), Out);
        Out = std::copy(Texture.Trailer.begin(), Texture.Trailer.end(), Out);
    }
}

void TFloorSet::LoadFromImage(const std::uint8_t *Image)
{
    std::copy_n(Image, FlagBytes, Flags.begin());
    LoadedFlags = Flags;
    Image += FlagBytes;
    for (TFloorTexture &Texture : Textures) {
        std::copy_n(Image, SlotPixelBytes, Texture.Pixels.begin());
        std::copy_n(Image + SlotPixelBytes, TrailerBytes, Texture.Trailer.begin());
        Texture.LoadedPixels = Texture.Pixels;
        Image += SlotRecordBytes;
    }
}

bool TFloorSet::ReadFloors(const QString &Path)
{
    // Only regular files: opening a FIFO or a device could block or never end.
    if (!QFileInfo(Path).isFile())
        return false;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return false;

    // The file is read whole before anything in the set changes, so a short or
    // unreadable file cannot leave a mixture of two documents behind.
    std::vector<std::uint8_t> Image(FloorsFileBytes);
    qint64 Got = 0;
    while (Got < FloorsFileBytes) {
        const qint64 N = File.read(reinterpret_cast<char *>(Image.data()) + Got, FloorsFileBytes - Got);
        if (N <= 0)
            return false;
        Got += N;
    }
    LoadFromImage(Image.data());
    return true;
}

bool TFloorSet::WriteFloors(const QString &Path) const
{
    if (!IsReplaceableFile(Path))
        return false;
    std::vector<std::uint8_t> Image(FloorsFileBytes);
    SerializeTo(Image.data());

    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    if (File.write(reinterpret_cast<const char *>(Image.data()), FloorsFileBytes) != FloorsFileBytes) {
        File.cancelWriting();
        return false;
    }
    return File.commit();
}
