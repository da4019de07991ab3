// vorrel-floors as a user meets it: a real process, real files in a scratch
// folder. Results are compared with the editor's own sequence of core calls
// for the same command (its Open picture, Export PNG, Save texture, Mirror,
// Re-Mip), so that the tool is held to "byte for byte what the editor makes".

#include "FloorSet.h"
#include "Imaging.h"
#include "Palette.h"
#include "TestFiles.h"
#include "ToolTestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// A document whose every byte is random: flags, trailers and all four levels,
// so levels 1-3 do not match a rebuild and every byte that moves shows.
TFloorSet RandomSet(unsigned Seed)
{
    std::mt19937 Random(Seed);
    TFloorSet Set;
    for (auto &Flag : Set.Flags)
        Flag = static_cast<std::uint8_t>(Random());
    for (TFloorTexture &Texture : Set.Textures) {
        for (auto &Byte : Texture.Pixels)
            Byte = static_cast<std::uint8_t>(Random());
        for (auto &Byte : Texture.Trailer)
            Byte = static_cast<std::uint8_t>(Random());
    }
    return Set;
}

// 768 random 6-bit values: a palette unlike the built-in one.
QByteArray RandomPaletteFile(unsigned Seed)
{
    std::mt19937 Random(Seed);
    QByteArray Bytes(PaletteFileBytes, Qt::Uninitialized);
    for (auto &Byte : Bytes)
        Byte = static_cast<char>(Random() & 63);
    return Bytes;
}

QImage Opaque(const QImage &Image)
{
    return Image.convertToFormat(QImage::Format_RGB888);
}

class FloorsTool : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TPalette Default;
    TPalette Custom;

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ResetPalette(Default);
        ASSERT_TRUE(WriteBytes(Path("custom.pal"), RandomPaletteFile(7)));
        ASSERT_TRUE(LoadPalette(Custom, Path("custom.pal")));
        ASSERT_TRUE(RandomSet(1).WriteFloors(Path("FLOORS")));
        ASSERT_TRUE(RandomPicture(100, 80, 3).save(Path("picture.png")));
    }

    QString Path(const char *Name) const { return Dir.filePath(QString::fromUtf8(Name)); }

    TRun Run(const QStringList &Arguments) const { return RunTool(Dir.path(), Arguments); }

    // Every entry under the scratch folder, hidden ones included, with the
    // bytes of each file: a failed command must leave this exactly as it was.
    QMap<QString, QByteArray> Snapshot() const { return SnapshotFolder(Dir.path()); }
};

// ---- help ------------------------------------------------------------------

TEST_F(FloorsTool, EveryCommandHasItsOwnHelp)
{
    const TRun Overall = Run({u"--help"_s});
    EXPECT_EQ(Overall.Exit, 0);
    const QStringList Commands{u"info"_s,         u"export-atlas"_s, u"export"_s, u"import"_s,
                               u"import-atlas"_s, u"mirror"_s,       u"remip"_s,  u"flag"_s};
    for (const QString &Command : Commands) {
        SCOPED_TRACE(Command.toStdString());
        EXPECT_TRUE(Overall.Out.contains(u"\n  "_s + Command + u" [options]"_s));
        const TRun Help = Run({Command, u"--help"_s});
        EXPECT_EQ(Help.Exit, 0);
        EXPECT_TRUE(Help.Out.startsWith(u"Usage: vorrel-floors "_s + Command + u" [options]"_s))
            << Help.Out.toStdString();
        EXPECT_TRUE(Help.Err.isEmpty());
    }
    // The options appear exactly where the commands take them.
    EXPECT_TRUE(Run({u"import"_s, u"--help"_s}).Out.contains(u"--palette"_s));
    EXPECT_TRUE(Run({u"import"_s, u"--help"_s}).Out.contains(u"--output"_s));
    EXPECT_FALSE(Run({u"export-atlas"_s, u"--help"_s}).Out.contains(u"--output"_s));
    EXPECT_FALSE(Run({u"flag"_s, u"--help"_s}).Out.contains(u"--palette"_s));
    EXPECT_TRUE(Run({u"export"_s, u"--help"_s}).Out.contains(u"--mips"_s));
}

// ---- info ------------------------------------------------------------------

struct TInfoLine {
    int Flag;
    bool Rebuilt;
};

