// Save texture, Export PNG, Copy, Paste, Open picture, Mirror and Re-Mip,
// through the real window with scripted dialogs and the offscreen clipboard.

#include "WindowFixture.h"

#include "Imaging.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// The lowest default palette entry that has the same colour as Index.
int LowestSameColour(int Index)
{
    for (int i = 0; i < 256; ++i)
        if (DefaultPalette[i] == DefaultPalette[Index])
            return i;
    return Index;
}

// Converts to RGB32 so that both sides of an image comparison share one format, since QImage
// equality also depends on format and a PNG read back from disk may load in a different one than
// the atlas uses.
QImage Rgb(const QImage &Image)
{
    return Image.convertToFormat(QImage::Format_RGB32);
}

// Returns a copy of the slot's whole Pixels array, not just its first 4096 bytes. The checks that
// compare it with a RebuildMipLevels result therefore cover levels 1 to 3 as well as level 0.
TSlotPixels Level0(const TMain &Main, int Slot)
{
    return Main.document().floorSet().Textures[Slot].Pixels;
}

} // namespace

// Each test function builds its own TEditor. File dialogs and message boxes are scripted: paths
// queued in Script->FileAnswers are handed to the next dialogs in order, and every dialog and box
// shown is recorded for the checks.
class ImageCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void saveTextureOffersItsName();
    void exportOffersTheNameSaveLeft();
    void exportRightAfterStartIsWhite();
    void exportedTilesEqualSavedTextures();
    void saveErrors_data();
    void saveErrors();

    void copyThenPasteKeepsTheLowestIndex();
    void pasteWithoutAnImage();
    void pasteOfAnUndecodableImage();

    void openPictureTakesItsTopLeftCorner();
    void openPictureThatCannotBeRead_data();
    void openPictureThatCannotBeRead();
    void openPictureCancelled();
    void openPictureKeepsTheColourATransparentPixelStores_data();
    void openPictureKeepsTheColourATransparentPixelStores();
    void largePictureThroughOpenAndPaste_data();
    void largePictureThroughOpenAndPaste();

    void mirrorFlipsAndRebuilds();
    void reMipRebuildsWithoutTouchingTheAtlas();
    void editsTouchOnlyTheCurrentSlot_data();
    void editsTouchOnlyTheCurrentSlot();
    void mirrorOfASymmetricTextureStillRebuildsAndRedraws();

private:
    // Replaced in init(), so the previous test's folder is destroyed and its files removed before
    // the next test function or data row runs.
    std::unique_ptr<QTemporaryDir> Folder;
    QString PathOf(const QString &Name) const { return Folder->filePath(Name); }
    // Opens a FLOORS file made from Bytes through File ▸ Open.
    void OpenFloors(TEditor &Editor, const QByteArray &Bytes);
};

// Qt Test calls this before every test function and before each of its data rows, so no row sees
// files written by another.
void ImageCommandsTest::init()
{
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
}

// Writes Bytes to FLOORS in the temporary folder and queues that path before File ▸ Open runs, so
// the scripted dialog answers with it. A failed QVERIFY returns only from this helper.
void ImageCommandsTest::OpenFloors(TEditor &Editor, const QByteArray &Bytes)
{
    QVERIFY(WriteBytes(PathOf(u"FLOORS"_s), Bytes));
    Editor.Script->FileAnswers << PathOf(u"FLOORS"_s);
    Editor.mFileOpen->trigger();
    QVERIFY(DocumentEquals(Editor.Main.document().floorSet(), Bytes));
}

// No answer is queued, so the Save dialog returns nothing. The dialog's settings are recorded. The
// empty folder and the absent Tex12.png in the working directory show that a save with no path
// writes nothing.
void ImageCommandsTest::saveTextureOffersItsName()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(12);
    QTest::mouseClick(Editor.btSave, Qt::LeftButton);
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    const TFileDialog &Shown = Editor.Script->FileDialogs[0];
    // Saving one texture reuses the "Export PNG" title. Only the offered name, Tex plus the slot
    // number, tells it apart from the atlas export.
    QCOMPARE(Shown.Title, u"Export PNG"_s);
    QCOMPARE(Shown.FileName, u"Tex12.png"_s);
    QVERIFY(Shown.Kind == TFileDialog::TKind::Save);
    QCOMPARE(Shown.DefaultSuffix, u"png"_s);
    QVERIFY(Shown.OverwritePrompt);
    QVERIFY(QDir(Folder->path()).isEmpty());
    QVERIFY(!QFile::exists(u"Tex12.png"_s));
}

