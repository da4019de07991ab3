// Every reader of the window, through its command, against files a modder
// might hand it by mistake or on purpose: every length class of a FLOORS file,
// things that are not regular files, awkward names, damaged pictures and
// pictures that claim to be enormous. Nothing may crash or hang; a failure
// shows the command's box and leaves the document and palette as they were.
#include "Imaging.h"
#include "TestFiles.h"
#include "TestSystem.h"
#include "WindowFixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A command gets this long before the guard calls it hung. Generous: it is a
// guard against blocking forever, not a measure of speed.
constexpr unsigned HangSeconds = 60;

// What a path in a table stands for, made fresh in each test's folder.
enum class TPathKind { File, Missing, Folder, Fifo, Device };

QString CorpusFile(const char *Name)
{
    return QStringLiteral(VORREL_PICTURE_CORPUS "/") + QString::fromUtf8(Name);
}

QByteArray Corpus(const char *Name)
{
    return ReadBytes(CorpusFile(Name));
}

// Makes the thing the table names at Path and returns the path to give the dialog.
QString Prepare(TPathKind Kind, const QString &Path, const QByteArray &Content)
{
    QDir().mkpath(QFileInfo(Path).path());
    switch (Kind) {
    case TPathKind::File:
        return WriteBytes(Path, Content) ? Path : QString();
    case TPathKind::Missing:
        return Path;
    case TPathKind::Folder:
        return QDir().mkpath(Path) ? Path : QString();
    case TPathKind::Fifo:
        return MakeFifo(Path, 0644) ? Path : QString();
    case TPathKind::Device:
        // Endless zeros: read as a file it would even pass for a valid one.
        return u"/dev/zero"_s;
    }
    return {};
}

QByteArray Patched(QByteArray Bytes, qsizetype Offset, const QByteArray &With)
{
    Bytes.replace(Offset, With.size(), With);
    return Bytes;
}

QByteArray LittleEndian32(quint32 Value)
{
    QByteArray Bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<char>((Value >> (8 * i)) & 0xff);
    return Bytes;
}

// The small PNG of the seed corpus with its header claiming Side x Side pixels,
// its checksum made right again so that only the size is wrong.
QByteArray PngClaiming(quint32 Side)
{
    return PngClaimingSize(Corpus("rgb.png"), Side, Side);
}

QByteArray Corrupted(QByteArray Bytes)
{
    // Scramble a stretch in the middle, where the pixel data lies.
    for (qsizetype i = Bytes.size() / 3; i < Bytes.size() / 3 + 24 && i < Bytes.size(); ++i)
        Bytes[i] = static_cast<char>(Bytes[i] ^ (0x5a + i));
    return Bytes;
}

// The document's data; the selection and the file name are checked on their own.
bool SameSlots(const TFloorSet &A, const TFloorSet &B)
{
    return A.Flags == B.Flags && A.LoadedFlags == B.LoadedFlags && A.Textures == B.Textures;
}

TPalette DefaultOne()
{
    TPalette Palette;
    ResetPalette(Palette);
    return Palette;
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void floorsFile_data();
    void floorsFile();
    void paletteFile_data();
    void paletteFile();
    void pictureFile_data();
    void pictureFile();

private:
    // A previous document and palette that every failure must leave in place.
    void LoadPrevious(TEditor &Editor);

    std::unique_ptr<QTemporaryDir> Folder;
    QByteArray PreviousFloors;
};

void HostileInputTest::init()
{
    Folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Folder->isValid());
    PreviousFloors = MakeFloorsBytes(3);
}

void HostileInputTest::LoadPrevious(TEditor &Editor)
{
    const QString Path = Folder->filePath(u"previous/FLOORS"_s);
    QVERIFY(QDir().mkpath(Folder->filePath(u"previous"_s)));
    QVERIFY(WriteBytes(Path, PreviousFloors));
    Editor.Script->FileAnswers << Path;
    Editor.mFileOpen->trigger();
    QVERIFY(Editor.Script->Messages.isEmpty());
    QCOMPARE(Editor.Main.document().fileName(), Path);
    Editor.ClickSlot(9);
}

