/*
 * Small Qt file helpers for the tests: a whole-file write and read, a sorted listing of a folder,
 * and a rewrite of a PNG's IHDR size fields that then recomputes that chunk's CRC-32, so the
 * header still passes its checksum.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>

bool WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    // WriteOnly truncates an existing file; a short write or a failed flush counts as failure, not
    // only a failed open.
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size() && File.flush();
}

QByteArray ReadBytes(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QStringList FolderEntries(const QString &Path)
{
    // System adds FIFOs, sockets and device files, so a leftover of any kind shows.
    QStringList Names = QDir(Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Sorting makes the list independent of the file system's order.
    Names.sort();
    return Names;
}

namespace {

void PutBigEndian32(QByteArray &Bytes, qsizetype At, quint32 Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = static_cast<char>(Value >> (24 - 8 * i));
}

quint32 Crc32(const char *Data, qsizetype Size)
{
    quint32 Crc = 0xffffffffu;
    for (qsizetype i = 0; i < Size; ++i) {
        Crc ^= static_cast<quint8>(Data[i]);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc >> 1) ^ (0xedb88320u & (0u - (Crc & 1u)));
    }
    return ~Crc;
}

} // namespace

QByteArray PngClaimingSize(QByteArray Png, quint32 Width, quint32 Height)
{
    // The IHDR chunk: length at 8, type at 12, width at 16, height at 20, and
    // its CRC over type and data (17 bytes) at 29.
    PutBigEndian32(Png, 16, Width);
    PutBigEndian32(Png, 20, Height);
    // This must follow the two size writes, since the 17 bytes (4 of type, 13 of data) include
    // them.
    PutBigEndian32(Png, 29, Crc32(Png.constData() + 12, 17));
    return Png;
}