void ImageCommandsTest::exportOffersTheNameSaveLeft()
{
    TEditor Editor;
    QVERIFY(Editor.ShowActive());

    // Nothing to offer before any use.
    Editor.mFileExportPNG->trigger();
    // Dialog 0 is this Export. It is answered with nothing, so it also records no path for later.
    QVERIFY(Editor.Script->FileDialogs[0].FileName.isEmpty());

    Editor.ClickSlot(3);
    QTest::mouseClick(Editor.btSave, Qt::LeftButton);
    Editor.mFileExportPNG->trigger();
    // Dialog 1 was the Save, which got no answer. Export (dialog 2) still offers that Save's name,
    // Tex3.png.
    QCOMPARE(Editor.Script->FileDialogs[2].Title, u"Export PNG"_s);
    QCOMPARE(Editor.Script->FileDialogs[2].FileName, u"Tex3.png"_s);

    // After a Save that went through, the path chosen is what Export offers.
    const QString Chosen = PathOf(u"mine.png"_s);
    // The first answer goes to the Save (dialog 3). std::nullopt then answers the Export (dialog
    // 4) with nothing, so only the offered name is checked and no atlas overwrites mine.png.
    Editor.Script->FileAnswers << Chosen << std::nullopt;
    QTest::mouseClick(Editor.btSave, Qt::LeftButton);
    Editor.mFileExportPNG->trigger();
    QCOMPARE(Editor.Script->FileDialogs[4].FileName, Chosen);
    QVERIFY(QFile::exists(Chosen));
    QVERIFY(Editor.Script->Messages.isEmpty());
}

// A fresh editor holds no FLOORS data, and the exported atlas is every one of its 8 × 8 tiles of
// 64 pixels: 512 × 512 white pixels.
void ImageCommandsTest::exportRightAfterStartIsWhite()
{
    TEditor Editor;
    const QString Path = PathOf(u"atlas.png"_s);
    Editor.Script->FileAnswers << Path;
    Editor.mFileExportPNG->trigger();
    QVERIFY(Editor.Script->Messages.isEmpty());
    const QImage Written(Path);
    QCOMPARE(Written.size(), QSize(512, 512));
    const QImage Pixels = Rgb(Written);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            QCOMPARE(Pixels.pixel(x, y), qRgb(255, 255, 255));
}

void ImageCommandsTest::exportedTilesEqualSavedTextures()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, MakeFloorsBytes(21));
    QVERIFY(Editor.ShowActive());
    // Export with slot 9 current: its tile must come out without the frame.
    Editor.ClickSlot(9);
    Editor.Script->FileAnswers << PathOf(u"atlas.png"_s);
    Editor.mFileExportPNG->trigger();
    const QImage Atlas = Rgb(QImage(PathOf(u"atlas.png"_s)));
    QCOMPARE(Atlas.size(), QSize(512, 512));

    for (const int Slot : {0, 9, 27, 63}) {
        Editor.ClickSlot(Slot);
        const QString Path = PathOf(u"tex%1.png"_s.arg(Slot));
        Editor.Script->FileAnswers << Path;
        QTest::mouseClick(Editor.btSave, Qt::LeftButton);
        const QImage Texture = Rgb(QImage(Path));
        QCOMPARE(Texture.size(), QSize(64, 64));
        // Slot 27 sits at column 27 % 8 = 3 and row 27 / 8 = 3, so its tile is the 64 × 64 block
        // at (192, 192) of the exported atlas.
        QCOMPARE(Texture, Atlas.copy((Slot % 8) * 64, (Slot / 8) * 64, 64, 64));
        // Pixel (5, 3) of level 0 is byte 3 * 64 + 5 = 197. The saved PNG must show that index's
        // default colour.
        const int Index = Main.document().floorSet().Textures[Slot].Pixels[3 * 64 + 5];
        QCOMPARE(ColorAt(Texture, 5, 3), DefaultColor(Index));
    }
    QVERIFY(Editor.Script->Messages.isEmpty());
}

