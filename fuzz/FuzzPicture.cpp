// Any bytes as a picture file, through Qt's readers into a texture slot, the
// road of the Open... button: reading fails cleanly or gives a picture whose
// top-left corner is quantised into level 0 and rebuilt into levels 1 to 3.
#include "FuzzSupport.h"
#include "Imaging.h"
#include "PictureLimits.h"

#include <QCoreApplication>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt finds its image format plugins through the application object.
    static QCoreApplication App(*argc, *argv);
    // Every damaged input makes a reader complain; the complaints are expected
    // and would only drown libFuzzer's own report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    // No extension: the reader is chosen by content, so every format Qt knows
    // is in play, not just the one a name would pick.
    static const QString Path = FuzzFilePath("picture");
    static const TPalette Palette = [] {
        TPalette Default;
        ResetPalette(Default);
        return Default;
    }();

    WriteFuzzFile(Path, Data, Size);
    // A header that claims a large but allowed size makes the reader set aside
    // up to 2 GiB and decode for seconds before it finds the data missing. The
    // large-picture tests cover those sizes; here they would only exhaust the
    // fuzzer's memory limit. Headers beyond the bound still go through, since
    // refusing them is the reader's own work.
    const QSize Claimed = QImageReader(Path).size();
    if (IsWithinPictureBound(Claimed) && qint64(Claimed.width()) * Claimed.height() > qint64(4096) * 4096)
        return 0;
    // Import's own readers decode a PNG or BMP only as far as they need, and
    // must survive any input as well as Qt's readers do.
    QString CornerReason;
    QString FittedReason;
    QImage Corner;
    QImage Fitted;
    QImage Picture;
    const bool CornerRead = ReadPictureForImport(Path, {}, Corner, &CornerReason);
    const bool FittedRead = ReadPictureForImport(Path, {.Fit = true}, Fitted, &FittedReason);
    FuzzRequire(CornerRead != Corner.isNull() && FittedRead != Fitted.isNull(),
                "a reader's answer disagrees with the picture it gave");
    if (!ReadPictureFile(Path, Picture))
        return 0;
    // Whatever a PNG holds, they give what the whole picture gives, unless
    // its pixels point past its colour table: Qt's reader makes those index
    // 0, import's readers refuse the picture. (A BMP cut short leaves rows
    // Qt's reader never sets, so there is nothing to compare.)
    if (QImageReader(Path).format() == "png") {
        const auto PastTable = [](const QString &Reason) { return Reason.startsWith(u"pixels use entry "_s); };
        FuzzRequire(!Corner.isNull() || PastTable(CornerReason), "a PNG Qt reads whole was refused in its corner");
        FuzzRequire(!Fitted.isNull() || PastTable(FittedReason), "a PNG Qt reads whole was refused for a fit");
        if (!Corner.isNull())
            FuzzRequire(
                Corner == Picture.copy(0, 0, std::min(Picture.width(), TileSide), std::min(Picture.height(), TileSide)),
                "a PNG's corner differs from the whole picture's");
        if (!Fitted.isNull())
            FuzzRequire(Fitted == FitToTile(Picture), "a PNG's fitted tile differs from the whole picture's");
    }
    FuzzRequire(Picture.width() > 0 && Picture.height() > 0, "a picture without pixels was accepted");

    TSlotPixels Pixels;
    for (int i = 0; i < SlotPixelBytes; ++i)
        Pixels[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const TSlotPixels Before = Pixels;
    QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    FuzzRequire(std::memcmp(Pixels.data() + 4096, Before.data() + 4096, SlotPixelBytes - 4096) == 0,
                "import wrote past level 0");
    const std::uint8_t White = FindClosestColor(Palette, 255, 255, 255);
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x)
            if (x >= Picture.width() || y >= Picture.height())
                FuzzRequire(Pixels[y * TileSide + x] == White, "a position outside the picture is not white");

    // Corners of the part that was read: the palette entry nearest to the
    // colour the picture itself reports there.
    const int Right = std::min(Picture.width(), TileSide) - 1;
    const int Bottom = std::min(Picture.height(), TileSide) - 1;
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{Right, 0}, std::pair{0, Bottom}, std::pair{Right, Bottom}}) {
        const QRgb Colour = Picture.pixel(x, y);
        FuzzRequire(Pixels[y * TileSide + x] == FindClosestColor(Palette, qRed(Colour), qGreen(Colour), qBlue(Colour)),
                    "an imported pixel is not the entry nearest to the picture's colour");
    }

    const TSlotPixels Quantised = Pixels;
    RebuildMipLevels(Pixels, Palette);
    FuzzRequire(std::memcmp(Pixels.data(), Quantised.data(), 4096) == 0, "the rebuild changed level 0");
    return 0;
}
