// vorrel-floors as a user meets it: a real process, real files in a scratch
// folder. What the edits write is worked out by hand (ToolTestSupport.h),
// apart from the program, so that a fault in the core shows here as well as
// in the core's own tests; the exports are held to the editor's own drawing
// of the same document, "byte for byte what the editor makes".

#include "FloorsTool.h"
#include "FloorSet.h"
#include "FloorView.h"
#include "Imaging.h"
#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"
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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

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
    const QStringList Commands{u"info"_s,   u"export-atlas"_s, u"export"_s, u"import"_s, u"import-atlas"_s,
                               u"mirror"_s, u"remip"_s,        u"flag"_s,   u"view"_s};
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

// ---- view ------------------------------------------------------------------

// The window's Floor View draws with DrawFloorView at its own size; the
// tool, given the same size and settings, writes that very picture.
TEST_F(FloorsTool, ViewWritesTheWindowsFloorViewForTheSameSettings)
{
    const TRun Result = Run({u"view"_s, u"--palette"_s, u"custom.pal"_s, u"--size"_s, u"97x61"_s, u"--height"_s,
                             u"17.5"_s, u"--at=-10.25,5"_s, u"--tint"_s, u"FLOORS"_s, u"12"_s, u"view.png"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Out.isEmpty());

    TFloorViewSettings Settings;
    Settings.Height = 17.5;
    Settings.U = -10.25;
    Settings.V = 5;
    Settings.Tint = true;
    QImage Window;
    DrawFloorView(Window, QSize(97, 61), ReadSet(Path("FLOORS")).Textures[12].Pixels, Custom, Settings);
    EXPECT_EQ(Opaque(QImage(Path("view.png"))), Opaque(Window));
}

TEST_F(FloorsTool, ViewDefaultsToTheWindowsStartAt640By400)
{
    const TRun Result = Run({u"view"_s, u"FLOORS"_s, u"3"_s, u"view.png"_s, u"--level"_s, u"2"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();

    TFloorViewSettings Settings; // height 32 at (32, 32)
    Settings.Level = 2;
    QImage Window;
    DrawFloorView(Window, QSize(640, 400), ReadSet(Path("FLOORS")).Textures[3].Pixels, Default, Settings);
    const QImage Written(Path("view.png"));
    ASSERT_EQ(Written.size(), QSize(640, 400));
    EXPECT_EQ(Opaque(Written), Opaque(Window));
}

// Each bad value is refused with exit 2 and one line naming it, before
// anything is read or written.
TEST_F(FloorsTool, ViewRefusesBadValuesAndWritesNothing)
{
    const QList<QStringList> Options = {
        {u"--size"_s, u"15x400"_s}, {u"--size"_s, u"640x8193"_s},  {u"--size"_s, u"640"_s},
        {u"--size"_s, u"640x"_s},   {u"--size"_s, u"640x400x2"_s}, {u"--size"_s, u"-640x400"_s},
        {u"--height"_s, u"0"_s},    {u"--height"_s, u"-4"_s},      {u"--height"_s, u"1024.5"_s},
        {u"--height"_s, u"high"_s}, {u"--height"_s, u"nan"_s},     {u"--height"_s, u"inf"_s},
        {u"--at"_s, u"5"_s},        {u"--at"_s, u"1,2,3"_s},       {u"--at"_s, u"a,5"_s},
        {u"--at"_s, u",5"_s},       {u"--level"_s, u"4"_s},        {u"--level"_s, u"-1"_s},
        {u"--level"_s, u"Auto"_s},
    };
    const auto Before = Snapshot();
    for (const QStringList &Option : Options) {
        SCOPED_TRACE(Option.join(u' ').toStdString());
        const TRun Result = Run(QStringList{u"view"_s, u"FLOORS"_s, u"0"_s, u"view.png"_s} + Option);
        EXPECT_EQ(Result.Exit, 2);
        EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
        EXPECT_TRUE(Result.Err.contains(Option[0])) << Result.Err.toStdString();
    }
    // The picture may not be written over an input, nor from a slot that is none.
    EXPECT_EQ(Run({u"view"_s, u"FLOORS"_s, u"0"_s, u"FLOORS"_s}).Exit, 2);
    EXPECT_EQ(Run({u"view"_s, u"--palette"_s, u"custom.pal"_s, u"FLOORS"_s, u"0"_s, u"custom.pal"_s}).Exit, 2);
    EXPECT_EQ(Run({u"view"_s, u"FLOORS"_s, u"64"_s, u"view.png"_s}).Exit, 2);
    EXPECT_EQ(Snapshot(), Before);
}

// ---- commands that change the document ------------------------------------

// import, mirror and remip, each on a FLOORS file whose every slot holds the
// hand-made level 0 mirrored, over random levels 1-3 that no rebuild gives.
// Every byte of the result is known by hand (ToolTestSupport.h): an import
// of the hand picture gives the hand slot; a mirror gives it too, from its
// mirror image; a remip keeps the mirrored level 0 and rebuilds the levels
// below it. Nothing else in the file may move.
enum class THandResult { Hand, HandMirrored, HandBlocks, Dither };

struct TEditCase {
    const char *Name;
    QStringList Arguments;
    const char *ResultFile; // FLOORS when the command works in place
    std::vector<int> Slots; // the slots whose pixels change
    THandResult Result;
};

void PrintTo(const TEditCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class FloorsToolEdits : public FloorsTool, public ::testing::WithParamInterface<TEditCase> {
protected:
    QByteArray Original;

    void SetUp() override
    {
        FloorsTool::SetUp();
        Original = ReadBytes(Path("FLOORS"));
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            TSlotPixels Pixels{};
            const QByteArray Old = Original.mid(FlagBytes + Slot * SlotRecordBytes, SlotPixelBytes);
            std::copy(Old.begin(), Old.end(), Pixels.begin());
            const TSlotPixels Mirrored = HandSlot(true);
            std::copy(Mirrored.begin(), Mirrored.begin() + 4096, Pixels.begin());
            Original = WithSlotPixels(Original, Slot, Pixels);
        }
        ASSERT_TRUE(WriteBytes(Path("FLOORS"), Original));
        ASSERT_TRUE(WriteBytes(Path("hand.pal"), HandPaletteFile()));
        ASSERT_TRUE(WriteBytes(Path("dither.pal"), DitherPaletteFile()));
        ASSERT_TRUE(HandPicture(90, 75).save(Path("hand.png")));
        ASSERT_TRUE(HandPicture(90, 75).save(Path("hand.bmp")));
        ASSERT_TRUE(HandFitPicture().save(Path("hand-fit.png")));
        ASSERT_TRUE(DitherPicture().save(Path("dither.png")));
        ASSERT_TRUE(DitherPicture(2).save(Path("dither-doubled.png")));
    }
};

TEST_P(FloorsToolEdits, GiveTheSlotWorkedOutByHand)
{
    const TEditCase &Case = GetParam();
    // Levels 1-3 of the file are random, not a rebuild of its level 0: a
    // command that left them as they were would show.
    ASSERT_NE(Original.mid(FlagBytes + 4096, SlotPixelBytes - 4096),
              QByteArray(reinterpret_cast<const char *>(HandSlot(true).data()) + 4096, SlotPixelBytes - 4096));

    const TRun Result = Run(QStringList{Case.Arguments});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.isEmpty()) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Out.isEmpty()) << Result.Out.toStdString();

    const TSlotPixels Slot = Case.Result == THandResult::Dither ? DitherSlot()
        : Case.Result == THandResult::HandBlocks                ? HandBlockSlot()
                                                                : HandSlot(Case.Result == THandResult::HandMirrored);
    QByteArray Expected = Original;
    for (const int Changed : Case.Slots)
        Expected = WithSlotPixels(Expected, Changed, Slot);
    const QByteArray Written = ReadBytes(Path(Case.ResultFile));
    ASSERT_EQ(Written.size(), FloorsFileBytes);
    // Slot by slot first, so that a failure names the place.
    for (int i = 0; i < SlotCount; ++i) {
        const int At = FlagBytes + i * SlotRecordBytes;
        for (int Level = 0; Level < MipLevelCount; ++Level) {
            const int From = At + MipLevels[Level].FirstByte;
            const int Count = MipLevels[Level].Side * MipLevels[Level].Side;
            EXPECT_EQ(Written.mid(From, Count), Expected.mid(From, Count)) << "slot " << i << ", level " << Level;
        }
    }
    EXPECT_EQ(Written, Expected) << "flags or trailers";
    if (QString::fromUtf8(Case.ResultFile) != u"FLOORS"_s) {
        EXPECT_EQ(ReadBytes(Path("FLOORS")), Original);
    }
}

std::vector<int> EverySlot()
{
    std::vector<int> Slots(SlotCount);
    std::iota(Slots.begin(), Slots.end(), 0);
    return Slots;
}

INSTANTIATE_TEST_SUITE_P(
    HandWorked, FloorsToolEdits,
    ::testing::Values(TEditCase{"ImportPngInPlace",
                                {u"import"_s, u"FLOORS"_s, u"5"_s, u"hand.png"_s, u"-p"_s, u"hand.pal"_s},
                                "FLOORS",
                                {5},
                                THandResult::Hand},
                      TEditCase{"ImportBmpToOutput",
                                {u"import"_s, u"FLOORS"_s, u"63"_s, u"hand.bmp"_s, u"--palette"_s, u"hand.pal"_s,
                                 u"--output"_s, u"result"_s},
                                "result",
                                {63},
                                THandResult::Hand},
                      // The top-left corner alone would be a quarter of the picture.
                      TEditCase{"ImportFit",
                                {u"import"_s, u"FLOORS"_s, u"0"_s, u"hand-fit.png"_s, u"--fit"_s, u"-p"_s,
                                 u"hand.pal"_s, u"-o"_s, u"result"_s},
                                "result",
                                {0},
                                THandResult::HandBlocks},
                      TEditCase{
                          "ImportDither",
                          {u"import"_s, u"FLOORS"_s, u"5"_s, u"dither.png"_s, u"--dither"_s, u"-p"_s, u"dither.pal"_s},
                          "FLOORS",
                          {5},
                          THandResult::Dither},
                      TEditCase{"ImportFitAndDither",
                                {u"import"_s, u"FLOORS"_s, u"6"_s, u"dither-doubled.png"_s, u"--dither"_s, u"--fit"_s,
                                 u"-p"_s, u"dither.pal"_s, u"-o"_s, u"result"_s},
                                "result",
                                {6},
                                THandResult::Dither},
                      TEditCase{"MirrorInPlace",
                                {u"mirror"_s, u"FLOORS"_s, u"9"_s, u"-p"_s, u"hand.pal"_s},
                                "FLOORS",
                                {9},
                                THandResult::Hand},
                      TEditCase{"MirrorToOutput",
                                {u"mirror"_s, u"FLOORS"_s, u"62"_s, u"-p"_s, u"hand.pal"_s, u"-o"_s, u"result"_s},
                                "result",
                                {62},
                                THandResult::Hand},
                      TEditCase{"RemipOneToOutput",
                                {u"remip"_s, u"FLOORS"_s, u"12"_s, u"-p"_s, u"hand.pal"_s, u"-o"_s, u"result"_s},
                                "result",
                                {12},
                                THandResult::HandMirrored},
                      TEditCase{"RemipAllInPlace",
                                {u"remip"_s, u"FLOORS"_s, u"all"_s, u"--palette"_s, u"hand.pal"_s},
                                "FLOORS",
                                EverySlot(),
                                THandResult::HandMirrored}),
    [](const auto &Info) { return std::string(Info.param.Name); });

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
    QStringList Mentions;        // what the one line on standard error must name
    const char *StdoutFile = ""; // where standard output goes, when not to the test
    const char *KnownFault = ""; // why the line on standard error is still missing
    bool Unprivileged = false;   // run as the user nobody, so that permission bits count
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
        // Its header says 600 x 600, and nothing follows it: refused by its size, never decoded.
        ASSERT_TRUE(RandomPicture(600, 600, 9).save(Path("cut-atlas.png")));
        ASSERT_TRUE(WriteBytes(Path("cut-atlas.png"), ReadBytes(Path("cut-atlas.png")).left(64)));
        ASSERT_TRUE(WriteBytes(Path("huge.bmp"), HugeBmpHeader()));
        // Links that lead nowhere and round in a loop, as targets and sources.
        ASSERT_TRUE(QFile::link(u"nowhere"_s, Path("dangling")));
        ASSERT_TRUE(QFile::link(u"loop"_s, Path("loop")));
        ASSERT_TRUE(QDir(Dir.path()).mkpath(u"loops"_s));
        ASSERT_TRUE(QFile::link(u"Tex5.png"_s, Path("loops/Tex5.png")));

        // For the cases run as the user nobody: files it owns but may not
        // read, and a folder it owns but may not write, holding a file it may
        // not write either. The scratch folder itself must let it in.
        ASSERT_TRUE(SetMode(Dir.path(), 0755));
        for (const auto &[From, Name] : {std::pair{"FLOORS", "locked-FLOORS"}, std::pair{"custom.pal", "locked.pal"},
                                         std::pair{"picture.png", "locked.png"}}) {
            ASSERT_TRUE(QFile::copy(Path(From), Path(Name))) << Name;
            ASSERT_TRUE(TUnprivileged::GiveToNobody(Path(Name)) && SetMode(Path(Name), 0200)) << Name;
        }
        ASSERT_TRUE(QDir(Dir.path()).mkpath(u"readonly"_s));
        ASSERT_TRUE(QFile::copy(Path("FLOORS"), Path("readonly/FLOORS")));
        ASSERT_TRUE(TUnprivileged::GiveToNobody(Path("readonly/FLOORS")) && SetMode(Path("readonly/FLOORS"), 0444));
        // A picture it may write, in that folder: only a write in place could replace it.
        ASSERT_TRUE(RandomPicture(8, 8, 4).save(Path("readonly/old.png")));
        ASSERT_TRUE(TUnprivileged::GiveToNobody(Path("readonly/old.png")) && SetMode(Path("readonly/old.png"), 0644));
        ASSERT_TRUE(TUnprivileged::GiveToNobody(Path("readonly")) && SetMode(Path("readonly"), 0555));
    }
    void TearDown() override { SetMode(Path("readonly"), 0755); }
};

