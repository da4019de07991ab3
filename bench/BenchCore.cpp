// Benchmarks of the core work behind the editor's commands, each beside the
// baseline it is judged against, measured in the same process and run.

#include "Fixtures.h"
#include "FloorView.h"
#include "Imaging.h"
#include "ScalarClosestColor.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct TCoreInputs {
    QTemporaryDir Folder;
    QString FloorsPath;
    QString WrittenPath;
    QString PlainWrittenPath;
    QString HandWrittenPath;
    TPalette Palette;
    std::unique_ptr<TFloorSet> Set = std::make_unique<TFloorSet>();
    std::vector<TQuery> Queries;
    QImage Picture; // as the editor holds it after decoding the PNG file
};

TCoreInputs *Inputs = nullptr;

void Fail(const char *What)
{
    std::fprintf(stderr, "benchmark setup failed: %s\n", What);
    std::abort();
}

int OpenOrFail(const QByteArray &Name, int Flags)
{
    const int Fd = ::open(Name.constData(), Flags, 0644);
    if (Fd < 0)
        Fail("open");
    return Fd;
}

// --- FLOORS file ---------------------------------------------------------

void BM_ReadFloors(benchmark::State &State)
{
    auto Set = std::make_unique<TFloorSet>();
    for (auto _ : State) {
        if (!Set->ReadFloors(Inputs->FloorsPath))
            Fail("ReadFloors");
        benchmark::DoNotOptimize(Set->Textures[63].Pixels[0]);
    }
}

void BM_PlainRead(benchmark::State &State)
{
    const QByteArray Name = Inputs->FloorsPath.toLocal8Bit();
    std::vector<char> Buffer(FloorsFileBytes);
    for (auto _ : State) {
        const int Fd = OpenOrFail(Name, O_RDONLY);
        std::size_t Got = 0;
        while (Got < Buffer.size()) {
            const ssize_t N = ::read(Fd, Buffer.data() + Got, Buffer.size() - Got);
            if (N <= 0)
                Fail("read");
            Got += static_cast<std::size_t>(N);
        }
        ::close(Fd);
        benchmark::DoNotOptimize(Buffer.data());
        benchmark::ClobberMemory();
    }
}

// The guaranteed work by hand: the same read into a staging buffer, then the
// two copies that a read which cannot leave a mixture of two documents, and a
// document that can revert, both need: the staged bytes into the document and
// the document into its loaded copy.
void BM_ReadAndTwoCopies(benchmark::State &State)
{
    const QByteArray Name = Inputs->FloorsPath.toLocal8Bit();
    std::vector<char> Staging(FloorsFileBytes);
    std::vector<char> Document(FloorsFileBytes);
    std::vector<char> Loaded(FloorsFileBytes);
    for (auto _ : State) {
        const int Fd = OpenOrFail(Name, O_RDONLY);
        std::size_t Got = 0;
        while (Got < Staging.size()) {
            const ssize_t N = ::read(Fd, Staging.data() + Got, Staging.size() - Got);
            if (N <= 0)
                Fail("read");
            Got += static_cast<std::size_t>(N);
        }
        ::close(Fd);
        std::memcpy(Document.data(), Staging.data(), FloorsFileBytes);
        benchmark::ClobberMemory();
        std::memcpy(Loaded.data(), Document.data(), FloorsFileBytes);
        benchmark::DoNotOptimize(Loaded.data());
        benchmark::ClobberMemory();
    }
}

// Both writes of a pair do the same work on the disk: the first pair makes a
// new file (the previous one is removed outside the timing), the second
// replaces a file that exists, which includes freeing the old file's blocks.
// The plain writes flush the way the safe write flushes its temporary file
// (fdatasync).

