// Import reads PNG and BMP row by row, stopping below the corner or
// averaging as rows arrive. Every picture must come out exactly as Qt's
// reader of the whole picture, then the corner copy or FitToTile, gives it:
// a table of pictures in each format and form, at small and odd sizes. A
// folder reads them alike, but decodes a picture whole only within a bound.
#include "BmpRows.h"
#include "ImagingTestSupport.h"
#include "PictureReads.h"
#include "PngRows.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Qt finds its GIF and JPEG readers through the application object.
class TQtApplication : public ::testing::Environment {
public:
    void SetUp() override { Application = std::make_unique<QGuiApplication>(Argc, Argv); }
    void TearDown() override { Application.reset(); }

private:
    int Argc = 1;
    char Name[32] = "imaging_streaming_tests";
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<QGuiApplication> Application;
};
[[maybe_unused]] auto *const QtApplication = ::testing::AddGlobalTestEnvironment(new TQtApplication);

QByteArray RandomBytes(qsizetype Count, std::mt19937 &Random)
{
    QByteArray Bytes(Count, Qt::Uninitialized);
    std::uniform_int_distribution<int> Byte(0, 255);
    for (char &B : Bytes)
        B = char(Byte(Random));
    return Bytes;
}

// ---- PNG pictures of every form, written with libpng itself ----

struct TPngForm {
    const char *Name;
    int ColorType;
    int BitDepth;
    bool Transparent = false; // a tRNS chunk
    bool Interlaced = false;
    int PaletteSize = 0; // entries in PLTE; indices beyond it are in the data too
};

// What the writer needs, kept where a long jump out of libpng cannot skip a destructor.
struct TPngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    QByteArray *Out = nullptr;
};

extern "C" void AppendBytes(png_structp Png, png_bytep Data, size_t Length)
{
    static_cast<TPngWriter *>(png_get_io_ptr(Png))
        ->Out->append(reinterpret_cast<const char *>(Data), qsizetype(Length));
}
extern "C" void NoFlush(png_structp /*Png*/)
{
}

