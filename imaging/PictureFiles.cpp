#include "Imaging.h"

#include "BmpRows.h"
#include "FileAccess.h"
#include "PictureLimits.h"
#include "PngRows.h"
#include "Replacement.h"
#include "ScaleAndDither.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QSysInfo>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString ClaimedSize(QSize Size)
{
    return u"picture header claims %1 × %2 pixels"_s.arg(Size.width()).arg(Size.height());
}

// Why a picture within the size bound could not be read: Qt's readers refuse
// to decode a picture larger than their allocation limit, which a header may
// claim in a form whose size is only known while decoding. Asked only after a
// failure, so a good picture is read exactly as Qt reads it.
QString WhyUnreadable(QFile &File)
{
    File.seek(0);
    const QSize Claimed = QImageReader(&File).size();
    // Decoded pictures take four bytes a pixel, or more.
    const qint64 LimitBytes = qint64(QImageReader::allocationLimit()) << 20;
    if (Claimed.isValid() && LimitBytes > 0 && qint64(Claimed.width()) * Claimed.height() * 4 > LimitBytes)
        return ClaimedSize(Claimed);
    return u"unknown or damaged picture"_s;
}

} // namespace

namespace {

// What Qt's reader tells of a picture before decoding it: the size its
// header claims (invalid when the header does not say).
struct TProbe {
    QSize Claimed;
};

// The size of the image Qt's reader decodes File into, given the size it
// claims: a GIF's reader names its first frame's size, but decodes into an
// image of the logical screen its header gives, which may be far larger.
// Looks from the start of the file and leaves it there.
QSize DecodedSize(QFile &File, QSize Claimed)
{
    File.seek(0);
    const QByteArray Start = File.peek(10);
    if (Start.size() < 10 || !Start.startsWith("GIF8"))
        return Claimed;
    const auto Little16 = [&Start](int At) { return int(quint8(Start[At])) | int(quint8(Start[At + 1])) << 8; };
    const QSize Screen(Little16(6), Little16(8));
    return Claimed.isValid() ? Claimed.expandedTo(Screen) : Screen;
}

// Whether Reader may decode its picture whole, Decoded pixels, within the bound of Whole.
bool MayDecodeWhole(QImageReader &Reader, QSize Decoded, TWholeDecode Whole, QString *ErrorString)
{
    if (Whole == TWholeDecode::UpToLargestPicture)
        return true;
    // A file no reader knows has no size to weigh: it is simply unreadable.
    if (!Reader.canRead())
        return FailWith(ErrorString, u"unknown or damaged picture"_s);
    return IsWholeDecodeWithinBound(Decoded, Reader.imageFormat(), Whole, ErrorString);
}

// Refuses a header that claims more than the largest picture, before
// anything is decoded, so a damaged or hostile header costs neither time nor
// memory.
std::optional<TProbe> Probe(QFile &File, QString *ErrorString)
{
    AllowLargestPictures();
    File.seek(0);
    QImageReader Reader(&File);
    TProbe Probed{Reader.size()};
    if (Probed.Claimed.isValid() && !IsWithinPictureBound(Probed.Claimed)) {
        FailWith(ErrorString, ClaimedSize(Probed.Claimed));
        return std::nullopt;
    }
    return Probed;
}

// Reads the picture in File with Qt's readers, or only its top-left Needed
// pixels when Needed is valid, once Probe has let it through.
QImage ReadWhole(QFile &File, QSize Claimed, QSize Needed, TWholeDecode Whole, QString *ErrorString,
                 QSize *FullSize = nullptr)
{
    const QSize Decoded = DecodedSize(File, Claimed);
    QImageReader Reader(&File);
    // Only readers that can stop early (JPEG) are given the rectangle; the
    // others would decode the whole picture anyway and then copy it.
    if (Needed.isValid() && Claimed.isValid() && Reader.supportsOption(QImageIOHandler::ClipRect))
        Reader.setClipRect(QRect(QPoint(0, 0), Needed.boundedTo(Claimed)));
    else if (!MayDecodeWhole(Reader, Decoded, Whole, ErrorString))
        return {};
    QImage Picture = Reader.read();
    if (Picture.isNull() || Picture.width() <= 0 || Picture.height() <= 0) {
        FailWith(ErrorString, WhyUnreadable(File));
        return {};
    }
    if (!Claimed.isValid() && !IsWithinPictureBound(Picture.size())) {
        FailWith(ErrorString, ClaimedSize(Picture.size()));
        return {};
    }
    if (FullSize)
        *FullSize = Claimed.isValid() ? Claimed : Picture.size();
    // The rest of a large picture is let go of here, not held by the caller.
    if (Needed.isValid() && (Picture.width() > Needed.width() || Picture.height() > Needed.height()))
        Picture = Picture.copy(QRect(QPoint(0, 0), Needed.boundedTo(Picture.size())));
    return Picture;
}

// What a reader by rows made of a file: the picture, or only the part of it
// that was asked for; a refusal, whose reason has gone to *ErrorString; or a
// form it does not read that way, which Qt's reader then reads whole.
struct TRowsRead {
    enum class TOutcome { Read, Refused, NotByRows };
    TOutcome Outcome = TOutcome::NotByRows;
    QImage Picture;