// The per-slot table of info, keyed by slot.
QMap<int, TInfoLine> InfoTable(const QString &Out)
{
    static const QRegularExpression Line(u"^\\s*(\\d+)\\s+(\\d+)\\s+(as rebuilt|differ)"_s,
                                         QRegularExpression::MultilineOption);
    QMap<int, TInfoLine> Table;
    for (auto It = Line.globalMatch(Out); It.hasNext();) {
        const auto Match = It.next();
        Table.insert(Match.captured(1).toInt(), {Match.captured(2).toInt(), Match.captured(3) == u"as rebuilt"_s});
    }
    return Table;
}

TEST_F(FloorsTool, InfoListsFlagsAndWhichSlotsHoldARebuild)
{
    TFloorSet Set = RandomSet(11);
    RebuildMipLevels(Set.Textures[3].Pixels, Default);
    RebuildMipLevels(Set.Textures[40].Pixels, Default);
    RebuildMipLevels(Set.Textures[63].Pixels, Custom);
    ASSERT_TRUE(Set.WriteFloors(Path("FLOORS")));

    const TRun Plain = Run({u"info"_s, u"FLOORS"_s});
    ASSERT_EQ(Plain.Exit, 0) << Plain.Err.toStdString();
    EXPECT_TRUE(Plain.Out.contains(u"Size: 352320 bytes, complete"_s));
    const auto Table = InfoTable(Plain.Out);
    ASSERT_EQ(Table.size(), SlotCount);
    for (int i = 0; i < SlotCount; ++i) {
        EXPECT_EQ(Table[i].Flag, Set.Flags[i]) << i;
        EXPECT_EQ(Table[i].Rebuilt, i == 3 || i == 40) << i;
    }
    EXPECT_TRUE(Plain.Out.contains(u"in 2 of 64 slots"_s));

    // The check follows the palette it is given.
    const TRun WithPalette = Run({u"info"_s, u"FLOORS"_s, u"--palette"_s, u"custom.pal"_s});
    ASSERT_EQ(WithPalette.Exit, 0) << WithPalette.Err.toStdString();
    EXPECT_TRUE(InfoTable(WithPalette.Out)[63].Rebuilt);
    EXPECT_FALSE(InfoTable(WithPalette.Out)[3].Rebuilt);
}

