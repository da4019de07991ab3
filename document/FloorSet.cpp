#include "FloorSet.h"

#include "SaveTarget.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files ignore it.
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        return false;
    // Only a regular file that holds a whole document is read: a device or a
    // short file fails before any byte is read.
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size < FloorsFileBytes) {
        ::close(Fd);
        return false;
    }

    // The file is staged whole before anything in the set changes, so a file
    // cut short while it is read cannot leave a mixture of two documents. The
    // staging buffer is kept between reads: a fresh one would be faulted in
    // and zeroed page by page on every open.
    thread_local std::unique_ptr<std::uint8_t[]> Staging;
    if (!Staging)
        Staging.reset(new std::uint8_t[FloorsFileBytes]);
    std::size_t Got = 0;
    while (Got < FloorsFileBytes) {
        const ssize_t N = ::read(Fd, Staging.get() + Got, FloorsFileBytes - Got);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Got += static_cast<std::size_t>(N);
    }
    ::close(Fd);
    if (Got < FloorsFileBytes)
        return false;
    LoadFromImage(Staging.get());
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
