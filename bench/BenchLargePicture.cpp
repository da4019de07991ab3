// Peak memory and time of importing the largest picture the editor accepts:
// the import as it reads pictures (PNG row by row, only as far as the floor
// needs) beside a whole-picture decode, in the same run: Qt's reader of the
// whole picture, then the corner copy or FitToTile.
// A fitted import is also set beside libpng decoding the picture once, row by
// row, with nothing else done: the least any fit of the whole picture costs.
// Each import runs in a fresh process of this program, so its memory peak is
// its own; a 64 × 64 picture gives the figures of a small import, repeated
// for a steady median.
//
//   vorrel_bench_large_picture [--side N]    prints JSON: one entry per row
//
// The same is measured of pack: a folder whose 128 pictures are all hostile
// (N × N, 16 bits a channel, a few MB of zeros that claim gigabytes), plain;
// a folder whose Tex0.png is the large picture, with --fit, beside libpng
// decoding that picture alone; the same with Tex0.png the hostile picture,
// and its interlaced form, plain and with --fit; and a folder whose
// floors.json claims 3 GB, which must be refused from its size. Two folders
// are packed by the vorrel-floors program itself, since what it does with a
// codec's words is part of the cost: one whose Tex0.png to Tex3.png are links
// to a 64 × 64 PNG carrying 2,000,000 damaged chunks (a codec warning each),
// and one whose Tex5.png is an N × N run-length BMP, which cannot be read by
// rows and must be refused from its header when it would not fit the bound
// of a whole decode.
//
// --side makes the large pictures N × N instead of the largest accepted size
// (a quick run for smoke tests). The peak is the resident set's high-water
// mark (VmHWM), read from /proc; elsewhere it is reported as null.

#include "Fixtures.h"
#include "FolderForm.h"
#include "Imaging.h"
#include "PictureLimits.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <png.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void Fail(const QString &What)
{
    std::fprintf(stderr, "vorrel_bench_large_picture: %s\n", qPrintable(What));
    std::exit(1);
}

