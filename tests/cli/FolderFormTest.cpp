// unpack and pack through the real vorrel-floors, on files in a scratch
// folder: the folder must give back the file byte for byte, carry edits made
// in a paint program or in floors.json, and refuse bad input before it
// writes anything.

#include "FloorSet.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Palette.h"
#include "TestFiles.h"
#include "ToolTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Bytes that follow their offset, so a byte moved to another place shows.
QByteArray PositionalFloors()
{
    // Qt::Uninitialized leaves the bytes undefined, and the loop below writes every one of them.
    // The byte at offset i also mixes in bits 8-15 and 16-23 of i, so offsets that share their low
    // byte still differ. Offset 0 gives 0, offset 256 (0x100) gives 1, and offset 0x0102 gives
    // 0x03.
    QByteArray Bytes(FloorsFileBytes, Qt::Uninitialized);
    for (int i = 0; i < FloorsFileBytes; ++i)
        Bytes[i] = static_cast<char>((i ^ (i >> 8) ^ (i >> 16)) & 0xFF);
    return Bytes;
}

// A palette of 768 bytes; ClassCount distinct colours repeated over 256
// entries, so that most indices share their colour with others.
QByteArray PaletteFileWithRepeats(int ClassCount, unsigned Seed)
{
    // One generator serves both loops, so a seed fixes both the distinct colours and which entry
    // gets which. The same seed always gives the same file.
    std::mt19937 Random(Seed);
    // ClassCount colours of three channels each; the mask puts every channel between 0 and 63.
    QByteArray Classes(3 * ClassCount, Qt::Uninitialized);
    for (auto &Byte : Classes)
        Byte = static_cast<char>(Random() & 63);
    QByteArray Bytes(PaletteFileBytes, Qt::Uninitialized);
    // Each of the PaletteSize entries copies the three channels of a colour drawn at random. With
    // ClassCount 1 every entry has the same colour; with 16, each colour is shared by about 16 of
    // the 256 entries on average.
    for (int i = 0; i < PaletteSize; ++i)
        for (int c = 0; c < 3; ++c)
            Bytes[3 * i + c] = Classes[3 * static_cast<int>(Random() % static_cast<unsigned>(ClassCount)) + c];
    return Bytes;
}

// Fixture over the tool's scratch folder. It wraps the unpack and pack runs most tests need, and
// it reads and rewrites folder/floors.json as JSON so that tests can edit or spoil single keys.
// Several tests unpack FLOORS without writing it first, so the base fixture is relied on to
// provide that file.
class FolderForm : public TToolFolder {
public:
    FolderForm()
        : TToolFolder(1)
    {
    }

    // Unpacks FLOORS into folder with any extra options. It fails on a non-zero exit and also on
    // any text on standard error, so a warning counts as a failure here. A failed ASSERT returns
    // from this helper only, and the calling test goes on.
    void Unpack(const QStringList &Extra = {}) const
    {
        const TRun Result = Run(QStringList{u"unpack"_s, u"FLOORS"_s, u"folder"_s} + Extra);
        ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        ASSERT_TRUE(Result.Err.isEmpty()) << Result.Err.toStdString();
    }

    // Packs folder into PACKED and reads the result back as a floor set. The exit code is only
    // checked with EXPECT, so the test still goes on to read whatever PACKED holds.
    TFloorSet Pack(const QStringList &Extra = {}) const
    {
        const TRun Result = Run(QStringList{u"pack"_s, u"folder"_s, u"PACKED"_s} + Extra);
        EXPECT_EQ(Result.Exit, 0) << Result.Err.toStdString();
        return ReadSet(Path("PACKED"));
    }

    // Every entry under the scratch folder, hidden ones included, with the
    // bytes of each file: a failed command must leave this exactly as it was.
    QMap<QString, QByteArray> Snapshot() const { return SnapshotFolder(Dir.path()); }

    // If floors.json is missing or is not valid JSON, fromJson gives a null document and this
    // returns an empty object.
    QJsonObject Manifest() const { return QJsonDocument::fromJson(ReadBytes(Path("folder/floors.json"))).object(); }

    // QJsonDocument::toJson writes the indented form by default.
    void WriteManifest(const QJsonObject &Root) const
    {
        ASSERT_TRUE(WriteBytes(Path("folder/floors.json"), QJsonDocument(Root).toJson()));
    }

    // Changes one key of one slot's block in floors.json.
    void EditSlot(int Slot, const QString &Key, const QJsonValue &Value) const
    {
        // Read, change, write back. The whole manifest is rewritten, so its layout may differ from
        // what unpack wrote; FlagAndTrailerComeFromTheManifest needs pack to accept the rewritten
        // file.
        QJsonObject Root = Manifest();
        QJsonArray Slots = Root[u"slots"_s].toArray();
        QJsonObject Block = Slots[Slot].toObject();
        // Relies on the slots being listed in slot order. The check stops the edit if the block at
        // position Slot belongs to some other slot.
        ASSERT_EQ(Block[u"slot"_s].toInt(), Slot);
        // An undefined value deletes the key instead of storing it; the FlagMissing and
        // HashMissing rows use this.
        if (Value.isUndefined())
            Block.remove(Key);
        else
            Block[Key] = Value;
        // QJsonArray and QJsonObject behave as values. The edited block must therefore be put back
        // into the array, and the array back into the root, before anything is written.
        Slots[Slot] = Block;
        Root[u"slots"_s] = Slots;
        WriteManifest(Root);
    }

