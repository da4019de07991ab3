/*
 * Tests how a drag's mime data is sorted into a drop kind by ClassifyDrop, how DroppedPicture
 * decodes carried picture data, and where IsDropTaken lets each kind land. A fixture fills a fresh
 * temporary folder with files of chosen names and sizes, and the tests drag them as local file
 * URLs. A whole floor in the editor's own mime type wins over picture data and a web address.
 * Otherwise exactly one local regular file decides the kind, by its name and then by its size.
 * Picture data counts only when no local file comes with it.
 */
#include "Drops.h"
#include "FloorExchange.h"

#include "FloorSet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The bytes stay in Bytes after the buffer is destroyed, because QBuffer writes straight into the
// array it was given.
QByteArray PngBytes(const QImage &Picture)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Picture.save(&Buffer, "PNG");
    return Bytes;
}

// A solid colour, so a decoded copy converted back to RGB32 compares equal with plain QImage
// equality.
QImage Swatch()
{
    QImage Picture(5, 3, QImage::Format_RGB32);
    Picture.fill(qRgb(10, 200, 30));
    return Picture;
}

// gtest builds a new fixture for each TEST_F, so every test gets its own folder, which is deleted
// afterwards.
class ClassifyDropTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        // These are empty files, so a palette or picture name is enough for its kind even with no
        // content behind it.
        for (const QString &Name : {u"game.PAL"_s, u"game.pal"_s, u"grass.png"_s, u"Stone.JPG"_s, u"notes.txt"_s,
                                    u"photo.webp"_s, u"scan.TIFF"_s})
            ASSERT_TRUE(MakeFile(Name, 0));
        // Each is exactly the FLOORS size, so it counts as a FLOORS document whatever its name.
        for (const QString &Name : {u"FLOORS"_s, u"FLOORS.001"_s, u"track.ogg"_s})
            ASSERT_TRUE(MakeFile(Name, FloorsFileBytes));
        // A directory with a picture's name, to show that a folder is refused however it is named.
        ASSERT_TRUE(QDir(Folder.path()).mkdir(u"textures.png"_s));
    }
    QString Path(const QString &Name) const { return Folder.filePath(Name); }
    bool MakeFile(const QString &Name, qint64 Size) const
    {
        QFile File(Path(Name));
        // Opening WriteOnly truncates the file, and resize then pads it with zeros to Size. A
        // failure in either step fails SetUp's assertion.
        return File.open(QIODevice::WriteOnly) && File.resize(Size);
    }
    QUrl Local(const QString &Name) const { return QUrl::fromLocalFile(Path(Name)); }

    QTemporaryDir Folder;
};

TEST_F(ClassifyDropTest, OneLocalFileIsDecidedByItsName)
{
    struct TCase {
        QString Name;
        TDropKind Kind;
    };
    const TCase Cases[] = {
        {u"FLOORS"_s, TDropKind::Floors},
        {u"FLOORS.001"_s, TDropKind::Floors},
        // Its size is all a FLOORS file has to show for itself.
        {u"track.ogg"_s, TDropKind::Floors},
        {u"notes.txt"_s, TDropKind::NotFloors},
        {u"game.pal"_s, TDropKind::Palette},
        {u"game.PAL"_s, TDropKind::Palette},
        {u"grass.png"_s, TDropKind::PictureFile},
        {u"Stone.JPG"_s, TDropKind::PictureFile},
        // Pictures whether this Qt build reads them or not: never taken for a document.
        {u"photo.webp"_s, TDropKind::PictureFile},
        {u"scan.TIFF"_s, TDropKind::PictureFile},
    };
    // notes.txt is neither a palette nor a picture by name. It is weighed as a FLOORS file and
    // refused, being 0 bytes.
    for (const TCase &Case : Cases) {
        QMimeData Data;
        Data.setUrls({Local(Case.Name)});
        const TDrop Drop = ClassifyDrop(Data);
        EXPECT_EQ(Drop.Kind, Case.Kind) << Case.Name.toStdString();
        // Path is the dropped file's local path whatever the kind, so a refused file can still be
        // named.
        EXPECT_EQ(Drop.Path, Path(Case.Name)) << Case.Name.toStdString();
    }
}

