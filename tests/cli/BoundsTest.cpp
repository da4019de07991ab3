// What the batch tool refuses before it does anything, and what a folder
// costs: an output that is one of the command's inputs, a write through a
// loop of links, a negative slot, a manifest too large to be one, a palette
// picture whose pixels point past its colour table, slot pictures misnamed, a
// picture pack could only decode whole beyond its bound; and pack taking only
// the part of a large picture that a slot uses, as import does, and a codec's
// warnings costing nothing unless shown. Each refusal is one line, leaves
// every file as it was, and costs the program no more than a folder may.

#include "FloorSet.h"
#include "IndexedPng.h"
#include "Palette.h"
#include "TestFiles.h"
#include "ToolTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray BigEndian32(quint32 Value)
{
    QByteArray Bytes;
    for (const int Shift : {24, 16, 8, 0})
        Bytes.append(static_cast<char>((Value >> Shift) & 0xFF));
    return Bytes;
}

// A Side x Side 8-bit palette PNG with a 16-entry colour table whose pixels
// stay within it, except one pixel of the last row, which is Highest.
QByteArray PastTablePng(int Highest, int Side = 64)
{
    QByteArray Raw;
    for (int y = 0; y < Side; ++y) {
        Raw.append('\0'); // no filter
        for (int x = 0; x < Side; ++x)
            Raw.append(static_cast<char>(y == Side - 1 && x == 40 ? Highest : (x + y) % 16));
    }
    QByteArray Table;
    for (int i = 0; i < 16; ++i)
        Table.append(static_cast<char>(i * 16)).append(static_cast<char>(i * 8)).append(static_cast<char>(255 - i));
    const QByteArray Header = BigEndian32(quint32(Side)) + BigEndian32(quint32(Side)) + QByteArray("\x08\x03\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", Header) + PngChunk("PLTE", Table)
        + PngChunk("IDAT", qCompress(Raw).mid(4)) + PngChunk("IEND", {});
}

// A Side x Side 8-bit run-length BMP whose pixels end at once, the rest left
// as index 0: a kilobyte that Qt's reader decodes to Side² bytes.
QByteArray RunLengthBmp(int Side)
{
    QByteArray Bytes("BM");
    const auto Put = [&Bytes](quint32 Value, int Count) {
        for (int i = 0; i < Count; ++i)
            Bytes.append(static_cast<char>((Value >> (8 * i)) & 0xFF));
    };
    constexpr quint32 Offset = 14 + 40 + 4 * 256;
    Put(Offset + 2, 4);
    Put(0, 4);
    Put(Offset, 4);
    for (const quint32 Field : {40U, quint32(Side), quint32(Side)})
        Put(Field, 4);
    Put(1, 2);                                                 // planes
    Put(8, 2);                                                 // bits a pixel
    for (const quint32 Field : {1U, 2U, 2835U, 2835U, 0U, 0U}) // run-length, its 2 bytes, ...
        Put(Field, 4);
    for (quint32 i = 0; i < 256; ++i)
        Put(i * 0x010101, 4);
    return Bytes + QByteArray("\0\1", 2); // end of picture
}

// A copy of Png with Count empty ancillary chunks of a private type before
// its pixels, each with a wrong checksum: libpng warns of every one and
// reads on.
QByteArray WithDamagedChunks(const QByteArray &Png, int Count)
{
    constexpr qsizetype AfterHeader = 33; // the signature and the header chunk
    return Png.left(AfterHeader) + PngChunk("zzZz", {}, false).repeated(Count) + Png.mid(AfterHeader);
}

class Bounds : public TToolFolder {
public:
    Bounds()
        : TToolFolder(30)
    {
    }

    void SetUp() override
    {
        TToolFolder::SetUp();
        if (HasFatalFailure())
            return;
        const TRun Unpacked = Run({u"unpack"_s, u"FLOORS"_s, u"floors"_s});
        ASSERT_EQ(Unpacked.Exit, 0) << Unpacked.Err.toStdString();
    }
};

// ---- refusals: exit status, the one line, nothing changed ------------------