void ImageCommandsTest::saveErrors_data()
{
    QTest::addColumn<bool>("Texture");
    QTest::addColumn<QString>("Prefix");
    // The two commands report failure with different message prefixes. Each prefix is followed by
    // the path that failed.
    QTest::newRow("save texture") << true << u"Failed to save "_s;
    QTest::newRow("export atlas") << false << u"Error saving "_s;
}

void ImageCommandsTest::saveErrors()
{
    QFETCH(bool, Texture);
    QFETCH(QString, Prefix);
    TEditor Editor;
    // The "missing" subfolder is never created, so the write fails on a path whose parent does not
    // exist.
    const QString Missing = PathOf(u"missing/out.png"_s);
    // A name that is a folder cannot be replaced by a picture either.
    const QString Taken = PathOf(u"taken.png"_s);
    QVERIFY(QDir(Folder->path()).mkdir(u"taken.png"_s));
    for (const QString &Path : {Missing, Taken}) {
        // Cleared on each pass, so the count of 1 below belongs to this path alone.
        Editor.Script->Messages.clear();
        Editor.Script->FileAnswers << Path;
        if (Texture)
            QTest::mouseClick(Editor.btSave, Qt::LeftButton);
        else
            Editor.mFileExportPNG->trigger();
        QCOMPARE(Editor.Script->Messages.size(), 1);
        CheckLastErrorBox(*Editor.Script, Prefix + Path);
    }
    // Neither failure leaves anything behind. The folder still holds only the taken.png directory
    // made above.
    QVERIFY(!QFileInfo::exists(Missing));
    QVERIFY(QFileInfo(Taken).isDir());
    QCOMPARE(QDir(Folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{u"taken.png"_s});
}

void ImageCommandsTest::copyThenPasteKeepsTheLowestIndex()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QByteArray Bytes = MakeFloorsBytes(22);
    // Slot 7's level 0 holds every index 0..255, each 16 times.
    for (int i = 0; i < 4096; ++i)
        Bytes[FlagBytes + 7 * SlotRecordBytes + i] = static_cast<char>(i % 256);
    OpenFloors(Editor, Bytes);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(7);

    QTest::mouseClick(Editor.btCopy, Qt::LeftButton);
    const QImage Copied = QGuiApplication::clipboard()->image();
    QCOMPARE(Copied.size(), QSize(64, 64));
    QCOMPARE(ColorAt(Copied, 1, 2), DefaultColor(129));

    // Taken after Copy, so only a repaint caused by Paste can raise the count checked below.
    const int Repaints = Editor.Repaints();
    QTest::mouseClick(Editor.btPaste, Qt::LeftButton);
    QVERIFY(Editor.Script->Messages.isEmpty());

    const TSlotPixels Pasted = Level0(Main, 7);
    for (int i = 0; i < 4096; ++i)
        QCOMPARE(int(Pasted[i]), LowestSameColour(i % 256));
    QCOMPARE(int(Pasted[255]), 254);
    QCOMPARE(int(Pasted[128]), 2);
    QCOMPARE(int(Pasted[27]), 25);
    QCOMPARE(int(Pasted[254]), 254);

    // Levels 1..3 are rebuilt from the pasted level 0, and both views follow.
    TSlotPixels Rebuilt = Pasted;
    RebuildMipLevels(Rebuilt, Main.gamePalette());
    // A level 0 that equals its own rebuild shows that Paste rebuilt levels 1 to 3 from the pasted
    // pixels.
    QCOMPARE(Pasted, Rebuilt);
    QVERIFY(Editor.Repaints() > Repaints);
    // Slot 7's tile starts at (448, 0). Entries of equal colour draw alike, so the tile must look
    // exactly like the copied image.
    QCOMPARE(Rgb(Main.atlas().copy(7 * 64, 0, 64, 64)), Rgb(Copied));
    // Revert still has the data as read.
    for (int i = 0; i < SlotPixelBytes; ++i)
        QCOMPARE(Main.document().floorSet().Textures[7].LoadedPixels[i], FilePixel(Bytes, 7, i));
    // Every other slot still holds what was read, so Paste touched only slot 7.
    for (int Slot = 0; Slot < SlotCount; ++Slot)
        if (Slot != 7)
            QCOMPARE(Main.document().floorSet().Textures[Slot].Pixels,
                     Main.document().floorSet().Textures[Slot].LoadedPixels);
}

