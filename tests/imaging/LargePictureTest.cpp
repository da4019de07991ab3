// Large pictures: the bound, Qt's readers taking a picture up to it, the
// corner read of a large photo, and headers beyond the bound refused before
// anything is decoded.
#include "Imaging.h"
#include "PictureLimits.h"
#include "PictureReads.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray Encoded(const QImage &Image, const char *Format)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, Format, 90));
    return Bytes;
}

void PutBigEndian16(QByteArray &Bytes, qsizetype At, int Value)
{
    Bytes[At] = char(Value >> 8);
    Bytes[At + 1] = char(Value & 0xff);
}

void PutLittleEndian(QByteArray &Bytes, qsizetype At, quint32 Value, int Count)
{
    for (int i = 0; i < Count; ++i)
        Bytes[At + i] = char((Value >> (8 * i)) & 0xff);
}

// A small picture of Format whose header is changed to claim Width x Height
// pixels (checksums fixed where the format has them); its data stays small.
QByteArray Claiming(const char *Format, int Width, int Height)
{
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(qRgb(90, 60, 30));
    QByteArray Bytes = Encoded(Image, Format);
    const QByteArray Kind(Format);
    if (Kind == "png") {
        Bytes = PngClaimingSize(Bytes, quint32(Width), quint32(Height));
    } else if (Kind == "jpeg") {
        // The frame header: marker, length, precision, then height and width.
        const qsizetype Frame = Bytes.indexOf("\xff\xc0");
        EXPECT_GT(Frame, 0);
        PutBigEndian16(Bytes, Frame + 5, Height);
        PutBigEndian16(Bytes, Frame + 7, Width);
    } else if (Kind == "bmp") {
        PutLittleEndian(Bytes, 18, quint32(Width), 4);
        PutLittleEndian(Bytes, 22, quint32(Height), 4);
    }
    return Bytes;
}

// A picture needing more than Qt's default 128 MB once decoded (6000 × 6000
// at 4 bytes a pixel), with a pattern in its top-left corner. Compressed, so
// it stays small in memory and on disk.
QByteArray LargePng()
{
    QImage Image(6000, 6000, QImage::Format_RGB32);
    Image.fill(qRgb(10, 200, 30));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Image.setPixel(x, y, qRgb(x * 4, y * 4, 90));
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, "png");
    Writer.setCompression(50);
    EXPECT_TRUE(Writer.write(Image));
    return Bytes;
}

} // namespace

TEST(PictureBound, SidesUpToTheLargest)
{
    const struct {
        QSize Size;
        bool Within;
    } Cases[] = {
        {{1, 1}, true},
        {{LargestPictureSide, LargestPictureSide}, true},
        {{LargestPictureSide + 1, 1}, false},
        {{1, LargestPictureSide + 1}, false},
        {{100000, 100000}, false},
        {{0, 10}, false},
        {{10, -1}, false},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(IsWithinPictureBound(Case.Size), Case.Within) << Case.Size.width() << " x " << Case.Size.height();
}

TEST(PictureBound, AllowLargestPicturesRaisesTheReadersLimitOnly)
{
    const int Before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(128);
    AllowLargestPictures();
    // 16384 × 16384 at 8 bytes a pixel.
    EXPECT_EQ(QImageReader::allocationLimit(), 2048);
    QImageReader::setAllocationLimit(4096);
    AllowLargestPictures();
    EXPECT_EQ(QImageReader::allocationLimit(), 4096);
    QImageReader::setAllocationLimit(0);
    AllowLargestPictures();
    EXPECT_EQ(QImageReader::allocationLimit(), 0);
    QImageReader::setAllocationLimit(Before);
}

// What the clipboard does with a picture another program offers: Qt decodes
// its bytes. Refused under Qt's own limit, read once the limit is raised.
TEST(PictureBound, QtDecodesALargePictureOnceAllowed)
{
    int Argc = 1;
    char Name[] = "imaging_large_picture_tests";
    char *Argv[] = {Name, nullptr};
    // Qt finds its image format plugins through the application object.
    QGuiApplication Application(Argc, Argv);
    const QByteArray Png = LargePng();
    const int Before = QImageReader::allocationLimit();

    QImageReader::setAllocationLimit(128);
    EXPECT_TRUE(QImage::fromData(Png).isNull());

    AllowLargestPictures();
    const QImage Read = QImage::fromData(Png);
    ASSERT_EQ(Read.size(), QSize(6000, 6000));
    EXPECT_EQ(Read.pixel(63, 10), qRgb(252, 40, 90));
    EXPECT_EQ(Read.pixel(5999, 5999), qRgb(10, 200, 30));
    QImageReader::setAllocationLimit(Before);
}

class LargePictureFiles : public ::testing::Test {
protected:
    LargePictureFiles()
        : Application(Argc, Argv)
    {
    }
    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        EXPECT_TRUE(WriteBytes(Dir.filePath(Name), Bytes));
        return Dir.filePath(Name);
    }

    int Argc = 1;
    char Name[32] = "imaging_large_picture_tests";
    char *Argv[2] = {Name, nullptr};
    // Qt finds its image format plugins through the application object.
    QGuiApplication Application;
    QTemporaryDir Dir;
};

