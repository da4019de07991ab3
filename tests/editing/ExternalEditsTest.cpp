// Slots out in the user's own paint program: the files written, how their
// changes are noticed (in place, by rename, half written, deleted), and what
// a picture from there becomes.

#include "ExternalEdits.h"
#include "ImagingTestSupport.h"
#include "IndexedPng.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

// Entries 10 and 200 share a colour: only an exact round trip tells them apart.
TPalette SharedColourPalette()
{
    TPalette Palette = DistinctPalette();
    Palette.Red[200] = Palette.Red[10];
    Palette.Green[200] = Palette.Green[10];
    Palette.Blue[200] = Palette.Blue[10];
    return Palette;
}

TSlotPixels SeededPixels(unsigned Seed)
{
    TSlotPixels Pixels{};
    FillRandom(Pixels.data(), SlotPixelBytes, Seed);
    return Pixels;
}

QList<std::uint8_t> Level0(const TSlotPixels &Pixels)
{
    return {Pixels.begin(), Pixels.begin() + TileSide * TileSide};
}

// An indexed PNG of the palette whose level 0 is Pixels', as bytes.
QByteArray IndexedPngBytes(const TSlotPixels &Pixels, const TPalette &Palette)
{
    QImage Image = MakeIndexedImage(TileSide, TileSide, Palette);
    PutIndices(Image, 0, 0, TileSide, Pixels.data());
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter(&Buffer, "png").write(Image);
    return Bytes;
}

QByteArray RgbPngBytes(const QImage &Picture)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter(&Buffer, "png").write(Picture.convertToFormat(QImage::Format_RGB888));
    return Bytes;
}

bool AppendBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::Append) && File.write(Bytes) == Bytes.size();
}

// As many programs save: a new file beside the old, renamed over it.
bool ReplaceByRename(const QString &Path, const QByteArray &Bytes)
{
    const QString Part = Path + u".part"_s;
    if (!WriteBytes(Part, Bytes))
        return false;
    std::error_code Error;
    std::filesystem::rename(QFile::encodeName(Part).toStdString(), QFile::encodeName(Path).toStdString(), Error);
    return !Error;
}

// What an edit hands over, as level 0 indices in Palette.
QList<std::uint8_t> Imported(const QImage &Picture, const TPalette &Palette)
{
    TSlotPixels Pixels{};
    ImportExternalPicture(Pixels, Picture, Palette);
    return Level0(Pixels);
}

// The longest a report of a save may take to arrive: on a busy machine, or where the watch
// has fallen back to polling once per second. A wait for it ends as soon as it comes.
constexpr int Arrival = 30000;

struct TSession {
    TExternalEdits Edits;
    QStringList Opened;
    QSignalSpy Pictures{&Edits, &TExternalEdits::pictureChanged};
    QSignalSpy OutChanged{&Edits, &TExternalEdits::slotsOutChanged};

    TSession()
    {
        Edits.setQuietDelay(20);
        Edits.setOpener([this](const QString &Path, QString *) {
            Opened << Path;
            return true;
        });
    }
};

} // namespace

class ExternalEditsTest : public QObject {
    Q_OBJECT

private slots:
    void aSlotGoesOutAsAnExactIndexedPngOfItsOwn()
    {
        TSession Session;
        const TPalette Palette = SharedColourPalette();
        TSlotPixels Pixels = SeededPixels(7);
        Pixels[0] = 10;
        Pixels[1] = 200;
        QVERIFY(Session.Edits.edit(5, Pixels, Palette));

        const QString Path = Session.Edits.filePath(5);
        QCOMPARE(QFileInfo(Path).fileName(), u"Tex5.png"_s);
        QCOMPARE(Session.Opened, QStringList{Path});
        QCOMPARE(Session.Edits.slotsOut(), QList<int>{5});
        QCOMPARE(Session.OutChanged.size(), 1);
        // The folder is the editor's own: nobody else may read or write in it.
        QCOMPARE(QFileInfo(QFileInfo(Path).path()).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        const QImage Written(Path);
        QCOMPARE(Written.format(), QImage::Format_Indexed8);
        QCOMPARE(Written.size(), QSize(TileSide, TileSide));
        QVERIFY(HasPaletteColorTable(Written, Palette));
        TSlotPixels Back{};
        TakeIndices(Written, 0, 0, TileSide, Back.data());
        QCOMPARE(Level0(Back), Level0(Pixels));
        // Nothing is reported for the file as written.
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 0);
    }