void HostileInputTest::floorsFile_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<bool>("Reads");
    const QByteArray Whole = MakeFloorsBytes(8);
    const auto File = int(TPathKind::File);
    QTest::newRow("0 bytes") << File << u"FLOORS"_s << QByteArray() << false;
    QTest::newRow("63 bytes") << File << u"FLOORS"_s << Whole.left(63) << false;
    QTest::newRow("64 bytes") << File << u"FLOORS"_s << Whole.left(64) << false;
    QTest::newRow("inside slot 3") << File << u"FLOORS"_s << Whole.left(64 + 5504 * 3 + 100) << false;
    QTest::newRow("one byte short") << File << u"FLOORS"_s << Whole.left(FloorsFileBytes - 1) << false;
    QTest::newRow("exactly 352320 bytes") << File << u"FLOORS"_s << Whole << true;
    QTest::newRow("longer") << File << u"FLOORS"_s << Whole + QByteArray(4000, '\x7f') << true;
    QTest::newRow("missing") << int(TPathKind::Missing) << u"FLOORS"_s << QByteArray() << false;
    QTest::newRow("a folder") << int(TPathKind::Folder) << u"FLOORS"_s << QByteArray() << false;
    QTest::newRow("a FIFO") << int(TPathKind::Fifo) << u"FLOORS"_s << QByteArray() << false;
    QTest::newRow("a device") << int(TPathKind::Device) << QString() << QByteArray() << false;
    QTest::newRow("spaces and non-ASCII") << File << u"Böden mit Ä/FLOORS ñ 1.dat"_s << Whole << true;
    QTest::newRow("non-ASCII, short") << File << u"日本語 ü/FLOORS"_s << Whole.left(100) << false;
}

void HostileInputTest::floorsFile()
{
    QFETCH(int, Kind);
    QFETCH(QString, Name);
    QFETCH(QByteArray, Content);
    QFETCH(bool, Reads);
    TEditor Editor;
    TMain &Main = Editor.Main;
    LoadPrevious(Editor);
    const TFloorSet Before = Main.document().floorSet();
    const QString FileBefore = Main.document().fileName();
    const QString Caption = ShownTitle(Main);
    const QString Path = Prepare(TPathKind(Kind), Folder->filePath(u"chosen/"_s + Name), Content);
    QVERIFY(!Path.isEmpty());

    Editor.Script->FileAnswers << Path;
    {
        THangGuard Guard("File > Open...", HangSeconds);
        Editor.mFileOpen->trigger();
    }

    QCOMPARE(Main.document().current(), 0);
    if (Reads) {
        QVERIFY(Editor.Script->Messages.isEmpty());
        QVERIFY(DocumentEquals(Main.document().floorSet(), Content.left(FloorsFileBytes)));
        QCOMPARE(Main.document().floorSet().LoadedFlags, Main.document().floorSet().Flags);
        for (const TFloorTexture &Texture : Main.document().floorSet().Textures)
            QCOMPARE(Texture.LoadedPixels, Texture.Pixels);
        QCOMPARE(Main.document().fileName(), Path);
        QCOMPARE(ShownTitle(Main), u"Vorrel Floor Editor - "_s + QFileInfo(Path).fileName());
        return;
    }
    VerifyOneErrorBox(*Editor.Script, u"Error loading data from "_s + Path);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(SameSlots(Main.document().floorSet(), Before));
    QCOMPARE(Main.document().fileName(), FileBefore);
    QCOMPARE(ShownTitle(Main), Caption);
    // The FIFO was never opened for writing, so nothing could have been read from it.
    if (TPathKind(Kind) == TPathKind::Folder || TPathKind(Kind) == TPathKind::Fifo)
        QVERIFY(QFileInfo::exists(Path));
}

void HostileInputTest::paletteFile_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Content");
    QTest::addColumn<bool>("Reads");
    QByteArray Whole(1000, '\0');
    for (int i = 0; i < Whole.size(); ++i)
        Whole[i] = static_cast<char>(i * 37 + 11);
    const auto File = int(TPathKind::File);
    QTest::newRow("0 bytes") << File << u"game.pal"_s << QByteArray() << false;
    QTest::newRow("767 bytes") << File << u"game.pal"_s << Whole.left(767) << false;
    QTest::newRow("768 bytes") << File << u"game.pal"_s << Whole.left(768) << true;
    QTest::newRow("1000 bytes") << File << u"game.pal"_s << Whole << true;
    QTest::newRow("missing") << int(TPathKind::Missing) << u"game.pal"_s << QByteArray() << false;
    QTest::newRow("a folder") << int(TPathKind::Folder) << u"game.pal"_s << QByteArray() << false;
    QTest::newRow("a FIFO") << int(TPathKind::Fifo) << u"game.pal"_s << QByteArray() << false;
    QTest::newRow("a device") << int(TPathKind::Device) << QString() << QByteArray() << false;
    QTest::newRow("spaces and non-ASCII") << File << u"Farben für Ö/mein Spiel ß.pal"_s << Whole.left(768) << true;
}