void PlainWriteFlushed(const QByteArray &Name, const std::vector<std::uint8_t> &Image, int OpenFlags)
{
    const int Fd = OpenOrFail(Name, O_WRONLY | OpenFlags);
    if (::write(Fd, Image.data(), Image.size()) != static_cast<ssize_t>(Image.size()))
        Fail("write");
    if (::fdatasync(Fd) != 0)
        Fail("fdatasync");
    ::close(Fd);
}

std::vector<std::uint8_t> FileImage()
{
    std::vector<std::uint8_t> Image(FloorsFileBytes);
    Inputs->Set->SerializeTo(std::span<std::uint8_t, FloorsFileBytes>(Image));
    return Image;
}

void BM_WriteFloorsNewFile(benchmark::State &State)
{
    const QByteArray Name = Inputs->WrittenPath.toLocal8Bit();
    for (auto _ : State) {
        State.PauseTiming();
        ::unlink(Name.constData());
        State.ResumeTiming();
        if (!Inputs->Set->WriteFloors(Inputs->WrittenPath))
            Fail("WriteFloors");
    }
}

void BM_PlainWriteNewFile(benchmark::State &State)
{
    const QByteArray Name = Inputs->PlainWrittenPath.toLocal8Bit();
    const std::vector<std::uint8_t> Image = FileImage();
    for (auto _ : State) {
        State.PauseTiming();
        ::unlink(Name.constData());
        State.ResumeTiming();
        PlainWriteFlushed(Name, Image, O_CREAT | O_EXCL);
    }
}

void BM_WriteFloorsReplace(benchmark::State &State)
{
    for (auto _ : State) {
        if (!Inputs->Set->WriteFloors(Inputs->WrittenPath))
            Fail("WriteFloors");
    }
}

void BM_PlainRewrite(benchmark::State &State)
{
    const QByteArray Name = Inputs->PlainWrittenPath.toLocal8Bit();
    const std::vector<std::uint8_t> Image = FileImage();
    PlainWriteFlushed(Name, Image, O_CREAT | O_TRUNC);
    for (auto _ : State)
        PlainWriteFlushed(Name, Image, O_TRUNC);
}

// The safe write by hand: a temporary file beside the target, written whole,
// flushed with fdatasync and renamed over the target. This is the work that
// WriteFloors' promise (the old file stays whole until the new one is on disk)
// costs at the least.
void HandSafeWrite(const QByteArray &Name, const std::vector<std::uint8_t> &Image)
{
    const QByteArray Temporary = Name + ".tmp";
    PlainWriteFlushed(Temporary, Image, O_CREAT | O_EXCL);
    if (::rename(Temporary.constData(), Name.constData()) != 0)
        Fail("rename");
}

void BM_HandSafeWriteNewFile(benchmark::State &State)
{
    const QByteArray Name = Inputs->HandWrittenPath.toLocal8Bit();
    const std::vector<std::uint8_t> Image = FileImage();
    for (auto _ : State) {
        State.PauseTiming();
        ::unlink(Name.constData());
        State.ResumeTiming();
        HandSafeWrite(Name, Image);
    }
}

void BM_HandSafeWriteReplace(benchmark::State &State)
{
    const QByteArray Name = Inputs->HandWrittenPath.toLocal8Bit();
    const std::vector<std::uint8_t> Image = FileImage();
    HandSafeWrite(Name, Image);
    for (auto _ : State)
        HandSafeWrite(Name, Image);
}

// --- Closest-colour search -----------------------------------------------

void BM_FindClosestColor4096(benchmark::State &State)
{
    for (auto _ : State) {
        unsigned Sum = 0;
        for (const TQuery &Q : Inputs->Queries)
            Sum += FindClosestColor(Inputs->Palette, Q.Red, Q.Green, Q.Blue);
        benchmark::DoNotOptimize(Sum);
    }
}

void BM_ScalarFindClosestColor4096(benchmark::State &State)
{
    for (auto _ : State) {
        unsigned Sum = 0;
        for (const TQuery &Q : Inputs->Queries)
            Sum += ScalarFindClosestColor(Inputs->Palette, Q.Red, Q.Green, Q.Blue);
        benchmark::DoNotOptimize(Sum);
    }
}