// A header beyond the bound is refused with its size as the reason, at once
// and without the memory its claim would take.
TEST_F(LargePictureFiles, HeaderBeyondTheBoundIsRefusedBeforeDecoding)
{
    const struct {
        const char *Name;
        QByteArray Bytes;
        QString Reason;
    } Cases[] = {
        {"PNG 100000 x 100000", Claiming("png", 100000, 100000), u"picture header claims 100000 × 100000 pixels"_s},
        {"PNG one pixel too wide", Claiming("png", 16385, 16), u"picture header claims 16385 × 16 pixels"_s},
        {"JPEG 60000 x 60000", Claiming("jpeg", 60000, 60000), u"picture header claims 60000 × 60000 pixels"_s},
        {"JPEG one pixel too high", Claiming("jpeg", 64, 16385), u"picture header claims 64 × 16385 pixels"_s},
        {"BMP one pixel too wide", Claiming("bmp", 16385, 16), u"picture header claims 16385 × 16 pixels"_s},
        // Qt's own BMP reader refuses a header beyond 16384 × 16384 pixels in
        // all before telling its size, so there is no size to name.
        {"BMP 100000 x 100000", Claiming("bmp", 100000, 100000), u"unknown or damaged picture"_s},
    };
    const long PeakBefore = PeakMemoryKilobytes();
    for (const auto &Case : Cases) {
        const QString Path = Write(QString::fromLatin1(Case.Name), Case.Bytes);
        for (const bool Corner : {false, true}) {
            QString Reason;
            QElapsedTimer Clock;
            Clock.start();
            const QImage Read = Corner ? PictureCorner(Path, QSize(64, 64), &Reason) : PictureFile(Path, &Reason);
            EXPECT_LT(Clock.elapsed(), 2000) << Case.Name;
            EXPECT_TRUE(Read.isNull()) << Case.Name;
            EXPECT_EQ(Reason, Case.Reason) << Case.Name;
        }
    }
    // Not one of those claims was allocated, let alone filled.
    EXPECT_LT(PeakMemoryKilobytes() - PeakBefore, 64 * 1024);
}

// At the bound the header is believed; this one's data then runs out.
TEST_F(LargePictureFiles, HeaderAtTheBoundIsReadAndItsDamageNamed)
{
    QString Reason;
    EXPECT_TRUE(PictureFile(Write(u"edge.png"_s, Claiming("png", 16384, 16)), &Reason).isNull());
    EXPECT_EQ(Reason, u"unknown or damaged picture"_s);
}

// A camera-sized photo: its corner is read, and only its corner is decoded,
// far faster than the whole picture.
TEST_F(LargePictureFiles, CornerOfALargeJpegIsReadAlone)
{
    QImage Photo(8000, 5000, QImage::Format_RGB32);
    Photo.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Photo.setPixel(x, y, (x / 16 + y / 16) % 2 ? qRgb(16, 16, 16) : qRgb(240, 240, 240));
    const QString Path = Write(u"photo.jpg"_s, Encoded(Photo, "jpeg"));
    Photo = QImage();

    QElapsedTimer Clock;
    Clock.start();
    QString Reason;
    const QImage Corner = PictureCorner(Path, QSize(64, 64), &Reason);
    const qint64 CornerTime = Clock.nsecsElapsed();
    ASSERT_EQ(Corner.size(), QSize(64, 64)) << Reason.toStdString();
    EXPECT_GT(qGray(Corner.pixel(5, 5)), 215);
    EXPECT_LT(qGray(Corner.pixel(20, 5)), 40);
    EXPECT_GT(qGray(Corner.pixel(20, 20)), 215);

    Clock.restart();
    const QImage Whole = PictureFile(Path, &Reason);
    const qint64 WholeTime = Clock.nsecsElapsed();
    ASSERT_EQ(Whole.size(), QSize(8000, 5000)) << Reason.toStdString();
    EXPECT_EQ(Whole.copy(0, 0, 64, 64).convertToFormat(Corner.format()), Corner);
    // Measured about 100 times faster; a tenth leaves room for a busy machine.
    EXPECT_LT(CornerTime * 10, WholeTime) << CornerTime << " ns for the corner, " << WholeTime << " ns whole";
}

// Formats that cannot stop early are decoded whole, up to the bound, and give their corner.
TEST_F(LargePictureFiles, CornerOfALargePngIsItsTopLeft)
{
    const QString Path = Write(u"large.png"_s, LargePng());
    QString Reason;
    const QImage Corner = PictureCorner(Path, QSize(64, 64), &Reason);
    ASSERT_EQ(Corner.size(), QSize(64, 64)) << Reason.toStdString();
    EXPECT_EQ(Corner.pixel(63, 10), qRgb(252, 40, 90));
    // Smaller than the corner asked for: the whole picture.
    const QImage Small = PictureCorner(Write(u"small.png"_s, Encoded(QImage(20, 10, QImage::Format_RGB32), "png")),
                                       QSize(64, 64), &Reason);
    EXPECT_EQ(Small.size(), QSize(20, 10));
}