TEST_P(FloorsToolFailures, ExitsWithOneLineAndChangesNoFile)
{
    const TFailureCase &Case = GetParam();
    const QString StdoutFile = QString::fromUtf8(Case.StdoutFile);
    if (!StdoutFile.isEmpty() && !QFileInfo::exists(StdoutFile))
        GTEST_SKIP() << StdoutFile.toStdString() << " does not exist on this system";
    const auto Before = Snapshot();
    const TRun Result = RunTool(Dir.path(), Case.Arguments, {StdoutFile, Case.Unprivileged});
    EXPECT_EQ(Result.Exit, Case.Exit);
    EXPECT_TRUE(Result.Out.isEmpty()) << Result.Out.toStdString();
    EXPECT_EQ(Snapshot(), Before);
    if (*Case.KnownFault != '\0' && Result.Err.isEmpty())
        GTEST_SKIP() << "known fault: " << Case.KnownFault;
    ASSERT_TRUE(Result.Err.startsWith(u"vorrel-floors: "_s)) << Result.Err.toStdString();
    EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.endsWith(u'\n'));
    for (const QString &Mention : Case.Mentions)
        EXPECT_TRUE(Result.Err.contains(Mention))
            << Result.Err.toStdString() << " should mention " << Mention.toStdString();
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
    {"SlotNegative", L({"mirror", "FLOORS", "--", "-1"}), 2, L({"-1 is not a slot number"})},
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
    {"AtlasOfAnotherSizeIsNotDecoded", L({"import-atlas", "FLOORS", "cut-atlas.png"}), 1,
     L({"cut-atlas.png: is 600x600 pixels, an atlas is 512x512"})},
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