// --- Texture processing and drawing --------------------------------------

void BM_ImportQuantize(benchmark::State &State)
{
    TSlotPixels Pixels{};
    for (auto _ : State) {
        QuantizePictureIntoLevel0(Pixels, Inputs->Picture, Inputs->Palette);
        benchmark::DoNotOptimize(Pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_RebuildMipLevels(benchmark::State &State)
{
    TSlotPixels Pixels = Inputs->Set->Textures[5].Pixels;
    for (auto _ : State) {
        RebuildMipLevels(Pixels, Inputs->Palette);
        benchmark::DoNotOptimize(Pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_MirrorLevel0(benchmark::State &State)
{
    TSlotPixels Pixels = Inputs->Set->Textures[5].Pixels;
    for (auto _ : State) {
        MirrorLevel0(Pixels);
        benchmark::DoNotOptimize(Pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_DrawAtlas(benchmark::State &State)
{
    QImage Atlas = MakeBlankAtlas();
    for (auto _ : State) {
        DrawAtlas(Atlas, *Inputs->Set, Inputs->Palette);
        benchmark::DoNotOptimize(Atlas.constBits());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyAtlasBytes(benchmark::State &State)
{
    constexpr std::size_t Bytes = AtlasSide * AtlasSide * 3; // 786432
    std::vector<std::uint8_t> Source(Bytes, 0x5a);
    std::vector<std::uint8_t> Target(Bytes);
    for (auto _ : State) {
        std::memcpy(Target.data(), Source.data(), Bytes);
        benchmark::DoNotOptimize(Target.data());
        benchmark::ClobberMemory();
    }
}

// One frame of the Floor View at the default place, against filling the same
// picture with one colour: the least any frame of that size costs.
void BM_FloorViewFrame(benchmark::State &State)
{
    const QSize Size(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
    QImage Picture;
    const TFloorViewSettings Settings;
    for (auto _ : State) {
        DrawFloorView(Picture, Size, Inputs->Set->Textures[5].Pixels, Inputs->Palette, Settings);
        benchmark::DoNotOptimize(Picture.constBits());
        benchmark::ClobberMemory();
    }
}

void BM_FillFrame(benchmark::State &State)
{
    QImage Picture(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)), QImage::Format_RGB32);
    QRgb Colour = FloorSkyColour;
    for (auto _ : State) {
        Picture.fill(Colour);
        ++Colour; // no shortcut for a colour already there
        benchmark::DoNotOptimize(Picture.constBits());
        benchmark::ClobberMemory();
    }
}

void BM_DrawPreview(benchmark::State &State)
{
    QImage Preview;
    for (auto _ : State) {
        DrawPreview(Preview, Inputs->Set->Textures[5].Pixels, Inputs->Palette);
        benchmark::DoNotOptimize(Preview.constBits());
        benchmark::ClobberMemory();
    }
}

void BM_RenderTexture(benchmark::State &State)
{
    for (auto _ : State) {
        QImage Texture = RenderTexture(Inputs->Set->Textures[5].Pixels, Inputs->Palette);
        benchmark::DoNotOptimize(Texture.constBits());
    }
}

// CPU time of the whole process, so that work Qt hands to its worker threads
// counts too; wall-clock time is recorded beside it for the disk writes.
// scripts/bench.sh runs the file rows (the first nine) apart, with more
// repetitions: the disk is the noisiest part of a shared machine.
BENCHMARK(BM_ReadFloors)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainRead)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ReadAndTwoCopies)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WriteFloorsNewFile)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainWriteNewFile)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_HandSafeWriteNewFile)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_WriteFloorsReplace)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainRewrite)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_HandSafeWriteReplace)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FindClosestColor4096)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ScalarFindClosestColor4096)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ImportQuantize)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RebuildMipLevels)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MirrorLevel0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DrawAtlas)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MemcpyAtlasBytes)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DrawPreview)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FloorViewFrame)->Args({640, 400})->Args({1920, 1080})->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FillFrame)->Args({640, 400})->Args({1920, 1080})->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RenderTexture)->MeasureProcessCPUTime()->UseRealTime();