void ImageCommandsTest::pasteWithoutAnImage()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, MakeFloorsBytes(23));
    const TFloorSet Before = Main.document().floorSet();
    const int Repaints = Editor.Repaints();
    // Text in the clipboard and an empty clipboard both count as "no image". Each must give one
    // plain, icon-less box with only OK, and must not change slot 0 or repaint.
    for (const bool Empty : {false, true}) {
        Editor.Script->Messages.clear();
        if (Empty)
            QGuiApplication::clipboard()->clear();
        else
            QGuiApplication::clipboard()->setText(u"not a picture"_s);
        QTest::mouseClick(Editor.btPaste, Qt::LeftButton);
        QCOMPARE(Editor.Script->Messages.size(), 1);
        const auto &Box = Editor.Script->Messages[0];
        QCOMPARE(Box.Text, u"No image in the clipboard"_s);
        QCOMPARE(Box.Icon, QMessageBox::NoIcon);
        QCOMPARE(Box.Caption, QCoreApplication::applicationName());
        QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(Level0(Main, 0), Before.Textures[0].Pixels);
    QCOMPARE(Editor.Repaints(), Repaints);
}

void ImageCommandsTest::pasteOfAnUndecodableImage()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, MakeFloorsBytes(24));
    const TFloorSet Before = Main.document().floorSet();
    const int Repaints = Editor.Repaints();
    // The clipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    auto *Mime = new QMimeData;
    // The image MIME type makes hasImage() true while the data cannot be decoded. This reaches the
    // paste failure path rather than the "No image" message.
    Mime->setData(u"application/x-qt-image"_s, QByteArray("definitely not pixels"));
    QGuiApplication::clipboard()->setMimeData(Mime);
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());

    QTest::mouseClick(Editor.btPaste, Qt::LeftButton);
    QCOMPARE(Editor.Script->Messages.size(), 1);
    CheckLastErrorBox(*Editor.Script, u"Failed to paste the image"_s);
    QCOMPARE(Level0(Main, 0), Before.Textures[0].Pixels);
    QCOMPARE(Editor.Repaints(), Repaints);
}

void ImageCommandsTest::openPictureTakesItsTopLeftCorner()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(Editor.ShowActive());
    // Slot 20 is column 4, row 2, so its tile starts at (256, 128) in the atlas.
    Editor.ClickSlot(20);
    // Greys 0..23 are the lowest entries of their colours; beyond the corner, red.
    QImage Picture(200, 150, QImage::Format_RGB32);
    // Only the top-left 64 × 64 pixels are taken. Red beyond them would show up if the picture
    // were scaled or read from elsewhere.
    Picture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Picture.setPixelColor(x, y, DefaultColor((x + 3 * y) % 24));
    const QString Path = PathOf(u"picture.png"_s);
    QVERIFY(Picture.save(Path));

    Editor.Script->FileAnswers << Path;
    const int Repaints = Editor.Repaints();
    QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    QCOMPARE(Editor.Script->FileDialogs[0].Title, u"Open image file"_s);
    QVERIFY(Editor.Script->Messages.isEmpty());
    const TSlotPixels Imported = Level0(Main, 20);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            QCOMPARE(int(Imported[y * 64 + x]), (x + 3 * y) % 24);
    TSlotPixels Rebuilt = Imported;
    RebuildMipLevels(Rebuilt, Main.gamePalette());
    QCOMPARE(Imported, Rebuilt);
    QVERIFY(Editor.Repaints() > Repaints);
    // Atlas pixel (256 + 5, 128 + 1) is tile pixel (5, 1). Its entry is (5 + 3 * 1) % 24 = 8, and
    // the preview shows the same pixel at (5, 1).
    QCOMPARE(ColorAt(Main.atlas(), 4 * 64 + 5, 2 * 64 + 1), DefaultColor(8));
    QCOMPARE(ColorAt(Editor.PreviewShown(), 5, 1), DefaultColor(8));
    // The open dialog keeps the picture chosen last.
    QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    // Dialog 1 is the second Open. It has no queued answer, so it only shows which file is
    // offered.
    QCOMPARE(Editor.Script->FileDialogs[1].FileName, Path);
}

