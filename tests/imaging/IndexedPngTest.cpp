#include "IndexedPng.h"
#include "ImagingTestSupport.h"
#include "PictureReads.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A palette of one colour only: no index can be told from another by colour.
TPalette SingleColourPalette()
{
    TPalette Palette;
    Palette.Red.fill(120);
    Palette.Green.fill(64);
    Palette.Blue.fill(8);
    return Palette;
}

struct TPaletteCase {
    const char *Name;
    TPalette (*Make)();
};

class IndexedPngRoundTrip : public ::testing::TestWithParam<TPaletteCase> {};

TEST_P(IndexedPngRoundTrip, EveryIndexComesBackFromTheFile)
{
    const TPalette Palette = GetParam().Make();
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Two blocks side by side, the rest of the picture index 0.
    std::vector<std::uint8_t> Big(64 * 64), Small(16 * 16);
    FillRandom(Big.data(), int(Big.size()), 1);
    FillRandom(Small.data(), int(Small.size()), 2);
    QImage Image = MakeIndexedImage(88, 64, Palette);
    PutIndices(Image, 0, 0, 64, Big.data());
    PutIndices(Image, 70, 3, 16, Small.data());
    const QString Path = Dir.filePath(QStringLiteral("level.png"));
    QString Error;
    ASSERT_TRUE(WriteIndexedPng(Image, Path, &Error)) << Error.toStdString();

    const QImage Read = PictureFile(Path);
    ASSERT_EQ(Read.size(), QSize(88, 64));
    ASSERT_TRUE(HasPaletteColorTable(Read, Palette));
    std::vector<std::uint8_t> BigBack(Big.size()), SmallBack(Small.size()), Unused(2 * 2);
    TakeIndices(Read, 0, 0, 64, BigBack.data());
    TakeIndices(Read, 70, 3, 16, SmallBack.data());
    TakeIndices(Read, 66, 40, 2, Unused.data());
    EXPECT_EQ(BigBack, Big);
    EXPECT_EQ(SmallBack, Small);
    EXPECT_EQ(Unused, std::vector<std::uint8_t>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Palettes, IndexedPngRoundTrip,
                         ::testing::Values(TPaletteCase{"Default", DefaultTestPalette},
                                           TPaletteCase{"Distinct", DistinctPalette},
                                           TPaletteCase{"SingleColour", SingleColourPalette}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(WriteIndexedPng, FileIsAnEightBitPalettePngWithAllEntries)
{
    // Paint programs show the palette they find in the file, so all 256
    // entries must be there even where colours repeat, as palette indices.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("t.png"));
    ASSERT_TRUE(WriteIndexedPng(MakeIndexedImage(64, 64, DefaultTestPalette()), Path));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Bytes = File.readAll();
    ASSERT_GT(Bytes.size(), 33);
    ASSERT_EQ(Bytes.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(Bytes[24], 8); // bit depth
    EXPECT_EQ(Bytes[25], 3); // colour type: palette
    const qsizetype Plte = Bytes.indexOf("PLTE");
    ASSERT_GT(Plte, 4);
    const auto Length = (uchar(Bytes[Plte - 4]) << 24) | (uchar(Bytes[Plte - 3]) << 16) | (uchar(Bytes[Plte - 2]) << 8)
        | uchar(Bytes[Plte - 1]);
    EXPECT_EQ(Length, 768u);
    EXPECT_EQ(Bytes.indexOf("tRNS"), -1); // fully opaque
}

TEST(WriteIndexedPng, RefusesWhatIsNotARegularFileOrNotIndexed)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    QString Error;
    EXPECT_FALSE(WriteIndexedPng(MakeIndexedImage(8, 8, DefaultTestPalette()), Dir.path(), &Error));
    EXPECT_FALSE(Error.isEmpty());
    Error.clear();
    QImage Rgb(8, 8, QImage::Format_RGB888);
    Rgb.fill(Qt::red);
    EXPECT_FALSE(WriteIndexedPng(Rgb, Dir.filePath(QStringLiteral("rgb.png")), &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("rgb.png"))));
}

TEST(HasPaletteColorTable, OnlyAnIndexedPictureWithThePalettesColours)
{
    const TPalette Palette = DefaultTestPalette();
    const QImage Indexed = MakeIndexedImage(4, 4, Palette);
    EXPECT_TRUE(HasPaletteColorTable(Indexed, Palette));

    EXPECT_FALSE(HasPaletteColorTable(Indexed, DistinctPalette()));
    EXPECT_FALSE(HasPaletteColorTable(Indexed.convertToFormat(QImage::Format_RGB32), Palette));
    EXPECT_FALSE(HasPaletteColorTable(Indexed.convertToFormat(QImage::Format_Grayscale8), Palette));

    QImage OneEntryOff = Indexed;
    QList<QRgb> Table = OneEntryOff.colorTable();
    Table[200] = qRgb(qRed(Table[200]) ^ 4, qGreen(Table[200]), qBlue(Table[200]));
    OneEntryOff.setColorTable(Table);
    EXPECT_FALSE(HasPaletteColorTable(OneEntryOff, Palette));

    // Alpha is no colour: a table that differs only in alpha still matches.
    QImage Translucent = Indexed;
    Table = Translucent.colorTable();
    Table[7] = qRgba(qRed(Table[7]), qGreen(Table[7]), qBlue(Table[7]), 0);
    Translucent.setColorTable(Table);
    EXPECT_TRUE(HasPaletteColorTable(Translucent, Palette));

    // A program that keeps only the entries in use, in order: fine while no
    // pixel reaches past them.
    QImage Short = Indexed;
    Short.setColorTable(PaletteColorTable(Palette).mid(0, 40));
    Short.setPixel(1, 1, 39);
    EXPECT_TRUE(HasPaletteColorTable(Short, Palette));
    Short.scanLine(1)[2] = 40; // setPixel refuses an index beyond the table; a file can hold one
    ASSERT_EQ(Short.pixelIndex(2, 1), 40);
    EXPECT_FALSE(HasPaletteColorTable(Short, Palette));
}

} // namespace