TEST_F(ClassifyDropTest, OnlyAFileOfExactlyTheFloorsSizeIsADocument)
{
    // The exact size and values just beside it, plus empty and far larger: only FloorsFileBytes is
    // taken.
    const qint64 Sizes[] = {0, 1, FloorsFileBytes - 1, FloorsFileBytes, FloorsFileBytes + 1, 400000};
    for (const qint64 Size : Sizes) {
        // The same file is rewritten at each size, since MakeFile truncates before resizing.
        ASSERT_TRUE(MakeFile(u"track.ogg"_s, Size));
        QMimeData Data;
        Data.setUrls({Local(u"track.ogg"_s)});
        const TDrop Drop = ClassifyDrop(Data);
        EXPECT_EQ(Drop.Path, Path(u"track.ogg"_s)) << Size;
        if (Size == FloorsFileBytes) {
            EXPECT_EQ(Drop.Kind, TDropKind::Floors);
            EXPECT_TRUE(Drop.Reason.isEmpty());
        } else {
            EXPECT_EQ(Drop.Kind, TDropKind::NotFloors) << Size;
            // The reason names the path and the dropped size. For example, a 1-byte file gives "…:
            // 1 bytes, a FLOORS file has 352320".
            EXPECT_EQ(Drop.Reason,
                      u"%1 is not a FLOORS file: %2 bytes, a FLOORS file has 352320"_s.arg(Path(u"track.ogg"_s),
                                                                                           QString::number(Size)))
                << Size;
        }
    }
}

TEST_F(ClassifyDropTest, WhatIsNotOneLocalRegularFileIsRefused)
{
    struct TCase {
        const char *What;
        QList<QUrl> Urls;
    };
    const TCase Cases[] = {
        {"two files", {Local(u"FLOORS"_s), Local(u"grass.png"_s)}},
        {"two pictures", {Local(u"grass.png"_s), Local(u"Stone.JPG"_s)}},
        {"a folder, even one named like a picture", {Local(u"textures.png"_s)}},
        {"a file that is gone", {Local(u"missing.png"_s)}},
        {"a web address", {QUrl(u"https://example.org/grass.png"_s)}},
        {"no address at all", {}},
    };
    for (const TCase &Case : Cases) {
        QMimeData Data;
        Data.setUrls(Case.Urls);
        // Text rides along in every case, so text never turns a refused drag into a drop.
        Data.setText(u"some text"_s);
        EXPECT_EQ(ClassifyDrop(Data).Kind, TDropKind::None) << Case.What;
    }
}

TEST_F(ClassifyDropTest, PictureDataCountsWhenNoLocalFileComesWithIt)
{
    // As a browser drags it: the picture's address and its data.
    QMimeData FromBrowser;
    FromBrowser.setUrls({QUrl(u"https://example.org/grass.png"_s)});
    FromBrowser.setData(u"image/png"_s, PngBytes(Swatch()));
    EXPECT_EQ(ClassifyDrop(FromBrowser).Kind, TDropKind::PictureData);
    // The decoded picture's format may differ, so it is converted back before it is compared with
    // the swatch.
    EXPECT_EQ(DroppedPicture(FromBrowser).convertToFormat(QImage::Format_RGB32), Swatch());

    QMimeData QtImage;
    QtImage.setImageData(Swatch());
    EXPECT_EQ(ClassifyDrop(QtImage).Kind, TDropKind::PictureData);
    EXPECT_EQ(DroppedPicture(QtImage).convertToFormat(QImage::Format_RGB32), Swatch());

    // A local file decides even when picture data comes along.
    QMimeData Both;
    Both.setUrls({Local(u"FLOORS"_s)});
    Both.setImageData(Swatch());
    EXPECT_EQ(ClassifyDrop(Both).Kind, TDropKind::Floors);
}

