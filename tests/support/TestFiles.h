#pragma once

// File helpers shared by the tests. Portable: Qt only.

#include <QByteArray>
#include <QString>
#include <QStringList>

// Creates or replaces Path with exactly Bytes.
[[nodiscard]] bool WriteBytes(const QString &Path, const QByteArray &Bytes);

// The whole file, or an empty array when it cannot be opened.
QByteArray ReadBytes(const QString &Path);

// Names in a folder, hidden ones included, sorted: what a failed save must
// leave exactly as it found, without a stray temporary file.
QStringList FolderEntries(const QString &Path);

// Png (a whole PNG file) with its header changed to claim Width x Height
// pixels and the header's checksum made right again, so that only the size
// gives it away: how a damaged or hostile picture asks for gigabytes.
QByteArray PngClaimingSize(QByteArray Png, quint32 Width, quint32 Height);
