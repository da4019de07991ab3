// unpack and pack of a whole FLOORS file, against the Python Imaging Library
// writing and reading the same 128 indexed PNGs (bench/pil_folder.py).
//
//   vorrel_bench_folder --vorrel_fixtures=DIR   writes DIR/FLOORS, DIR/palette.rgb and
//                                              DIR/folder (unpacked) for the Python baseline
//   vorrel_bench_folder --vorrel_workdir=DIR    runs the benchmarks with their files in DIR,
//                                              so that both sides write to the same disk

#include "Fixtures.h"
#include "FloorsTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void Fail(const char *What)
{
    std::fprintf(stderr, "vorrel_bench_folder: %s\n", What);
    std::abort();
}

QString WorkFolder;

QString WorkPath(const char *Name)
{
    return QDir(WorkFolder).filePath(QString::fromUtf8(Name));
}

// The benchmark document: every byte varied, as FillFloorSet makes it, so
// the pictures compress no better than real textures would.
void WriteFloors(const QString &Path)
{
    TFloorSet Set;
    FillFloorSet(Set);
    if (!Set.WriteFloors(Path))
        Fail("write FLOORS");
}

void BM_Unpack(benchmark::State &State)
{
    const QString Floors = WorkPath("bench-FLOORS");
    WriteFloors(Floors);
    const QString Folder = WorkPath("bench-unpacked");
    QDir(Folder).removeRecursively();
    for (auto _ : State) {
        const TToolResult Result = RunUnpack(Floors, {}, Folder);
        if (Result.Status != ExitSuccess)
            Fail("unpack");
        State.PauseTiming();
        QDir(Folder).removeRecursively();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Pack(benchmark::State &State)
{
    const QString Floors = WorkPath("bench-FLOORS");
    WriteFloors(Floors);
    const QString Folder = WorkPath("bench-packed-from");
    QDir(Folder).removeRecursively();
    if (RunUnpack(Floors, {}, Folder).Status != ExitSuccess)
        Fail("unpack for pack");
    const QString Out = WorkPath("bench-PACKED");
    for (auto _ : State) {
        const TToolResult Result = RunPack(Folder, Out, {}, {});
        if (Result.Status != ExitSuccess)
            Fail("pack");
    }
    QDir(Folder).removeRecursively();
    QFile::remove(Out);
    QFile::remove(Floors);
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The Python baseline's inputs: the same document, the built-in palette as
// 768 bytes of 8-bit red, green, blue, and the folder unpack makes of them,
// whose pictures the baseline reads.
void WriteFixtures(const QString &Folder)
{
    const QDir Dir(Folder);
    if (!Dir.exists() && !QDir().mkpath(Folder))
        Fail("fixture folder");
    WriteFloors(Dir.filePath(QStringLiteral("FLOORS")));
    TPalette Palette;
    ResetPalette(Palette);
    std::uint8_t Rgb[PaletteFileBytes];
    for (int i = 0; i < PaletteSize; ++i) {
        Rgb[3 * i] = Palette.Red[i];
        Rgb[3 * i + 1] = Palette.Green[i];
        Rgb[3 * i + 2] = Palette.Blue[i];
    }
    WriteWholeFile(Dir.filePath(QStringLiteral("palette.rgb")), Rgb, sizeof Rgb);
    const QString Unpacked = Dir.filePath(QStringLiteral("folder"));
    QDir(Unpacked).removeRecursively();
    if (RunUnpack(Dir.filePath(QStringLiteral("FLOORS")), {}, Unpacked).Status != ExitSuccess)
        Fail("unpack fixture");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication Application(argc, argv);

    const std::string FixtureFlag = "--vorrel_fixtures=";
    const std::string WorkFlag = "--vorrel_workdir=";
    std::unique_ptr<QTemporaryDir> Scratch;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], FixtureFlag.c_str(), FixtureFlag.size()) == 0) {
            WriteFixtures(QString::fromLocal8Bit(argv[i] + FixtureFlag.size()));
            return 0;
        }
        if (std::strncmp(argv[i], WorkFlag.c_str(), WorkFlag.size()) == 0) {
            WorkFolder = QString::fromLocal8Bit(argv[i] + WorkFlag.size());
            // Taken out of the arguments that Google Benchmark sees.
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    if (WorkFolder.isEmpty()) {
        Scratch = std::make_unique<QTemporaryDir>();
        if (!Scratch->isValid())
            Fail("scratch folder");
        WorkFolder = Scratch->path();
    } else if (!QDir().mkpath(WorkFolder)) {
        Fail("work folder");
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