TEST_F(FloorsTool, InfoReportsALongerFileAndReadsItsStart)
{
    QByteArray Bytes = ReadBytes(Path("FLOORS"));
    Bytes.append(100, 'x');
    ASSERT_TRUE(WriteBytes(Path("FLOORS"), Bytes));
    const TRun Result = Run({u"info"_s, u"FLOORS"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Out.contains(u"Size: 352420 bytes, longer than needed: the last 100 bytes are ignored"_s))
        << Result.Out.toStdString();
    EXPECT_EQ(InfoTable(Result.Out)[5].Flag, RandomSet(1).Flags[5]);
}

// ---- export-atlas and export ----------------------------------------------

TEST_F(FloorsTool, ExportAtlasIsTheEditorsExportPng)
{
    const TRun Result = Run({u"export-atlas"_s, u"FLOORS"_s, u"atlas.png"_s, u"--palette"_s, u"custom.pal"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Out.isEmpty());

    // The editor's Export PNG: the atlas drawn from the document, then written.
    const TFloorSet Set = ReadSet(Path("FLOORS"));
    QImage Atlas = MakeBlankAtlas();
    DrawAtlas(Atlas, Set, Custom);
    ASSERT_TRUE(WritePngFile(Atlas, Path("editor.png")));

    const QImage Written(Path("atlas.png"));
    ASSERT_EQ(Written.size(), QSize(512, 512));
    EXPECT_EQ(Opaque(Written), Opaque(QImage(Path("editor.png"))));
    EXPECT_EQ(ReadBytes(Path("atlas.png")), ReadBytes(Path("editor.png")));
    // Level-0 pixel (5, 3) of slot 10 sits at (133, 67), in the custom palette's colour.
    const int Index = Set.Textures[10].Pixels[PixelAddress(0, 5, 3)];
    EXPECT_EQ(Written.pixel(133, 67), qRgb(Custom.Red[Index], Custom.Green[Index], Custom.Blue[Index]));
}

TEST_F(FloorsTool, ExportWritesEachSlotAsTheEditorsSaveTexture)
{
    // Old files are replaced, and a folder that is missing is made.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(u"old"_s));
    ASSERT_TRUE(WriteBytes(Path("old/Tex7.png"), "stale"));
    const TFloorSet Set = ReadSet(Path("FLOORS"));

    for (const char *Folder : {"old", "new/deeper"}) {
        SCOPED_TRACE(Folder);
        const TRun Result = Run({u"export"_s, u"FLOORS"_s, QString::fromUtf8(Folder)});
        ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        const QDir Out(Dir.filePath(QString::fromUtf8(Folder)));
        EXPECT_EQ(Out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), SlotCount);
        for (int i : {0, 7, 63}) {
            // The editor's Save texture for slot i.
            ASSERT_TRUE(WritePngFile(RenderTexture(Set.Textures[i].Pixels, Default), Path("editor.png")));
            EXPECT_EQ(ReadBytes(Out.filePath(u"Tex%1.png"_s.arg(i))), ReadBytes(Path("editor.png"))) << i;
        }
    }
}

TEST_F(FloorsTool, ExportWithMipsAddsEachSlotsPreview)
{
    const TRun Result = Run({u"export"_s, u"FLOORS"_s, u"out"_s, u"--mips"_s, u"-p"_s, u"custom.pal"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    const QDir Out(Path("out"));
    EXPECT_EQ(Out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2 * SlotCount);
    const TFloorSet Set = ReadSet(Path("FLOORS"));
    for (int i = 0; i < SlotCount; ++i) {
        QImage Preview;
        DrawPreview(Preview, Set.Textures[i].Pixels, Custom);
        const QImage Written(Out.filePath(u"Mips%1.png"_s.arg(i)));
        ASSERT_EQ(Written.size(), QSize(64, 96)) << i;
        EXPECT_EQ(Opaque(Written), Opaque(Preview)) << i;
        EXPECT_EQ(Opaque(QImage(Out.filePath(u"Tex%1.png"_s.arg(i)))),
                  Opaque(RenderTexture(Set.Textures[i].Pixels, Custom)))
            << i;
    }
}

// ---- commands that change the document ------------------------------------

// For in place and for --output: where the result must land and which file
// must keep its old bytes.
struct TTarget {
    const char *Name;
    QStringList Extra;
    const char *ResultFile;
};

const TTarget Targets[] = {
    {"in place", {}, "FLOORS"},
    {"--output", {u"--output"_s, u"result"_s}, "result"},
};

TEST_F(FloorsTool, ImportIsTheEditorsOpenPicture)
{
    ASSERT_TRUE(RandomPicture(100, 80, 4).save(Path("picture.bmp")));
    const QByteArray Original = ReadBytes(Path("FLOORS"));
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    for (const char *Picture : {"picture.png", "picture.bmp"}) {
        for (const TTarget &Target : Targets) {
            SCOPED_TRACE(std::string(Picture) + ", " + Target.Name);
            ASSERT_TRUE(WriteBytes(Path("FLOORS"), Original));
            QFile::remove(Path("result"));
            const TRun Result = Run(QStringList{u"import"_s, u"FLOORS"_s, u"5"_s, QString::fromUtf8(Picture),
                                                u"--palette"_s, u"custom.pal"_s}
                                    + Target.Extra);
            ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
            EXPECT_TRUE(Result.Err.isEmpty());

            // The editor's Open picture into slot 5, then File > Save.
            TFloorSet Expected = Before;
            const QImage Read = ReadPictureFile(Path(Picture));
            QuantizePictureIntoLevel0(Expected.Textures[5].Pixels, Read, Custom);
            RebuildMipLevels(Expected.Textures[5].Pixels, Custom);
            ASSERT_TRUE(Expected.WriteFloors(Path("editor")));
            EXPECT_EQ(ReadBytes(Path(Target.ResultFile)), ReadBytes(Path("editor")));
            if (!Target.Extra.isEmpty()) {
                EXPECT_EQ(ReadBytes(Path("FLOORS")), Original);
            }

            // Independently of the core: pixel (2, 1) is the closest colour to
            // the picture's, and nothing outside slot 5's pixels moved.
            const TFloorSet After = ReadSet(Path(Target.ResultFile));
            const QRgb Colour = Read.pixel(2, 1);
            EXPECT_EQ(After.Textures[5].Pixels[PixelAddress(0, 2, 1)],
                      FindClosestColor(Custom, qRed(Colour), qGreen(Colour), qBlue(Colour)));
            const QByteArray Bytes = ReadBytes(Path(Target.ResultFile));
            const int SlotStart = FlagBytes + 5 * SlotRecordBytes;
            EXPECT_EQ(Bytes.left(SlotStart), Original.left(SlotStart));
            EXPECT_EQ(Bytes.mid(SlotStart + SlotPixelBytes), Original.mid(SlotStart + SlotPixelBytes));
        }
    }
}

TEST_F(FloorsTool, ImportAtlasOfAnExportedAtlasKeepsLevel0UpToLowerDuplicates)
{
    // Level 0 holds every index, so each of the built-in palette's duplicate
    // colours (2/128, 25/27, 254/255, ...) is met.
    TFloorSet Set = RandomSet(21);
    for (int i = 0; i < SlotCount; ++i)
        for (int p = 0; p < 4096; ++p)
            Set.Textures[i].Pixels[p] = static_cast<std::uint8_t>((p + 17 * i) & 255);
    ASSERT_TRUE(Set.WriteFloors(Path("FLOORS")));

    ASSERT_EQ(Run({u"export-atlas"_s, u"FLOORS"_s, u"atlas.png"_s}).Exit, 0);
    const TRun Result = Run({u"import-atlas"_s, u"FLOORS"_s, u"atlas.png"_s, u"-o"_s, u"back"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();

    auto LowestSameColour = [this](int Index) {
        for (int j = 0;; ++j) {
            if (Default.Red[j] == Default.Red[Index] && Default.Green[j] == Default.Green[Index]
                && Default.Blue[j] == Default.Blue[Index])
                return j;
        }
    };
    EXPECT_EQ(LowestSameColour(128), 2);
    EXPECT_EQ(LowestSameColour(255), 254);
    const TFloorSet Back = ReadSet(Path("back"));
    EXPECT_EQ(Back.Flags, Set.Flags);
    for (int i = 0; i < SlotCount; ++i) {
        TSlotPixels Expected = Set.Textures[i].Pixels;
        for (int p = 0; p < 4096; ++p)
            Expected[p] = static_cast<std::uint8_t>(LowestSameColour(Expected[p]));
        RebuildMipLevels(Expected, Default);
        EXPECT_EQ(Back.Textures[i].Pixels, Expected) << "slot " << i;
        EXPECT_EQ(Back.Textures[i].Trailer, Set.Textures[i].Trailer) << "slot " << i;
    }
}

TEST_F(FloorsTool, MirrorFlipsLevel0AndRebuildsTheSlot)
{
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    for (const TTarget &Target : Targets) {
        SCOPED_TRACE(Target.Name);
        ASSERT_TRUE(Before.WriteFloors(Path("FLOORS")));
        const TRun Result = Run(QStringList{u"mirror"_s, u"FLOORS"_s, u"9"_s, u"--palette"_s, u"custom.pal"_s}
                                + Target.Extra);
        ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();

        TFloorSet Expected = Before;
        MirrorLevel0(Expected.Textures[9].Pixels);
        RebuildMipLevels(Expected.Textures[9].Pixels, Custom);
        ASSERT_TRUE(Expected.WriteFloors(Path("editor")));
        EXPECT_EQ(ReadBytes(Path(Target.ResultFile)), ReadBytes(Path("editor")));

        const TFloorSet After = ReadSet(Path(Target.ResultFile));
        EXPECT_EQ(After.Textures[9].Pixels[PixelAddress(0, 63, 10)], Before.Textures[9].Pixels[PixelAddress(0, 0, 10)]);
        EXPECT_EQ(After.Textures[9].Pixels[PixelAddress(0, 31, 0)], Before.Textures[9].Pixels[PixelAddress(0, 32, 0)]);
    }
}

TEST_F(FloorsTool, RemipRebuildsOneSlotOrAll)
{
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    const QByteArray Original = ReadBytes(Path("FLOORS"));

    ASSERT_EQ(Run({u"remip"_s, u"FLOORS"_s, u"12"_s, u"-o"_s, u"one"_s}).Exit, 0);
    TFloorSet One = Before;
    RebuildMipLevels(One.Textures[12].Pixels, Default);
    ASSERT_TRUE(One.WriteFloors(Path("editor")));
    EXPECT_EQ(ReadBytes(Path("one")), ReadBytes(Path("editor")));
    EXPECT_NE(ReadBytes(Path("one")), Original);

    const TRun All = Run({u"remip"_s, u"FLOORS"_s, u"all"_s, u"--palette"_s, u"custom.pal"_s});
    ASSERT_EQ(All.Exit, 0) << All.Err.toStdString();
    TFloorSet Every = Before;
    for (TFloorTexture &Texture : Every.Textures)
        RebuildMipLevels(Texture.Pixels, Custom);
    ASSERT_TRUE(Every.WriteFloors(Path("editor")));
    EXPECT_EQ(ReadBytes(Path("FLOORS")), ReadBytes(Path("editor")));
    EXPECT_TRUE(Run({u"info"_s, u"FLOORS"_s, u"-p"_s, u"custom.pal"_s}).Out.contains(u"in 64 of 64 slots"_s));
}

TEST_F(FloorsTool, FlagPrintsOrSetsOneByte)
{
    const QByteArray Original = ReadBytes(Path("FLOORS"));
    const TRun Read = Run({u"flag"_s, u"FLOORS"_s, u"33"_s});
    ASSERT_EQ(Read.Exit, 0);
    EXPECT_EQ(Read.Out, QString::number(static_cast<std::uint8_t>(Original[33])) + u'\n');
    EXPECT_EQ(ReadBytes(Path("FLOORS")), Original);

    for (int Value : {0, 255}) {
        SCOPED_TRACE(Value);
        ASSERT_EQ(Run({u"flag"_s, u"FLOORS"_s, u"63"_s, QString::number(Value), u"-o"_s, u"result"_s}).Exit, 0);
        QByteArray Expected = Original;
        Expected[63] = static_cast<char>(Value);
        EXPECT_EQ(ReadBytes(Path("result")), Expected);
        EXPECT_EQ(ReadBytes(Path("FLOORS")), Original);
    }
    ASSERT_EQ(Run({u"flag"_s, u"FLOORS"_s, u"0"_s, u"200"_s}).Exit, 0);
    EXPECT_EQ(static_cast<std::uint8_t>(ReadBytes(Path("FLOORS"))[0]), 200);
    EXPECT_EQ(Run({u"flag"_s, u"FLOORS"_s, u"0"_s}).Out, u"200\n"_s);
}

TEST_F(FloorsTool, EditingALongerFileWarnsThatItsTailIsDropped)
{
    QByteArray Bytes = ReadBytes(Path("FLOORS"));
    Bytes.append(10, 'x');
    ASSERT_TRUE(WriteBytes(Path("FLOORS"), Bytes));
    const TRun Result = Run({u"flag"_s, u"FLOORS"_s, u"1"_s, u"7"_s});
    ASSERT_EQ(Result.Exit, 0);
    EXPECT_TRUE(Result.Err.contains(u"FLOORS: warning: the last 10 bytes"_s)) << Result.Err.toStdString();
    EXPECT_EQ(ReadBytes(Path("FLOORS")).size(), FloorsFileBytes);
}

// ---- failures --------------------------------------------------------------

struct TFailureCase {
    const char *Name;
    QStringList Arguments;
    int Exit;
    QStringList Mentions; // what the one line on standard error must name
};

// A small PNG whose header claims 100000 x 100000 pixels, its checksum fixed.
QByteArray HugeHeaderPng()
{
    QImage Image(8, 8, QImage::Format_RGB32);
    Image.fill(Qt::gray);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    for (const int At : {16, 20})
        for (int i = 0; i < 4; ++i)
            Png[At + i] = char(100000u >> (24 - 8 * i));
    std::uint32_t Crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        Crc ^= static_cast<std::uint8_t>(Png[i]);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    Crc = ~Crc;
    for (int i = 0; i < 4; ++i)
        Png[29 + i] = char(Crc >> (24 - 8 * i));
    return Png;
}

void PrintTo(const TFailureCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// A BMP whose header claims 20000 x 2000 pixels of 24 bits, wider than the
// largest picture read, and holds none: refused by its header alone.
QByteArray HugeBmpHeader()
{
    QByteArray Bytes;
    QDataStream Out(&Bytes, QIODevice::WriteOnly);
    Out.setByteOrder(QDataStream::LittleEndian);
    Out.writeRawData("BM", 2);
    // File size, reserved, where the pixels start.
    Out << quint32(54) << quint32(0) << quint32(54);
    // Info header size, width, height, planes, bits, no compression, image size.
    Out << quint32(40) << qint32(20000) << qint32(2000) << quint16(1) << quint16(24) << quint32(0) << quint32(0);
    // Resolution, colours used, colours important.
    Out << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return Bytes;
}

class FloorsToolFailures : public FloorsTool, public ::testing::WithParamInterface<TFailureCase> {
protected:
    void SetUp() override
    {
        FloorsTool::SetUp();
        ASSERT_TRUE(WriteBytes(Path("short-FLOORS"), ReadBytes(Path("FLOORS")).left(FloorsFileBytes - 1)));
        ASSERT_TRUE(WriteBytes(Path("short.pal"), RandomPaletteFile(8).left(767)));
        ASSERT_TRUE(WriteBytes(Path("notes.png"), "not a picture at all\n"));
        ASSERT_TRUE(WriteBytes(Path("huge.png"), HugeHeaderPng()));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(u"folder"_s));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(u"blocked/Tex10.png"_s));
        ASSERT_TRUE(WriteBytes(Path("blocked/Tex3.png"), "old texture"));
        ASSERT_TRUE(RandomPicture(511, 512, 9).save(Path("small-atlas.png")));
        ASSERT_TRUE(WriteBytes(Path("huge.bmp"), HugeBmpHeader()));
    }
};

TEST_P(FloorsToolFailures, ExitsWithOneLineAndChangesNoFile)
{
    const TFailureCase &Case = GetParam();
    const auto Before = Snapshot();
    const TRun Result = Run(Case.Arguments);
    EXPECT_EQ(Result.Exit, Case.Exit);
    EXPECT_TRUE(Result.Out.isEmpty()) << Result.Out.toStdString();
    ASSERT_TRUE(Result.Err.startsWith(u"vorrel-floors: "_s)) << Result.Err.toStdString();
    EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.endsWith(u'\n'));
    for (const QString &Mention : Case.Mentions)
        EXPECT_TRUE(Result.Err.contains(Mention))
            << Result.Err.toStdString() << " should mention " << Mention.toStdString();
    EXPECT_EQ(Snapshot(), Before);
}

QStringList L(std::initializer_list<const char *> Items)
{
    QStringList List;
    for (const char *Item : Items)
        List.append(QString::fromUtf8(Item));
    return List;
}

const TFailureCase UsageCases[] = {
    {"NoCommand", {}, 2, L({"no command"})},
    {"UnknownCommand", L({"bogus", "FLOORS"}), 2, L({"'bogus'"})},
    {"UnknownOption", L({"info", "FLOORS", "--bogus"}), 2, L({"info:", "bogus"})},
    {"MissingFloors", L({"info"}), 2, L({"missing FLOORS"})},
    {"MissingOutPng", L({"export-atlas", "FLOORS"}), 2, L({"missing OUT.png"})},
    {"MissingPicture", L({"import", "FLOORS", "3"}), 2, L({"missing PICTURE"})},
    {"ExtraArgument", L({"mirror", "FLOORS", "3", "4"}), 2, L({"'4'"})},
    {"Slot64", L({"import", "FLOORS", "64", "picture.png"}), 2, L({"slot '64'", "0 to 63"})},
    {"SlotNegative", L({"mirror", "FLOORS", "--", "-1"}), 2, L({"slot '-1'"})},
    {"SlotNotANumber", L({"mirror", "FLOORS", "3x"}), 2, L({"slot '3x'"})},
    {"SlotHuge", L({"flag", "FLOORS", "99999999999999999999"}), 2, L({"slot '99999999999999999999'"})},
    {"RemipNeitherSlotNorAll", L({"remip", "FLOORS", "al"}), 2, L({"slot 'al'", "nor all"})},
    {"Flag256", L({"flag", "FLOORS", "3", "256"}), 2, L({"flag value '256'", "0 to 255"})},
    {"FlagNegative", L({"flag", "FLOORS", "3", "--", "-1"}), 2, L({"flag value '-1'"})},
    {"FlagOutputWithoutValue", L({"flag", "FLOORS", "3", "-o", "result"}), 2, L({"--output"})},
    {"PaletteOnFlag", L({"flag", "FLOORS", "3", "1", "--palette", "custom.pal"}), 2, L({"palette"})},
    {"OutputOnExport", L({"export-atlas", "FLOORS", "a.png", "--output", "x"}), 2, L({"output"})},
    {"PaletteWithoutValue", L({"import", "FLOORS", "3", "picture.png", "--palette"}), 2, L({"palette"})},
    {"OutputTwice", L({"remip", "FLOORS", "all", "-o", "a", "-o", "b"}), 2, L({"--output given more than once"})},
    {"EmptyFolder", L({"export", "FLOORS", ""}), 2, L({"DIR is empty"})},
    {"EmptyOutput", L({"mirror", "FLOORS", "1", "--output="}), 2, L({"--output needs a file name"})},
    // A bad slot is reported even when the files are bad too: nothing is opened first.
    {"SlotBeforeFiles", L({"import", "missing", "70", "missing.png"}), 2, L({"slot '70'"})},
};

const TFailureCase InputCases[] = {
    {"MissingFloors", L({"info", "missing"}), 1, L({"missing: does not exist"})},
    {"ShortFloorsInfo", L({"info", "short-FLOORS"}), 1, L({"short-FLOORS: too short: 352319 bytes"})},
    {"ShortFloorsEdit", L({"flag", "short-FLOORS", "3", "9"}), 1, L({"short-FLOORS: too short"})},
    {"FloorsIsAFolder", L({"remip", "folder", "all"}), 1, L({"folder: a folder, not a file"})},
    {"ShortPalette", L({"import", "FLOORS", "3", "picture.png", "--palette", "short.pal"}), 1,
     L({"short.pal: too short: 767 bytes"})},
    {"MissingPalette", L({"export-atlas", "FLOORS", "a.png", "-p", "none.pal"}), 1, L({"none.pal: does not exist"})},
    {"PaletteOnInfo", L({"info", "FLOORS", "--palette", "short.pal"}), 1, L({"short.pal"})},
    {"NotAPicture", L({"import", "FLOORS", "3", "notes.png"}), 1, L({"notes.png: unknown or damaged picture"})},
    {"PictureHeaderTooLarge", L({"import", "FLOORS", "3", "huge.bmp"}), 1,
     L({"huge.bmp: picture header claims 20000 × 2000 pixels"})},
    {"MissingPicture", L({"import", "FLOORS", "3", "gone.png"}), 1, L({"gone.png: does not exist"})},
    {"PictureBeyondTheBound", L({"import", "FLOORS", "3", "huge.png"}), 1,
     L({"huge.png: picture header claims 100000 × 100000 pixels"})},
    {"AtlasNot512", L({"import-atlas", "FLOORS", "small-atlas.png"}), 1, L({"small-atlas.png", "511x512"})},
    {"AtlasNotAPicture", L({"import-atlas", "FLOORS", "notes.png"}), 1, L({"notes.png: unknown or damaged picture"})},
    {"AtlasIntoMissingFolder", L({"export-atlas", "FLOORS", "nowhere/a.png"}), 1,
     L({"nowhere/a.png: No such file or directory"})},
    {"AtlasOntoAFolder", L({"export-atlas", "FLOORS", "folder"}), 1, L({"folder: a folder, not a file"})},
    {"OutputIntoMissingFolder", L({"mirror", "FLOORS", "3", "--output", "nowhere/FLOORS"}), 1,
     L({"nowhere/FLOORS: No such file or directory"})},
    {"OutputOntoAFolder", L({"import", "FLOORS", "3", "picture.png", "-o", "folder"}), 1,
     L({"folder: a folder, not a file"})},
    {"ExportIntoAFile", L({"export", "FLOORS", "picture.png"}), 1, L({"picture.png: is not a folder"})},
    {"ExportBlockedBySomethingElse", L({"export", "FLOORS", "blocked"}), 1, L({"blocked/Tex10.png"})},
    {"ExportWithAShortPaletteMakesNoFolder", L({"export", "FLOORS", "new", "-p", "short.pal"}), 1, L({"short.pal"})},
};

std::string CaseName(const ::testing::TestParamInfo<TFailureCase> &Info)
{
    return Info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Usage, FloorsToolFailures, ::testing::ValuesIn(UsageCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Input, FloorsToolFailures, ::testing::ValuesIn(InputCases), CaseName);

// The tool refuses to replace what is not a regular file: the core writers
// would otherwise swap a device or a pipe for a new file.
TEST_F(FloorsTool, OutputOntoADeviceIsRefused)
{
    const TRun Result = Run({u"remip"_s, u"FLOORS"_s, u"all"_s, u"--output"_s, u"/dev/null"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_TRUE(Result.Err.contains(u"/dev/null: not a regular file"_s)) << Result.Err.toStdString();
    EXPECT_FALSE(QFileInfo(u"/dev/null"_s).isFile());
}

} // namespace
