// Peak memory and time of importing the largest picture the editor accepts,
// as Open... does: read the picture file's top-left corner, quantise it into a
// slot. Each import runs in a fresh process of this program, so its memory
// peak is its own; a 64 × 64 picture gives the baseline of a process that
// imports next to nothing.
//
//   vorrel_bench_large_picture [--side N]    prints JSON: one entry per picture
//
// --side makes the large pictures N × N instead of the largest accepted size
// (a quick run for smoke tests). The peak is the resident set's high-water
// mark (VmHWM), read from /proc; elsewhere it is reported as null.

#include "Fixtures.h"
#include "Imaging.h"
#include "PictureLimits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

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

// The child: one import, then its figures on standard output.
int Import(const QString &Path)
{
    TPalette Palette;
    ResetPalette(Palette);
    TSlotPixels Pixels{};
    QElapsedTimer Clock;
    Clock.start();
    QString Reason;
    const QImage Picture = ReadPictureCorner(Path, QSize(TileSide, TileSide), &Reason);
    if (Picture.isNull())
        Fail(u"%1: %2"_s.arg(Path, Reason));
    QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    const qint64 Elapsed = Clock.nsecsElapsed();
    const QSize Size = QImageReader(Path).size();
    std::printf("%lld %lld %d %d\n", static_cast<long long>(PeakResidentKilobytes()), static_cast<long long>(Elapsed),
                Size.width(), Size.height());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt finds its image format plugins through the application object.
    QGuiApplication Application(argc, argv);
    AllowLargestPictures();
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() == 3 && Arguments[1] == u"--import"_s)
        return Import(Arguments[2]);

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
    struct TCase {
        QString Name;
        QString File;
        int Side;
        const char *Format;
    };
    const TCase Cases[] = {
        {u"64 x 64 PNG (baseline)"_s, u"small.png"_s, 64, "png"},
        {u"%1 x %1 PNG"_s.arg(Side), u"large.png"_s, Side, "png"},
        {u"%1 x %1 JPEG"_s.arg(Side), u"large.jpg"_s, Side, "jpeg"},
    };
    QJsonArray Rows;
    for (const TCase &Case : Cases) {
        const QString Path = Folder.filePath(Case.File);
        WritePicture(Path, Case.Side, Case.Format);
        QProcess Child;
        Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Child.start(QCoreApplication::applicationFilePath(), {u"--import"_s, Path});
        if (!Child.waitForFinished(-1) || Child.exitStatus() != QProcess::NormalExit || Child.exitCode() != 0)
            Fail(u"importing %1 failed"_s.arg(Case.Name));
        const QList<QByteArray> Figures = Child.readAllStandardOutput().trimmed().split(' ');
        if (Figures.size() != 4)
            Fail(u"importing %1 printed no figures"_s.arg(Case.Name));
        const qint64 PeakKb = Figures[0].toLongLong();
        QJsonObject Row{{u"name"_s, Case.Name},
                        {u"width"_s, Figures[2].toInt()},
                        {u"height"_s, Figures[3].toInt()},
                        {u"file_bytes"_s, QFile(Path).size()},
                        {u"import_seconds"_s, Figures[1].toDouble() * 1e-9}};
        Row.insert(u"peak_rss_mb"_s, PeakKb < 0 ? QJsonValue() : QJsonValue(double(PeakKb) / 1024.0));
        Rows.append(Row);
        QFile::remove(Path);
    }
    std::printf("%s", QJsonDocument(QJsonObject{{u"large_picture_import"_s, Rows}}).toJson().constData());
    return 0;
}