void HostileInputTest::paletteFile()
{
    QFETCH(int, Kind);
    QFETCH(QString, Name);
    QFETCH(QByteArray, Content);
    QFETCH(bool, Reads);
    TEditor Editor;
    TMain &Main = Editor.Main;
    LoadPrevious(Editor);
    // A palette from a file first, so that falling back to the default shows.
    const QString Earlier = Folder->filePath(u"earlier.pal"_s);
    QVERIFY(WriteBytes(Earlier, QByteArray(768, '\x21')));
    Editor.Script->FileAnswers << Earlier;
    Editor.mFileOpenPALFile->trigger();
    QVERIFY(Editor.Script->Messages.isEmpty());
    QVERIFY(!(Main.gamePalette() == DefaultOne()));
    const TFloorSet Before = Main.document().floorSet();
    const QString FileBefore = Main.document().fileName();

    const QString Path = Prepare(TPathKind(Kind), Folder->filePath(u"chosen/"_s + Name), Content);
    QVERIFY(!Path.isEmpty());
    Editor.Script->FileAnswers << Path;
    {
        THangGuard Guard("File > Open PAL File...", HangSeconds);
        Editor.mFileOpenPALFile->trigger();
    }

    TPalette Expected = DefaultOne();
    if (Reads) {
        QVERIFY(Editor.Script->Messages.isEmpty());
        for (int i = 0; i < PaletteSize; ++i) {
            Expected.Red[i] = static_cast<std::uint8_t>(Content[3 * i] << 2);
            Expected.Green[i] = static_cast<std::uint8_t>(Content[3 * i + 1] << 2);
            Expected.Blue[i] = static_cast<std::uint8_t>(Content[3 * i + 2] << 2);
        }
    } else {
        VerifyOneErrorBox(*Editor.Script, u"Failed to load palette data"_s);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(Main.gamePalette() == Expected);
    QVERIFY(SameSlots(Main.document().floorSet(), Before));
    QCOMPARE(Main.document().fileName(), FileBefore);
}

void HostileInputTest::pictureFile_data()
{
    QTest::addColumn<int>("Kind");
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Content");
    // 1: must import, 0: must fail, -1: damaged, may do either but never harm.
    QTest::addColumn<int>("Imports");
    QTest::addColumn<bool>("Gigantic");
    const auto File = int(TPathKind::File);

    const std::pair<const char *, const char *> Seeds[] = {
        {"PNG", "rgb.png"}, {"JPEG", "rgb.jpg"}, {"GIF", "indexed.gif"}, {"BMP", "rgb24.bmp"}};
    for (const auto &[Format, Seed] : Seeds) {
        const QByteArray Intact = Corpus(Seed);
        QVERIFY(!Intact.isEmpty());
        const QString Name = QString::fromUtf8(Seed);
        QTest::addRow("%s intact", Format) << File << Name << Intact << 1 << false;
        QTest::addRow("%s empty", Format) << File << Name << QByteArray() << 0 << false;
        QTest::addRow("%s cut to 16 bytes", Format) << File << Name << Intact.left(16) << 0 << false;
        QTest::addRow("%s cut in half", Format) << File << Name << Intact.left(Intact.size() / 2) << -1 << false;
        QTest::addRow("%s one byte short", Format) << File << Name << Intact.chopped(1) << -1 << false;
        QTest::addRow("%s corrupted", Format) << File << Name << Corrupted(Intact) << -1 << false;
    }

    // Headers that claim pictures of many gigabytes; only a few bytes follow.
    const QByteArray Max16{"\xff\xff", 2};
    const QByteArray Jpeg = Corpus("rgb.jpg");
    const qsizetype Sof = Jpeg.indexOf(QByteArray("\xff\xc0", 2));
    QVERIFY(Sof > 0);
    QTest::newRow("PNG claiming 100000 x 100000") << File << u"huge.png"_s << PngClaiming(100000) << 0 << true;
    QTest::newRow("PNG claiming 2^31-1 square") << File << u"huge2.png"_s << PngClaiming(0x7fffffff) << 0 << true;
    QTest::newRow("JPEG claiming 65535 x 65535")
        << File << u"huge.jpg"_s << Patched(Jpeg, Sof + 5, Max16 + Max16) << 0 << true;
    const QByteArray JpegLargest{"\xff\xdc", 2}; // 65500, the most the JPEG reader takes
    QTest::newRow("JPEG claiming 65500 x 65500")
        << File << u"huge2.jpg"_s << Patched(Jpeg, Sof + 5, JpegLargest + JpegLargest) << 0 << true;
    QByteArray Gif = Corpus("indexed.gif");
    Gif = Patched(Gif, 6, Max16 + Max16);
    Gif = Patched(Gif, 13 + 192 + 5, Max16 + Max16); // the image descriptor after the colour table
    QTest::newRow("GIF claiming 65535 x 65535") << File << u"huge.gif"_s << Gif << 0 << true;
    QTest::newRow("BMP claiming 100000 x 100000")
        << File << u"huge.bmp"_s << Patched(Corpus("rgb24.bmp"), 18, LittleEndian32(100000) + LittleEndian32(100000))
        << 0 << true;

    QTest::newRow("not a picture, under .png") << File << u"notes.png"_s << "just some text\n"_ba << 0 << false;
    QTest::newRow("missing") << int(TPathKind::Missing) << u"gone.png"_s << QByteArray() << 0 << false;
    QTest::newRow("a folder") << int(TPathKind::Folder) << u"folder.png"_s << QByteArray() << 0 << false;
    QTest::newRow("a FIFO") << int(TPathKind::Fifo) << u"fifo.png"_s << QByteArray() << 0 << false;
    QTest::newRow("a device") << int(TPathKind::Device) << QString() << QByteArray() << 0 << false;
    QTest::newRow("spaces and non-ASCII") << File << u"Bilder mit Ä/Boden ñ 1.png"_s << Corpus("rgb.png") << 1 << false;
}

void HostileInputTest::pictureFile()
{
    QFETCH(int, Kind);
    QFETCH(QString, Name);
    QFETCH(QByteArray, Content);
    QFETCH(int, Imports);
    QFETCH(bool, Gigantic);
    TEditor Editor;
    TMain &Main = Editor.Main;
    LoadPrevious(Editor);
    const TFloorSet Before = Main.document().floorSet();
    const QString FileBefore = Main.document().fileName();
    const QImage AtlasBefore = Main.atlas().copy();
    const QString Path = Prepare(TPathKind(Kind), Folder->filePath(u"chosen/"_s + Name), Content);
    QVERIFY(!Path.isEmpty());

    const long PeakBefore = PeakMemoryKilobytes();
    Editor.Script->FileAnswers << Path;
    {
        THangGuard Guard("Open... (picture)", HangSeconds);
        Editor.btOpen->click();
    }
    if (Gigantic) {
        // Refused from the header, within the readers' allocation limit.
        QVERIFY2(PeakMemoryKilobytes() - PeakBefore < 512 * 1024,
                 qPrintable(u"peak memory grew by %1 MB"_s.arg((PeakMemoryKilobytes() - PeakBefore) / 1024)));
    }

    const bool Failed = !Editor.Script->Messages.isEmpty();
    if (Imports >= 0)
        QCOMPARE(Failed, Imports == 0);
    if (Imports < 0)
        qInfo("%s: %s", QTest::currentDataTag(), Failed ? "refused" : "imported what could be decoded");

    // Whatever happened, only level 0 and its rebuild of the current slot may change.
    const int Slot = Main.document().current();
    QCOMPARE(Slot, 9);
    QCOMPARE(Main.document().floorSet().Flags, Before.Flags);
    QCOMPARE(Main.document().floorSet().LoadedFlags, Before.LoadedFlags);
    for (int i = 0; i < SlotCount; ++i) {
        QCOMPARE(Main.document().floorSet().Textures[i].LoadedPixels, Before.Textures[i].LoadedPixels);
        QCOMPARE(Main.document().floorSet().Textures[i].Trailer, Before.Textures[i].Trailer);
        if (i != Slot)
            QCOMPARE(Main.document().floorSet().Textures[i].Pixels, Before.Textures[i].Pixels);
    }
    QCOMPARE(Main.document().fileName(), FileBefore);

    if (Failed) {
        VerifyOneErrorBox(*Editor.Script, u"Failed to open the image file "_s + Path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Main.document().floorSet().Textures[Slot].Pixels, Before.Textures[Slot].Pixels);
        QCOMPARE(Main.atlas(), AtlasBefore);
        return;
    }
    // Imported: levels 1 to 3 are the rebuild of the new level 0, and the atlas shows it.
    TSlotPixels Rebuilt = Main.document().floorSet().Textures[Slot].Pixels;
    RebuildMipLevels(Rebuilt, Main.gamePalette());
    QCOMPARE(Main.document().floorSet().Textures[Slot].Pixels, Rebuilt);
    QVERIFY(Main.document().floorSet().Textures[Slot].Pixels != Before.Textures[Slot].Pixels);
    QCOMPARE(Main.atlas(), [&] {
        QImage Expected = MakeBlankAtlas();
        DrawAtlas(Expected, Main.document().floorSet(), Main.gamePalette());
        return Expected;
    }());
}

QTEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