void PrepareInputs()
{
    Inputs = new TCoreInputs;
    if (!Inputs->Folder.isValid())
        Fail("temporary folder");
    const QDir Folder(Inputs->Folder.path());
    Inputs->FloorsPath = Folder.filePath(QStringLiteral("FLOORS.bench"));
    Inputs->WrittenPath = Folder.filePath(QStringLiteral("FLOORS.written"));
    Inputs->PlainWrittenPath = Folder.filePath(QStringLiteral("plain.written"));
    Inputs->HandWrittenPath = Folder.filePath(QStringLiteral("hand.written"));
    ResetPalette(Inputs->Palette);
    FillFloorSet(*Inputs->Set);

    std::vector<std::uint8_t> Image(FloorsFileBytes);
    Inputs->Set->SerializeTo(std::span<std::uint8_t, FloorsFileBytes>(Image));
    WriteWholeFile(Inputs->FloorsPath, Image.data(), Image.size());

    // The vector search must give the scalar copy's answers, query for query.
    Inputs->Queries = MakeQueries(Inputs->Palette);
    for (const TQuery &Q : Inputs->Queries) {
        if (FindClosestColor(Inputs->Palette, Q.Red, Q.Green, Q.Blue)
            != ScalarFindClosestColor(Inputs->Palette, Q.Red, Q.Green, Q.Blue))
            Fail("FindClosestColor and its scalar copy disagree");
    }

    // The picture goes through a PNG file, as an imported picture would.
    const QString PicturePath = Folder.filePath(QStringLiteral("picture.png"));
    if (!MakeImportPicture().save(PicturePath, "PNG"))
        Fail("save picture");
    if (!ReadPictureFile(PicturePath, Inputs->Picture))
        Fail("read picture");
}

// Writes what the Python Imaging Library baseline needs into Folder: the
// picture as PNG, the palette as 768 bytes of 8-bit red, green, blue, and the
// editor's own quantisation of the picture so that the answers can be compared.
void WriteFixtures(const QString &Folder)
{
    const QDir Dir(Folder);
    if (!Dir.exists() && !QDir().mkpath(Folder))
        Fail("fixture folder");
    if (!Inputs->Picture.save(Dir.filePath(QStringLiteral("picture.png")), "PNG"))
        Fail("save fixture picture");
    std::uint8_t Rgb[PaletteFileBytes];
    for (int i = 0; i < PaletteSize; ++i) {
        Rgb[3 * i] = Inputs->Palette.Red[i];
        Rgb[3 * i + 1] = Inputs->Palette.Green[i];
        Rgb[3 * i + 2] = Inputs->Palette.Blue[i];
    }
    WriteWholeFile(Dir.filePath(QStringLiteral("palette.rgb")), Rgb, sizeof Rgb);
    TSlotPixels Pixels{};
    QuantizePictureIntoLevel0(Pixels, Inputs->Picture, Inputs->Palette);
    WriteWholeFile(Dir.filePath(QStringLiteral("level0.bin")), Pixels.data(), TileSide * TileSide);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's image classes want an application object; no window is made.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication Application(argc, argv);

    PrepareInputs();

    // --vorrel_fixtures=DIR: write the Python baseline's inputs and stop.
    const std::string FixtureFlag = "--vorrel_fixtures=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], FixtureFlag.c_str(), FixtureFlag.size()) == 0) {
            WriteFixtures(QString::fromLocal8Bit(argv[i] + FixtureFlag.size()));
            return 0;
        }
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Inputs;
    return 0;
}