    void askingAgainForASlotOutBringsNothingNew()
    {
        TSession Session;
        const TPalette Palette = DistinctPalette();
        QVERIFY(Session.Edits.edit(9, SeededPixels(1), Palette));
        const QString Path = Session.Edits.filePath(9);
        // The user has already painted: a second request must not overwrite it.
        const QByteArray Painted = IndexedPngBytes(SeededPixels(2), Palette);
        QVERIFY(WriteBytes(Path, Painted));

        QVERIFY(Session.Edits.edit(9, SeededPixels(3), Palette));
        QCOMPARE(Session.Opened.size(), 1);
        QCOMPARE(ReadBytes(Path), Painted);
        QCOMPARE(Session.OutChanged.size(), 1);
    }

    void aProgramThatCannotStartLeavesNothingOut()
    {
        TExternalEdits Edits;
        Edits.setOpener([](const QString &, QString *) { return false; });
        QString Error;
        QVERIFY(!Edits.edit(3, SeededPixels(1), DistinctPalette(), &Error));
        QVERIFY(Error.contains(u"Tex3.png"_s));
        QVERIFY(Edits.slotsOut().isEmpty());
        QVERIFY(!QFile::exists(Edits.filePath(3)));
    }

    void theRealOpenerRunsTheNamedProgram()
    {
        // A program that cannot exist fails to start; nothing falls back to the desktop.
        qputenv(ImageEditorVariable, "/nonexistent/vorrel-no-such-editor");
        QString Error;
        QVERIFY(!OpenInImageEditor(u"/tmp/Tex0.png"_s, &Error));
        QCOMPARE(Error,
                 u"VORREL_IMAGE_EDITOR names '/nonexistent/vorrel-no-such-editor', which could not be started"_s);
        qunsetenv(ImageEditorVariable);
    }

    // Each way a program may write the file, seen through the watch alone.
    void changesAreNoticedHoweverTheFileIsWritten_data()
    {
        QTest::addColumn<QString>("How");
        QTest::newRow("in place") << u"in place"_s;
        QTest::newRow("by rename") << u"by rename"_s;
        QTest::newRow("deleted, then written anew") << u"deleted first"_s;
        QTest::newRow("emptied, then written") << u"emptied first"_s;
    }

    void changesAreNoticedHoweverTheFileIsWritten()
    {
        QFETCH(QString, How);
        TSession Session;
        const TPalette Palette = DistinctPalette();
        QVERIFY(Session.Edits.edit(12, SeededPixels(1), Palette));
        const QString Path = Session.Edits.filePath(12);
        const TSlotPixels Painted = SeededPixels(2);
        const QByteArray Bytes = IndexedPngBytes(Painted, Palette);

        if (How == u"deleted first"_s) {
            QVERIFY(QFile::remove(Path));
            QTest::qWait(100);
        } else if (How == u"emptied first"_s) {
            QVERIFY(WriteBytes(Path, {}));
            QTest::qWait(100);
        }
        // Nothing readable yet: nothing reported, nothing broken.
        QCOMPARE(Session.Pictures.size(), 0);

        if (How == u"by rename"_s)
            QVERIFY(ReplaceByRename(Path, Bytes));
        else
            QVERIFY(WriteBytes(Path, Bytes));
        QTRY_COMPARE_WITH_TIMEOUT(Session.Pictures.size(), 1, Arrival);
        QCOMPARE(Session.Pictures[0][0].toInt(), 12);
        QCOMPARE(Imported(Session.Pictures[0][1].value<QImage>(), Palette), Level0(Painted));

        // The watch lasts: a second save, this time in place, is seen too.
        const TSlotPixels Again = SeededPixels(3);
        QVERIFY(WriteBytes(Path, IndexedPngBytes(Again, Palette)));
        QTRY_COMPARE_WITH_TIMEOUT(Session.Pictures.size(), 2, Arrival);
        QCOMPARE(Imported(Session.Pictures[1][1].value<QImage>(), Palette), Level0(Again));
    }