bool WritePng(TPngWriter &W, const TPngForm &Form, int Width, int Height, png_bytepp Rows, png_colorp Palette,
              png_bytep Alphas, png_color_16p TransColor)
{
    if (setjmp(png_jmpbuf(W.Png)))
        return false;
    png_set_write_fn(W.Png, &W, AppendBytes, NoFlush);
    // Indices beyond a short palette are written on purpose: readers put them to 0.
    png_set_check_for_invalid_index(W.Png, 0);
    png_set_IHDR(W.Png, W.Info, png_uint_32(Width), png_uint_32(Height), Form.BitDepth, Form.ColorType,
                 Form.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (Form.ColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(W.Png, W.Info, Palette, Form.PaletteSize);
    if (Form.Transparent)
        png_set_tRNS(W.Png, W.Info, Alphas, Form.ColorType == PNG_COLOR_TYPE_PALETTE ? Form.PaletteSize : 0,
                     TransColor);
    png_write_info(W.Png, W.Info);
    png_write_image(W.Png, Rows);
    png_write_end(W.Png, W.Info);
    return true;
}

int ChannelsOf(int ColorType)
{
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// One PNG written into memory through libpng, so a test can choose forms Qt's writer never makes.
bool EncodeRows(QByteArray &Out, const TPngForm &Form, int Width, int Height, png_bytepp Rows, png_colorp Palette,
                png_bytep Alphas, png_color_16p TransColor)
{
    TPngWriter W;
    W.Out = &Out;
    W.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    W.Info = W.Png != nullptr ? png_create_info_struct(W.Png) : nullptr;
    const bool Written = W.Info != nullptr && WritePng(W, Form, Width, Height, Rows, Palette, Alphas, TransColor);
    png_destroy_write_struct(&W.Png, &W.Info);
    return Written;
}

QByteArray EncodePng(const TPngForm &Form, int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    const qsizetype RowBytes = (qsizetype(Width) * ChannelsOf(Form.ColorType) * Form.BitDepth + 7) / 8;
    QByteArray Pixels = RandomBytes(RowBytes * Height, Random);
    std::vector<png_bytep> Rows(static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y)
        Rows[std::size_t(y)] = reinterpret_cast<png_bytep>(Pixels.data() + y * RowBytes);

    // The transparent colour is the first pixel's, so that it occurs.
    png_color_16 TransColor{};
    const auto *First = reinterpret_cast<const uchar *>(Pixels.constData());
    const int Sample = Form.BitDepth == 16 ? 2 : 1;
    auto SampleAt = [&](int Channel) {
        if (Form.BitDepth == 16)
            return png_uint_16((First[Channel * Sample] << 8) | First[Channel * Sample + 1]);
        if (Form.BitDepth == 8)
            return png_uint_16(First[Channel]);
        return png_uint_16(First[0] >> (8 - Form.BitDepth));
    };
    if (Form.ColorType == PNG_COLOR_TYPE_GRAY)
        TransColor.gray = SampleAt(0);
    else if (Form.ColorType == PNG_COLOR_TYPE_RGB) {
        TransColor.red = SampleAt(0);
        TransColor.green = SampleAt(1);
        TransColor.blue = SampleAt(2);
    }
    std::vector<png_color> Palette(256);
    std::vector<png_byte> Alphas(256);
    const QByteArray PaletteBytes = RandomBytes(256 * 4, Random);
    for (int i = 0; i < 256; ++i) {
        Palette[std::size_t(i)] = {png_byte(PaletteBytes[4 * i]), png_byte(PaletteBytes[4 * i + 1]),
                                   png_byte(PaletteBytes[4 * i + 2])};
        Alphas[std::size_t(i)] = png_byte(PaletteBytes[4 * i + 3]);
    }

    QByteArray Out;
    const bool Written = EncodeRows(Out, Form, Width, Height, Rows.data(), Palette.data(), Alphas.data(), &TransColor);
    EXPECT_TRUE(Written) << Form.Name;
    return Written ? Out : QByteArray();
}

const TPngForm PngForms[] = {
    {"GreyBit", PNG_COLOR_TYPE_GRAY, 1},
    {"GreyBitTrns", PNG_COLOR_TYPE_GRAY, 1, true},
    {"Grey2", PNG_COLOR_TYPE_GRAY, 2},
    {"Grey4Trns", PNG_COLOR_TYPE_GRAY, 4, true},
    {"Grey8", PNG_COLOR_TYPE_GRAY, 8},
    {"Grey8Trns", PNG_COLOR_TYPE_GRAY, 8, true},
    {"Grey16", PNG_COLOR_TYPE_GRAY, 16},
    {"Grey16Trns", PNG_COLOR_TYPE_GRAY, 16, true},
    {"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"Rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"Rgb8Trns", PNG_COLOR_TYPE_RGB, 8, true},
    {"Rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"Rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"PaletteBit", PNG_COLOR_TYPE_PALETTE, 1, false, false, 2},
    {"PaletteBitOneEntry", PNG_COLOR_TYPE_PALETTE, 1, false, false, 1},
    {"Palette2ShortTable", PNG_COLOR_TYPE_PALETTE, 2, false, false, 3},
    {"Palette4Trns", PNG_COLOR_TYPE_PALETTE, 4, true, false, 16},
    {"Palette8Trns", PNG_COLOR_TYPE_PALETTE, 8, true, false, 256},
    {"Palette8ShortTable", PNG_COLOR_TYPE_PALETTE, 8, false, false, 100},
    {"Rgb8Interlaced", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"Rgba16Interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
    {"Palette8TrnsInterlacedShortTable", PNG_COLOR_TYPE_PALETTE, 8, true, true, 200},
    {"Palette8TrnsInterlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true, 256},
    {"PaletteBitInterlaced", PNG_COLOR_TYPE_PALETTE, 1, false, true, 2},
    {"Grey16Interlaced", PNG_COLOR_TYPE_GRAY, 16, false, true},
};

// ---- BMP pictures, written by hand for the headers Qt's writer never makes ----

struct TBmpForm {
    const char *Name;
    int BitCount;
    bool TopDown = false;
    int Compression = 0; // 0 none, 1 run-length 8-bit, 3 bit fields
    int InfoSize = 40;
    int ColorsUsed = 0; // 0: all 2^BitCount
    int Gap = 0;        // bytes between the colour table and the pixels
};

void Put(QByteArray &Bytes, quint32 Value, int Count)
{
    for (int i = 0; i < Count; ++i)
        Bytes.append(char((Value >> (8 * i)) & 0xff));
}

QByteArray EncodeBmp(const TBmpForm &Form, int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    const int Colors = Form.BitCount <= 8 ? (Form.ColorsUsed != 0 ? Form.ColorsUsed : 1 << Form.BitCount) : 0;
    const qsizetype Stride = (qsizetype(Width) * Form.BitCount + 31) / 32 * 4;
    QByteArray Pixels;
    if (Form.Compression == 1) {
        // Run-length: every pixel a run of one, then end of line, end of picture.
        std::uniform_int_distribution<int> Index(0, Colors - 1);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                Pixels.append(char(1));
                Pixels.append(char(Index(Random)));
            }
            Pixels.append(QByteArray(2, '\0'));
        }
        Pixels.append(char(0));
        Pixels.append(char(1));
    } else {
        Pixels = RandomBytes(Stride * Height, Random);
        // Indices stay within the colour table.
        if (Form.BitCount == 8 || Form.BitCount == 4)
            for (char &B : Pixels) {
                const int Byte = quint8(B);
                B = Form.BitCount == 8 ? char(Byte % Colors)
                                       : char(((Byte >> 4) % Colors) << 4 | ((Byte & 15) % Colors));
            }
    }
    const bool Masks = Form.Compression == 3 || Form.InfoSize >= 108;
    const int MaskBytes = Form.Compression == 3 && Form.InfoSize == 40 ? 12 : 0;
    const quint32 Offset = quint32(14 + Form.InfoSize + MaskBytes + 4 * Colors + Form.Gap);
    QByteArray Bytes("BM");
    Put(Bytes, quint32(Offset + Pixels.size()), 4);
    Put(Bytes, 0, 4);
    Put(Bytes, Offset, 4);
    Put(Bytes, quint32(Form.InfoSize), 4);
    Put(Bytes, quint32(Width), 4);
    Put(Bytes, quint32(Form.TopDown ? -Height : Height), 4);
    Put(Bytes, 1, 2);
    Put(Bytes, quint32(Form.BitCount), 2);
    Put(Bytes, quint32(Form.Compression), 4);
    Put(Bytes, quint32(Pixels.size()), 4);
    Put(Bytes, 2835, 4);
    Put(Bytes, 2835, 4);
    Put(Bytes, quint32(Form.ColorsUsed), 4);
    Put(Bytes, 0, 4);
    if (Masks) {
        // 5-6-5 for 16 bits, 8-8-8-8 with alpha for 32.
        const bool Sixteen = Form.BitCount == 16;
        Put(Bytes, Sixteen ? 0xf800 : 0x00ff0000, 4);
        Put(Bytes, Sixteen ? 0x07e0 : 0x0000ff00, 4);
        Put(Bytes, Sixteen ? 0x001f : 0x000000ff, 4);
        if (Form.InfoSize >= 108) {
            Put(Bytes, Sixteen ? 0 : 0xff000000, 4);
            Put(Bytes, 0x73524742, 4); // sRGB
            Bytes.append(QByteArray(36 + 12, '\0'));
            if (Form.InfoSize == 124)
                Bytes.append(QByteArray(16, '\0'));
        }
    }
    const QByteArray Table = RandomBytes(4 * Colors, Random);
    Bytes.append(Table);
    Bytes.append(QByteArray(Form.Gap, '\0'));
    EXPECT_EQ(Bytes.size(), Offset) << Form.Name;
    Bytes.append(Pixels);
    return Bytes;
}

const TBmpForm BmpForms[] = {
    {"Bmp24BottomUp", 24},
    {"Bmp24TopDown", 24, true},
    {"Bmp24Gap", 24, false, 0, 40, 0, 10},
    {"Bmp32BottomUp", 32},
    {"Bmp32AlphaV4TopDown", 32, true, 3, 108},
    {"Bmp32AlphaV5", 32, false, 3, 124},
    {"Bmp16", 16},
    {"Bmp16Fields565", 16, false, 3},
    {"Bmp8BottomUp", 8},
    {"Bmp8TwentyColoursTopDown", 8, true, 0, 40, 20},
    {"Bmp4", 4},
    {"Bmp1", 1},
    {"Bmp8RunLength", 8, false, 1},
};

// ---- GIF, uncompressed (every code a literal), and JPEG from Qt's writer ----

QByteArray EncodeGif(int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    QByteArray Bytes("GIF89a");
    Put(Bytes, quint32(Width), 2);
    Put(Bytes, quint32(Height), 2);
    Bytes.append(char(0xf7)); // a global table of 256 colours
    Bytes.append(QByteArray(2, '\0'));
    Bytes.append(RandomBytes(768, Random));
    Bytes.append(char(0x2c));
    Put(Bytes, 0, 4);
    Put(Bytes, quint32(Width), 2);
    Put(Bytes, quint32(Height), 2);
    Bytes.append(char(0));
    Bytes.append(char(8));
    // Nine-bit codes; a clear code often enough that they never grow.
    QByteArray Codes;
    quint32 Bits = 0;
    int Count = 0;
    auto Emit = [&](int Code) {
        Bits |= quint32(Code) << Count;
        Count += 9;
        while (Count >= 8) {
            Codes.append(char(Bits & 0xff));
            Bits >>= 8;
            Count -= 8;
        }
    };
    const QByteArray Pixels = RandomBytes(qsizetype(Width) * Height, Random);
    for (qsizetype i = 0; i < Pixels.size(); ++i) {
        if (i % 200 == 0)
            Emit(256);
        Emit(quint8(Pixels[i]));
    }
    Emit(257);
    if (Count > 0)
        Codes.append(char(Bits & 0xff));
    for (qsizetype At = 0; At < Codes.size(); At += 255) {
        const QByteArray Block = Codes.mid(At, 255);
        Bytes.append(char(Block.size()));
        Bytes.append(Block);
    }
    Bytes.append(char(0));
    Bytes.append(char(0x3b));
    return Bytes;
}

QByteArray EncodeJpeg(int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    QImage Image(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y) {
        const QByteArray Row = RandomBytes(3 * qsizetype(Width), Random);
        std::memcpy(Image.scanLine(y), Row.constData(), size_t(Row.size()));
    }
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, "jpeg", 90));
    return Bytes;
}

// ---- the table ----

enum class TPath { Rows, Whole };

struct TPictureCase {
    std::string Name;
    QString Suffix;
    std::function<QByteArray()> Make;
    TPath Path; // whether the rows are read apart, or the picture is Qt's to decode whole
};

void PrintTo(const TPictureCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

const QSize Sizes[] = {{1, 1}, {63, 65}, {64, 64}, {100, 37}, {200, 20}, {20, 200}};

std::string SizeName(QSize Size)
{
    return std::to_string(Size.width()) + "x" + std::to_string(Size.height());
}

std::vector<TPictureCase> AllCases()
{
    std::vector<TPictureCase> Cases;
    unsigned Seed = 1;
    for (const QSize Size : Sizes) {
        for (const TPngForm &Form : PngForms)
            Cases.push_back({std::string(Form.Name) + "_" + SizeName(Size), u"png"_s,
                             [Form, Size, Seed] { return EncodePng(Form, Size.width(), Size.height(), Seed); },
                             TPath::Rows});
        for (const TBmpForm &Form : BmpForms)
            Cases.push_back({std::string(Form.Name) + "_" + SizeName(Size), u"bmp"_s,
                             [Form, Size, Seed] { return EncodeBmp(Form, Size.width(), Size.height(), Seed); },
                             Form.Compression == 1 ? TPath::Whole : TPath::Rows});
        Cases.push_back({"Gif_" + SizeName(Size), u"gif"_s,
                         [Size, Seed] { return EncodeGif(Size.width(), Size.height(), Seed); }, TPath::Whole});
        Cases.push_back({"Jpeg_" + SizeName(Size), u"jpg"_s,
                         [Size, Seed] { return EncodeJpeg(Size.width(), Size.height(), Seed); }, TPath::Whole});
        ++Seed;
    }
    return Cases;
}

class StreamingDecode : public ::testing::TestWithParam<TPictureCase> {
protected:
    QTemporaryDir Dir;
};

// What import read before: Qt's reader of the whole picture, for JPEG
// stopping at the corner as it always did.
QImage TodaysCorner(const QString &Path)
{
    QImageReader Reader(Path);
    const QSize Size = Reader.size();
    if (Reader.supportsOption(QImageIOHandler::ClipRect))
        Reader.setClipRect(QRect(0, 0, std::min(Size.width(), 64), std::min(Size.height(), 64)));
    const QImage Read = Reader.read();
    if (Read.width() > 64 || Read.height() > 64)
        return Read.copy(0, 0, std::min(Read.width(), 64), std::min(Read.height(), 64));
    return Read;
}

void ExpectSameImage(const QImage &Actual, const QImage &Expected, const char *What)
{
    ASSERT_FALSE(Actual.isNull()) << What;
    EXPECT_EQ(Actual.format(), Expected.format()) << What;
    EXPECT_EQ(Actual.colorTable(), Expected.colorTable()) << What;
    EXPECT_TRUE(Actual == Expected) << What;
}

TEST_P(StreamingDecode, ImportGivesWhatTheWholePictureGave)
{
    const TPictureCase &Case = GetParam();
    const QByteArray Bytes = Case.Make();
    ASSERT_FALSE(Bytes.isEmpty());
    const QString Path = Dir.filePath(u"picture."_s + Case.Suffix);
    ASSERT_TRUE(WriteBytes(Path, Bytes));

    const QImage Whole = QImageReader(Path).read();
    ASSERT_FALSE(Whole.isNull()) << "Qt's reader refused the picture";

    QString Reason;
    // Qt's reader makes pixels past a short colour table index 0 without a
    // word; the row readers refuse such a picture instead, naming the entry.
    // Random pixels of a short table reach past it in every picture of a
    // few rows; a single pixel may not.
    if (Case.Path == TPath::Rows && Case.Name.find("ShortTable") != std::string::npos) {
        const QImage Read = PictureCorner(Path, QSize(64, 64), &Reason);
        if (Read.isNull() || Whole.width() * Whole.height() > 16) {
            ASSERT_TRUE(Read.isNull());
            static const QRegularExpression Refusal(u"^pixels use entry ([0-9]+) but the colour table has ([0-9]+)$"_s);
            const QRegularExpressionMatch Match = Refusal.match(Reason);
            ASSERT_TRUE(Match.hasMatch()) << Reason.toStdString();
            EXPECT_GE(Match.captured(1).toInt(), Match.captured(2).toInt());
            EXPECT_EQ(Match.captured(2).toInt(), Whole.colorCount());
            EXPECT_TRUE(PictureForImport(Path, {.Fit = true}, &Reason).isNull());
            EXPECT_TRUE(Reason.startsWith(u"pixels use entry "_s)) << Reason.toStdString();
            // The whole picture goes through the same rows, and the same refusal.
            EXPECT_TRUE(PictureFile(Path, &Reason).isNull());
            EXPECT_TRUE(Reason.startsWith(u"pixels use entry "_s)) << Reason.toStdString();
            return;
        }
    }
    const QImage Corner = TodaysCorner(Path);
    ExpectSameImage(PictureCorner(Path, QSize(64, 64), &Reason), Corner, "corner");
    ExpectSameImage(PictureForImport(Path, {}, &Reason), Corner, "plain import");
    const QImage Fitted = PictureForImport(Path, {.Fit = true}, &Reason);
    ExpectSameImage(Fitted, FitToTile(Whole), "fitted import");
    // A fitted tile goes through the import's own fit unchanged.
    EXPECT_TRUE(FitToTile(Fitted) == Fitted);
    ExpectSameImage(PictureFile(Path, &Reason), Whole, "whole picture");
    // These are all within the bound of a folder's whole decodes.
    ExpectSameImage(PictureCorner(Path, QSize(64, 64), &Reason, TWholeDecode::WithinFolderBound), Corner,
                    "corner in a folder");
    ExpectSameImage(PictureForImport(Path, {.Fit = true}, &Reason, TWholeDecode::WithinFolderBound), Fitted,
                    "fit in a folder");

    // The table is worth something only if the row readers really read these.
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    if (Case.Suffix == u"png"_s) {
        TPngRows Png(File);
        const TPngRows::TOpened Opened = Png.Open();
        EXPECT_EQ(Opened == TPngRows::TOpened::Ready, Case.Path == TPath::Rows);
        if (Opened == TPngRows::TOpened::Ready) {
            EXPECT_EQ(Png.Format(), Whole.format());
        }
    } else if (Case.Suffix == u"bmp"_s) {
        TBmpRows Bmp(File);
        EXPECT_EQ(Bmp.Open(), Case.Path == TPath::Rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, StreamingDecode, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TPictureCase> &Info) { return Info.param.Name; });

// A fit reads a 16-bit picture's samples and narrows them itself, where Qt's
// reader keeps them 16 bits wide and its conversion narrows them. Every one
// of the 65536 values in every channel, with every alpha beside them, must
// come out as Qt's conversion makes it: sixteen 64 x 64 pictures of each
// form, which a fit takes pixel for pixel.
TEST(StreamingDecode16, EverySampleValueIsNarrowedAsQtNarrowsIt)
{
    QTemporaryDir Dir;
    const TPngForm Forms[] = {
        {"Grey16", PNG_COLOR_TYPE_GRAY, 16},
        {"Grey16Trns", PNG_COLOR_TYPE_GRAY, 16, true},
        {"GreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"Rgb16", PNG_COLOR_TYPE_RGB, 16},
        {"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    };
    for (const TPngForm &Form : Forms) {
        const int Channels = ChannelsOf(Form.ColorType);
        for (int Part = 0; Part < 16; ++Part) {
            // Channel c of pixel p holds Part * 4096 + p, turned by c: each
            // channel meets every value once over the sixteen pictures.
            QByteArray Pixels(64 * 64 * Channels * 2, Qt::Uninitialized);
            for (int p = 0; p < 64 * 64; ++p)
                for (int c = 0; c < Channels; ++c) {
                    const int Value = (Part * 4096 + p + c * 21845) & 0xffff;
                    Pixels[(p * Channels + c) * 2] = char(Value >> 8);
                    Pixels[(p * Channels + c) * 2 + 1] = char(Value & 0xff);
                }
            std::vector<png_bytep> Rows(64);
            for (int y = 0; y < 64; ++y)
                Rows[std::size_t(y)] = reinterpret_cast<png_bytep>(Pixels.data() + y * 64 * Channels * 2);
            png_color_16 TransColor{};
            TransColor.gray = 4096 * Part + 7;
            QByteArray Bytes;
            ASSERT_TRUE(EncodeRows(Bytes, Form, 64, 64, Rows.data(), nullptr, nullptr, &TransColor)) << Form.Name;
            const QString Path = Dir.filePath(u"wide.png"_s);
            ASSERT_TRUE(WriteBytes(Path, Bytes));

            const QImage Whole = QImageReader(Path).read();
            ASSERT_GE(Whole.depth(), 16) << Form.Name << ": Qt's reader did not keep 16 bits";
            // The fit reads these rows itself, not through Qt's reader.
            QFile File(Path);
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            TPngRows Png(File);
            ASSERT_EQ(Png.Open(TPngRows::TForm::Colours), TPngRows::TOpened::Ready) << Form.Name;
            QString Reason;
            const QImage Fitted = PictureForImport(Path, {.Fit = true}, &Reason);
            ASSERT_FALSE(Fitted.isNull()) << Reason.toStdString();
            ASSERT_TRUE(Fitted == FitToTile(Whole)) << Form.Name << ", part " << Part;
        }
    }
}

} // namespace

namespace {

// Picture's alpha, red and green as red, green and blue.
QImage AlphaRedGreen(const QImage &Picture)
{
    QImage Shuffled(Picture.size(), QImage::Format_RGBA8888);
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x) {
            const uchar *From = Picture.constScanLine(y) + 4 * x;
            uchar *To = Shuffled.scanLine(y) + 4 * x;
            To[0] = From[3];
            To[1] = From[0];
            To[2] = From[1];
            To[3] = 255;
        }
    return Shuffled;
}

// The fit's accumulator takes rows in any order and any of the layouts
// pictures are decoded into, and always gives FitToTile's tile.
TEST(TileFit, RowsInAnyOrderAndLayoutGiveFitToTilesTile)
{
    std::mt19937 Random(7);
    // The last two put many pixels under a column, which are summed in blocks.
    for (const QSize Size :
         {QSize(1, 1), QSize(63, 65), QSize(100, 37), QSize(20, 200), QSize(300, 3), QSize(5000, 2), QSize(16384, 1)}) {
        QImage Picture(Size, QImage::Format_RGBA8888);
        for (int y = 0; y < Size.height(); ++y) {
            const QByteArray Row = RandomBytes(4 * qsizetype(Size.width()), Random);
            std::memcpy(Picture.scanLine(y), Row.constData(), size_t(Row.size()));
        }
        const QImage Expected = FitToTile(Picture);
        const QImage Bgra = Picture.convertToFormat(QImage::Format_ARGB32)
                                .rgbSwapped()
                                .convertToFormat(QImage::Format_RGBA8888); // bytes B, G, R, A
        const QImage Rgb = Picture.convertToFormat(QImage::Format_RGB888);
        const QImage Red = [&] {
            QImage Grey(Size, QImage::Format_Grayscale8);
            for (int y = 0; y < Size.height(); ++y)
                for (int x = 0; x < Size.width(); ++x)
                    Grey.scanLine(y)[x] = Picture.constScanLine(y)[4 * x];
            return Grey;
        }();
        QImage RedOnly = Picture.copy();
        for (int y = 0; y < Size.height(); ++y)
            for (int x = 0; x < Size.width(); ++x)
                RedOnly.scanLine(y)[4 * x + 1] = RedOnly.scanLine(y)[4 * x + 2] = RedOnly.scanLine(y)[4 * x];
        const struct {
            const char *Name;
            const QImage *Source;
            TTileFit::TLayout Layout;
            QImage Expected;
        } Layouts[] = {
            {"RGBA", &Picture, {4, 0, 1, 2}, Expected},
            {"BGRA", &Bgra, {4, 2, 1, 0}, Expected},
            {"any other layout", &Picture, {4, 3, 0, 1}, FitToTile(AlphaRedGreen(Picture))},
            {"RGB", &Rgb, {3, 0, 1, 2}, Expected},
            {"grey", &Red, {1, 0, 0, 0}, FitToTile(RedOnly)},
        };
        for (const auto &L : Layouts) {
            for (const bool Reversed : {false, true}) {
                TTileFit Fit(Size.width(), Size.height());
                for (int i = 0; i < Size.height(); ++i) {
                    const int y = Reversed ? Size.height() - 1 - i : i;
                    Fit.AddRow(y, L.Source->constScanLine(y), L.Layout);
                }
                EXPECT_TRUE(Fit.Tile() == L.Expected)
                    << L.Name << (Reversed ? ", bottom row first, " : ", ") << Size.width() << "x" << Size.height();
            }
        }
    }
}

// A GIF whose screen is Width x Height, with one pixel drawn: Qt's reader
// decodes it into an image of the whole screen.
QByteArray OnePixelGif(int Width, int Height)
{
    QByteArray Bytes("GIF89a");
    Put(Bytes, quint32(Width), 2);
    Put(Bytes, quint32(Height), 2);
    Bytes.append(char(0x80)); // a global table of 2 colours
    Bytes.append(QByteArray(2, '\0'));
    Bytes.append(QByteArray("\0\0\0\xff\xff\xff", 6));
    Bytes.append(char(0x2c));
    Put(Bytes, 0, 4);
    Put(Bytes, 1, 2);
    Put(Bytes, 1, 2);
    Bytes.append(char(0));
    Bytes.append(char(2)); // three-bit codes: clear, pixel 0, end
    Bytes.append(QByteArray("\x02\x44\x01\0\x3b", 5));
    return Bytes;
}

// An 8-bit run-length BMP of Width x Height whose pixels end at once, the
// rest left as index 0: a kilobyte that Qt's reader decodes whole.
QByteArray EmptyRunLengthBmp(int Width, int Height)
{
    QByteArray Bytes = EncodeBmp({"Bmp8RunLength", 8, false, 1}, 1, 1, 1);
    Bytes.chop(6); // one run, an end of line, an end of picture
    Bytes.append(QByteArray("\0\1", 2));
    // The file's size, the picture's, and its pixel data's.
    const std::pair<int, quint32> Fields[] = {
        {2, quint32(Bytes.size())}, {18, quint32(Width)}, {22, quint32(Height)}, {34, 2U}};
    for (const auto &[At, Value] : Fields)
        for (int i = 0; i < 4; ++i)
            Bytes[At + i] = char((Value >> (8 * i)) & 0xff);
    return Bytes;
}

// A 16-bit RGB PNG with a transparent colour, every row the same: Qt's reader decodes it whole.
QByteArray Wide16Trns(int Width, int Height)
{
    const std::vector<png_byte> Row(std::size_t(Width) * 6, 0);
    std::vector<png_bytep> Rows(std::size_t(Height), const_cast<png_bytep>(Row.data()));
    png_color_16 TransColor{};
    TransColor.red = 1;
    QByteArray Bytes;
    EXPECT_TRUE(EncodeRows(Bytes, {"Rgb16Trns", PNG_COLOR_TYPE_RGB, 16, true}, Width, Height, Rows.data(), nullptr,
                           nullptr, &TransColor));
    return Bytes;
}

// A folder reads a picture that cannot be read by rows only when decoded
// whole it stays within the bound, which its header tells before anything
// is decoded. Each of these would take 40 MB or more; none costs anything.
TEST(WholeDecodes, InAFolderAreRefusedBeyondTheirBoundBeforeDecoding)
{
    QTemporaryDir Dir;
    QImage Small(16, 16, QImage::Format_RGB32);
    Small.fill(qRgb(90, 60, 30));
    QByteArray Jpeg;
    {
        QBuffer Buffer(&Jpeg);
        Buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Small.save(&Buffer, "jpeg"));
    }
    // The frame header claims 8192 x 8192; a fit would decode it whole.
    const qsizetype Frame = Jpeg.indexOf("\xff\xc0");
    ASSERT_GT(Frame, 0);
    Jpeg[Frame + 5] = Jpeg[Frame + 7] = char(0x20);
    Jpeg[Frame + 6] = Jpeg[Frame + 8] = char(0);
    const struct {
        const char *Name;
        QByteArray Bytes;
        QSize Size;
        bool Corner; // whether reading the corner decodes it whole too
    } Cases[] = {
        {"run-length BMP", EmptyRunLengthBmp(16384, 16384), {16384, 16384}, true},
        {"GIF", OnePixelGif(8192, 8192), {8192, 8192}, true},
        {"16-bit RGB PNG with a transparent colour", Wide16Trns(2304, 2304), {2304, 2304}, true},
        {"JPEG", Jpeg, {8192, 8192}, false},
    };
    const long PeakBefore = PeakMemoryKilobytes();
    for (const auto &Case : Cases) {
        const QString Path = Dir.filePath(u"picture"_s);
        ASSERT_TRUE(WriteBytes(Path, Case.Bytes));
        const QRegularExpression Refusal(
            u"^picture of %1 × %2 pixels cannot be read by rows: decoded whole it takes ([0-9]+) MiB, and a "
            u"folder's picture 32 MiB at most$"_s.arg(Case.Size.width())
                .arg(Case.Size.height()));
        for (const bool Fit : {false, true}) {
            if (!Fit && !Case.Corner)
                continue;
            QString Reason;
            EXPECT_TRUE(PictureForImport(Path, {.Fit = Fit}, &Reason, TWholeDecode::WithinFolderBound).isNull())
                << Case.Name;
            const QRegularExpressionMatch Match = Refusal.match(Reason);
            ASSERT_TRUE(Match.hasMatch()) << Case.Name << (Fit ? " fitted: " : ": ") << Reason.toStdString();
            EXPECT_GT(Match.captured(1).toInt(), 32) << Case.Name;
        }
    }
    EXPECT_LT(PeakMemoryKilobytes() - PeakBefore, 16 * 1024);
}

class DamagedPictures : public ::testing::Test {
protected:
    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        EXPECT_TRUE(WriteBytes(Dir.filePath(Name), Bytes));
        return Dir.filePath(Name);
    }
    QTemporaryDir Dir;
};

// A plain import of a tall PNG reads no further than its corner, so data
// missing further down cannot refuse it; everything that reads the whole
// picture is refused, with the reason Qt's reader gave before.
TEST_F(DamagedPictures, TallPngCutShortGivesItsCornerButNoWholePicture)
{
    const QByteArray Png = EncodePng({"Rgb8", PNG_COLOR_TYPE_RGB, 8}, 80, 3000, 3);
    const QString Whole = Write(u"whole.png"_s, Png);
    const QString Cut = Write(u"cut.png"_s, Png.left(Png.size() * 2 / 3));

    QString Reason;
    const QImage Corner = PictureForImport(Cut, {}, &Reason);
    EXPECT_TRUE(Corner == PictureCorner(Whole, QSize(64, 64))) << Reason.toStdString();
    EXPECT_EQ(Corner.size(), QSize(64, 64));
    for (const bool Fit : {false, true}) {
        Reason.clear();
        const QImage Read = Fit ? PictureForImport(Cut, {.Fit = true}, &Reason) : PictureFile(Cut, &Reason);
        EXPECT_TRUE(Read.isNull()) << Fit;
        EXPECT_EQ(Reason, u"unknown or damaged picture"_s) << Fit;
    }
}

TEST_F(DamagedPictures, PngWithinTheCornerIsReadToItsEnd)
{
    const QByteArray Png = EncodePng({"Palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false, 256}, 40, 40, 4);
    const qsizetype End = Png.lastIndexOf("IEND");
    ASSERT_GT(End, 0);
    QByteArray BadEnd = Png;
    BadEnd[End - 4 + 3] = char(1); // IEND claims a byte of data it does not have
    const QByteArray BadChecksum = [&] {
        QByteArray Bytes = Png;
        const qsizetype Data = Bytes.indexOf("IDAT") + 4;
        Bytes[Data + 5] = char(Bytes[Data + 5] ^ 0x40);
        return Bytes;
    }();
    const struct {
        const char *Name;
        QByteArray Bytes;
    } Cases[] = {
        {"cut inside the pixels", Png.left(Png.size() / 2)},
        {"pixels damaged, checksum wrong", BadChecksum},
        {"closing chunk damaged", BadEnd},
    };
    for (const auto &Case : Cases) {
        const QString Path = Write(QString::fromLatin1(Case.Name) + u".png"_s, Case.Bytes);
        ASSERT_TRUE(QImageReader(Path).read().isNull()) << Case.Name << ": Qt's reader takes it";
        for (const bool Fit : {false, true}) {
            QString Reason;
            EXPECT_TRUE(PictureForImport(Path, {.Fit = Fit}, &Reason).isNull()) << Case.Name;
            EXPECT_EQ(Reason, u"unknown or damaged picture"_s) << Case.Name;
        }
    }
}

// A header beyond the bound is refused by a fitted import as by any other
// read, before a row is decoded.
TEST_F(DamagedPictures, FitRefusesHeadersBeyondTheBound)
{
    const QByteArray Png = EncodePng({"Rgb8", PNG_COLOR_TYPE_RGB, 8}, 16, 16, 5);
    const struct {
        quint32 Width, Height;
        QString Reason;
    } Cases[] = {
        {100000, 100000, u"picture header claims 100000 × 100000 pixels"_s},
        {16385, 16, u"picture header claims 16385 × 16 pixels"_s},
        {16, 16385, u"picture header claims 16 × 16385 pixels"_s},
        {16384, 16, u"unknown or damaged picture"_s}, // believed, then its data runs out
    };
    for (const auto &Case : Cases) {
        const QString Path = Write(u"claims.png"_s, PngClaimingSize(Png, Case.Width, Case.Height));
        for (const bool Fit : {false, true}) {
            QString Reason;
            EXPECT_TRUE(PictureForImport(Path, {.Fit = Fit}, &Reason).isNull()) << Case.Width << " " << Fit;
            EXPECT_EQ(Reason, Case.Reason) << Case.Width << "x" << Case.Height << (Fit ? " fitted" : " plain");
        }
    }
}

} // namespace
