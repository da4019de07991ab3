/*
 * Tests for reading and writing picture files through PictureFile, ReadPictureFile and
 * WritePngFile, each test in a fresh temporary folder. Reads must go by the bytes rather than the
 * file name and give a null image for anything that is not a whole picture. ReadPictureFile must
 * also name its reason. Writes must produce PNG files of opaque colours and say why they fail. A
 * failed write must leave the folder as it found it.
 */
#include "ImagingTestSupport.h"
#include "PictureReads.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

class PictureFiles : public ::testing::Test {
protected:
    // Each test gets its own folder, which is removed with the fixture, so file names never clash
    // between tests.
    QTemporaryDir Dir;

    QString PathOf(const QString &Name) const { return Dir.filePath(Name); }

    // Calls the free WriteBytes, which this member hides, and returns the path so that a case can
    // write its file and name it in one expression.
    QString WriteBytes(const QString &Name, const QByteArray &Bytes) const
    {
        EXPECT_TRUE(::WriteBytes(PathOf(Name), Bytes)) << Name.toStdString();
        return PathOf(Name);
    }

    QStringList Entries() const
    {
        // System and Hidden make FIFOs and dot-files count too, so a test can see any leftover a
        // write might leave.
        return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

QImage RandomImage(int Width, int Height, unsigned Seed)
{
    QImage Image(Width, Height, QImage::Format_BGR888);
    // Each row is filled from its own seed, Seed + y, and only over its 3 * Width pixel bytes.
    for (int y = 0; y < Height; ++y)
        FillRandom(Image.scanLine(y), 3 * Width, Seed + static_cast<unsigned>(y));
    return Image;
}

QByteArray Encoded(const QImage &Image, const char *Format)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, Format));
    return Bytes;
}

void ExpectSamePixels(const QImage &Actual, const QImage &Expected)
{
    // Colours are compared through pixel(), so pictures of different formats match when their
    // colours do. The sizes are checked first so that the loops stay inside both pictures.
    ASSERT_EQ(Actual.size(), Expected.size());
    for (int y = 0; y < Expected.height(); ++y)
        for (int x = 0; x < Expected.width(); ++x)
            ASSERT_EQ(Actual.pixel(x, y), Expected.pixel(x, y)) << x << "," << y;
}

// A 3x2 GIF: red, lime, blue over a white row.
const unsigned char TinyGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf1, 0x03, 0x00,
                                 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x21,
                                 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03,
                                 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x59, 0x00, 0x3b};

TEST_F(PictureFiles, ReadsLosslessPicturesExactlyWhateverTheirName)
{
    const QImage Image = RandomImage(70, 50, 11);
    const QByteArray Png = Encoded(Image, "PNG");
    // The same PNG bytes under PNG, JPEG, BMP or no extension must decode to the same pixels, so
    // the reader goes by content, not by name.
    for (const QString &Name :
         {u"picture.png"_s, u"picture.PNG"_s, u"png-named.jpg"_s, u"png-named.bmp"_s, u"no-extension"_s}) {
        SCOPED_TRACE(Name.toStdString());
        const QImage Read = PictureFile(WriteBytes(Name, Png));
        ExpectSamePixels(Read, Image);
    }
    ExpectSamePixels(PictureFile(WriteBytes(u"picture.bmp"_s, Encoded(Image, "BMP"))), Image);
}