    void aHalfWrittenFileIsPassedOverUntilComplete()
    {
        TSession Session;
        const TPalette Palette = DistinctPalette();
        QVERIFY(Session.Edits.edit(0, SeededPixels(1), Palette));
        const QString Path = Session.Edits.filePath(0);
        const TSlotPixels Painted = SeededPixels(4);
        const QByteArray Bytes = IndexedPngBytes(Painted, Palette);

        for (const qsizetype Cut : {qsizetype(8), Bytes.size() / 2, Bytes.size() - 4}) {
            QVERIFY(WriteBytes(Path, Bytes.left(Cut)));
            Session.Edits.checkNow();
            QCOMPARE(Session.Pictures.size(), 0);
        }
        QVERIFY(AppendBytes(Path, Bytes.mid(Bytes.size() - 4)));
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 1);
        QCOMPARE(Imported(Session.Pictures[0][1].value<QImage>(), Palette), Level0(Painted));
        // The same bytes again are no new edit.
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 1);
    }

    void severalSlotsOutReportOnlyTheirOwnFile()
    {
        TSession Session;
        const TPalette Palette = DistinctPalette();
        for (const int Slot : {40, 3, 63})
            QVERIFY(Session.Edits.edit(Slot, SeededPixels(static_cast<unsigned>(Slot)), Palette));
        QCOMPARE(Session.Edits.slotsOut(), (QList<int>{3, 40, 63}));
        QCOMPARE(QSet<QString>(Session.Opened.begin(), Session.Opened.end()).size(), 3);

        QVERIFY(WriteBytes(Session.Edits.filePath(40), IndexedPngBytes(SeededPixels(100), Palette)));
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 1);
        QCOMPARE(Session.Pictures[0][0].toInt(), 40);

        QVERIFY(WriteBytes(Session.Edits.filePath(63), IndexedPngBytes(SeededPixels(101), Palette)));
        QVERIFY(WriteBytes(Session.Edits.filePath(3), IndexedPngBytes(SeededPixels(102), Palette)));
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 3);
        QCOMPARE(Session.Pictures[1][0].toInt(), 3);
        QCOMPARE(Session.Pictures[2][0].toInt(), 63);
        QCOMPARE(Imported(Session.Pictures[1][1].value<QImage>(), Palette), Level0(SeededPixels(102)));
    }

    void stoppingEndsEveryWatchAndTheFolderGoesWithTheObject()
    {
        QString Folder;
        {
            TSession Session;
            const TPalette Palette = DistinctPalette();
            QVERIFY(Session.Edits.edit(1, SeededPixels(1), Palette));
            QVERIFY(Session.Edits.edit(2, SeededPixels(2), Palette));
            const QString Path = Session.Edits.filePath(1);
            Folder = QFileInfo(Path).path();

            Session.Edits.stopAll();
            QVERIFY(Session.Edits.slotsOut().isEmpty());
            QCOMPARE(Session.OutChanged.size(), 3);
            QVERIFY(FolderEntries(Folder).isEmpty());
            // A program still open saves once more: the editor no longer listens.
            QVERIFY(WriteBytes(Path, IndexedPngBytes(SeededPixels(5), Palette)));
            QTest::qWait(100);
            Session.Edits.checkNow();
            QCOMPARE(Session.Pictures.size(), 0);

            // Out again afterwards: a fresh file, the user's last save replaced.
            QVERIFY(Session.Edits.edit(1, SeededPixels(1), Palette));
            Session.Edits.checkNow();
            QCOMPARE(Session.Pictures.size(), 0);
        }
        QVERIFY(!Folder.isEmpty());
        QVERIFY(!QFileInfo::exists(Folder));
    }

    void aStopFromTheReceiverEndsTheRound()
    {
        TSession Session;
        const TPalette Palette = DistinctPalette();
        QVERIFY(Session.Edits.edit(1, SeededPixels(1), Palette));
        QVERIFY(Session.Edits.edit(2, SeededPixels(2), Palette));
        QObject::connect(&Session.Edits, &TExternalEdits::pictureChanged, &Session.Edits,
                         [&Session] { Session.Edits.stopAll(); });
        QVERIFY(WriteBytes(Session.Edits.filePath(1), IndexedPngBytes(SeededPixels(3), Palette)));
        QVERIFY(WriteBytes(Session.Edits.filePath(2), IndexedPngBytes(SeededPixels(4), Palette)));
        Session.Edits.checkNow();
        QCOMPARE(Session.Pictures.size(), 1);
        QVERIFY(Session.Edits.slotsOut().isEmpty());
    }

    void completePicturesOnly_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<bool>("Readable");
        const QByteArray Png = IndexedPngBytes(SeededPixels(1), DistinctPalette());
        QTest::newRow("whole PNG") << Png << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("signature only") << Png.left(8) << false;
        QTest::newRow("cut before its end chunk") << Png.left(Png.size() - 12) << false;
        QTest::newRow("cut inside its end chunk") << Png.left(Png.size() - 3) << false;
        QTest::newRow("not a picture") << QByteArray("just some text, no picture at all") << false;
        QTest::newRow("header claiming a huge picture") << PngClaimingSize(Png, 100000, 100000) << false;
    }

    void completePicturesOnly()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(bool, Readable);
        QCOMPARE(!ReadCompletePicture(Bytes).isNull(), Readable);
    }

    void exactIndicesForThePalettesOwnTableClosestColoursOtherwise()
    {
        const TPalette Palette = SharedColourPalette();
        TSlotPixels Pixels = SeededPixels(9);
        // Index 200 wherever there would be 10: a closest-colour search would answer 10.
        for (int i = 0; i < TileSide * TileSide; i += 3)
            Pixels[static_cast<std::size_t>(i)] = 200;
        const QImage Indexed = ReadCompletePicture(IndexedPngBytes(Pixels, Palette));
        QCOMPARE(Imported(Indexed, Palette), Level0(Pixels));

        // The same colours without the table: each pixel its closest entry.
        const QImage Rgb = ReadCompletePicture(RgbPngBytes(Indexed));
        TSlotPixels Closest{};
        QuantizePictureIntoLevel0(Closest, Rgb, Palette);
        QCOMPARE(Imported(Rgb, Palette), Level0(Closest));
        QVERIFY(Imported(Rgb, Palette) != Level0(Pixels));

        // A table that is another palette's counts as colours, not indices.
        const QImage Foreign = ReadCompletePicture(IndexedPngBytes(Pixels, DefaultTestPalette()));
        TSlotPixels FromColours{};
        QuantizePictureIntoLevel0(FromColours, Foreign.convertToFormat(QImage::Format_RGB32), Palette);
        QCOMPARE(Imported(Foreign, Palette), Level0(FromColours));

        // Levels 1-3 follow level 0 whichever way it came.
        TSlotPixels Whole = SeededPixels(11);
        ImportExternalPicture(Whole, Indexed, Palette);
        TSlotPixels Rebuilt = Pixels;
        RebuildMipLevels(Rebuilt, Palette);
        QVERIFY(Whole == Rebuilt);
    }
};

QTEST_MAIN(ExternalEditsTest)
#include "ExternalEditsTest.moc"
