#include "Palette.h"

#include "FileAccess.h"

using namespace Qt::StringLiterals;

void ResetPalette(TPalette &Palette)
{
    for (int i = 0; i < PaletteSize; ++i) {
        Palette.Red[i] = DefaultPalette[i][0];
        Palette.Green[i] = DefaultPalette[i][1];
        Palette.Blue[i] = DefaultPalette[i][2];
    }
}

namespace {

// The first 768 bytes of a palette file, or nothing and the reason.
QByteArray ReadPaletteBytes(const QString &Path, QString *ErrorString)
{
    TRegularFile File(Path);
    if (!File.OpenForReading(ErrorString))
        return {};
    QByteArray Bytes = File.read(PaletteFileBytes);
    if (File.error() != QFileDevice::NoError) {
        FailWith(ErrorString, File.errorString());
        return {};
    }
    if (Bytes.size() < PaletteFileBytes) {
        FailWith(ErrorString, u"too short: %1 bytes, a palette file has %2"_s.arg(Bytes.size()).arg(PaletteFileBytes));
        return {};
    }
    return Bytes;
}

} // namespace

bool LoadPalette(TPalette &Palette, const QString &Path, QString *ErrorString)
{
    const QByteArray Bytes = ReadPaletteBytes(Path, ErrorString);
    if (Bytes.size() < PaletteFileBytes) {
        // The built-in colours, not the ones shown before: after a failed load
        // the window shows a palette the user can name, never a stale mixture.
        ResetPalette(Palette);
        return false;
    }
    const auto *Data = reinterpret_cast<const std::uint8_t *>(Bytes.constData());
    for (int i = 0; i < PaletteSize; ++i) {
        // Six-bit intensities: only the low six bits count.
        Palette.Red[i] = static_cast<std::uint8_t>(Data[3 * i] << 2);
        Palette.Green[i] = static_cast<std::uint8_t>(Data[3 * i + 1] << 2);
        Palette.Blue[i] = static_cast<std::uint8_t>(Data[3 * i + 2] << 2);
    }
    return true;
}

// Built for AVX2 machines as well as for the baseline x86-64: the loader picks
// the best one the CPU runs, once, when the program starts.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__clang__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
std::uint8_t
FindClosestColor(const TPalette &Palette, int Red, int Green, int Blue)
{
    // Each candidate is packed as (distance << 8) | index, so one minimum over
    // all 256 keys gives the nearest entry and, among equals, the lowest index.
    // The largest distance, 3 * 255^2, needs 18 bits: the key fits in 26.
    // A branch-free min reduction over plain arrays is what lets the compiler
    // turn this exact linear scan into vector code. The differences lie in
    // -255..255 and each square in 0..65025, so both stay in 16 bits and only
    // the sum is widened: plain 16-bit multiplies instead of widening ones.
    const auto R = static_cast<std::int16_t>(Red);
    const auto G = static_cast<std::int16_t>(Green);
    const auto B = static_cast<std::int16_t>(Blue);
    std::int32_t Best = INT32_MAX;
    for (int i = 0; i < PaletteSize; ++i) {
        const auto DR = static_cast<std::int16_t>(R - Palette.Red[i]);
        const auto DG = static_cast<std::int16_t>(G - Palette.Green[i]);
        const auto DB = static_cast<std::int16_t>(B - Palette.Blue[i]);
        const auto SR = static_cast<std::uint16_t>(DR * DR);
        const auto SG = static_cast<std::uint16_t>(DG * DG);
        const auto SB = static_cast<std::uint16_t>(DB * DB);
        const std::int32_t Key = ((SR + SG + SB) << 8) | i;
        Best = Key < Best ? Key : Best;
    }
    return static_cast<std::uint8_t>(Best & 0xFF);
}