// Reads and saves that the permission bits forbid, run as the user nobody so
// that the bits count even when the tests run as root.
TFailureCase Unprivileged(TFailureCase Case)
{
    Case.Unprivileged = true;
    return Case;
}

const TFailureCase PermissionCases[] = {
    Unprivileged(
        {"FloorsNotReadable", L({"info", "locked-FLOORS"}), 1, {u"locked-FLOORS: "_s + qt_error_string(EACCES)}}),
    Unprivileged({"PaletteNotReadable",
                  L({"export-atlas", "FLOORS", "a.png", "-p", "locked.pal"}),
                  1,
                  {u"locked.pal: "_s + qt_error_string(EACCES)}}),
    Unprivileged({"PictureNotReadable",
                  L({"import", "FLOORS", "3", "locked.png"}),
                  1,
                  {u"locked.png: "_s + qt_error_string(EACCES)}}),
    Unprivileged({"OutputIntoAReadOnlyFolder",
                  L({"mirror", "FLOORS", "3", "-o", "readonly/new"}),
                  1,
                  {u"readonly/new: "_s + qt_error_string(EACCES)}}),
    Unprivileged({"AtlasIntoAReadOnlyFolder",
                  L({"export-atlas", "FLOORS", "readonly/atlas.png"}),
                  1,
                  {u"readonly/atlas.png: "_s + qt_error_string(EACCES)}}),
    Unprivileged({"ExportIntoAReadOnlyFolder",
                  L({"export", "FLOORS", "readonly"}),
                  1,
                  {u"readonly: "_s, qt_error_string(EACCES)}}),
    // The file named once, then the reason.
    Unprivileged({"ReadOnlyFileInAReadOnlyFolder",
                  L({"flag", "readonly/FLOORS", "3", "9"}),
                  1,
                  {u"vorrel-floors: readonly/FLOORS: is not writable: "_s + qt_error_string(EACCES) + u'\n'}}),
    // Every picture is written whole or not at all, as FLOORS is: never in place.
    Unprivileged({"AtlasOverAWritablePictureInAReadOnlyFolder", L({"export-atlas", "FLOORS", "readonly/old.png"}), 1,
                  L({"readonly/old.png: is in a read-only folder; old.png can't be replaced safely there"})}),
    Unprivileged({"DiffPictureOverAWritablePictureInAReadOnlyFolder",
                  L({"diff", "FLOORS", "FLOORS", "--picture", "readonly/old.png"}), 2,
                  L({"readonly/old.png: is in a read-only folder; old.png can't be replaced safely there"})}),
    Unprivileged({"MergePictureOverAWritablePictureInAReadOnlyFolder",
                  L({"merge", "--picture", "readonly/old.png", "-o", "merged", "FLOORS", "FLOORS", "FLOORS"}), 2,
                  L({"readonly/old.png: is in a read-only folder; old.png can't be replaced safely there"})}),
};