TEST(DroppedPicture, DataThatDoesNotDecodeGivesNoPicture)
{
    QMimeData Broken;
    // A real PNG signature followed by junk: the mime type alone makes it picture data, and only
    // decoding fails.
    Broken.setData(u"image/png"_s, QByteArray("\x89PNG\r\n\x1a\n broken"));
    EXPECT_EQ(ClassifyDrop(Broken).Kind, TDropKind::PictureData);
    EXPECT_TRUE(DroppedPicture(Broken).isNull());

    QMimeData Text;
    Text.setText(u"grass.png"_s);
    // Plain text naming a picture is not picture data, so it yields a null image.
    EXPECT_TRUE(DroppedPicture(Text).isNull());
}

// Another editor's tile is a floor, whatever else its drag carries.
TEST(ClassifyDrop, AWholeFloorComesFirst)
{
    QMimeData Data;
    // The bytes of a default floor, under the editor's own floor mime type.
    Data.setData(QString::fromLatin1(FloorMimeType), FloorToBytes({}));
    Data.setImageData(QImage(64, 64, QImage::Format_RGB32));
    Data.setUrls({QUrl(u"https://example.invalid/floor.png"_s)});
    EXPECT_EQ(ClassifyDrop(Data).Kind, TDropKind::Floor);
    EXPECT_TRUE(ClassifyDrop(Data).landsOnTile());
}

// Where a drag may land: a picture or a floor only on a tile, everything else anywhere;
// a refusal says why where there is something to say.
TEST(IsDropTaken, APictureOnlyOnATileTheRestAnywhere)
{
    struct TCase {
        TDropKind Kind;
        int Slot;
        bool Taken;
        QString Refusal;
    };
    const QString OffTile = u"A picture goes onto a floor: drop it on a tile"_s;
    const TCase Cases[] = {
        {TDropKind::PictureFile, 0, true, {}},
        {TDropKind::PictureFile, 63, true, {}},
        {TDropKind::PictureFile, -1, false, OffTile},
        {TDropKind::PictureData, 17, true, {}},
        {TDropKind::PictureData, -1, false, OffTile},
        {TDropKind::Palette, -1, true, {}},
        {TDropKind::Palette, 5, true, {}},
        {TDropKind::Floors, -1, true, {}},
        {TDropKind::NotFloors, -1, true, {}},
        {TDropKind::NotFloors, 9, true, {}},
        {TDropKind::Floor, 40, true, {}},
        {TDropKind::Floor, -1, false, u"A floor takes the place of a floor: drop it on a tile"_s},
    };
    for (const TCase &Case : Cases) {
        // Preset to "unchanged", so the test can see that a taken drop leaves the refusal alone.
        QString Refusal = u"unchanged"_s;
        // The kind, a path and an empty reason; the slot alone decides.
        const TDrop Drop{Case.Kind, u"/x/file"_s, {}};
        EXPECT_EQ(IsDropTaken(Drop, Case.Slot, &Refusal), Case.Taken) << int(Case.Kind) << " " << Case.Slot;
        EXPECT_EQ(Refusal, Case.Taken ? u"unchanged"_s : Case.Refusal) << int(Case.Kind) << " " << Case.Slot;
    }
    // Refused whatever lies under the pointer, with the reason it came with, or none.
    for (const int Slot : {-1, 0, 40}) {
        QString Refusal;
        EXPECT_FALSE(IsDropTaken({TDropKind::None, {}, u"3 files at once: drop one file at a time"_s}, Slot, &Refusal));
        EXPECT_EQ(Refusal, u"3 files at once: drop one file at a time"_s);
        // Refusal still holds the previous reason here. Expecting it empty shows a refused drop
        // overwrites it even when it has no reason to give.
        EXPECT_FALSE(IsDropTaken(TDrop{}, Slot, &Refusal));
        EXPECT_TRUE(Refusal.isEmpty());
    }
}

} // namespace