// The process's resident high-water mark in kilobytes, or -1 where /proc has none.
qint64 PeakResidentKilobytes()
{
    QFile Status(u"/proc/self/status"_s);
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmHWM:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A Side × Side picture: the benchmark's import picture in the corner, flat
// green beyond it. Written in the given format; the flat part keeps the file
// small while the reader still has to produce every pixel.
void WritePicture(const QString &Path, int Side, const char *Format)
{
    QImage Picture(Side, Side, QImage::Format_RGB32);
    if (Picture.isNull())
        Fail(u"no memory for a %1 × %1 picture"_s.arg(Side));
    Picture.fill(qRgb(10, 200, 30));
    const QImage Corner = MakeImportPicture();
    for (int y = 0; y < std::min(Side, Corner.height()); ++y)
        for (int x = 0; x < std::min(Side, Corner.width()); ++x)
            Picture.setPixel(x, y, Corner.pixel(x, y));
    QImageWriter Writer(Path, Format);
    Writer.setCompression(50);
    Writer.setQuality(90);
    if (!Writer.write(Picture))
        Fail(u"writing %1: %2"_s.arg(Path, Writer.errorString()));
}

// How a child reads the picture.
enum class TRead {
    Plain,       // ReadPictureForImport, the corner: what import does
    Fit,         // ReadPictureForImport with --fit
    WholePlain,  // Qt's reader of the whole picture, then its corner
    WholeFit,    // Qt's reader of the whole picture, then FitToTile
    LibpngAlone, // libpng decoding every row once into one row, nothing more
    Pack,        // pack of a folder
    PackFit,     // pack --fit of a folder
    PackRefused, // pack of a folder it must refuse
    ToolPack,    // the vorrel-floors program packing a folder
    ToolRefused, // the vorrel-floors program refusing to pack a folder
};

const struct {
    const char *Name;
    TRead Read;
} Reads[] = {
    {"plain", TRead::Plain},
    {"fit", TRead::Fit},
    {"whole-plain", TRead::WholePlain},
    {"whole-fit", TRead::WholeFit},
    {"libpng", TRead::LibpngAlone},
    {"pack", TRead::Pack},
    {"pack-fit", TRead::PackFit},
    {"pack-refused", TRead::PackRefused},
    {"tool-pack", TRead::ToolPack},
    {"tool-refused", TRead::ToolRefused},
};

// The bare decode: rows as the file stores them, no transformation, one row
// buffer, the chunks after the pixels read as well.
struct TBareDecoder {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::FILE *File = nullptr;
    std::vector<png_byte> Row;
};

bool DecodeRows(TBareDecoder &D)
{
    if (setjmp(png_jmpbuf(D.Png)))
        return false;
    png_init_io(D.Png, D.File);
    png_read_info(D.Png, D.Info);
    png_read_update_info(D.Png, D.Info);
    D.Row.resize(png_get_rowbytes(D.Png, D.Info));
    const png_uint_32 Height = png_get_image_height(D.Png, D.Info);
    for (png_uint_32 y = 0; y < Height; ++y)
        png_read_row(D.Png, D.Row.data(), nullptr);
    png_read_end(D.Png, nullptr);
    return true;
}

bool DecodeWithLibpngAlone(const QString &Path)
{
    TBareDecoder D;
    D.File = std::fopen(QFile::encodeName(Path).constData(), "rb");
    if (D.File == nullptr)
        return false;
    D.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    D.Info = D.Png != nullptr ? png_create_info_struct(D.Png) : nullptr;
    const bool Decoded = D.Info != nullptr && DecodeRows(D);
    png_destroy_read_struct(&D.Png, &D.Info, nullptr);
    std::fclose(D.File);
    return Decoded;
}

// The largest resident high-water mark of the children waited for, in
// kilobytes, or -1 where the system does not tell.
qint64 PeakChildKilobytes()
{
#ifdef Q_OS_UNIX
    rusage Usage{};
    if (getrusage(RUSAGE_CHILDREN, &Usage) == 0)
        return Usage.ru_maxrss;
#endif
    return -1;
}

// vorrel-floors packing Folder, as a user runs it: true when it ends as Refused says.
bool PackWithTool(const QString &Folder, bool Refused, QString *Reason)
{
    QProcess Tool;
    Tool.start(QStringLiteral(VORREL_FLOORS_TOOL), {u"pack"_s, Folder, Folder + u".packed"_s});
    if (!Tool.waitForFinished(-1) || Tool.exitStatus() != QProcess::NormalExit) {
        *Reason = u"vorrel-floors did not end"_s;
        return false;
    }
    QFile::remove(Folder + u".packed"_s);
    *Reason = QString::fromLocal8Bit(Tool.readAllStandardError()).trimmed();
    return Tool.exitCode() == (Refused ? 1 : 0);
}

// One import as Read says, level 0 included where there is one.
bool ImportOnce(const QString &Path, TRead Read, QString *Reason)
{
    TPalette Palette;
    ResetPalette(Palette);
    TSlotPixels Pixels{};
    QImage Picture;
    switch (Read) {
    case TRead::Plain:
    case TRead::Fit:
        ReadPictureForImport(Path, {.Fit = Read == TRead::Fit}, Picture, Reason);
        break;
    case TRead::WholePlain:
    case TRead::WholeFit: {
        QImageReader Reader(Path);
        Picture = Reader.read();
        if (Picture.isNull())
            break;
        Picture = Read == TRead::WholeFit
            ? FitToTile(Picture)
            : Picture.copy(0, 0, std::min(Picture.width(), TileSide), std::min(Picture.height(), TileSide));
        break;
    }
    case TRead::LibpngAlone:
        return DecodeWithLibpngAlone(Path);
    case TRead::Pack:
    case TRead::PackFit:
    case TRead::PackRefused: {
        TFloorSet Set;
        const TOutcome Outcome = PackFromFolder(Path, {}, {.Fit = Read == TRead::PackFit}, Set);
        const bool Packed = Outcome.ok();
        *Reason = Packed ? u"packed, where it must be refused"_s : Outcome.reason();
        return Packed != (Read == TRead::PackRefused);
    }
    case TRead::ToolPack:
    case TRead::ToolRefused:
        return PackWithTool(Path, Read == TRead::ToolRefused, Reason);
    }
    if (Picture.isNull())
        return false;
    QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    return true;
}

// The child: Repeats imports, then the peak and the median time on standard output.
int Import(const QString &Path, const QString &ReadName, int Repeats)
{
    const auto Found = std::find_if(std::begin(Reads), std::end(Reads),
                                    [&](const auto &R) { return ReadName == QLatin1StringView(R.Name); });
    if (Found == std::end(Reads) || Repeats < 1)
        Fail(u"unknown read %1"_s.arg(ReadName));
    std::vector<qint64> Times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer Clock;
        Clock.start();
        QString Reason;
        if (!ImportOnce(Path, Found->Read, &Reason))
            Fail(u"%1: %2"_s.arg(Path, Reason));
        Times.push_back(Clock.nsecsElapsed());
    }
    std::nth_element(Times.begin(), Times.begin() + Repeats / 2, Times.end());
    // A folder is measured by its first level 0 picture.
    const QSize Size = QImageReader(QFileInfo(Path).isDir() ? Path + u"/Tex0.png"_s : Path).size();
    // The program's peak, when the program did the work.
    const bool ByTool = Found->Read == TRead::ToolPack || Found->Read == TRead::ToolRefused;
    std::printf("%lld %lld %d %d\n", static_cast<long long>(ByTool ? PeakChildKilobytes() : PeakResidentKilobytes()),
                static_cast<long long>(Times[std::size_t(Repeats / 2)]), Size.width(), Size.height());
    return 0;
}