void ImageCommandsTest::openPictureKeepsTheColourATransparentPixelStores_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<QString>("Name");
    // Through Qt's own encoder: a PNG keeps the colour of a pixel with alpha 0.
    QImage Png(3, 2, QImage::Format_ARGB32);
    Png.fill(qRgba(255, 255, 255, 255));
    // Alpha 0 with red stored: the decoder must hand back the red, not a black or white
    // substitute.
    Png.setPixel(0, 0, qRgba(255, 0, 0, 0));
    Png.setPixel(1, 0, qRgba(0, 255, 0, 255));
    Png.setPixel(2, 0, qRgba(0, 0, 255, 0));
    QByteArray PngBytes;
    QBuffer Buffer(&PngBytes);
    Buffer.open(QIODevice::WriteOnly);
    QVERIFY(Png.save(&Buffer, "PNG"));
    QTest::newRow("PNG, alpha 0") << PngBytes << u"clear.png"_s;
    // A 3x2 GIF by hand: colour table red, lime, blue, white; index 0 (red) is
    // the transparent one; the top row is red, lime, blue, the bottom white.
    static const unsigned char Gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf1, 0x03, 0x00,
                                        0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x21,
                                        0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03,
                                        0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x59, 0x00, 0x3b};
    QTest::newRow("GIF, transparent index")
        << QByteArray(reinterpret_cast<const char *>(Gif), sizeof Gif) << u"clear.gif"_s;
}

// A transparent pixel becomes the palette entry nearest to the colour it
// stores, as read by the real decoders: neither black nor white.
void ImageCommandsTest::openPictureKeepsTheColourATransparentPixelStores()
{
    QFETCH(QByteArray, File);
    QFETCH(QString, Name);
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QString Path = PathOf(Name);
    QVERIFY(WriteBytes(Path, File));
    Editor.Script->FileAnswers << Path;
    QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    QVERIFY(Editor.Script->Messages.isEmpty());

    const TPalette &Palette = Main.gamePalette();
    const int Red = FindClosestColor(Palette, 255, 0, 0);
    // Red must map to an entry different from both black's and white's. Otherwise a transparent
    // pixel read as black or white would pass as well.
    QVERIFY(Red != FindClosestColor(Palette, 0, 0, 0));
    QVERIFY(Red != FindClosestColor(Palette, 255, 255, 255));
    const TSlotPixels Imported = Level0(Main, 0);
    // Byte 0 is the transparent red pixel at (0, 0). Byte 64 is (0, 1), the first pixel of the
    // white bottom row.
    QCOMPARE(int(Imported[0]), Red);
    QCOMPARE(int(Imported[1]), int(FindClosestColor(Palette, 0, 255, 0)));
    QCOMPARE(int(Imported[2]), int(FindClosestColor(Palette, 0, 0, 255)));
    QCOMPARE(int(Imported[64]), int(FindClosestColor(Palette, 255, 255, 255)));
}

void ImageCommandsTest::largePictureThroughOpenAndPaste_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QSize>("Size");
    QTest::addColumn<bool>("Paste");
    QTest::newRow("8000 x 5000 JPEG photo, Open") << u"photo.jpg"_s << QSize(8000, 5000) << false;
    QTest::newRow("6000 x 6000 PNG, Open") << u"large.png"_s << QSize(6000, 6000) << false;
    // The Paste row needs no file, so its name is empty.
    QTest::newRow("9000 x 8000, Paste") << QString() << QSize(9000, 8000) << true;
}