    static TRowsRead Read(QImage Picture) { return {TOutcome::Read, std::move(Picture)}; }
    static TRowsRead Refused() { return {TOutcome::Refused, {}}; }
    static TRowsRead NotByRows() { return {}; }
};

TRowsRead Damaged(QString *ErrorString)
{
    FailWith(ErrorString, u"unknown or damaged picture"_s);
    return TRowsRead::Refused();
}

// The corner of Picture, a picture's first rows, Needed wide at most.
QImage CornerOf(const QImage &Picture, QSize Needed)
{
    if (Picture.width() <= Needed.width())
        return Picture;
    return Picture.copy(QRect(QPoint(0, 0), Needed.boundedTo(Picture.size())));
}

// A palette picture whose pixels point past its colour table shows nothing
// there that anyone meant: Qt's reader makes such pixels index 0 without a
// word, and a paint program shows them as it likes. Refused, with the
// entry and the table's size, so that the user can tell which picture to fix.
bool CheckIndices(const TPngRows &Png, QImage &Strip, int Rows, QString *ErrorString)
{
    const int Highest = Png.CleanIndices(Strip, Rows);
    if (Highest < 0)
        return true;
    return FailWith(ErrorString,
                    u"pixels use entry %1 but the colour table has %2"_s.arg(Highest).arg(Png.ColorCount()));
}

// A PNG's top-left Needed pixels, decoding no row below them. A picture no
// taller than that is read to its end, so damage after its pixels refuses
// it as Qt's reader would. An interlaced picture's top rows are whole only
// after its last pass: it is decoded to its end, keeping only those rows.
TRowsRead ReadPngCorner(QFile &File, QSize Needed, QString *ErrorString, QSize *FullSize)
{
    TPngRows Png(File);
    const TPngRows::TOpened Opened = Png.Open();
    if (Opened == TPngRows::TOpened::Unsupported)
        return TRowsRead::NotByRows();
    if (Opened == TPngRows::TOpened::Damaged)
        return Damaged(ErrorString);
    *FullSize = Png.Size();
    const int Rows = std::min(Needed.height(), Png.Size().height());
    QImage Strip = Png.MakeStrip(Rows);
    if (Strip.isNull())
        return TRowsRead::NotByRows();
    if (!Png.ReadKeepingTop(Strip, Rows))
        return Damaged(ErrorString);
    if ((Rows == Png.Size().height() || Png.Interlaced()) && !Png.ReadEnd())
        return Damaged(ErrorString);
    if (!CheckIndices(Png, Strip, Rows, ErrorString))
        return TRowsRead::Refused();
    return TRowsRead::Read(CornerOf(Strip, Needed));
}

TRowsRead ReadBmpCorner(QFile &File, QSize Needed, QSize *FullSize)
{
    TBmpRows Bmp(File);
    if (!Bmp.Open())
        return TRowsRead::NotByRows();
    *FullSize = Bmp.Size();
    const QImage Rows = Bmp.ReadRows(0, std::min(Needed.height(), Bmp.Size().height()));
    if (Rows.isNull())
        return TRowsRead::NotByRows();
    return TRowsRead::Read(CornerOf(Rows, Needed));
}

// Adds the first Count rows of Strip, source rows First onwards, to Fit, in
// the colours Qt's conversion to RGBA8888 gives them (which FitToTile uses).
// Pixels that already hold those colours byte for byte are read in place.
void AddRows(TTileFit &Fit, const QImage &Strip, int First, int Count)
{
    constexpr bool LittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    TTileFit::TLayout Layout;
    QImage Converted;
    const QImage *Source = &Strip;
    switch (Strip.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB in native byte order.
        Layout = LittleEndian ? TTileFit::TLayout{4, 2, 1, 0} : TTileFit::TLayout{4, 1, 2, 3};
        break;
    case QImage::Format_Grayscale8:
        Layout = {1, 0, 0, 0};
        break;
    case QImage::Format_RGB888:
        Layout = {3, 0, 1, 2};
        break;
    case QImage::Format_RGBA8888:
        break;
    default:
        Converted = Strip.convertToFormat(QImage::Format_RGBA8888);
        Source = &Converted;
        break;
    }
    for (int y = 0; y < Count; ++y)
        Fit.AddRow(First + y, Source->constScanLine(y), Layout);
}

// Strips of about this many bytes are decoded at a time.
constexpr qint64 StripBytes = qint64(1) << 20;

// The fit of an interlaced PNG: each row of each pass adds the pixels it
// has, the others counted as black, which add nothing to the sums. Each
// row is converted on its own: interlaced pictures are few.
TRowsRead FitInterlacedPng(TPngRows &Png, QString *ErrorString)
{
    const QSize Size = Png.Size();
    QImage Strip = Png.MakeStrip(1);
    if (Strip.isNull())
        return TRowsRead::NotByRows();
    // Pixels a pass leaves as they were hold nothing unchecked.
    Strip.fill(0);
    TTileFit Fit(Size.width(), Size.height());
    TPngRows::TPassRow Row;
    while (Png.ReadPassRow(Strip.scanLine(0), Row)) {
        if (!CheckIndices(Png, Strip, 1, ErrorString))
            return TRowsRead::Refused();
        QImage Colours = Strip.convertToFormat(QImage::Format_RGBA8888);
        if (Colours.isNull())
            return TRowsRead::NotByRows();
        uchar *Line = Colours.scanLine(0);
        for (int x = 0; x < Size.width(); ++x)
            if (x < Row.First || (x - Row.First) % Row.Step != 0)
                std::memset(Line + 4 * static_cast<std::size_t>(x), 0, 4);
        Fit.AddRow(Row.Y, Line, {});
    }
    if (!Png.ReadEnd())
        return Damaged(ErrorString);
    return TRowsRead::Read(Fit.Tile());
}

TRowsRead FitPng(QFile &File, QString *ErrorString)
{
    TPngRows Png(File);
    const TPngRows::TOpened Opened = Png.Open(TPngRows::TForm::Colours);
    if (Opened == TPngRows::TOpened::Unsupported)
        return TRowsRead::NotByRows();
    if (Opened == TPngRows::TOpened::Damaged)
        return Damaged(ErrorString);
    if (Png.Interlaced())
        return FitInterlacedPng(Png, ErrorString);
    const QSize Size = Png.Size();
    QImage Strip = Png.MakeStrip(1);
    if (Strip.isNull())
        return TRowsRead::NotByRows();
    const int StripRows = int(std::clamp<qint64>(StripBytes / Strip.bytesPerLine(), 1, Size.height()));
    Strip = Png.MakeStrip(StripRows);
    if (Strip.isNull())
        return TRowsRead::NotByRows();
    TTileFit Fit(Size.width(), Size.height());
    for (int First = 0; First < Size.height(); First += StripRows) {
        const int Count = std::min(StripRows, Size.height() - First);
        for (int y = 0; y < Count; ++y)
            if (!Png.ReadRow(Strip.scanLine(y)))
                return Damaged(ErrorString);
        if (!CheckIndices(Png, Strip, Count, ErrorString))
            return TRowsRead::Refused();
        AddRows(Fit, Strip, First, Count);
    }
    if (!Png.ReadEnd())
        return Damaged(ErrorString);
    return TRowsRead::Read(Fit.Tile());
}

TRowsRead FitBmp(QFile &File)
{
    TBmpRows Bmp(File);
    if (!Bmp.Open())
        return TRowsRead::NotByRows();
    const QSize Size = Bmp.Size();
    const int RunRows = Bmp.RowsPerRun(StripBytes);
    TTileFit Fit(Size.width(), Size.height());
    for (int First = 0; First < Size.height(); First += RunRows) {
        const int Count = std::min(RunRows, Size.height() - First);
        const QImage Rows = Bmp.ReadRows(First, Count);
        if (Rows.isNull())
            return TRowsRead::NotByRows();
        AddRows(Fit, Rows, First, Count);
    }
    return TRowsRead::Read(Fit.Tile());
}

enum class TKind { Png, Bmp, Other };

// PNG and BMP by their signatures, as Qt's reader recognises them whatever
// the file's name: no other reader takes a file that begins with either.
TKind KindOf(QFile &File)
{
    if (File.pos() != 0)
        File.seek(0);
    // A look that leaves the bytes in the file's buffer for the reader after.
    const QByteArray Start = File.peek(8);
    if (Start == QByteArrayView("\x89PNG\r\n\x1a\n"))
        return TKind::Png;
    if (Start.startsWith("BM"))
        return TKind::Bmp;
    return TKind::Other;
}

// The picture in File, or its top-left Needed pixels: PNG and BMP read only
// the rows needed, where their form allows it, and the rest as Qt reads them.
// Every PNG that can be goes through the row reader, the whole picture too,
// so each is refused alike for pixels past its colour table. Qt's reader is
// not even asked for the size of a PNG or BMP read by rows: their own
// headers tell it, and a small picture then costs no more than one look at
// its header.
QImage ReadPicture(QFile &File, QSize Needed, TWholeDecode Whole, QString *ErrorString, QSize *FullSize = nullptr)
{
    QSize Size;
    TRowsRead ByRows;
    switch (KindOf(File)) {
    case TKind::Png:
        ByRows = ReadPngCorner(File, Needed.isValid() ? Needed : QSize(LargestPictureSide, LargestPictureSide),
                               ErrorString, &Size);
        break;
    case TKind::Bmp:
        // Read whole, a BMP is read fastest by Qt's reader in one go.
        if (Needed.isValid())
            ByRows = ReadBmpCorner(File, Needed, &Size);
        break;
    case TKind::Other:
        break;
    }
    if (ByRows.Outcome != TRowsRead::TOutcome::NotByRows) {
        if (FullSize)
            *FullSize = ByRows.Picture.isNull() ? QSize() : Size;
        return ByRows.Picture;
    }
    const std::optional<TProbe> Probed = Probe(File, ErrorString);
    if (!Probed)
        return {};
    QImage Picture = ReadWhole(File, Probed->Claimed, Needed, Whole, ErrorString, &Size);
    if (FullSize)
        *FullSize = Picture.isNull() ? QSize() : Size;
    return Picture;
}

// The fit of a picture Qt's reader decoded whole, a strip at a time, so that
// only a strip is ever converted beside it.
QImage FitWhole(const QImage &Picture)
{
    TTileFit Fit(Picture.width(), Picture.height());
    const int StripRows = int(std::clamp<qint64>(StripBytes / Picture.bytesPerLine(), 1, Picture.height()));
    for (int First = 0; First < Picture.height(); First += StripRows) {
        const int Count = std::min(StripRows, Picture.height() - First);
        QImage Strip(Picture.constScanLine(First), Picture.width(), Count, Picture.bytesPerLine(), Picture.format());
        Strip.setColorTable(Picture.colorTable());
        AddRows(Fit, Strip, First, Count);
    }
    return Fit.Tile();
}

QImage ReadFitted(QFile &File, TWholeDecode Whole, QString *ErrorString)
{
    TRowsRead Tile;
    switch (KindOf(File)) {
    case TKind::Png:
        Tile = FitPng(File, ErrorString);
        break;
    case TKind::Bmp:
        Tile = FitBmp(File);
        break;
    case TKind::Other:
        break;
    }
    if (Tile.Outcome != TRowsRead::TOutcome::NotByRows)
        return Tile.Picture;
    const std::optional<TProbe> Probed = Probe(File, ErrorString);
    if (!Probed)
        return {};
    const QImage Picture = ReadWhole(File, Probed->Claimed, QSize(), Whole, ErrorString);
    return Picture.isNull() ? Picture : FitWhole(Picture);
}

} // namespace