// A Side × Side PNG of 16 bits a channel, RGB, every pixel black: deflate
// keeps it a few MB, however many gigabytes it decodes to. Interlaced, its
// rows come in seven passes, so no row is whole before the last.
void WriteHostilePicture(const QString &Path, int Side, bool Interlaced = false)
{
    std::FILE *File = std::fopen(QFile::encodeName(Path).constData(), "wb");
    if (File == nullptr)
        Fail(u"writing %1"_s.arg(Path));
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = Png != nullptr ? png_create_info_struct(Png) : nullptr;
    const std::vector<png_byte> Row(std::size_t(Side) * 6, 0);
    const bool Written = Info != nullptr && [&] {
        if (setjmp(png_jmpbuf(Png)))
            return false;
        png_init_io(Png, File);
        png_set_compression_level(Png, 1);
        png_set_IHDR(Png, Info, png_uint_32(Side), png_uint_32(Side), 16, PNG_COLOR_TYPE_RGB,
                     Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(Png, Info);
        const int Passes = png_set_interlace_handling(Png);
        for (int Pass = 0; Pass < Passes; ++Pass)
            for (int y = 0; y < Side; ++y)
                png_write_row(Png, Row.data());
        png_write_end(Png, nullptr);
        return true;
    }();
    png_destroy_write_struct(&Png, &Info);
    std::fclose(File);
    if (!Written)
        Fail(u"writing %1"_s.arg(Path));
}

// A 64 × 64 PNG with Chunks empty ancillary chunks of a private type before
// its pixels, each with a wrong checksum: libpng warns of every one and
// reads on. 12 bytes a chunk: 2,000,000 make 24 MB.
void WriteWarningPicture(const QString &Path, int Chunks)
{
    QImage Picture = MakeImportPicture();
    QByteArray Png;
    {
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        if (!Picture.save(&Buffer, "png"))
            Fail(u"encoding the warning picture"_s);
    }
    // After the signature (8 bytes) and the header chunk (25).
    constexpr qsizetype AfterHeader = 33;
    // Length 0, type "zzZz", a checksum that is not its own (0xc0ffee01).
    static const char Damaged[12] = {0, 0, 0, 0, 'z', 'z', 'Z', 'z', char(0xc0), char(0xff), char(0xee), 1};
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || File.write(Png.left(AfterHeader)) != AfterHeader)
        Fail(u"writing %1"_s.arg(Path));
    const QByteArray Block = QByteArray(Damaged, sizeof Damaged).repeated(10000);
    for (int i = 0; i < Chunks / 10000; ++i)
        if (File.write(Block) != Block.size())
            Fail(u"writing %1"_s.arg(Path));
    if (File.write(Png.mid(AfterHeader)) != Png.size() - AfterHeader)
        Fail(u"writing %1"_s.arg(Path));
}

