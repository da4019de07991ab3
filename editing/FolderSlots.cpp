#include "FolderSlots.h"

#include "Imaging.h"
#include "IndexedPng.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr int MipsBytes = SlotPixelBytes - TileSide * TileSide;

std::span<const std::uint8_t> Level0Of(const TSlotPixels &Pixels)
{
    return std::span(Pixels).first(TileSide * TileSide);
}

std::span<const std::uint8_t> MipsOf(const TSlotPixels &Pixels)
{
    return std::span(Pixels).subspan(TileSide * TileSide);
}

QString HashOfBytes(QByteArrayView Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

QString HashOf(std::span<const std::uint8_t> Indices)
{
    return HashOfBytes(QByteArrayView(Indices.data(), static_cast<qsizetype>(Indices.size())));
}

// The colours that indices show: red, green, blue per index.
QByteArray ColoursOf(std::span<const std::uint8_t> Indices, const TPalette &Palette)
{
    QByteArray Colours(3 * static_cast<qsizetype>(Indices.size()), Qt::Uninitialized);
    char *Out = Colours.data();
    for (const std::uint8_t Index : Indices) {
        *Out++ = static_cast<char>(Palette.Red[Index]);
        *Out++ = static_cast<char>(Palette.Green[Index]);
        *Out++ = static_cast<char>(Palette.Blue[Index]);
    }
    return Colours;
}

// The colours of the Side x Side block at (X, Y) of a picture as it shows
// them, alpha aside, appended to Colours. Indexed and 32-bit pictures are
// read row by row, as QImage::pixel() would read them pixel by pixel.
void AppendPictureColours(QByteArray &Colours, const QImage &Picture, int X, int Y, int Side)
{
    const qsizetype Start = Colours.size();
    Colours.resize(Start + 3 * qsizetype(Side) * Side);
    char *Out = Colours.data() + Start;
    auto Put = [&Out](QRgb Colour) {
        *Out++ = static_cast<char>(qRed(Colour));
        *Out++ = static_cast<char>(qGreen(Colour));
        *Out++ = static_cast<char>(qBlue(Colour));
    };
    switch (Picture.format()) {
    case QImage::Format_Indexed8: {
        // An index beyond the table reads as 0, as pixel() has it.
        const QList<QRgb> Table = Picture.colorTable();
        for (int y = 0; y < Side; ++y) {
            const uchar *Line = Picture.constScanLine(Y + y) + X;
            for (int x = 0; x < Side; ++x)
                Put(Line[x] < Table.size() ? Table[Line[x]] : 0);
        }
        break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < Side; ++y) {
            const auto *Line = reinterpret_cast<const QRgb *>(Picture.constScanLine(Y + y)) + X;
            for (int x = 0; x < Side; ++x)
                Put(Line[x]);
        }
        break;
    default:
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                Put(Picture.pixel(X + x, Y + y));
    }
}

// The Side x Side block at (X, Y) of an inexact levels picture, by the
// editor's import: each pixel to its closest colour, white where the picture
// does not reach.
void QuantizeBlock(const QImage &Picture, int X, int Y, int Side, const TPalette &Palette, std::uint8_t *Out)
{
    const QRect Inside = QRect(X, Y, Side, Side) & Picture.rect();
    const QImage Block = !Inside.isEmpty() && Inside.topLeft() == QPoint(X, Y) ? Picture.copy(Inside) : QImage();
    TSlotPixels Scratch{};
    QuantizePictureIntoLevel0(Scratch, Block, Palette);
    for (int y = 0; y < Side; ++y)
        std::copy_n(Scratch.data() + y * TileSide, Side, Out + y * Side);
}

// Picture is what was read of a picture of WholeSize; Size is what unpack writes.
TPictureTaking HowTaken(const QImage &Picture, QSize WholeSize, QSize Size, const TPalette &Palette)
{
    if (HasPaletteColorTable(Picture, Palette))
        return WholeSize == Size ? TPictureTaking::Exact : TPictureTaking::OtherSize;
    return Picture.format() == QImage::Format_Indexed8 ? TPictureTaking::OtherPalette : TPictureTaking::NoPalette;
}

// Whether a picture shows other colours than the level(s) as unpacked; a
// picture of another size always does. Without a colour hash (an older
// manifest) the indices as read are what counts.
bool ColoursDiffer(const TSlotPicture &Picture, QSize Size, const QString &ColoursHash, const QString &IndicesHash,
                   std::span<const std::uint8_t> IndicesRead)
{
    if (ColoursHash.isEmpty())
        return HashOf(IndicesRead) != IndicesHash;
    if (Picture.Size != Size)
        return true;
    QByteArray Colours;
    if (Size.width() == TileSide) {
        AppendPictureColours(Colours, Picture.Picture, 0, 0, TileSide);
    } else {
        for (int Level = 1; Level < MipLevelCount; ++Level)
            AppendPictureColours(Colours, Picture.Picture, LevelX(Level), 0, MipLevels[Level].Side);
    }
    return HashOfBytes(Colours) != ColoursHash;
}

} // namespace

