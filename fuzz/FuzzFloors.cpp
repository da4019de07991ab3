// Any bytes as a FLOORS file: the read succeeds exactly when the file holds a
// whole set, a failed read leaves the set as it was, and a successful one
// writes back the file's first 352320 bytes unchanged.
#include "FloorSet.h"
#include "FuzzSupport.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// A set that differs from every plausible file, so "unchanged" means something.
TFloorSet PatternedSet()
{
    TFloorSet Set;
    for (int i = 0; i < SlotCount; ++i) {
        Set.Flags[i] = static_cast<std::uint8_t>(i * 7 + 1);
        Set.LoadedFlags[i] = static_cast<std::uint8_t>(i * 5 + 3);
        TFloorTexture &Texture = Set.Textures[i];
        for (int b = 0; b < SlotPixelBytes; ++b) {
            Texture.Pixels[b] = static_cast<std::uint8_t>(b * 31 + i);
            Texture.LoadedPixels[b] = static_cast<std::uint8_t>(b * 17 + i + 1);
        }
        for (int b = 0; b < TrailerBytes; ++b)
            Texture.Trailer[b] = static_cast<std::uint8_t>(0xA5 ^ (b + i));
    }
    return Set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static const QString InputPath = FuzzFilePath("FLOORS.in");
    static const QString OutputPath = FuzzFilePath("FLOORS.out");
    static const TFloorSet Before = PatternedSet();
    static TFloorSet Set;

    WriteFuzzFile(InputPath, Data, Size);
    Set = Before;
    const bool Read = Set.ReadFloors(InputPath);
    FuzzRequire(Read == (Size >= static_cast<std::size_t>(FloorsFileBytes)),
                "ReadFloors must succeed exactly for files of 352320 bytes or more");
    if (!Read) {
        FuzzRequire(Set == Before, "a failed read changed the set");
        return 0;
    }

    FuzzRequire(Set.LoadedFlags == Set.Flags, "the loaded flags differ from the flags read");
    for (const TFloorTexture &Texture : Set.Textures)
        FuzzRequire(Texture.LoadedPixels == Texture.Pixels, "the loaded copy differs from the pixels read");

    FuzzRequire(Set.WriteFloors(OutputPath), "writing a set just read failed");
    QFile Written(OutputPath);
    FuzzRequire(Written.open(QIODevice::ReadOnly), "cannot open the file just written");
    const QByteArray Bytes = Written.readAll();
    FuzzRequire(Bytes.size() == FloorsFileBytes, "the written file is not 352320 bytes");
    FuzzRequire(std::memcmp(Bytes.constData(), Data, FloorsFileBytes) == 0,
                "the written file differs from the file read");
    return 0;
}