struct TRefusal {
    const char *Name;
    std::function<void(Bounds &)> Prepare;
    QStringList Arguments;
    int Exit;
    QString Line; // standard error, without the tool's name before it
};

class Refused : public Bounds, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(Refused, WithOneLineAndNothingChanged)
{
    const TRefusal &Case = GetParam();
    if (Case.Prepare)
        Case.Prepare(*this);
    const auto Before = SnapshotFolder(Dir.path());
    const TRun Result = Run(Case.Arguments);
    EXPECT_EQ(Result.Exit, Case.Exit);
    EXPECT_EQ(Result.Err, u"vorrel-floors: "_s + Case.Line + u'\n') << Result.Err.toStdString();
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
    if (MemoryBoundsHold) {
        EXPECT_LT(ChildrenPeakMemoryKilobytes(), 64 * 1024);
    }
}

void Link(const char *Target, const char *Name, Bounds &Test)
{
    ASSERT_TRUE(QFile::link(QString::fromUtf8(Target), Test.Path(Name)));
}

void LinkLoop(Bounds &Test)
{
    Link("loop-b", "loop-a", Test);
    Link("loop-a", "loop-b", Test);
}

QString Help(const char *Command)
{
    return u" (see 'vorrel-floors %1 --help')"_s.arg(QString::fromUtf8(Command));
}

