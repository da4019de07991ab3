#pragma once

#include "FloorSet.h"
#include "Palette.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Deterministic inputs shared by the benchmarks, so every run measures the
// same work and the Python baseline can be handed exactly the same picture.

struct TQuery {
    int Red;
    int Green;
    int Blue;
};

// A small xorshift generator: the same sequence on every machine and build.
class TBenchRandom {
public:
    explicit TBenchRandom(std::uint32_t Seed)
        : State(Seed ? Seed : 1u)
    {
    }
    std::uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    int Below(int Limit) { return static_cast<int>(Next() % static_cast<std::uint32_t>(Limit)); }

private:
    std::uint32_t State;
};

// Every slot filled with varied indices, every level set, flags and trailers non-zero.
void FillFloorSet(TFloorSet &Set);

// 4096 queries: mostly uniform colours, some exact palette colours (ties),
// some greys and the two extremes.
std::vector<TQuery> MakeQueries(const TPalette &Palette);

// A 64x64 picture with a different colour in almost every pixel: a smooth
// gradient with noise over it, the kind of picture a texture is made from.
QImage MakeImportPicture();

// Writes Bytes to Path with plain POSIX calls; aborts on failure.
void WriteWholeFile(const QString &Path, const void *Bytes, std::size_t Count);
