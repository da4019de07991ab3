#include "Fixtures.h"

#include <QByteArray>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void FillFloorSet(TFloorSet &Set)
{
    TBenchRandom Random(12345);
    for (int i = 0; i < SlotCount; ++i) {
        Set.Flags[i] = static_cast<std::uint8_t>(Random.Next());
        for (auto &Byte : Set.Textures[i].Pixels)
            Byte = static_cast<std::uint8_t>(Random.Next());
        for (auto &Byte : Set.Textures[i].Trailer)
            Byte = static_cast<std::uint8_t>(Random.Next());
        Set.Textures[i].LoadedPixels = Set.Textures[i].Pixels;
    }
    Set.LoadedFlags = Set.Flags;
}

std::vector<TQuery> MakeQueries(const TPalette &Palette)
{
    TBenchRandom Random(777);
    std::vector<TQuery> Queries;
    Queries.reserve(4096);
    Queries.push_back({0, 0, 0});
    Queries.push_back({255, 255, 255});
    while (Queries.size() < 4096) {
        switch (Random.Below(8)) {
        case 0: { // an exact palette colour: the lowest of equal entries must win
            const int i = Random.Below(PaletteSize);
            Queries.push_back({Palette.Red[i], Palette.Green[i], Palette.Blue[i]});
            break;
        }
        case 1: { // a grey
            const int v = Random.Below(256);
            Queries.push_back({v, v, v});
            break;
        }
        default:
            Queries.push_back({Random.Below(256), Random.Below(256), Random.Below(256)});
        }
    }
    return Queries;
}

QImage MakeImportPicture()
{
    QImage Picture(64, 64, QImage::Format_RGB32);
    TBenchRandom Random(4242);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int Red = std::min(255, x * 3 + Random.Below(64));
            const int Green = std::min(255, y * 3 + Random.Below(64));
            const int Blue = std::min(255, (x + y) * 2 + Random.Below(32));
            Picture.setPixel(x, y, qRgb(Red, Green, Blue));
        }
    }
    return Picture;
}

void WriteWholeFile(const QString &Path, const void *Bytes, std::size_t Count)
{
    const QByteArray Name = Path.toLocal8Bit();
    const int Fd = ::open(Name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0 || ::write(Fd, Bytes, Count) != static_cast<ssize_t>(Count) || ::close(Fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", Name.constData());
        std::abort();
    }
}
