/*
 * Builds the deterministic benchmark inputs: a floor set, 4096 colour queries and a 64x64 picture,
 * each drawn from its own fixed-seed generator so no result depends on the order of the calls.
 * Also writes raw bytes to a file, stopping the process if that fails.
 */
#include "Fixtures.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

void FillFloorSet(TFloorSet &Set)
{
    TBenchRandom Random(12345);
    for (int i = 0; i < SlotCount; ++i) {
        Set.Flags[i] = static_cast<std::uint8_t>(Random.Next());
        for (auto &Byte : Set.Textures[i].Pixels)
            Byte = static_cast<std::uint8_t>(Random.Next());
        for (auto &Byte : Set.Textures[i].Trailer)
            Byte = static_cast<std::uint8_t>(Random.Next());
        // The loaded copy is set equal to the freshly drawn pixels, so the set matches its own
        // loaded state.
        Set.Textures[i].LoadedPixels = Set.Textures[i].Pixels;
    }
    Set.LoadedFlags = Set.Flags;
}

std::vector<TQuery> MakeQueries(const TPalette &Palette)
{
    TBenchRandom Random(777);
    std::vector<TQuery> Queries;
    Queries.reserve(4096);
    // The two extremes go in first, so they are present whatever the random draws give.
    Queries.push_back({0, 0, 0});
    Queries.push_back({255, 255, 255});
    while (Queries.size() < 4096) {
        // Cases 0 and 1 each take about one draw in eight; the other six in eight are uniform
        // colours.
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
            // Blue's base (x+y)*2 reaches 252 at x=y=63, and up to 31 of noise is added, so the
            // clamp keeps it within 255.
            const int Blue = std::min(255, (x + y) * 2 + Random.Below(32));
            Picture.setPixel(x, y, qRgb(Red, Green, Blue));
        }
    }
    return Picture;
}

void WriteWholeFile(const QString &Path, const void *Bytes, std::size_t Count)
{
    QFile File(Path);
    const auto Size = static_cast<qint64>(Count);
    // A failed open, a short write or a failed flush all lead to the same message and abort.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || File.write(static_cast<const char *>(Bytes), Size) != Size || !File.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
        std::abort();
    }
}