// A Side × Side 8-bit run-length BMP that ends its pixels at once (the rest
// left as index 0): a few hundred bytes that decode to Side² bytes.
void WriteRunLengthBmp(const QString &Path, int Side)
{
    QByteArray Bytes("BM");
    const auto Put = [&Bytes](quint32 Value, int Count) {
        for (int i = 0; i < Count; ++i)
            Bytes.append(char((Value >> (8 * i)) & 0xff));
    };
    constexpr quint32 Offset = 14 + 40 + 4 * 256;
    const QByteArray Pixels("\0\1", 2); // end of picture
    Put(Offset + quint32(Pixels.size()), 4);
    Put(0, 4);
    Put(Offset, 4);
    Put(40, 4);
    Put(quint32(Side), 4);
    Put(quint32(Side), 4);
    Put(1, 2);
    Put(8, 2);
    Put(1, 4); // run-length, 8 bits
    Put(quint32(Pixels.size()), 4);
    Put(2835, 4);
    Put(2835, 4);
    Put(0, 4);
    Put(0, 4);
    for (int i = 0; i < 256; ++i)
        Put(quint32(i * 0x010101), 4);
    Bytes.append(Pixels);
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size())
        Fail(u"writing %1"_s.arg(Path));
}

// The folders pack is measured on, in Folder: "hostile" with all 128
// pictures linked to one hostile picture, "fit" with Tex0.png the large
// picture, "manifest" with a floors.json that claims 3 GB (a sparse file),
// "hostile-fit" with Tex0.png the hostile picture and "interlaced" with
// Tex0.png its interlaced form, "warnings" with Tex0.png to Tex3.png the
// warning picture and "run-length" with Tex5.png the run-length BMP.
void MakePackFolders(const QDir &Folder, const QString &Hostile, const QString &Large, const QString &Interlaced,
                     const QString &Warnings, const QString &RunLength)
{
    TFloorSet Set;
    FillFloorSet(Set);
    TPalette Palette;
    ResetPalette(Palette);
    for (const QString &Name :
         {u"hostile"_s, u"fit"_s, u"manifest"_s, u"hostile-fit"_s, u"interlaced"_s, u"warnings"_s, u"run-length"_s}) {
        if (const TOutcome Outcome = UnpackToFolder(Set, Palette, Folder.filePath(Name)); !Outcome)
            Fail(Outcome.reason());
    }
    for (int i = 0; i < SlotCount; ++i)
        for (const QString &Name : {TextureFileName(i), MipsFileName(i)}) {
            const QString Picture = Folder.filePath(u"hostile/"_s + Name);
            if (!QFile::remove(Picture) || !QFile::link(Hostile, Picture))
                Fail(u"linking %1"_s.arg(Picture));
        }
    const struct {
        QString Folder;
        int Slot;
        QString Target;
    } Links[] = {{u"fit"_s, 0, Large},         {u"hostile-fit"_s, 0, Hostile}, {u"interlaced"_s, 0, Interlaced},
                 {u"warnings"_s, 0, Warnings}, {u"warnings"_s, 1, Warnings},   {u"warnings"_s, 2, Warnings},
                 {u"warnings"_s, 3, Warnings}, {u"run-length"_s, 5, RunLength}};
    for (const auto &Link : Links) {
        const QString Picture = Folder.filePath(Link.Folder + u'/' + TextureFileName(Link.Slot));
        if (!QFile::remove(Picture) || !QFile::link(Link.Target, Picture))
            Fail(u"linking %1"_s.arg(Picture));
    }
    if (!QFile(Folder.filePath(u"manifest/floors.json"_s)).resize(qint64(3) << 30))
        Fail(u"no room for the large manifest"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt finds its image format plugins through the application object.
    QGuiApplication Application(argc, argv);
    AllowLargestPictures();
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() == 5 && Arguments[1] == u"--import"_s)
        return Import(Arguments[2], Arguments[3], Arguments[4].toInt());

    int Side = LargestPictureSide;
    if (Arguments.size() == 3 && Arguments[1] == u"--side"_s)
        Side = Arguments[2].toInt();
    else if (Arguments.size() != 1)
        Fail(u"usage: vorrel_bench_large_picture [--side N]"_s);
    if (!IsWithinPictureBound(QSize(Side, Side)))
        Fail(u"--side must be 1 to %1"_s.arg(LargestPictureSide));

    QTemporaryDir Folder;
    if (!Folder.isValid())
        Fail(u"no temporary folder"_s);
    struct TPictureFile {
        QString File;
        int Side;
        const char *Format;
    };
    const TPictureFile Small{u"small.png"_s, 64, "png"};
    const TPictureFile Large{u"large.png"_s, Side, "png"};
    const TPictureFile Jpeg{u"large.jpg"_s, Side, "jpeg"};
    // Folders for pack; only their names are used here.
    const TPictureFile HostileFolder{u"hostile"_s, Side, nullptr};
    const TPictureFile FitFolder{u"fit"_s, Side, nullptr};
    const TPictureFile ManifestFolder{u"manifest"_s, Side, nullptr};
    const TPictureFile HostileFitFolder{u"hostile-fit"_s, Side, nullptr};
    const TPictureFile InterlacedFolder{u"interlaced"_s, Side, nullptr};
    const TPictureFile HostilePicture{u"hostile.png"_s, Side, nullptr};
    const TPictureFile WarningsFolder{u"warnings"_s, TileSide, nullptr};
    const TPictureFile RunLengthFolder{u"run-length"_s, Side, nullptr};
    struct TCase {
        QString Name;
        const TPictureFile *Picture;
        const char *Read;
        int Repeats;
    };
    // A small import takes about a millisecond: the median of many. The
    // fit and the bare decode it is judged against take seconds each on the
    // largest picture: the median of three, so one burst of load on a shared
    // machine does not decide the ratio. The whole-picture decodes, the
    // figures import is set against where they are many times slower, run once.
    constexpr int SmallRepeats = 201;
    constexpr int FitRepeats = 3;
    const TCase Cases[] = {
        {u"64 x 64 PNG, import"_s, &Small, "plain", SmallRepeats},
        {u"64 x 64 PNG, whole decode (before)"_s, &Small, "whole-plain", SmallRepeats},
        {u"%1 x %1 PNG, import"_s.arg(Side), &Large, "plain", 5},
        {u"%1 x %1 PNG, whole decode (before)"_s.arg(Side), &Large, "whole-plain", 1},
        {u"%1 x %1 PNG, --fit import"_s.arg(Side), &Large, "fit", FitRepeats},
        {u"%1 x %1 PNG, --fit whole decode (before)"_s.arg(Side), &Large, "whole-fit", 1},
        {u"%1 x %1 PNG, libpng decode alone"_s.arg(Side), &Large, "libpng", FitRepeats},
        {u"%1 x %1 JPEG, import"_s.arg(Side), &Jpeg, "plain", 1},
        {u"pack, 128 hostile %1 x %1 16-bit PNGs"_s.arg(Side), &HostileFolder, "pack", 3},
        {u"pack --fit, Tex0.png %1 x %1 PNG"_s.arg(Side), &FitFolder, "pack-fit", FitRepeats},
        {u"pack, floors.json of 3 GB"_s, &ManifestFolder, "pack-refused", 5},
        // The hostile picture's pixels inflate quickly, so the fit's own
        // work, narrowing 16-bit samples and summing, shows most here.
        {u"hostile %1 x %1 16-bit PNG, libpng decode alone"_s.arg(Side), &HostilePicture, "libpng", FitRepeats},
        {u"hostile %1 x %1 16-bit PNG, --fit import"_s.arg(Side), &HostilePicture, "fit", FitRepeats},
        {u"pack --fit, Tex0.png hostile %1 x %1 16-bit PNG"_s.arg(Side), &HostileFitFolder, "pack-fit", FitRepeats},
        {u"pack, Tex0.png hostile %1 x %1 16-bit PNG, interlaced"_s.arg(Side), &InterlacedFolder, "pack", 1},
        {u"pack --fit, Tex0.png hostile %1 x %1 16-bit PNG, interlaced"_s.arg(Side), &InterlacedFolder, "pack-fit", 1},
        // The program itself, start-up included.
        {u"vorrel-floors pack, Tex0-3.png 2,000,000 codec warnings"_s, &WarningsFolder, "tool-pack", FitRepeats},
        {u"vorrel-floors pack, Tex5.png %1 x %1 run-length BMP"_s.arg(Side), &RunLengthFolder,
         Side * qint64(Side) > LargestWholeDecodeBytes ? "tool-refused" : "tool-pack", FitRepeats},
    };
    QJsonArray Rows;
    for (const TPictureFile *Picture : {&Small, &Large, &Jpeg})
        WritePicture(Folder.filePath(Picture->File), Picture->Side, Picture->Format);
    WriteHostilePicture(Folder.filePath(u"hostile.png"_s), Side);
    WriteHostilePicture(Folder.filePath(u"interlaced.png"_s), Side, true);
    WriteWarningPicture(Folder.filePath(u"warnings.png"_s), 2000000);
    WriteRunLengthBmp(Folder.filePath(u"run-length.bmp"_s), Side);
    MakePackFolders(QDir(Folder.path()), Folder.filePath(u"hostile.png"_s), Folder.filePath(Large.File),
                    Folder.filePath(u"interlaced.png"_s), Folder.filePath(u"warnings.png"_s),
                    Folder.filePath(u"run-length.bmp"_s));
    for (const TCase &Case : Cases) {
        const QString Path = Folder.filePath(Case.Picture->File);
        QProcess Child;
        Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Child.start(QCoreApplication::applicationFilePath(),
                    {u"--import"_s, Path, QString::fromLatin1(Case.Read), QString::number(Case.Repeats)});
        if (!Child.waitForFinished(-1) || Child.exitStatus() != QProcess::NormalExit || Child.exitCode() != 0)
            Fail(u"importing %1 failed"_s.arg(Case.Name));
        const QList<QByteArray> Figures = Child.readAllStandardOutput().trimmed().split(' ');
        if (Figures.size() != 4)
            Fail(u"importing %1 printed no figures"_s.arg(Case.Name));
        const qint64 PeakKb = Figures[0].toLongLong();
        QJsonObject Row{{u"name"_s, Case.Name},
                        {u"read"_s, QString::fromLatin1(Case.Read)},
                        {u"width"_s, Figures[2].toInt()},
                        {u"height"_s, Figures[3].toInt()},
                        {u"file_bytes"_s, QFile(Path).size()},
                        {u"repeats"_s, Case.Repeats},
                        {u"import_seconds"_s, Figures[1].toDouble() * 1e-9}};
        Row.insert(u"peak_rss_mb"_s, PeakKb < 0 ? QJsonValue() : QJsonValue(double(PeakKb) / 1024.0));
        Rows.append(Row);
    }
    std::printf("%s", QJsonDocument(QJsonObject{{u"large_picture_import"_s, Rows}}).toJson().constData());
    return 0;
}