// Pictures far larger than a floor, each beyond what Qt's readers take by
// default: the floor is their top-left corner, as with any picture.
void ImageCommandsTest::largePictureThroughOpenAndPaste()
{
    QFETCH(QString, Name);
    QFETCH(QSize, Size);
    QFETCH(bool, Paste);
    TEditor Editor;
    TMain &Main = Editor.Main;
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(44);

    // Flat 16 x 16 blocks of greys, one JPEG block or more each and without
    // colour that JPEG would blend across them, so that even JPEG keeps each
    // block's palette entry; beyond the corner, another grey.
    const int Entries[] = {0, 5, 11, 17, 23, 8};
    QImage Picture(Size, QImage::Format_RGB32);
    Picture.fill(DefaultColor(14));
    TSlotPixels Expected{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int Entry = Entries[(x / 16 + 3 * (y / 16)) % 6];
            Picture.setPixelColor(x, y, DefaultColor(Entry));
            Expected[y * 64 + x] = Entry;
        }
    // Rebuilt here so that the comparison with the slot covers levels 1 to 3 as well as level 0.
    RebuildMipLevels(Expected, Main.gamePalette());

    if (Paste) {
        QGuiApplication::clipboard()->setImage(Picture);
        // Drops this test's reference to the large image before Paste runs. The clipboard keeps
        // the only copy the editor can read.
        Picture = QImage();
        QTest::mouseClick(Editor.btPaste, Qt::LeftButton);
    } else {
        const QString Path = PathOf(Name);
        QImageWriter Writer(Path);
        // Quality applies to the JPEG row and compression to the PNG row; each writer ignores the
        // setting that does not concern it.
        Writer.setQuality(95);
        Writer.setCompression(50);
        QVERIFY2(Writer.write(Picture), qPrintable(Writer.errorString()));
        Picture = QImage();
        Editor.Script->FileAnswers << Path;
        QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    }
    // No message box at all: a picture over the readers' default size limit must still open or
    // paste.
    QCOMPARE(Editor.Script->Messages.size(), 0);
    QCOMPARE(Level0(Main, 44), Expected);
    QCOMPARE(ColorAt(Main.atlas(), 4 * 64 + 20, 5 * 64 + 3), DefaultColor(5));
}

void ImageCommandsTest::openPictureThatCannotBeRead_data()
{
    QTest::addColumn<QByteArray>("Content");
    QImage Picture(200, 150, QImage::Format_RGB32);
    Picture.fill(QColor(10, 200, 30));
    QByteArray Png;
    {
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        Picture.save(&Buffer, "PNG");
    }
    QTest::newRow("text under a picture name") << QByteArray("this is not a picture\n");
    // A PNG's 8-byte signature and 25-byte IHDR chunk take 33 bytes, so 30 bytes end inside the
    // header.
    QTest::newRow("PNG cut in its header") << Png.left(30);
    // Half of a 200 × 150 PNG keeps the header whole but cuts off the image data.
    QTest::newRow("PNG cut in its pixels") << Png.left(Png.size() / 2);
    QTest::newRow("empty file") << QByteArray();
}

void ImageCommandsTest::openPictureThatCannotBeRead()
{
    QFETCH(QByteArray, Content);
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, MakeFloorsBytes(25));
    const TFloorSet Before = Main.document().floorSet();
    const QImage Atlas = Main.atlas();
    const int Repaints = Editor.Repaints();
    const QString Path = PathOf(u"broken.png"_s);
    QVERIFY(WriteBytes(Path, Content));

    Editor.Script->FileAnswers << Path;
    QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    QCOMPARE(Editor.Script->Messages.size(), 1);
    // Every kind of unreadable content gives the same message, naming the path chosen.
    CheckLastErrorBox(*Editor.Script, u"Failed to open the image file "_s + Path);
    // A failed open changes no pixel of the document, no pixel of the atlas, and triggers no
    // repaint.
    QCOMPARE(Level0(Main, 0), Before.Textures[0].Pixels);
    QCOMPARE(Main.atlas(), Atlas);
    QCOMPARE(Editor.Repaints(), Repaints);
}