int LevelX(int Level)
{
    return Level == 1 ? 0 : Level == 2 ? 32 : 48;
}

TSlotEntry SlotEntryOf(const TFloorTexture &Texture, std::uint8_t Flag, const TPalette &Palette)
{
    TSlotEntry Entry;
    Entry.Flag = Flag;
    Entry.Trailer = Texture.Trailer;
    Entry.Level0Hash = HashOf(Level0Of(Texture.Pixels));
    Entry.MipsHash = HashOf(MipsOf(Texture.Pixels));
    Entry.Level0ColoursHash = HashOfBytes(ColoursOf(Level0Of(Texture.Pixels), Palette));
    Entry.MipsColoursHash = HashOfBytes(ColoursOf(MipsOf(Texture.Pixels), Palette));
    return Entry;
}

TSlotTaking BuildSlot(TSlotPixels &Pixels, const QImage &Level0Picture, const QImage &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options)
{
    return BuildSlot(Pixels, TSlotPicture{Level0Picture, Level0Picture.size(), {}},
                     TSlotPicture{LevelsPicture, LevelsPicture.size(), {}}, Entry, Palette, Options);
}

TSlotTaking BuildSlot(TSlotPixels &Pixels, const TSlotPicture &Level0, const TSlotPicture &LevelsPicture,
                      const TSlotEntry &Entry, const TPalette &Palette, TImportOptions Options)
{
    const QSize Level0Size(TileSide, TileSide);
    const QSize LevelsSize(LevelsPictureWidth, LevelsPictureHeight);
    const TSlotTaking Taking{HowTaken(Level0.Picture, Level0.Size, Level0Size, Palette),
                             HowTaken(LevelsPicture.Picture, LevelsPicture.Size, LevelsSize, Palette)};
    if (Taking.Level0 == TPictureTaking::Exact)
        TakeIndices(Level0.Picture, 0, 0, TileSide, Pixels.data());
    else
        ImportPictureIntoLevel0(Pixels, Level0.Fitted.isNull() ? Level0.Picture : Level0.Fitted, Palette, Options);

    std::array<std::uint8_t, MipsBytes> Levels{};
    for (int Level = 1; Level < MipLevelCount; ++Level) {
        std::uint8_t *Out = Levels.data() + MipLevels[Level].FirstByte - MipLevels[1].FirstByte;
        if (Taking.Levels == TPictureTaking::Exact)
            TakeIndices(LevelsPicture.Picture, LevelX(Level), 0, MipLevels[Level].Side, Out);
        else
            QuantizeBlock(LevelsPicture.Picture, LevelX(Level), 0, MipLevels[Level].Side, Palette, Out);
    }

    // A picture counts as edited when it shows other colours than unpack
    // wrote: a paint program that saves it again, indexed or not, may turn an
    // index into another of the same colour, which is no edit. Hand-made
    // levels win; unedited levels follow an edited level 0 by the editor's
    // Re-Mip; with neither edited the levels are as read.
    const bool LevelsEdited = ColoursDiffer(LevelsPicture, LevelsSize, Entry.MipsColoursHash, Entry.MipsHash, Levels);
    const bool Level0Edited = ColoursDiffer(Level0, Level0Size, Entry.Level0ColoursHash, Entry.Level0Hash,
                                            Level0Of(Pixels));
    if (Level0Edited && !LevelsEdited) {
        RebuildMipLevels(Pixels, Palette);
        return Taking;
    }
    std::copy(Levels.begin(), Levels.end(), Pixels.begin() + TileSide * TileSide);
    return Taking;
}