// A link as the folder to write or read: refused before any work, with the
// system's reason.
const TFailureCase LinkCases[] = {
    {"UnpackIntoADanglingLink",
     L({"unpack", "FLOORS", "dangling"}),
     2,
     {u"dangling: is a link that leads to no folder ("_s + qt_error_string(ENOENT)}},
    {"UnpackIntoALinkLoop",
     L({"unpack", "FLOORS", "loop"}),
     2,
     {u"loop: is a link that leads to no folder ("_s + qt_error_string(ELOOP)}},
    {"ExportIntoALinkLoop",
     L({"export", "FLOORS", "loop"}),
     1,
     {u"loop: the folder could not be created: "_s + qt_error_string(ELOOP)}},
    {"ExportIntoADanglingLink",
     L({"export", "FLOORS", "dangling"}),
     1,
     {u"dangling: the folder could not be created: "_s + qt_error_string(ENOENT)}},
    {"PackOfALinkLoop", L({"pack", "loop", "NEW"}), 1, {u"loop: "_s + qt_error_string(ELOOP)}},
    // A link is followed to the file it points to; one that leads round in a loop would be replaced itself.
    {"ExportOverAPictureThatIsALinkLoop",
     L({"export", "FLOORS", "loops"}),
     1,
     {u"loops/Tex5.png: "_s + qt_error_string(ELOOP)}},
    Unprivileged({"ExportUnderAReadOnlyFolder",
                  L({"export", "FLOORS", "readonly/new"}),
                  1,
                  {u"readonly/new: the folder could not be created: "_s + qt_error_string(EACCES)}}),
};