    // Saves indices as an indexed picture with the palette, as a paint
    // program that keeps the colour table does.
    void PaintLevel0(int Slot, const std::uint8_t *Indices, const TPalette &Palette) const
    {
        QImage Image = MakeIndexedImage(64, 64, Palette);
        PutIndices(Image, 0, 0, 64, Indices);
        // TexN.png is the name unpack gives a slot's level-0 picture, so pack reads this file in
        // place of the unpacked one.
        ASSERT_TRUE(Image.save(Path(u"folder/Tex%1.png"_s.arg(Slot))));
    }
};

// ---- round trips ---------------------------------------------------------

struct TRoundTrip {
    // Suffix of the test's name, taken by the name generator of the instantiation.
    const char *Name;
    // Makes the FLOORS file that is unpacked.
    std::function<QByteArray()> Floors;
    std::function<QByteArray()> Palette; // empty: the built-in palette
};

// Parameterised form of the fixture: each row of Files runs the round trip once.
class FolderRoundTrip : public FolderForm, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(FolderRoundTrip, UnpackThenPackGivesTheSameBytes)
{
    const TRoundTrip &Case = GetParam();
    // The row's bytes. Pack is expected to give back only their first FloorsFileBytes.
    const QByteArray Original = Case.Floors();
    ASSERT_TRUE(WriteBytes(Path("FLOORS"), Original));
    QStringList Options;
    // The palette the folder must end up carrying. This is the built-in Default unless the row
    // gives a palette file, which is then passed to unpack with --palette.
    TPalette Palette = Default;
    if (Case.Palette) {
        ASSERT_TRUE(WriteBytes(Path("given.pal"), Case.Palette()));
        ASSERT_TRUE(LoadPalette(Palette, Path("given.pal")));
        Options = {u"--palette"_s, u"given.pal"_s};
    }
    Unpack(Options);
    // One Tex and one Mips picture per slot, plus two more entries; floors.json and palette.pal
    // are the ones read elsewhere here. Hidden entries are counted too, so a leftover hidden entry
    // would change the count.
    EXPECT_EQ(QDir(Path("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              2 * SlotCount + 2);
    // The folder carries its palette: pack needs no --palette.
    TPalette Carried;
    ASSERT_TRUE(LoadPalette(Carried, Path("folder/palette.pal")));
    EXPECT_EQ(Carried, Palette);

    // Pack gets no --palette, so the folder's palette.pal is the only palette it can have used.
    Pack();
    // left() keeps at most FloorsFileBytes bytes of the original.
    EXPECT_EQ(ReadBytes(Path("PACKED")), Original.left(FloorsFileBytes));
}

// Rows pair floor bytes with palettes. They cover the built-in palette; palettes where many
// entries share a colour, so a colour lookup could pick another index; one colour for all entries;
// and a palette file of random bytes. That last file is 10 bytes longer than PaletteFileBytes, and
// its channels span 0-255 rather than the 0-63 of PaletteFileWithRepeats.
INSTANTIATE_TEST_SUITE_P(Files, FolderRoundTrip,
                         ::testing::Values(TRoundTrip{"PositionalBytesDefaultPalette", PositionalFloors, {}},
                                           TRoundTrip{"RandomBytesDefaultPalette", [] { return RandomFloors(2); }, {}},
                                           TRoundTrip{"RandomBytesSixteenColoursOver256Entries",
                                                      [] { return RandomFloors(3); },
                                                      [] { return PaletteFileWithRepeats(16, 4); }},
                                           TRoundTrip{"RandomBytesOneColour", [] { return RandomFloors(5); },
                                                      [] { return PaletteFileWithRepeats(1, 6); }},
                                           TRoundTrip{"PositionalBytesHighBitsInPaletteFile", PositionalFloors,
                                                      [] { return RandomFloors(7).left(PaletteFileBytes + 10); }}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FolderForm, LongerFileIsUnpackedUpToItsDataWithAWarning)
{
    QByteArray Longer = RandomFloors(12);
    // 100 bytes past the floor data. Unpack must go on, not refuse.
    Longer.append(100, 'x');
    ASSERT_TRUE(WriteBytes(Path("FLOORS"), Longer));
    const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, u"folder"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    // Standard error must say how many bytes were left out. Unpack() is not used here because it
    // rejects any text on standard error.
    EXPECT_TRUE(Result.Err.contains(u"warning: the last 100 bytes"_s)) << Result.Err.toStdString();
    Pack();
    // The extra bytes are not kept in the folder, so pack gives back just the floor data.
    EXPECT_EQ(ReadBytes(Path("PACKED")), Longer.left(FloorsFileBytes));
}

TEST_F(FolderForm, UnpackWritesTheDocumentedLayout)
{
    ASSERT_TRUE(WriteBytes(Path("FLOORS"), PositionalFloors()));
    Unpack();
    // The expected pixels, flag and trailer of slot 9 come from the library's reading of the same
    // file.
    const TFloorSet Set = ReadSet(Path("FLOORS"));
    const TSlotPixels &Pixels = Set.Textures[9].Pixels;

    const QImage Level0(Path("folder/Tex9.png"));
    ASSERT_EQ(Level0.format(), QImage::Format_Indexed8);
    ASSERT_EQ(Level0.size(), QSize(64, 64));
    EXPECT_EQ(Level0.colorTable(), PaletteColorTable(Default));
    // Picture x and y map straight to PixelAddress level-0 x and y. Of the two probes, one sits
    // near a corner, so swapped axes would show.
    EXPECT_EQ(Level0.pixelIndex(5, 3), Pixels[PixelAddress(0, 5, 3)]);
    EXPECT_EQ(Level0.pixelIndex(63, 62), Pixels[PixelAddress(0, 63, 62)]);

    // Levels 1, 2, 3 side by side from the top, the rest index 0.
    const QImage Levels(Path("folder/Mips9.png"));
    ASSERT_EQ(Levels.format(), QImage::Format_Indexed8);
    // 56 by 32: level 1 is 32 wide at x 0, level 2 is 16 wide at x 32, and level 3 is 8 wide at x
    // 48, since 32 + 16 + 8 = 56.
    ASSERT_EQ(Levels.size(), QSize(56, 32));
    EXPECT_EQ(Levels.pixelIndex(31, 30), Pixels[PixelAddress(1, 31, 30)]);
    EXPECT_EQ(Levels.pixelIndex(32 + 15, 14), Pixels[PixelAddress(2, 15, 14)]);
    EXPECT_EQ(Levels.pixelIndex(48 + 7, 7), Pixels[PixelAddress(3, 7, 7)]);
    // (40, 16) lies in level 2's columns (32-47) but below its 16 rows. (55, 31) lies in level 3's
    // columns (48-55) but below its 8 rows. Both points are therefore padding.
    EXPECT_EQ(Levels.pixelIndex(40, 16), 0);
    EXPECT_EQ(Levels.pixelIndex(55, 31), 0);

    const QJsonObject Root = Manifest();
    EXPECT_EQ(Root[u"format"_s].toString(), u"vorrel-floors-folder"_s);
    EXPECT_EQ(Root[u"version"_s].toInt(), 1);
    // The block at array position 9 must be slot 9's, because slots are written in order; EditSlot
    // depends on this.
    const QJsonObject Block = Root[u"slots"_s].toArray()[9].toObject();
    EXPECT_EQ(Block[u"slot"_s].toInt(), 9);
    EXPECT_EQ(Block[u"flag"_s].toInt(), Set.Flags[9]);
    const QByteArray Trailer(reinterpret_cast<const char *>(Set.Textures[9].Trailer.data()), TrailerBytes);
    // The trailer is expected as lower-case hex, which QByteArray::toHex gives.
    // FlagAndTrailerComeFromTheManifest shows that pack accepts upper case as well.
    EXPECT_EQ(Block[u"trailer"_s].toString(), QString::fromLatin1(Trailer.toHex()));
    // One key per line, slot blocks one after another: small diffs.
    EXPECT_TRUE(ReadBytes(Path("folder/floors.json")).contains("\n            \"flag\": "));
}

// ---- edits -----------------------------------------------------------------

TEST_F(FolderForm, PaintedIndicesAreKeptExactlyAndTheirLevelsRebuilt)
{
    // Unpacked with the built-in palette, which PaintLevel0 below also uses.
    Unpack();
    // Indices whose colours other entries share: 255 is black like 254,
    // 128 is (28, 28, 28) like 2. A colour search would turn them into 254 and 2.
    std::vector<std::uint8_t> Indices(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        Indices[i] = static_cast<std::uint8_t>((i & 1) ? 255 : 128);
    PaintLevel0(20, Indices.data(), Default);

    // Unpack leaves FLOORS unchanged. PACKED must equal these bytes with only slot 20's pixels
    // replaced.
    const QByteArray Before = ReadBytes(Path("FLOORS"));
    Pack();
    // Every 2 x 2 square holds two of each: the mean is (14, 14, 14). No entry
    // of the built-in palette lies nearer than 2 in every channel, and the
    // first that does is entry 1, (16, 16, 16), which levels 2 and 3 then keep.
    TSlotPixels Expected{};
    // Level 0 is the first 4096 (64 x 64) bytes of the slot's pixels. Filling from offset 4096 to
    // the end sets levels 1-3 to entry 1.
    std::copy(Indices.begin(), Indices.end(), Expected.begin());
    std::fill(Expected.begin() + 4096, Expected.end(), 1);
    // Every other slot as it was, levels 1-3 included.
    EXPECT_EQ(ReadBytes(Path("PACKED")), WithSlotPixels(Before, 20, Expected));
}

// A picture that replaces an unpacked one is imported with pack's options.
// Each row's picture and palette give a slot worked out by hand
// (ToolTestSupport.h).
struct TReplacement {
    const char *Name;
    // Extra options, given only to pack.
    QStringList Options;
    bool Dither; // the dither palette, else the hand one
    // Saved over folder/Tex33.png after unpack.
    std::function<QImage()> Picture;
    // The full expected pixels of slot 33 after pack.
    std::function<TSlotPixels()> Slot;
};

// gtest prints a parameter with PrintTo in failure messages; without it the struct would be shown
// as raw bytes.
void PrintTo(const TReplacement &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class ReplacedPicture : public FolderForm, public ::testing::WithParamInterface<TReplacement> {};

TEST_P(ReplacedPicture, IsImportedWithTheOptions)
{
    const TReplacement &Case = GetParam();
    // The palette goes to unpack, so the folder carries it, and pack imports with it without being
    // given --palette.
    ASSERT_TRUE(WriteBytes(Path("given.pal"), Case.Dither ? DitherPaletteFile() : HandPaletteFile()));
    Unpack({u"--palette"_s, u"given.pal"_s});
    // Only the level-0 picture is replaced and Mips33.png stays as unpack wrote it, so the new
    // level 0 also decides levels 1-3, as in PaintedIndicesAreKeptExactlyAndTheirLevelsRebuilt.
    ASSERT_TRUE(Case.Picture().save(Path("folder/Tex33.png")));
    const QByteArray Before = ReadBytes(Path("FLOORS"));
    Pack(Case.Options);
    // Pictures with exact indices are taken as they are, whatever the options:
    // every other slot keeps every byte.
    EXPECT_EQ(ReadBytes(Path("PACKED")), WithSlotPixels(Before, 33, Case.Slot()));
}

// Plain takes no options and Fit adds --fit. Dither and Both use the dither palette, Both with
// --fit as well, and the two expect the same slot.
INSTANTIATE_TEST_SUITE_P(
    Options, ReplacedPicture,
    ::testing::Values(
        TReplacement{"Plain", {}, false, [] { return HandPicture(90, 75); }, [] { return HandSlot(false); }},
        TReplacement{"Fit", {u"--fit"_s}, false, HandFitPicture, HandBlockSlot},
        TReplacement{"Dither", {u"--dither"_s}, true, [] { return DitherPicture(); }, DitherSlot},
        TReplacement{"Both", {u"--fit"_s, u"--dither"_s}, true, [] { return DitherPicture(2); }, DitherSlot}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FolderForm, HandMadeLevelsAreKeptEvenWithANewLevel0)
{
    Unpack();
    // The pixels before any edit, used to check that slot 40's level 0 is kept.
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    std::vector<std::uint8_t> Level1(32 * 32), Level2(16 * 16), Level3(8 * 8);
    // Level 1 counts through its indices, with every seventh one set to 255. The cast keeps the
    // low byte, so i = 256 (256 % 7 = 4) gives 0.
    for (std::size_t i = 0; i < Level1.size(); ++i)
        Level1[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 255 : i);
    // Level 2 counts down from 200 to 151, over and over.
    for (std::size_t i = 0; i < Level2.size(); ++i)
        Level2[i] = static_cast<std::uint8_t>(200 - i % 50);
    // In the built-in palette, index 128 shares its colour with index 2 (see
    // PaintedIndicesAreKeptExactlyAndTheirLevelsRebuilt), so only exact indices give it back.
    std::fill(Level3.begin(), Level3.end(), 128);
    for (int Slot : {40, 41}) {
        // The three levels go at the Mips layout's left edges: 0, 32 and 48.
        QImage Levels = MakeIndexedImage(56, 32, Default);
        PutIndices(Levels, 0, 0, 32, Level1.data());
        PutIndices(Levels, 32, 0, 16, Level2.data());
        PutIndices(Levels, 48, 0, 8, Level3.data());
        ASSERT_TRUE(Levels.save(Path(u"folder/Mips%1.png"_s.arg(Slot))));
    }
    // Slot 41 gets a new level 0 too: the hand-made levels still win.
    std::vector<std::uint8_t> Level0(64 * 64, 17);
    PaintLevel0(41, Level0.data(), Default);

    const TFloorSet After = Pack();
    for (int Slot : {40, 41}) {
        SCOPED_TRACE(Slot);
        const TSlotPixels &Pixels = After.Textures[Slot].Pixels;
        // Offsets follow the level sizes: level 1 starts at 4096, level 2 at 4096 + 1024 = 5120,
        // and level 3 at 5120 + 256 = 5376.
        EXPECT_TRUE(std::equal(Level1.begin(), Level1.end(), Pixels.begin() + 4096));
        EXPECT_TRUE(std::equal(Level2.begin(), Level2.end(), Pixels.begin() + 5120));
        EXPECT_TRUE(std::equal(Level3.begin(), Level3.end(), Pixels.begin() + 5376));
    }
    // Slot 40 got no new level 0, so its first 4096 bytes are unchanged.
    EXPECT_TRUE(std::equal(Before.Textures[40].Pixels.begin(), Before.Textures[40].Pixels.begin() + 4096,
                           After.Textures[40].Pixels.begin()));
    // Slot 41 takes the painted level 0 of 17s alongside its hand-made levels.
    EXPECT_TRUE(std::equal(Level0.begin(), Level0.end(), After.Textures[41].Pixels.begin()));
}

TEST_F(FolderForm, RgbLevelsPictureGoesThroughTheClosestColour)
{
    // The hand palette goes to unpack, so the folder's palette and the expected colours are both
    // the hand ones.
    ASSERT_TRUE(WriteBytes(Path("hand.pal"), HandPaletteFile()));
    Unpack({u"--palette"_s, u"hand.pal"_s});
    // The hand slot's levels 1-3 in its palette's colours, each channel off by
    // up to 3, which never changes the closest entry; red where no level lies.
    const TSlotPixels Hand = HandSlot(false);
    // An RGB picture has no colour table, so pack has to find a palette entry for each pixel by
    // its colour.
    QImage Levels(56, 32, QImage::Format_RGB888);
    // Everything outside the three levels is red, and none of it may reach a level.
    Levels.fill(qRgb(255, 0, 0));
    // Each level's side comes from MipLevels, and its left edge from the Mips layout.
    for (const auto &[Level, Left] : {std::pair{1, 0}, {2, 32}, {3, 48}})
        for (int y = 0; y < MipLevels[Level].Side; ++y)
            for (int x = 0; x < MipLevels[Level].Side; ++x) {
                const THandColour &Colour = HandColours[Hand[PixelAddress(Level, x, y)]];
                // Off runs from -3 to 3 as x + 2y steps. At (0, 0) it is -3, so red and blue go up
                // by 3 and green down by 3; clamp keeps each channel within 0-255.
                const int Off = (x + 2 * y) % 7 - 3;
                Levels.setPixel(Left + x, y,
                                qRgb(std::clamp(Colour.Red - Off, 0, 255), std::clamp(Colour.Green + Off, 0, 255),
                                     std::clamp(Colour.Blue - Off, 0, 255)));
            }
    // Only slot 2's Mips picture is replaced; Tex2.png stays as unpacked.
    ASSERT_TRUE(Levels.save(Path("folder/Mips2.png")));
    const QByteArray Before = ReadBytes(Path("FLOORS"));
    Pack();

    // Level 0 as it was, levels 1-3 the hand slot's.
    TSlotPixels Expected = Hand;
    // Slot 2's level 0 as it was in FLOORS. The flag bytes come first, then the slot records in
    // order, and each record starts with its pixels.
    const QByteArray Level0 = Before.mid(FlagBytes + 2 * SlotRecordBytes, 4096);
    std::copy(Level0.begin(), Level0.end(), Expected.begin());
    EXPECT_EQ(ReadBytes(Path("PACKED")), WithSlotPixels(Before, 2, Expected));
}

TEST_F(FolderForm, FlagAndTrailerComeFromTheManifest)
{
    Unpack();
    // Both ends of the flag range, 255 and 0, must be accepted.
    EditSlot(6, u"flag"_s, 255);
    EditSlot(7, u"flag"_s, 0);
    // 28 repeats of four digits make 112 digits; adding 16 gives 128, the length the TrailerShort
    // row requires.
    const QString Trailer = u"00ff"_s.repeated(28) + u"0123456789ABCDEF"_s; // upper case is fine
    EditSlot(8, u"trailer"_s, Trailer);
    // Read after the edits, which touch only floors.json, so FLOORS is still as it was.
    const TFloorSet Before = ReadSet(Path("FLOORS"));
    Pack();

    // The original set with the three edits, serialised by FloorSet itself, so every other byte
    // must match as well.
    TFloorSet Expected = Before;
    Expected.Flags[6] = 255;
    Expected.Flags[7] = 0;
    // fromHex takes either case, so it gives the bytes pack must store.
    const QByteArray Bytes = QByteArray::fromHex(Trailer.toLatin1());
    std::copy(Bytes.begin(), Bytes.end(), Expected.Textures[8].Trailer.begin());
    std::vector<std::uint8_t> Image(FloorsFileBytes);
    Expected.SerializeTo(std::span<std::uint8_t, FloorsFileBytes>(Image));
    EXPECT_EQ(ReadBytes(Path("PACKED")), QByteArray(reinterpret_cast<const char *>(Image.data()), FloorsFileBytes));
}

// ---- input errors ----------------------------------------------------------

struct TBadInput {
    const char *Name;
    // Spoils the unpacked folder, or does nothing when the error comes from Extra.
    std::function<void(const FolderForm &)> Spoil;
    // Extra options for pack.
    QStringList Extra;
    const char *Message; // what the one line on standard error must hold
};

class PackRefuses : public FolderForm, public ::testing::WithParamInterface<TBadInput> {};

TEST_P(PackRefuses, BadInputWithOneLineAndTouchesNothing)
{
    // Starts from a freshly unpacked folder that pack would accept.
    Unpack();
    // An existing PACKED whose bytes must outlast the failed pack.
    ASSERT_TRUE(WriteBytes(Path("PACKED"), "the old file"));
    GetParam().Spoil(*this);
    // Taken after spoiling, so only the changes pack itself makes are compared.
    const auto Before = Snapshot();
    const TRun Result = Run(QStringList{u"pack"_s, u"folder"_s, u"PACKED"_s} + GetParam().Extra);
    // Every row expects exit 1.
    EXPECT_EQ(Result.Exit, 1);
    // Exactly one newline on standard error: the message takes one line and nothing follows it.
    EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.contains(QString::fromUtf8(GetParam().Message))) << Result.Err.toStdString();
    // The snapshot covers PACKED and the whole folder, hidden entries included. A partly written
    // file or a leftover staging entry would therefore fail the test.
    EXPECT_EQ(Snapshot(), Before);
}

// Several rows check only the end of the message, after the file name.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PackRefuses,
    ::testing::Values(
        TBadInput{"MissingSlot",
                  [](const FolderForm &T) {
                      QJsonObject Root = T.Manifest();
                      QJsonArray Slots = Root[u"slots"_s].toArray();
                      // The block at array position 12 is slot 12's, so removing it leaves slot 12
                      // out of the list.
                      Slots.removeAt(12);
                      Root[u"slots"_s] = Slots;
                      T.WriteManifest(Root);
                  },
                  {},
                  "folder/floors.json: slot 12: missing"},
        TBadInput{"ExtraSlot",
                  [](const FolderForm &T) {
                      QJsonObject Root = T.Manifest();
                      QJsonArray Slots = Root[u"slots"_s].toArray();
                      // A copy of slot 0's block, renumbered 64 and appended. The expected message
                      // names both its array position and its slot value.
                      QJsonObject Extra = Slots[0].toObject();
                      Extra[u"slot"_s] = 64;
                      Slots.append(Extra);
                      Root[u"slots"_s] = Slots;
                      T.WriteManifest(Root);
                  },
                  {},
                  "folder/floors.json: slots[64]: slot: 64 is not a slot number"},
        TBadInput{"SlotTwice",
                  [](const FolderForm &T) { T.EditSlot(3, u"slot"_s, 2); },
                  {},
                  "folder/floors.json: slot 2: listed twice"},
        TBadInput{"StrayPicture",
                  [](const FolderForm &T) { QFile::copy(T.Path("folder/Tex1.png"), T.Path("folder/Tex64.png")); },
                  {},
                  "folder/Tex64.png: no such slot"},
        TBadInput{"MissingPicture",
                  [](const FolderForm &T) { QFile::remove(T.Path("folder/Tex3.png")); },
                  {},
                  "folder/Tex3.png: does not exist"},
        TBadInput{"UnreadablePicture",
                  [](const FolderForm &T) { ASSERT_TRUE(WriteBytes(T.Path("folder/Mips4.png"), "not a picture")); },
                  {},
                  "folder/Mips4.png: unknown or damaged picture"},
        TBadInput{"PictureIsAFolder",
                  [](const FolderForm &T) {
                      // Puts a folder where the picture file should be.
                      QFile::remove(T.Path("folder/Tex5.png"));
                      QDir().mkdir(T.Path("folder/Tex5.png"));
                  },
                  {},
                  "folder/Tex5.png: a folder, not a file"},
        TBadInput{"NotJson",
                  [](const FolderForm &T) { ASSERT_TRUE(WriteBytes(T.Path("folder/floors.json"), "{\"format\": ")); },
                  {},
                  "folder/floors.json: not valid JSON"},
        TBadInput{"ManifestMissing",
                  [](const FolderForm &T) { QFile::remove(T.Path("folder/floors.json")); },
                  {},
                  "folder/floors.json: does not exist"},
        TBadInput{"OtherFormat",
                  [](const FolderForm &T) {
                      QJsonObject Root = T.Manifest();
                      Root[u"format"_s] = u"something-else"_s;
                      T.WriteManifest(Root);
                  },
                  {},
                  "folder/floors.json: format: \"something-else\""},
        TBadInput{"OtherVersion",
                  [](const FolderForm &T) {
                      QJsonObject Root = T.Manifest();
                      // 1 is the version unpack writes, as UnpackWritesTheDocumentedLayout checks.
                      Root[u"version"_s] = 2;
                      T.WriteManifest(Root);
                  },
                  {},
                  "folder/floors.json: version: 2 is not supported"},
        TBadInput{"FlagTooLarge",
                  [](const FolderForm &T) { T.EditSlot(9, u"flag"_s, 256); },
                  {},
                  "folder/floors.json: slot 9: flag: 256 is not a whole number from 0 to 255"},
        TBadInput{"FlagNegative", [](const FolderForm &T) { T.EditSlot(9, u"flag"_s, -1); }, {}, "slot 9: flag: -1"},
        TBadInput{"FlagFraction", [](const FolderForm &T) { T.EditSlot(9, u"flag"_s, 1.5); }, {}, "slot 9: flag: 1.5"},
        TBadInput{
            "FlagAsText", [](const FolderForm &T) { T.EditSlot(9, u"flag"_s, u"7"_s); }, {}, "slot 9: flag: \"7\""},
        TBadInput{"FlagMissing",
                  [](const FolderForm &T) { T.EditSlot(9, u"flag"_s, QJsonValue::Undefined); },
                  {},
                  "slot 9: flag: missing"},
        TBadInput{"TrailerShort",
                  [](const FolderForm &T) { T.EditSlot(10, u"trailer"_s, u"0"_s.repeated(127)); },
                  {},
                  "folder/floors.json: slot 10: trailer: not 128 hex digits"},
        TBadInput{"TrailerNotHex",
                  [](const FolderForm &T) { T.EditSlot(10, u"trailer"_s, u"g"_s.repeated(128)); },
                  {},
                  "slot 10: trailer: not 128 hex digits"},
        TBadInput{"UnknownKey",
                  [](const FolderForm &T) { T.EditSlot(11, u"flags"_s, 3); },
                  {},
                  "slot 11: unknown key \"flags\""},
        TBadInput{"HashMissing",
                  [](const FolderForm &T) { T.EditSlot(11, u"mips"_s, QJsonValue::Undefined); },
                  {},
                  "slot 11: mips: missing"},
        TBadInput{
            "PaletteShort",
            [](const FolderForm &T) { ASSERT_TRUE(WriteBytes(T.Path("folder/palette.pal"), QByteArray(700, 'a'))); },
            {},
            "folder/palette.pal: too short: 700 bytes"},
        TBadInput{"GivenPaletteMissing",
                  [](const FolderForm &) {},
                  {u"--palette"_s, u"none.pal"_s},
                  "none.pal: does not exist"},
        TBadInput{"ExportNotFinished",
                  [](const FolderForm &T) {
                      // A hidden staging folder with a picture in it, left inside the folder to be
                      // packed.
                      ASSERT_TRUE(QDir().mkdir(T.Path("folder/.vorrel-floors.commit")));
                      ASSERT_TRUE(
                          QFile::copy(T.Path("folder/Tex1.png"), T.Path("folder/.vorrel-floors.commit/Tex5.png")));
                  },
                  {},
                  "folder: an export into this folder did not finish; export into it again to complete it"},
        TBadInput{"TargetIsAFolder",
                  [](const FolderForm &T) {
                      // PACKED becomes a folder, and the snapshot check requires that it be left
                      // just as it is.
                      QFile::remove(T.Path("PACKED"));
                      QDir().mkdir(T.Path("PACKED"));
                  },
                  {},
                  "PACKED: a folder, not a file"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

struct TBadFolder {
    const char *Name;
    // Sets up the scratch folder before unpack runs.
    std::function<void(const FolderForm &)> Prepare;
    // In the rows below, folder problems expect 2 and FLOORS problems expect 1.
    int Exit;
    const char *Message;
};

class UnpackRefuses : public FolderForm, public ::testing::WithParamInterface<TBadFolder> {};

TEST_P(UnpackRefuses, AndLeavesEverythingAsItWas)
{
    // No unpack has run yet, so the scratch folder holds only what the fixture and Prepare made.
    GetParam().Prepare(*this);
    const auto Before = Snapshot();
    const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, u"folder"_s});
    EXPECT_EQ(Result.Exit, GetParam().Exit);
    EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.contains(QString::fromUtf8(GetParam().Message))) << Result.Err.toStdString();
    // Nothing is created and nothing removed: no half-filled folder and no staging entry beside
    // it.
    EXPECT_EQ(Snapshot(), Before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnpackRefuses,
    ::testing::Values(
        TBadFolder{"FolderNotEmpty",
                   [](const FolderForm &T) {
                       // The folder holds only one hidden, empty file, yet it counts as not empty.
                       QDir().mkdir(T.Path("folder"));
                       ASSERT_TRUE(WriteBytes(T.Path("folder/.keep"), ""));
                   },
                   2, "folder: is not empty"},
        TBadFolder{"FolderIsAFile", [](const FolderForm &T) { ASSERT_TRUE(WriteBytes(T.Path("folder"), "x")); }, 2,
                   "folder: is not a folder"},
        TBadFolder{"FloorsTooShort",
                   [](const FolderForm &T) { ASSERT_TRUE(WriteBytes(T.Path("FLOORS"), QByteArray(1000, 0))); }, 1,
                   "FLOORS: too short: 1000 bytes"},
        TBadFolder{"FloorsMissing", [](const FolderForm &T) { QFile::remove(T.Path("FLOORS")); }, 1,
                   "FLOORS: does not exist"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FolderForm, UnpackFillsAnEmptyFolderAndMakesNoOtherEntry)
{
    // An existing empty folder is filled in place, not refused.
    ASSERT_TRUE(QDir().mkdir(Path("folder")));
    // Named with a trailing slash, as a shell completes it.
    const TRun Result = Run({u"unpack"_s, u"FLOORS"_s, u"folder/"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();
    EXPECT_EQ(QDir(Path("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              2 * SlotCount + 2);
    // No staging folder is left beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({u"FLOORS"_s, u"folder"_s}));
    // Pack also takes the trailing slash.
    const TRun Packed = Run({u"pack"_s, u"folder/"_s, u"PACKED"_s});
    ASSERT_EQ(Packed.Exit, 0) << Packed.Err.toStdString();
    // The fixture's FLOORS comes back byte for byte.
    EXPECT_EQ(ReadBytes(Path("PACKED")), ReadBytes(Path("FLOORS")));
}

// ---- import options --------------------------------------------------------

TEST_F(FolderForm, ImportAtlasDithersEachTileOnItsOwn)
{
    // Grey 160 throughout, with two probes of grey 60 at the edges of tile 0
    // (see DitherProbes for the shares). The one at (63, 20), on a row that
    // runs left to right, would pass 26 to (64, 20) and 4 to (64, 21) in tile
    // 1; the one at (30, 63), on a row that runs right to left, would pass 11,
    // 19 and 4 to row 64, in tile 8. Dithered tile by tile, those shares fall
    // off the tile's edge, tiles 1 and 8 stay grey 160, and in tile 0 only the
    // neighbours within it take theirs.
    ASSERT_TRUE(WriteBytes(Path("dither.pal"), DitherPaletteFile()));
    // 512 by 512 holds 8 by 8 tiles of 64. Tile 1 starts at x 64 and tile 8 at y 64, so (64, 20)
    // is in tile 1 and (30, 64) in tile 8.
    QImage Atlas(512, 512, QImage::Format_RGB888);
    Atlas.fill(qRgb(160, 160, 160));
    // Each entry gives X, Y, the grey set in the atlas and the grey expected after dithering. The
    // two entries of grey 60 are the probes; the others are neighbours within tile 0 that take
    // their shares.
    const TDitherPixel Tile0[] = {
        {63, 20, 60, 0}, {62, 21, 161, 172}, {63, 21, 161, 180}, // 3/16 behind, below; 5/16 below
        {30, 63, 60, 0}, {29, 63, 162, 188},                     // 7/16 ahead, to the left
    };
    for (const TDitherPixel &Pixel : Tile0)
        Atlas.setPixel(Pixel.X, Pixel.Y, qRgb(Pixel.Picture, Pixel.Picture, Pixel.Picture));
    ASSERT_TRUE(Atlas.save(Path("atlas.png")));
    const QByteArray Before = ReadBytes(Path("FLOORS"));
    // Writes into FLOORS itself, with dither.pal as the palette.
    const TRun Result = Run({u"import-atlas"_s, u"FLOORS"_s, u"atlas.png"_s, u"--dither"_s, u"-p"_s, u"dither.pal"_s});
    ASSERT_EQ(Result.Exit, 0) << Result.Err.toStdString();

    // Every byte of a plain slot, levels 1-3 included, is the entry for grey 160, since an even
    // grey tile gives the same grey at every level.
    TSlotPixels Grey{};
    Grey.fill(static_cast<std::uint8_t>(DitherEntry(160)));
    // Slot 0 starts from the plain grey slot and then takes the probes, their neighbours and the
    // level pixels below them.
    TSlotPixels Expected0 = Grey;
    for (const TDitherPixel &Pixel : Tile0)
        Expected0[PixelAddress(0, Pixel.X, Pixel.Y)] = static_cast<std::uint8_t>(DitherEntry(Pixel.Drawn));
    // Levels 1-3 below the probes, as in DitherSlot:
    //   level 1 (31, 10): 160, 0, 172, 180 -> 128; (15, 31): 160, 160, 0, 160
    //     -> 120, closest 128; (14, 31): 160, 160, 160, 188 -> 167, closest 168
    //   level 2 (15, 5): 160, 128, 160, 160 -> 152; (7, 15): 160, 160, 168,
    //     128 -> 154, a tie: 152
    //   level 3 (7, 2) and (3, 7): 160, 160, 160, 152 -> 158, a tie: 156
    const struct {
        // The level, the position in that level and the grey expected there.
        int Level, X, Y, Grey;
    } Mips[] = {{1, 31, 10, 128}, {1, 15, 31, 128}, {1, 14, 31, 168}, {2, 15, 5, 152},
                {2, 7, 15, 152},  {3, 7, 2, 156},   {3, 3, 7, 156}};
    for (const auto &Mip : Mips)
        Expected0[PixelAddress(Mip.Level, Mip.X, Mip.Y)] = static_cast<std::uint8_t>(DitherEntry(Mip.Grey));

    // Slots 1 to SlotCount - 1 are all plain grey, tiles 1 and 8 included.
    QByteArray Expected = WithSlotPixels(Before, 0, Expected0);
    for (int i = 1; i < SlotCount; ++i)
        Expected = WithSlotPixels(Expected, i, Grey);
    const QByteArray Written = ReadBytes(Path("FLOORS"));
    // Slots 0, 1 and 8 are compared first, so a failure names the slot a share leaked into. The
    // whole-file check then covers flags, trailers and every other slot.
    for (int i : {0, 1, 8})
        EXPECT_EQ(Written.mid(FlagBytes + i * SlotRecordBytes, SlotPixelBytes),
                  Expected.mid(FlagBytes + i * SlotRecordBytes, SlotPixelBytes))
            << "slot " << i;
    EXPECT_EQ(Written, Expected);
}

TEST_F(FolderForm, OptionsGoOnlyWhereTheyMeanSomething)
{
    // The atlas is written before the snapshot, so only the refused runs are checked for writes.
    ASSERT_TRUE(RandomPicture(512, 512, 15).save(Path("atlas.png")));
    const auto Before = Snapshot();
    // A whole atlas scaled into each tile would make no sense.
    EXPECT_EQ(Run({u"import-atlas"_s, u"FLOORS"_s, u"atlas.png"_s, u"--fit"_s}).Exit, 2);
    // --dither means nothing to unpack and --fit nothing to mirror; each such pairing exits 2.
    EXPECT_EQ(Run({u"unpack"_s, u"FLOORS"_s, u"folder"_s, u"--dither"_s}).Exit, 2);
    EXPECT_EQ(Run({u"mirror"_s, u"FLOORS"_s, u"3"_s, u"--fit"_s}).Exit, 2);
    // None of the three refused runs wrote anything.
    EXPECT_EQ(Snapshot(), Before);

    // --help on a subcommand exits 0 and prints that subcommand's usage on standard output.
    const TRun Pack = Run({u"pack"_s, u"--help"_s});
    EXPECT_EQ(Pack.Exit, 0);
    EXPECT_TRUE(Pack.Out.startsWith(u"Usage: vorrel-floors pack [options] DIR FLOORS"_s)) << Pack.Out.toStdString();
    EXPECT_TRUE(Pack.Out.contains(u"--fit"_s) && Pack.Out.contains(u"--dither"_s) && Pack.Out.contains(u"--palette"_s));
    const TRun Unpack = Run({u"unpack"_s, u"--help"_s});
    EXPECT_TRUE(Unpack.Out.startsWith(u"Usage: vorrel-floors unpack [options] FLOORS DIR"_s))
        << Unpack.Out.toStdString();
    // Unpack's help must not offer an option that unpack refuses.
    EXPECT_FALSE(Unpack.Out.contains(u"--dither"_s));
    const TRun Import = Run({u"import"_s, u"--help"_s});
    EXPECT_TRUE(Import.Out.contains(u"--fit"_s) && Import.Out.contains(u"--dither"_s));
    const TRun Overall = Run({u"--help"_s});
    // The general help lists each subcommand on its own line, indented by two spaces.
    EXPECT_TRUE(Overall.Out.contains(u"\n  unpack [options] FLOORS DIR"_s)) << Overall.Out.toStdString();
    EXPECT_TRUE(Overall.Out.contains(u"\n  pack [options] DIR FLOORS"_s));
}

} // namespace