void ImageCommandsTest::openPictureCancelled()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();
    // No answer is queued, so the Open dialog comes back empty. Nothing may be repainted or
    // recomputed, and the document stays the all-zero FLOORS data it starts with.
    QTest::mouseClick(Editor.btOpen, Qt::LeftButton);
    QCOMPARE(Editor.Script->FileDialogs.size(), 1);
    QCOMPARE(Editor.Repaints(), Repaints);
    QCOMPARE(Editor.PreviewKey(), Preview);
    QVERIFY(DocumentEquals(Main.document().floorSet(), QByteArray(FloorsFileBytes, '\0')));
}

void ImageCommandsTest::mirrorFlipsAndRebuilds()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QByteArray Bytes = MakeFloorsBytes(26);
    char *Slot5 = Bytes.data() + FlagBytes + 5 * SlotRecordBytes;
    std::fill(Slot5, Slot5 + 4096, '\0');
    // A single index 7 at row 10, column 0 on a zero level 0. Mirroring moves it to column 63.
    Slot5[10 * 64 + 0] = 7;
    OpenFloors(Editor, Bytes);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(5);
    const int Repaints = Editor.Repaints();

    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    const TSlotPixels Mirrored = Level0(Main, 5);
    QCOMPARE(int(Mirrored[10 * 64 + 63]), 7);
    QCOMPARE(int(Mirrored[10 * 64 + 0]), 0);
    TSlotPixels Rebuilt = Mirrored;
    RebuildMipLevels(Rebuilt, Main.gamePalette());
    QCOMPARE(Mirrored, Rebuilt);
    QVERIFY(Editor.Repaints() > Repaints);
    // In the atlas, slot 5's tile starts at x = 320, so the pixel moved to column 63 is drawn at
    // (383, 10).
    QCOMPARE(ColorAt(Main.atlas(), 5 * 64 + 63, 10), DefaultColor(7));
    QCOMPARE(ColorAt(Main.atlas(), 5 * 64, 10), DefaultColor(0));

    // Twice gives back the level 0 that was read.
    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    const TSlotPixels Twice = Level0(Main, 5);
    // Compared with the file's own level 0, which Slot5 still points at in Bytes.
    QVERIFY(std::equal(Twice.begin(), Twice.begin() + 4096, Slot5));
}

void ImageCommandsTest::reMipRebuildsWithoutTouchingTheAtlas()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    OpenFloors(Editor, MakeFloorsBytes(27));
    const TSlotPixels Read = Level0(Main, 0);
    const QImage Atlas = Main.atlas();
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();

    QTest::mouseClick(Editor.btReMip, Qt::LeftButton);
    TSlotPixels Expected = Read;
    RebuildMipLevels(Expected, Main.gamePalette());
    // The file's levels 1 to 3 differ from a rebuild, so a Re-Mip that did nothing would fail
    // here.
    QVERIFY(Expected != Read);
    QCOMPARE(Level0(Main, 0), Expected);
    // Re-Mip leaves level 0 alone, so the atlas image must stay the same and no atlas repaint is
    // counted. Only the preview is recomputed.
    QCOMPARE(Main.atlas(), Atlas);
    QCOMPARE(Editor.Repaints(), Repaints);
    QVERIFY(Editor.PreviewKey() != Preview);
    // Preview pixel (0, 64) shows the first pixel after level 0, byte 4096 of the array, which is
    // the first rebuilt pixel.
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 64), DefaultColor(Expected[4096]));
}

void ImageCommandsTest::editsTouchOnlyTheCurrentSlot_data()
{
    QTest::addColumn<bool>("Mirror");
    QTest::addColumn<int>("Slot");
    QTest::newRow("Re-Mip, slot 37") << false << 37;
    // Slot 63 is the last tile, at (448, 448), and catches a handler that stops one slot short.
    QTest::newRow("Re-Mip, slot 63") << false << 63;
    QTest::newRow("Mirror, slot 37") << true << 37;
    QTest::newRow("Mirror, slot 63") << true << 63;
}

