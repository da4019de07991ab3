#include "BmpRows.h"

#include "PictureLimits.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <limits>

namespace {

// Where the fields this reader needs lie in a BMP's two headers.
constexpr int FileHeaderBytes = 14;
constexpr int FileSizeAt = 2;
constexpr int DataOffsetAt = 10;
constexpr int InfoSizeAt = 14;
constexpr int WidthAt = 18;
constexpr int HeightAt = 22;
constexpr int PlanesAt = 26;
constexpr int BitCountAt = 28;
constexpr int CompressionAt = 30;
constexpr int ImageSizeAt = 34;
constexpr int ColorsUsedAt = 46;

constexpr quint32 Uncompressed = 0;
constexpr quint32 BitFields = 3;

// A header with its colour table is a few kilobytes; one that claims far
// more is hostile, and is left to Qt's reader, which checks it.
constexpr qint64 LargestHeader = qint64(1) << 20;

quint32 Unsigned(const QByteArray &Bytes, int At, int Count)
{
    quint32 Value = 0;
    for (int i = Count - 1; i >= 0; --i)
        Value = (Value << 8) | quint8(Bytes[At + i]);
    return Value;
}

void PutUnsigned(QByteArray &Bytes, int At, quint32 Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char((Value >> (8 * i)) & 0xff);
}

} // namespace

TBmpRows::TBmpRows(QIODevice &Device)
    : FDevice(Device)
{
}

bool TBmpRows::Open()
{
    if (!FDevice.seek(0))
        return false;
    const QByteArray Start = FDevice.read(FileHeaderBytes + 40);
    if (Start.size() != FileHeaderBytes + 40 || !Start.startsWith("BM"))
        return false;
    // The Windows headers of 40, 108 and 124 bytes; the older and rarer ones
    // are read whole.
    const quint32 InfoSize = Unsigned(Start, InfoSizeAt, 4);
    if (InfoSize != 40 && InfoSize != 108 && InfoSize != 124)
        return false;
    const auto Width = qint32(Unsigned(Start, WidthAt, 4));
    const auto Height = qint32(Unsigned(Start, HeightAt, 4));
    const quint32 Planes = Unsigned(Start, PlanesAt, 2);
    const quint32 BitCount = Unsigned(Start, BitCountAt, 2);
    const quint32 Compression = Unsigned(Start, CompressionAt, 4);
    const quint32 ColorsUsed = Unsigned(Start, ColorsUsedAt, 4);
    if (Width <= 0 || Height == 0 || Height == std::numeric_limits<qint32>::min() || Planes != 1)
        return false;
    const bool Depth = BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 16 || BitCount == 24
        || BitCount == 32;
    if (!Depth || !(Compression == Uncompressed || (Compression == BitFields && (BitCount == 16 || BitCount == 32))))
        return false;

    // The pixels must begin where the header says, after everything the
    // header, its masks and its colour table take, as Qt's reader finds them.
    qint64 HeaderEnd = FileHeaderBytes + qint64(InfoSize);
    if (Compression == BitFields && InfoSize == 40)
        HeaderEnd += 12;
    if (BitCount <= 8)
        HeaderEnd += 4 * qint64(ColorsUsed != 0 ? ColorsUsed : 1U << BitCount);
    const qint64 DataOffset = Unsigned(Start, DataOffsetAt, 4);
    if (DataOffset < HeaderEnd || DataOffset > LargestHeader)
        return false;

    FWidth = Width;
    FTopDown = Height < 0;
    FHeight = FTopDown ? -Height : Height;
    if (!IsWithinPictureBound(QSize(FWidth, FHeight)))
        return false;
    FStride = (qint64(Width) * BitCount + 31) / 32 * 4;
    // Every row is there: a BMP cut short is Qt's reader's to handle.
    if (FDevice.size() < DataOffset + FStride * FHeight)
        return false;
    if (!FDevice.seek(0))
        return false;
    FHeader = FDevice.read(DataOffset);
    return FHeader.size() == DataOffset;
}

QSize TBmpRows::Size() const
{
    return {FWidth, FHeight};
}

int TBmpRows::RowsPerRun(qint64 Bytes) const
{
    return int(std::clamp<qint64>(Bytes / std::max<qint64>(FStride, 1), 1, std::max(FHeight, 1)));
}

QImage TBmpRows::ReadRows(int First, int Count)
{
    if (First < 0 || Count <= 0 || First + Count > FHeight)
        return {};
    // A bottom-up file holds the run's rows last row first, as a bottom-up
    // picture of Count rows would.
    const qint64 FileRow = FTopDown ? First : FHeight - First - Count;
    const qint64 Bytes = FStride * Count;
    if (!FDevice.seek(FHeader.size() + FileRow * FStride))
        return {};
    QByteArray Run = FHeader;
    Run.append(FDevice.read(Bytes));
    if (Run.size() != FHeader.size() + Bytes)
        return {};
    PutUnsigned(Run, FileSizeAt, quint32(Run.size()));
    PutUnsigned(Run, HeightAt, quint32(FTopDown ? -Count : Count));
    if (Unsigned(Run, ImageSizeAt, 4) != 0)
        PutUnsigned(Run, ImageSizeAt, quint32(Bytes));
    QBuffer Buffer(&Run);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "bmp");
    QImage Rows = Reader.read();
    if (Rows.width() != FWidth || Rows.height() != Count)
        return {};
    return Rows;
}
