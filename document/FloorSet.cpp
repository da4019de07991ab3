#include "FloorSet.h"

#include "FileAccess.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Room for one whole file image, kept between reads and writes: a fresh buffer
// would be faulted in and zeroed page by page every time.
std::span<std::uint8_t, FloorsFileBytes> StagingBuffer()
{
    thread_local const std::unique_ptr<std::uint8_t[]> Buffer(new std::uint8_t[FloorsFileBytes]);
    return std::span<std::uint8_t, FloorsFileBytes>(Buffer.get(), FloorsFileBytes);
}

} // namespace

// Byte arrays only: all-zero memory is the value-initialised set, and an
// aggregate's lifetime begins with the allocation that holds it.
static_assert(std::is_aggregate_v<TFloorSet>);
static_assert(std::is_trivially_copyable_v<TFloorSet> && std::is_trivially_destructible_v<TFloorSet>);

// calloc is the one allocation that hands out zeroed memory without writing
// it; this pair is the owner that the unique_ptr wraps.
void TFreeFloorSet::operator()(TFloorSet *Set) const noexcept
{
    std::free(Set); // NOLINT(cppcoreguidelines-no-malloc)
}

TZeroFloorSetPtr MakeZeroFloorSet()
{
    void *Memory = std::calloc(1, sizeof(TFloorSet)); // NOLINT(cppcoreguidelines-no-malloc)
    if (Memory == nullptr)
        throw std::bad_alloc();
    return TZeroFloorSetPtr(std::launder(static_cast<TFloorSet *>(Memory)));
}

void TFloorSet::RevertTexture(int Index)
{
    TFloorTexture &Texture = Textures[Index];
    Texture.Pixels = Texture.LoadedPixels;
    Texture.Trailer = Texture.LoadedTrailer;
    Flags[Index] = LoadedFlags[Index];
}

void TFloorSet::SerializeTo(std::span<std::uint8_t, FloorsFileBytes> Out) const
{
    auto Next = std::copy(Flags.begin(), Flags.end(), Out.begin());
    for (const TFloorTexture &Texture : Textures) {
        Next = std::copy(Texture.Pixels.begin(), Texture.Pixels.end(), Next);
        // The trailer means nothing to the editor; it goes back as it came.
        Next = std::copy(Texture.Trailer.begin(), Texture.Trailer.end(), Next);
    }
}

void TFloorSet::LoadFromImage(std::span<const std::uint8_t, FloorsFileBytes> Image)
{
    std::copy_n(Image.begin(), FlagBytes, Flags.begin());
    LoadedFlags = Flags;
    auto Record = Image.begin() + FlagBytes;
    for (TFloorTexture &Texture : Textures) {
        std::copy_n(Record, SlotPixelBytes, Texture.Pixels.begin());
        std::copy_n(Record + SlotPixelBytes, TrailerBytes, Texture.Trailer.begin());
        // A second copy of every level and the trailer, which Revert brings back.
        Texture.LoadedPixels = Texture.Pixels;
        Texture.LoadedTrailer = Texture.Trailer;
        Record += SlotRecordBytes;
    }
}

bool TFloorSet::ReadFloors(const QString &Path, QString *ErrorString)
{
    TRegularFile File(Path);
    // Unbuffered: the bytes go straight into the staging buffer, not through
    // a buffer of the file's own first.
    if (!File.OpenForReading(ErrorString, QIODevice::Unbuffered))
        return false;

    // The file is staged whole before anything in the set changes, so a short
    // file, or one cut short while it is read, cannot leave a mixture of two
    // documents. A longer file is accepted: only its first 352320 bytes are
    // the document.
    const std::span<std::uint8_t, FloorsFileBytes> Staging = StagingBuffer();
    qint64 Got = 0;
    while (Got < FloorsFileBytes) {
        const qint64 N = File.read(reinterpret_cast<char *>(Staging.data()) + Got, FloorsFileBytes - Got);
        if (N < 0)
            return FailWith(ErrorString, File.errorString());
        if (N == 0)
            return FailWith(ErrorString, u"too short: %1 bytes, a FLOORS file has %2"_s.arg(Got).arg(FloorsFileBytes));
        Got += N;
    }
    LoadFromImage(Staging);
    return true;
}

bool TFloorSet::WriteFloors(const QString &Path, QString *ErrorString, TReplaceMode Mode) const
{
    TReplacementFile File(Path);
    if (!OpenReplacement(File, ErrorString, Mode))
        return false;
    if (!WriteInto(File, ErrorString)) {
        File.cancelWriting();
        return false;
    }
    return CommitReplacement(File, ErrorString);
}

bool TFloorSet::WriteInto(QFileDevice &File, QString *ErrorString) const
{
    const std::span<std::uint8_t, FloorsFileBytes> Image = StagingBuffer();
    SerializeTo(Image);
    return WriteAll(File, reinterpret_cast<const char *>(Image.data()), FloorsFileBytes, ErrorString);
}