// Output the tool cannot deliver: /dev/full takes no byte, the way a full
// disk or a closed pipe fails a script's redirection.
const TFailureCase OutputCases[] = {
    {"StdoutOnAFullDevice", L({"info", "FLOORS"}), 1, {qt_error_string(ENOSPC)}, "/dev/full", ""},
    {"FlagValueOnAFullDevice", L({"flag", "FLOORS", "3"}), 1, {qt_error_string(ENOSPC)}, "/dev/full", ""},
};

std::string CaseName(const ::testing::TestParamInfo<TFailureCase> &Info)
{
    return Info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Usage, FloorsToolFailures, ::testing::ValuesIn(UsageCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Input, FloorsToolFailures, ::testing::ValuesIn(InputCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Output, FloorsToolFailures, ::testing::ValuesIn(OutputCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Permissions, FloorsToolFailures, ::testing::ValuesIn(PermissionCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Links, FloorsToolFailures, ::testing::ValuesIn(LinkCases), CaseName);

// The tool refuses to replace what is not a regular file: the core writers
// would otherwise swap a device or a pipe for a new file.
TEST_F(FloorsTool, OutputOntoADeviceIsRefused)
{
    const TRun Result = Run({u"remip"_s, u"FLOORS"_s, u"all"_s, u"--output"_s, u"/dev/null"_s});
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_TRUE(Result.Err.contains(u"/dev/null: not a regular file"_s)) << Result.Err.toStdString();
    EXPECT_FALSE(QFileInfo(u"/dev/null"_s).isFile());
}

// The sanitizers' allocator reserves its memory up front and reports running
// out of it as a fault of its own, so the limit below means nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

// A command that runs out of memory (an atlas is 1 MB, a set 700 KB) stops with one line
// like any failure, instead of ending the tool with an exception nobody
// catches, and writes nothing: exit 1, or 2 for merge and diff, whose 1 is
// an answer.
TEST_F(FloorsTool, RunningOutOfMemoryIsOneLineAndAFailure)
{
    if (UnderSanitizer)
        GTEST_SKIP() << "the sanitizer's own allocator runs out first";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        QStringList Arguments;
        int Exit;
    } Cases[] = {
        {{u"vorrel-floors"_s, u"export-atlas"_s, Path("FLOORS"), Path("merged")}, 1},
        {{u"vorrel-floors"_s, u"merge"_s, Path("FLOORS"), Path("FLOORS"), Path("FLOORS"), u"-o"_s, Path("merged")}, 2},
        {{u"vorrel-floors"_s, u"diff"_s, Path("FLOORS"), Path("FLOORS")}, 2},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(u' ').toStdString());
        EXPECT_EXIT(
            {
                if (!LimitAddressSpaceToCurrentPlus(256 * 1024)) {
                    std::fputs("the address space could not be limited\n", stderr);
                    std::_Exit(77);
                }
                const TToolResult Result = RunFloorsTool(Case.Arguments);
                std::fprintf(stderr, "[%s]\n", Result.Message.toLocal8Bit().constData());
                std::_Exit(Result.Status);
            },
            ::testing::ExitedWithCode(Case.Exit), "\\[out of memory\\]");
        EXPECT_FALSE(QFileInfo::exists(Path("merged")));
    }
}

} // namespace