// A handler that worked on slot 0, or on every slot, whatever the selection,
// shows here: the current slot changes as the command says, no other slot,
// flag or tile does.
void ImageCommandsTest::editsTouchOnlyTheCurrentSlot()
{
    QFETCH(bool, Mirror);
    QFETCH(int, Slot);
    TEditor Editor;
    TMain &Main = Editor.Main;
    const QByteArray Bytes = MakeFloorsBytes(28);
    OpenFloors(Editor, Bytes);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(Slot);
    QCOMPARE(Main.document().current(), Slot);
    const QImage AtlasBefore = Main.atlas();

    TSlotPixels Expected = Level0(Main, Slot);
    if (Mirror) {
        MirrorLevel0(Expected);
        QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    } else {
        QTest::mouseClick(Editor.btReMip, Qt::LeftButton);
    }
    RebuildMipLevels(Expected, Main.gamePalette());
    // The expected result must differ from what was read; otherwise a command that did nothing
    // would pass.
    QVERIFY(Expected != Main.document().floorSet().Textures[Slot].LoadedPixels);
    QCOMPARE(Level0(Main, Slot), Expected);

    TFloorSet Untouched = Main.document().floorSet();
    // With only the current slot put back to what was read, the whole set must equal the file
    // bytes. This proves no other slot and no flag changed.
    Untouched.Textures[Slot].Pixels = Untouched.Textures[Slot].LoadedPixels;
    QVERIFY(DocumentEquals(Untouched, Bytes));
    // Slot 37 is column 5, row 4, so its tile starts at (320, 256). Every atlas pixel outside that
    // 64 × 64 square must be unchanged.
    const QPoint Origin((Slot % 8) * 64, (Slot / 8) * 64);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (!QRect(Origin, QSize(64, 64)).contains(x, y))
                QCOMPARE(ColorAt(Main.atlas(), x, y), ColorAt(AtlasBefore, x, y));
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 64), DefaultColor(Expected[4096]));
}

// Mirroring a level 0 that reads the same both ways changes no pixel of it,
// yet the command still rebuilds levels 1 to 3 and redraws both views.
void ImageCommandsTest::mirrorOfASymmetricTextureStillRebuildsAndRedraws()
{
    TEditor Editor;
    TMain &Main = Editor.Main;
    QByteArray Bytes = MakeFloorsBytes(29);
    char *Slot12 = Bytes.data() + FlagBytes + 12 * SlotRecordBytes;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            Slot12[y * 64 + 63 - x] = Slot12[y * 64 + x];
    OpenFloors(Editor, Bytes);
    QVERIFY(Editor.ShowActive());
    Editor.ClickSlot(12);
    const TSlotPixels Read = Level0(Main, 12);
    TSlotPixels Expected = Read;
    RebuildMipLevels(Expected, Main.gamePalette());
    // The file's levels 1 to 3 are not the ones level 0 gives.
    QVERIFY(Expected != Read);
    const int Repaints = Editor.Repaints();
    const qint64 Preview = Editor.PreviewKey();

    QTest::mouseClick(Editor.btMirror, Qt::LeftButton);
    // Only the first 4096 bytes, level 0, are compared here; levels 1 to 3 are expected to change.
    QVERIFY(std::equal(Read.begin(), Read.begin() + 4096, Level0(Main, 12).begin()));
    QCOMPARE(Level0(Main, 12), Expected);
    // Even with no pixel of level 0 changed, the atlas repaint count rises and the preview is
    // recomputed.
    QVERIFY(Editor.Repaints() > Repaints);
    QVERIFY(Editor.PreviewKey() != Preview);
    QCOMPARE(ColorAt(Editor.PreviewShown(), 0, 64), DefaultColor(Expected[4096]));
}

// QTEST_MAIN supplies main() with a QApplication. Including the .moc file is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ImageCommandsTest)
#include "ImageCommandsTest.moc"