namespace {

// What a public reader gives back: Read into Picture, or a null Picture and
// the reason. A reader that came back empty without one still says something.
bool Took(QImage Read, const QString &Why, QImage &Picture, QString *ErrorString)
{
    Picture = std::move(Read);
    if (!Picture.isNull())
        return true;
    return FailWith(ErrorString, Why.isEmpty() ? u"unknown or damaged picture"_s : Why);
}

} // namespace

bool ReadPictureFile(const QString &Path, QImage &Picture, QString *ErrorString)
{
    QString Why;
    TRegularFile File(Path);
    if (!File.OpenForReading(&Why))
        return Took({}, Why, Picture, ErrorString);
    return Took(ReadPicture(File, QSize(), TWholeDecode::UpToLargestPicture, &Why), Why, Picture, ErrorString);
}

bool ReadPictureCorner(const QString &Path, QSize Corner, QImage &Picture, QString *ErrorString, QSize *FullSize,
                       TWholeDecode Whole)
{
    QString Why;
    TRegularFile File(Path);
    if (!File.OpenForReading(&Why))
        return Took({}, Why, Picture, ErrorString);
    return Took(ReadPicture(File, Corner, Whole, &Why, FullSize), Why, Picture, ErrorString);
}

bool ReadPictureForImport(const QString &Path, TImportOptions Options, QImage &Picture, QString *ErrorString,
                          TWholeDecode Whole)
{
    if (!Options.Fit)
        return ReadPictureCorner(Path, QSize(TileSide, TileSide), Picture, ErrorString, nullptr, Whole);
    QString Why;
    TRegularFile File(Path);
    if (!File.OpenForReading(&Why))
        return Took({}, Why, Picture, ErrorString);
    return Took(ReadFitted(File, Whole, &Why), Why, Picture, ErrorString);
}

bool WritePngInto(const QImage &Image, QFileDevice &File, QString *ErrorString)
{
    const QImage Kept = Image.format() == QImage::Format_Indexed8 ? Image
                                                                  : Image.convertToFormat(QImage::Format_RGB888);
    if (Kept.isNull())
        return FailWith(ErrorString, u"not enough memory to convert the picture"_s);
    // Encoded in memory first: a write that fails inside the encoder loses
    // the system's reason, one of the file's own keeps it.
    QBuffer Encoded;
    Encoded.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Encoded, "png");
    if (!Writer.write(Kept))
        return FailWith(ErrorString, Writer.errorString());
    return WriteAll(File, Encoded.data().constData(), Encoded.data().size(), ErrorString);
}

bool WritePngFile(const QImage &Image, const QString &Path, QString *ErrorString, TReplaceMode Mode)
{
    if (Image.isNull())
        return FailWith(ErrorString, u"no picture to write"_s);
    TReplacementFile File(Path);
    if (!OpenReplacement(File, ErrorString, Mode))
        return false;
    if (!WritePngInto(Image, File, ErrorString)) {
        File.cancelWriting();
        return false;
    }
    return CommitReplacement(File, ErrorString);
}