TEST_F(PictureFiles, ReadsGifAndJpeg)
{
    const QImage Gif = PictureFile(
        WriteBytes(u"tiny.gif"_s, QByteArray(reinterpret_cast<const char *>(TinyGif), sizeof TinyGif)));
    ASSERT_EQ(Gif.size(), QSize(3, 2));
    EXPECT_EQ(Gif.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Gif.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(Gif.pixel(2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(Gif.pixel(1, 1), qRgb(255, 255, 255));

    QImage Grey(40, 30, QImage::Format_RGB888);
    Grey.fill(QColor(128, 128, 128));
    const QImage Jpeg = PictureFile(WriteBytes(u"grey.jpeg"_s, Encoded(Grey, "JPEG")));
    ASSERT_EQ(Jpeg.size(), QSize(40, 30));
    // JPEG is lossy, so the flat grey only needs to come back within 3 of 128.
    EXPECT_NEAR(qRed(Jpeg.pixel(20, 15)), 128, 3);
}

TEST_F(PictureFiles, FailsWithNullImageOnAnythingButAPicture)
{
    const QByteArray Png = Encoded(RandomImage(40, 30, 12), "PNG");

    // Only the header's size is changed, so the file is a small valid picture that claims 100000 x
    // 100000 pixels and must be refused on its header.
    const QByteArray Huge = PngClaimingSize(Png, 100000, 100000);

    const QString Fifo = PathOf(u"fifo.png"_s);
    ASSERT_TRUE(MakeFifo(Fifo));

    // The "no end chunk" case drops the last 12 bytes, which is the size of a PNG end chunk:
    // length, type and checksum with no data.
    const std::pair<const char *, QString> Cases[] = {
        {"missing", PathOf(u"missing.png"_s)},
        {"empty path", QString()},
        {"folder", Dir.path()},
        {"fifo", Fifo},
        {"zero bytes", WriteBytes(u"empty.png"_s, QByteArray())},
        {"text", WriteBytes(u"text.png"_s, QByteArrayLiteral("not a picture at all\n"))},
        {"truncated", WriteBytes(u"truncated.png"_s, Png.left(Png.size() / 2))},
        {"no end chunk", WriteBytes(u"no-end.png"_s, Png.left(Png.size() - 12))},
        {"huge header", WriteBytes(u"huge.png"_s, Huge)},
    };
    for (const auto &[Name, Path] : Cases)
        EXPECT_TRUE(PictureFile(Path).isNull()) << Name;
}

TEST_F(PictureFiles, AFailedReadSaysWhy)
{
    const QByteArray Png = Encoded(RandomImage(40, 30, 17), "PNG");
    const QString Fifo = PathOf(u"fifo.png"_s);
    ASSERT_TRUE(MakeFifo(Fifo));

    const struct {
        const char *Name;
        QString Path;
        QString Reason;
    } Cases[] = {
        {"missing", PathOf(u"missing.png"_s), u"does not exist"_s},
        {"empty path", QString(), u"no file name given"_s},
        {"folder", Dir.path(), u"a folder, not a file"_s},
        {"fifo", Fifo, u"not a regular file"_s},
        {"zero bytes", WriteBytes(u"empty.png"_s, QByteArray()), u"unknown or damaged picture"_s},
        {"text", WriteBytes(u"text.png"_s, QByteArrayLiteral("not a picture at all\n")),
         u"unknown or damaged picture"_s},
        {"truncated", WriteBytes(u"truncated.png"_s, Png.left(Png.size() / 2)), u"unknown or damaged picture"_s},
        {"huge header", WriteBytes(u"huge.png"_s, PngClaimingSize(Png, 100000, 100000)),
         u"picture header claims 100000 × 100000 pixels"_s},
        {"wide header", WriteBytes(u"wide"_s, PngClaimingSize(Png, 70000, 3000)),
         u"picture header claims 70000 × 3000 pixels"_s},
    };
    for (const auto &Case : Cases) {
        // What the caller held before is not left looking like a picture read.
        QImage Picture(8, 8, QImage::Format_RGB32);
        QString Reason;
        // On failure ReadPictureFile returns false, nulls Picture and sets one fixed phrase per
        // case. The size cases name the claimed width and height.
        EXPECT_FALSE(ReadPictureFile(Case.Path, Picture, &Reason)) << Case.Name;
        EXPECT_TRUE(Picture.isNull()) << Case.Name;
        EXPECT_EQ(Reason, Case.Reason) << Case.Name;
    }
}

TEST_F(PictureFiles, AFailedWriteSaysWhy)
{
    const QImage Image = RandomImage(64, 64, 18);
    const QString Fifo = PathOf(u"fifo.png"_s);
    ASSERT_TRUE(MakeFifo(Fifo));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"folder.png"_s));

    const struct {
        const char *Name;
        QImage Picture;
        QString Path;
        QString Reason;
    } Cases[] = {
        {"missing folder", Image, PathOf(u"missing-folder/out.png"_s), qt_error_string(ENOENT)},
        {"folder", Image, PathOf(u"folder.png"_s), u"a folder, not a file"_s},
        {"fifo", Image, Fifo, u"not a regular file"_s},
        {"empty path", Image, QString(), u"no file name given"_s},
        {"no picture", QImage(), PathOf(u"out.png"_s), u"no picture to write"_s},
    };
    // A missing folder is reported in the system's own words for ENOENT; the other cases get the
    // fixed phrases listed above.
    for (const auto &Case : Cases) {
        QString Reason;
        EXPECT_FALSE(WritePngFile(Case.Picture, Case.Path, &Reason)) << Case.Name;
        EXPECT_EQ(Reason, Case.Reason) << Case.Name;
    }
}

TEST_F(PictureFiles, WrittenPngDecodesToTheSameOpaqueColours)
{
    // The larger picture is written to the same path as the first one, so that write also replaces
    // a file. Afterwards the folder must hold only out.png, with no leftover beside it.
    for (const QImage &Image : {RandomImage(64, 64, 13), RandomImage(512, 512, 14)}) {
        const QString Path = PathOf(u"out.png"_s);
        ASSERT_TRUE(WritePngFile(Image, Path));
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_TRUE(File.read(8).startsWith("\x89PNG\r\n\x1a\n"));
        File.close();

        const QImage Read(Path, "PNG");
        ExpectSamePixels(Read, Image);
        for (int y = 0; y < Read.height(); ++y)
            for (int x = 0; x < Read.width(); ++x)
                ASSERT_EQ(qAlpha(Read.pixel(x, y)), 255) << x << "," << y;
    }
    EXPECT_EQ(Entries(), QStringList{u"out.png"_s});
}

TEST_F(PictureFiles, WrittenPngDropsAlphaButKeepsStoredColour)
{
    QImage Image(2, 1, QImage::Format_ARGB32);
    // Format_ARGB32 keeps colour unpremultiplied, so red at alpha 0 is really stored. The written
    // file keeps that red but makes it opaque, and the half-transparent blue comes back as plain
    // blue.
    Image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    Image.setPixel(1, 0, qRgba(0, 0, 255, 128));
    const QString Path = PathOf(u"alpha.png"_s);
    ASSERT_TRUE(WritePngFile(Image, Path));
    const QImage Read(Path);
    EXPECT_EQ(Read.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(Read.pixel(1, 0), qRgb(0, 0, 255));
}

TEST_F(PictureFiles, FailedWriteReportsFalseAndLeavesNothingBehind)
{
    const QImage Image = RandomImage(64, 64, 15);
    const QString Existing = WriteBytes(u"existing.png"_s, QByteArrayLiteral("earlier content"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(u"folder.png"_s));
    const QString Fifo = PathOf(u"fifo.png"_s);
    ASSERT_TRUE(MakeFifo(Fifo));

    // The folder holds an earlier file, a FIFO and an empty folder while each write fails.
    // Afterwards the earlier file keeps its content, the FIFO is still not a regular file, the
    // folder stays empty, and no new entry appears.
    EXPECT_FALSE(WritePngFile(Image, PathOf(u"missing-folder/out.png"_s)));
    EXPECT_FALSE(WritePngFile(Image, PathOf(u"folder.png"_s)));
    EXPECT_FALSE(WritePngFile(Image, Fifo)) << "a FIFO must not be replaced by a plain file";
    EXPECT_FALSE(QFileInfo(Fifo).isFile());
    EXPECT_FALSE(WritePngFile(Image, QString()));
    EXPECT_FALSE(WritePngFile(QImage(), Existing));

    QFile File(Existing);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), QByteArrayLiteral("earlier content"));
    QStringList Left = Entries();
    Left.sort();
    EXPECT_EQ(Left, (QStringList{u"existing.png"_s, u"fifo.png"_s, u"folder.png"_s}));
    EXPECT_TRUE(QDir(PathOf(u"folder.png"_s)).isEmpty());
}

TEST_F(PictureFiles, WriteReplacesAnExistingFile)
{
    // The earlier file is much longer than the PNG that replaces it, so this case covers a
    // replacement shorter than what it replaces.
    const QString Existing = WriteBytes(u"existing.png"_s, QByteArray(100000, 'x'));
    const QImage Image = RandomImage(64, 64, 16);
    ASSERT_TRUE(WritePngFile(Image, Existing));
    ExpectSamePixels(PictureFile(Existing), Image);
}

} // namespace