const TRefusal Refusals[] = {
    // Output onto input, by its own name, by a link, by another spelling.
    {"AtlasOverFloors",
     {},
     {u"export-atlas"_s, u"FLOORS"_s, u"FLOORS"_s},
     2,
     u"export-atlas: FLOORS is both the input and the output"_s + Help("export-atlas")},
    {"AtlasOverALinkToFloors",
     [](Bounds &T) { Link("FLOORS", "atlas.png", T); },
     {u"export-atlas"_s, u"FLOORS"_s, u"atlas.png"_s},
     2,
     u"export-atlas: atlas.png is the same file as FLOORS: it would be both the input and the output"_s
         + Help("export-atlas")},
    {"AtlasOverFloorsSpelledOtherwise",
     {},
     {u"export-atlas"_s, u"FLOORS"_s, u"floors/../FLOORS"_s},
     2,
     u"export-atlas: floors/../FLOORS is both the input and the output"_s + Help("export-atlas")},
    {"ExportOverItsFloors",
     [](Bounds &T) { ASSERT_TRUE(WriteBytes(T.Path("floors/Tex9.png"), ReadBytes(T.Path("FLOORS")))); },
     {u"export"_s, u"floors/Tex9.png"_s, u"floors"_s},
     2,
     u"export: floors/Tex9.png is both the input and the output"_s + Help("export")},
    {"ImportOutputOverThePicture",
     {},
     {u"import"_s, u"FLOORS"_s, u"3"_s, u"floors/Tex3.png"_s, u"-o"_s, u"floors/Tex3.png"_s},
     2,
     u"import: floors/Tex3.png is both the input and the output"_s + Help("import")},
    {"MirrorWithItsOwnFloorsAsPalette",
     {},
     {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"-p"_s, u"FLOORS"_s},
     2,
     u"mirror: FLOORS is both the input and the output"_s + Help("mirror")},
    {"FlagOutputNamingFloors",
     {},
     {u"flag"_s, u"FLOORS"_s, u"3"_s, u"7"_s, u"-o"_s, u"FLOORS"_s},
     2,
     u"flag: FLOORS is both the input and the output"_s + Help("flag")},
    {"PackOverAPictureOfItsFolder",
     {},
     {u"pack"_s, u"floors"_s, u"floors/Tex3.png"_s},
     2,
     u"pack: floors/Tex3.png is both the input and the output"_s + Help("pack")},
    {"PackOverItsManifest",
     {},
     {u"pack"_s, u"floors"_s, u"floors/floors.json"_s},
     2,
     u"pack: floors/floors.json is both the input and the output"_s + Help("pack")},
    // Writing through a loop of links, as reading through one is.
    {"AtlasThroughALinkLoop",
     LinkLoop,
     {u"export-atlas"_s, u"FLOORS"_s, u"loop-a"_s},
     1,
     u"loop-a: Too many levels of symbolic links"_s},
    {"ExportIntoALinkLoop",
     LinkLoop,
     {u"export"_s, u"FLOORS"_s, u"loop-a"_s},
     1,
     u"loop-a: the folder could not be created: Too many levels of symbolic links"_s},
    {"PackThroughALinkLoop",
     LinkLoop,
     {u"pack"_s, u"floors"_s, u"loop-a"_s},
     1,
     u"loop-a: Too many levels of symbolic links"_s},
    // Negative numbers where a slot or a flag goes, wherever the options stand.
    {"NegativeSlot",
     {},
     {u"import"_s, u"FLOORS"_s, u"-1"_s, u"x.png"_s},
     2,
     u"import: -1 is not a slot number; slots are numbered 0 to 63"_s + Help("import")},
    {"NegativeSlotAfterAnOption",
     {},
     {u"mirror"_s, u"-o"_s, u"out"_s, u"FLOORS"_s, u"-12"_s},
     2,
     u"mirror: -12 is not a slot number; slots are numbered 0 to 63"_s + Help("mirror")},
    {"NegativeFlag",
     {},
     {u"flag"_s, u"FLOORS"_s, u"3"_s, u"-5"_s},
     2,
     u"flag: flag value '-5' is not a number from 0 to 255"_s + Help("flag")},
    // A number with a minus sign is an argument wherever it stands, never an option.
    {"NegativeSlotAfterAMap",
     {},
     {u"remap"_s, u"FLOORS"_s, u"5=9"_s, u"-1"_s},
     2,
     u"remap: -1 is not a slot number; slots are numbered 0 to 63"_s + Help("remap")},
    {"NegativeEntryInAMap",
     {},
     {u"remap"_s, u"FLOORS"_s, u"-1=5"_s, u"all"_s},
     2,
     u"remap: MAP: -1 is not a palette entry (0–255)"_s + Help("remap")},
    // What the user typed is quoted on one line, and cut when long.
    {"LongMapIsCut",
     {},
     {u"remap"_s, u"FLOORS"_s, u"5="_s + QString(120000, u'9'), u"all"_s},
     2,
     u"remap: MAP: "_s + QString(80, u'9') + u"… is not a palette entry (0–255)"_s + Help("remap")},
    {"MapWithANewline",
     {},
     {u"remap"_s, u"FLOORS"_s, u"5=9\n6"_s, u"all"_s},
     2,
     u"remap: MAP: “9\\n6” is not a number"_s + Help("remap")},
    {"NameWithANewline", {}, {u"info"_s, u"new\nFLOORS"_s}, 1, u"new\\nFLOORS: does not exist"_s},
    {"UnknownOptionWithAnEscape",
     {},
     {u"info"_s, u"FLOORS"_s, u"--\x1b[2J"_s},
     2,
     u"info: unknown option '--\\x1b[2J'"_s + Help("info")},
    // Slot pictures named almost right.
    {"LeadingZero",
     [](Bounds &T) { ASSERT_TRUE(QFile::copy(T.Path("floors/Tex3.png"), T.Path("floors/Tex03.png"))); },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/Tex03.png: no such slot: slot numbers have no leading zeros (Tex3.png)"_s},
    {"NoSuchSlot",
     [](Bounds &T) { ASSERT_TRUE(QFile::copy(T.Path("floors/Mips3.png"), T.Path("floors/Mips64.png"))); },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/Mips64.png: no such slot, slots are numbered 0 to 63"_s},
    // A manifest is measured before it is read: one byte past the bound is
    // refused by its size; at the bound it is read (and is no manifest).
    {"ManifestPastTheBound",
     [](Bounds &T) { ASSERT_TRUE(QFile(T.Path("floors/floors.json")).resize((qint64(1) << 20) + 1)); },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/floors.json: 1048577 bytes, more than a folder manifest ever needs (1048576 bytes at most)"_s},
    {"ManifestAtTheBound",
     [](Bounds &T) {
         ASSERT_TRUE(WriteBytes(T.Path("floors/floors.json"), '[' + QByteArray((1 << 20) - 2, ' ') + ']'));
     },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/floors.json: not a folder manifest: the top level is not a JSON object"_s},
    // Pixels past the colour table, in pack and in import alike.
    {"PackPastTheColourTable",
     [](Bounds &T) { ASSERT_TRUE(WriteBytes(T.Path("floors/Tex5.png"), PastTablePng(200))); },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/Tex5.png: pixels use entry 200 but the colour table has 16"_s},
    {"ImportPastTheColourTable",
     [](Bounds &T) { ASSERT_TRUE(WriteBytes(T.Path("past.png"), PastTablePng(16))); },
     {u"import"_s, u"FLOORS"_s, u"5"_s, u"past.png"_s},
     1,
     u"past.png: pixels use entry 16 but the colour table has 16"_s},
    {"ImportAtlasPastTheColourTable",
     [](Bounds &T) { ASSERT_TRUE(WriteBytes(T.Path("atlas.png"), PastTablePng(99, 512))); },
     {u"import-atlas"_s, u"FLOORS"_s, u"atlas.png"_s},
     1,
     u"atlas.png: pixels use entry 99 but the colour table has 16"_s},
    // A picture that cannot be read by rows is decoded whole, which a folder
    // allows only within its bound, checked from the header.
    {"PackRunLengthBmpBeyondTheWholeDecodeBound",
     [](Bounds &T) { ASSERT_TRUE(WriteBytes(T.Path("floors/Tex5.png"), RunLengthBmp(16384))); },
     {u"pack"_s, u"floors"_s, u"FLOORS"_s},
     1,
     u"floors/Tex5.png: picture of 16384 × 16384 pixels cannot be read by rows: decoded whole it takes 256 MiB, "
     u"and a folder's picture 32 MiB at most"_s},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Refused, ::testing::ValuesIn(Refusals),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// ---- what still runs -------------------------------------------------------

TEST_F(Bounds, InPlaceEditsAndReadsOfOneFileStillRun)
{
    const TRun Mirrored = Run({u"mirror"_s, u"FLOORS"_s, u"3"_s});
    EXPECT_EQ(Mirrored.Exit, 0) << Mirrored.Err.toStdString();
    const TRun Flagged = Run({u"flag"_s, u"FLOORS"_s, u"3"_s});
    EXPECT_EQ(Flagged.Exit, 0) << Flagged.Err.toStdString();
    // "--" ends the options: what follows is an argument, checked as a slot.
    const TRun Dashed = Run({u"mirror"_s, u"FLOORS"_s, u"--"_s, u"-1"_s});
    EXPECT_EQ(Dashed.Exit, 2);
    EXPECT_TRUE(Dashed.Err.contains(u"-1 is not a slot number; slots are numbered 0 to 63"_s))
        << Dashed.Err.toStdString();
}

// Each line writes what its plain form writes: values in every spelling,
// values that begin with "-", options anywhere, numbers with leading zeros.
TEST_F(Bounds, EverySpellingOfALineDoesWhatItsPlainFormDoes)
{
    const struct {
        QStringList Arguments;
        const char *Written; // the file the line writes
        QStringList Plain;   // the plain form, which writes "plain"
    } Cases[] = {
        {{u"mirror"_s, u"FLOORS"_s, u"3"_s, u"-o"_s, u"-dash"_s},
         "-dash",
         {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output"_s, u"plain"_s}},
        {{u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output=-1"_s},
         "-1",
         {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output"_s, u"plain"_s}},
        {{u"mirror"_s, u"-oglued"_s, u"FLOORS"_s, u"3"_s},
         "glued",
         {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output"_s, u"plain"_s}},
        {{u"mirror"_s, u"--output"_s, u"--"_s, u"FLOORS"_s, u"3"_s},
         "--",
         {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output"_s, u"plain"_s}},
        {{u"mirror"_s, u"FLOORS"_s, u"0003"_s, u"-o"_s, u"zeros"_s},
         "zeros",
         {u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--output"_s, u"plain"_s}},
        {{u"remap"_s, u"-o"_s, u"entries"_s, u"FLOORS"_s, u"0005=09,0:002=0255"_s, u"07"_s},
         "entries",
         {u"remap"_s, u"FLOORS"_s, u"5=9,0:2=255"_s, u"7"_s, u"--output"_s, u"plain"_s}},
        {{u"flag"_s, u"FLOORS"_s, u"000000000012"_s, u"0009"_s, u"-o"_s, u"flag"_s},
         "flag",
         {u"flag"_s, u"--output=plain"_s, u"FLOORS"_s, u"12"_s, u"9"_s}},
        {{u"remap"_s, u"FLOORS"_s, u"--"_s, u"5=9"_s, u"all"_s, u"-o"_s, u"dashes"_s}, nullptr, {}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Arguments.join(u' ').toStdString());
        QFile::remove(Path("plain"));
        const TRun Result = Run(Case.Arguments);
        if (!Case.Written) {
            // After "--" an option is an argument too many.
            EXPECT_EQ(Result.Exit, 2);
            EXPECT_EQ(Result.Err, u"vorrel-floors: remap: unexpected argument '-o'"_s + Help("remap") + u'\n');
            continue;
        }
        ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        const TRun Plain = Run(Case.Plain);
        ASSERT_EQ(Plain.Exit, 0) << Plain.Err.toStdString();
        const QByteArray Written = ReadBytes(Path(Case.Written));
        EXPECT_EQ(Written.size(), FloorsFileBytes);
        EXPECT_EQ(Written, ReadBytes(Path("plain")));
        EXPECT_NE(Written, ReadBytes(Path("FLOORS")));
    }
}

TEST_F(Bounds, NearMissNamesAreNamedOnOneLineAndOtherFilesAreNot)
{
    for (const char *Name : {"TEX5.PNG", "Tex-1.png", "mips7.png", "Tex5.jpg"})
        ASSERT_TRUE(QFile::copy(Path("floors/Tex5.png"), Path("floors/") + QString::fromUtf8(Name)));
    ASSERT_TRUE(WriteBytes(Path("floors/README"), "notes\n"));
    ASSERT_TRUE(QDir(Path("floors")).mkdir(u".git"_s));
    const TRun Result = Run({u"pack"_s, u"floors"_s, u"OUT"_s});
    EXPECT_EQ(Result.Exit, 0);
    EXPECT_EQ(Result.Err,
              u"vorrel-floors: floors: ignored, not named as pack reads pictures (Tex0.png ... "
              u"Tex63.png, Mips0.png ... Mips63.png): TEX5.PNG, Tex-1.png, Tex5.jpg, mips7.png\n"_s);
    EXPECT_EQ(ReadBytes(Path("OUT")), ReadBytes(Path("FLOORS")));
}

// Within the bound a run-length BMP is read as any other picture, in pack as in import.
TEST_F(Bounds, RunLengthBmpWithinTheBoundIsPackedAsImported)
{
    ASSERT_TRUE(WriteBytes(Path("rle.bmp"), RunLengthBmp(4096)));
    ASSERT_TRUE(WriteBytes(Path("floors/Tex5.png"), RunLengthBmp(4096)));
    ASSERT_EQ(Run({u"import"_s, u"FLOORS"_s, u"5"_s, u"rle.bmp"_s, u"-o"_s, u"EXPECTED"_s}).Exit, 0);
    const TRun Packed = Run({u"pack"_s, u"floors"_s, u"OUT"_s});
    EXPECT_EQ(Packed.Exit, 0) << Packed.Err.toStdString();
    EXPECT_EQ(ReadBytes(Path("OUT")), ReadBytes(Path("EXPECTED")));
}

// A codec's warnings cost nothing: a picture that warns half a million times,
// linked into four slots, costs pack no more than any folder, and says
// nothing when it succeeds; a failure's line names the first warning, and
// --verbose shows the first few of each picture and how many more there were.
TEST_F(Bounds, CodecWarningsCostNothing)
{
    constexpr int Chunks = 500000;
    const QByteArray Warned = WithDamagedChunks(ReadBytes(Path("floors/Tex0.png")), Chunks);
    ASSERT_TRUE(WriteBytes(Path("warned.png"), Warned));
    for (int Slot = 0; Slot < 4; ++Slot) {
        const QString Picture = Path("floors/Tex%1.png").arg(Slot);
        ASSERT_TRUE(QFile::remove(Picture) && QFile::link(Path("warned.png"), Picture));
    }
    const TRun Packed = Run({u"pack"_s, u"floors"_s, u"OUT"_s});
    EXPECT_EQ(Packed.Exit, 0);
    EXPECT_EQ(Packed.Err, QString());
    if (MemoryBoundsHold) {
        EXPECT_LT(ChildrenPeakMemoryKilobytes(), 64 * 1024);
    }

    // Cut inside its pixels.
    ASSERT_TRUE(WriteBytes(Path("cut.png"), Warned.left(Warned.size() - 20)));
    const TRun Cut = Run({u"import"_s, u"FLOORS"_s, u"5"_s, u"cut.png"_s});
    EXPECT_EQ(Cut.Exit, 1);
    EXPECT_EQ(Cut.Err, u"vorrel-floors: cut.png: unknown or damaged picture (libpng warning: zzZz: CRC error)\n"_s);

    const TRun Verbose = Run({u"--verbose"_s, u"import"_s, u"FLOORS"_s, u"5"_s, u"warned.png"_s, u"-o"_s, u"V"_s});
    EXPECT_EQ(Verbose.Exit, 0);
    const QStringList Lines = Verbose.Err.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(Lines.size(), 9) << Verbose.Err.toStdString();
    EXPECT_EQ(Lines.count(u"libpng warning: zzZz: CRC error"_s), 8) << Verbose.Err.toStdString();
    EXPECT_TRUE(Lines.contains(u"libpng warning: %1 more warnings not shown"_s.arg(Chunks - 8)))
        << Verbose.Err.toStdString();
    if (MemoryBoundsHold) {
        EXPECT_LT(ChildrenPeakMemoryKilobytes(), 64 * 1024);
    }
}

// A picture larger than the slot is read only as far as the slot takes it,
// with and without --fit: the slot comes out as import makes it from the
// same picture, and the notice counts it by the whole picture's size.
TEST_F(Bounds, LargePicturesGiveWhatImportGives)
{
    TPalette Palette;
    ResetPalette(Palette);
    QImage Large = RandomPicture(300, 200, 5);
    ASSERT_TRUE(Large.save(Path("large.png")));
    ASSERT_TRUE(Large.save(Path("floors/Tex7.png")));
    for (const bool Fit : {false, true}) {
        QStringList Import{u"import"_s, u"FLOORS"_s, u"7"_s, u"large.png"_s, u"-o"_s, u"EXPECTED"_s};
        QStringList Pack{u"pack"_s, u"floors"_s, u"OUT"_s};
        if (Fit) {
            Import.append(u"--fit"_s);
            Pack.append(u"--fit"_s);
        }
        ASSERT_EQ(Run(Import).Exit, 0);
        const TRun Packed = Run(Pack);
        EXPECT_EQ(Packed.Exit, 0) << Packed.Err.toStdString();
        EXPECT_EQ(ReadBytes(Path("OUT")), ReadBytes(Path("EXPECTED"))) << "fit " << Fit;
    }

    // Indexed with the palette as its table, but larger than unpack writes:
    // matched by colour, and said so, for the whole picture's size.
    QImage Indexed = MakeIndexedImage(100, 90, Palette);
    for (int y = 0; y < Indexed.height(); ++y)
        for (int x = 0; x < Indexed.width(); ++x)
            Indexed.setPixel(x, y, uint((x * 7 + y) % 256));
    ASSERT_TRUE(Indexed.save(Path("floors/Tex7.png")));
    ASSERT_TRUE(Indexed.save(Path("floors/Mips7.png")));
    const TRun Packed = Run({u"pack"_s, u"floors"_s, u"OUT"_s});
    EXPECT_EQ(Packed.Exit, 0);
    EXPECT_EQ(Packed.Err,
              u"vorrel-floors: floors: 2 of 128 pictures were matched by colour rather than kept "
              u"exactly: 2 are not the size unpack writes\n"_s);
}

} // namespace
