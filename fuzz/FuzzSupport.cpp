/*
 * Gives each process one temporary folder, on /dev/shm when that exists and otherwise in the
 * system's temporary folder, where inputs are written under fixed names; FuzzRequire prints a
 * reason and aborts. The first FuzzFilePath call creates the folder, and a later write to the same
 * name replaces that file.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString &FuzzFolder()
{
    // One folder per process, so parallel jobs never share input files; it
    // lives (and is removed) with the process.
    static const std::unique_ptr<QTemporaryDir> Folder = [] {
        const QString Base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto Dir = std::make_unique<QTemporaryDir>(Base + QStringLiteral("/vorrel-fuzz-XXXXXX"));
        FuzzRequire(Dir->isValid(), "cannot create the folder for input files");
        return Dir;
    }();
    // The path is taken once into a static string, so the reference returned stays valid for the
    // whole process.
    static const QString Path = Folder->path();
    return Path;
}

} // namespace

QString FuzzFilePath(const char *Name)
{
    return FuzzFolder() + u'/' + QString::fromUtf8(Name);
}

void WriteFuzzFile(const QString &Path, const std::uint8_t *Data, std::size_t Size)
{
    QFile File(Path);
    FuzzRequire(File.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot open the input file");
    const auto Length = static_cast<qint64>(Size);
    // Empty input skips the write, which leaves the truncated file empty.
    FuzzRequire(Size == 0 || File.write(reinterpret_cast<const char *>(Data), Length) == Length,
                "cannot write the input file");
    File.close();
}

void FuzzRequire(bool Condition, const char *What)
{
    if (Condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", What);
    std::abort();
}
