#pragma once

// Shared by the tests that run the real vorrel-floors: starting it in a
// scratch folder, recording that folder, and the random inputs they feed it.

#include "FloorSet.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>

struct TRun {
    int Exit = -1; // -1 when the tool crashed or never finished
    QString Out;
    QString Err;
};

// Runs the tool with Folder as its working folder, as a script would.
inline TRun RunTool(const QString &Folder, const QStringList &Arguments)
{
    QProcess Process;
    Process.setWorkingDirectory(Folder);
    Process.start(QStringLiteral(VORREL_FLOORS_TOOL), Arguments);
    TRun Result;
    if (!Process.waitForFinished(120000)) {
        Process.kill();
        Process.waitForFinished();
        return Result;
    }
    Result.Exit = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    Result.Out = QString::fromLocal8Bit(Process.readAllStandardOutput());
    Result.Err = QString::fromLocal8Bit(Process.readAllStandardError());
    return Result;
}

// Every entry under Folder, hidden ones included, with the bytes of each
// file: a failed command must leave this exactly as it was.
inline QMap<QString, QByteArray> SnapshotFolder(const QString &Folder)
{
    QMap<QString, QByteArray> Entries;
    QDirIterator It(Folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Entry = It.next();
        const QFileInfo Info(Entry);
        Entries.insert(QDir(Folder).relativeFilePath(Entry),
                       Info.isFile() ? ReadBytes(Entry) : QByteArray("<not a file>"));
    }
    return Entries;
}

inline QImage RandomPicture(int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    QImage Picture(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Picture.setPixel(x, y, qRgb(Random() & 255, Random() & 255, Random() & 255));
    return Picture;
}

inline TFloorSet ReadSet(const QString &Path)
{
    TFloorSet Set;
    EXPECT_TRUE(Set.ReadFloors(Path)) << Path.toStdString();
    return Set;
}
