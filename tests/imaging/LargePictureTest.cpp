// Large pictures: the bound, and Qt's readers taking a picture up to it once
// the limit is raised, as the clipboard's pictures are decoded.
#include "PictureLimits.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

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
