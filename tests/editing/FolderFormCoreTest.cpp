// The parts of pack that judge outside input, in process: the manifest
// reader's refusals, and how one slot is built from its two pictures when a
// paint program has saved them again.

#include "FolderForm.h"
#include "FolderSlots.h"
#include "Imaging.h"
#include "IndexedPng.h"
#include "Manifest.h"
#include "Palette.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// floors.json as unpack writes it for a set of slots numbered by their flags.
QByteArray UnpackedManifest()
{
    static const QByteArray Text = [] {
        TFloorSet Set;
        for (int i = 0; i < SlotCount; ++i)
            Set.Flags[i] = static_cast<std::uint8_t>(i);
        TPalette Palette;
        ResetPalette(Palette);
        QTemporaryDir Dir;
        TFolderError Error;
        EXPECT_TRUE(UnpackToFolder(Set, Palette, Dir.filePath(u"out"_s), &Error)) << Error.Message.toStdString();
        QFile File(Dir.filePath(u"out/floors.json"_s));
        EXPECT_TRUE(File.open(QIODevice::ReadOnly));
        return File.readAll();
    }();
    return Text;
}

QByteArray InsertAfter(QByteArray Text, const QByteArray &After, const QByteArray &Insert)
{
    const qsizetype At = Text.indexOf(After);
    return At < 0 ? Text : Text.insert(At + After.size(), Insert);
}

// Drops every line that holds Key.
QByteArray WithoutKey(const QByteArray &Text, const QByteArray &Key)
{
    QByteArray Out;
    for (const QByteArray &Line : Text.split('\n'))
        if (!Line.contains("\"" + Key + "\""))
            Out += Line + '\n';
    return Out;
}

struct TManifestCase {
    const char *Name;
    std::function<QByteArray(const QByteArray &)> Edit;
    const char *Refusal; // after "f.json: "; empty when the text is accepted
};

class ManifestText : public ::testing::TestWithParam<TManifestCase> {};

TEST_P(ManifestText, IsJudgedOnItsRawText)
{
    const QByteArray Text = GetParam().Edit(UnpackedManifest());
    TManifestEntries Entries;
    const std::optional<QString> Refusal = ParseManifest(Text, u"f.json"_s, Entries);
    const QString Expected = QString::fromUtf8(GetParam().Refusal);
    if (Expected.isEmpty()) {
        EXPECT_FALSE(Refusal) << Refusal->toStdString();
        EXPECT_EQ(Entries[63].Flag, 63);
    } else {
        ASSERT_TRUE(Refusal);
        EXPECT_EQ(*Refusal, u"f.json: "_s + Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestText,
    ::testing::Values(
        // The same key in every slot block is no repetition.
        TManifestCase{"AsUnpacked", [](const QByteArray &T) { return T; }, ""},
        TManifestCase{"KeyTwiceInTheLastBlock",
                      [](const QByteArray &T) { return InsertAfter(T, "\"slot\": 63,\n", "\"trailer\": 1,\n"); },
                      "slots[63]: trailer: given twice"},
        TManifestCase{
            "KeyTwiceInsideAValue",
            [](const QByteArray &T) { return InsertAfter(T, "\"slots\": [", "{\"flag\": {\"a\": 1, \"a\": 2}},"); },
            "slots[0]: flag: a: given twice"},
        TManifestCase{"UnknownKeyWithANewLine",
                      [](const QByteArray &T) { return InsertAfter(T, "{", "\"a\\nb\": 1,"); },
                      "unknown key \"a\\nb\""},
        TManifestCase{"UnknownKeyWithAnUnprintableCharacter",
                      [](const QByteArray &T) { return InsertAfter(T, "{", "\"a\x7F\": 1,"); },
                      "unknown key \"a\\u007f\""},
        TManifestCase{"BlocksOfAnOlderFolderWithoutColours",
                      [](const QByteArray &T) { return WithoutKey(WithoutKey(T, "level0colours"), "mipscolours"); },
                      ""},
        TManifestCase{"OneColourHashWithoutTheOther", [](const QByteArray &T) { return WithoutKey(T, "mipscolours"); },
                      "slot 0: mipscolours: missing"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// ---- one slot from its pictures ---------------------------------------------

// In the built-in palette index 128 shows the colour of index 2, and a colour
// search always picks 2. The slot as unpacked is all 128, so its levels are
// no rebuild of its level 0 (a rebuild would give 2).
constexpr std::uint8_t Twin = 128;
constexpr std::uint8_t LowerTwin = 2;
constexpr std::uint8_t Painted = 40;
constexpr std::uint8_t PaintedLevels = 41;

class OneSlot : public ::testing::Test {
public:
    TPalette Palette;
    TFloorTexture Unpacked;

    void SetUp() override
    {
        ResetPalette(Palette);
        ASSERT_EQ(qRgb(Palette.Red[Twin], Palette.Green[Twin], Palette.Blue[Twin]),
                  qRgb(Palette.Red[LowerTwin], Palette.Green[LowerTwin], Palette.Blue[LowerTwin]));
        Unpacked.Pixels.fill(Twin);
    }

    QImage Indexed(int Width, int Height, std::uint8_t Index) const
    {
        QImage Picture = MakeIndexedImage(Width, Height, Palette);
        Picture.fill(Index);
        return Picture;
    }

    QImage Rgb(int Width, int Height, std::uint8_t Index) const
    {
        QImage Picture(Width, Height, QImage::Format_RGB888);
        Picture.fill(qRgb(Palette.Red[Index], Palette.Green[Index], Palette.Blue[Index]));
        return Picture;
    }
};

bool AllOf(const TSlotPixels &Pixels, int First, int Last, std::uint8_t Index)
{
    return std::all_of(Pixels.begin() + First, Pixels.begin() + Last, [Index](std::uint8_t I) { return I == Index; });
}

TEST_F(OneSlot, UnchangedExactPicturesGiveTheSlotBack)
{
    TSlotPixels Pixels{};
    const TSlotTaking Taking = BuildSlot(Pixels, Indexed(64, 64, Twin), Indexed(56, 32, Twin),
                                         SlotEntryOf(Unpacked, 0, Palette), Palette, {});
    EXPECT_EQ(Pixels, Unpacked.Pixels);
    EXPECT_EQ(Taking.Level0, TPictureTaking::Exact);
    EXPECT_EQ(Taking.Levels, TPictureTaking::Exact);
}

struct TSlotCase {
    const char *Name;
    bool Level0Rgb;
    std::uint8_t Level0Index;
    bool LevelsRgb;
    std::uint8_t LevelsIndex;
    bool OlderManifest; // a block without colour hashes
    std::uint8_t ExpectedLevel0;
    std::uint8_t ExpectedLevels;
};

class SlotFromPictures : public OneSlot, public ::testing::WithParamInterface<TSlotCase> {};

TEST_P(SlotFromPictures, JudgesEditsByColour)
{
    const TSlotCase &Case = GetParam();
    TSlotEntry Entry = SlotEntryOf(Unpacked, 0, Palette);
    if (Case.OlderManifest) {
        Entry.Level0ColoursHash.clear();
        Entry.MipsColoursHash.clear();
    }
    const QImage Level0 = Case.Level0Rgb ? Rgb(64, 64, Case.Level0Index) : Indexed(64, 64, Case.Level0Index);
    const QImage Levels = Case.LevelsRgb ? Rgb(56, 32, Case.LevelsIndex) : Indexed(56, 32, Case.LevelsIndex);
    TSlotPixels Pixels{};
    const TSlotTaking Taking = BuildSlot(Pixels, Level0, Levels, Entry, Palette, {});
    EXPECT_TRUE(AllOf(Pixels, 0, 4096, Case.ExpectedLevel0));
    EXPECT_TRUE(AllOf(Pixels, 4096, SlotPixelBytes, Case.ExpectedLevels))
        << "level 1 starts with " << int(Pixels[4096]);
    EXPECT_EQ(Taking.Level0, Case.Level0Rgb ? TPictureTaking::NoPalette : TPictureTaking::Exact);
    EXPECT_EQ(Taking.Levels, Case.LevelsRgb ? TPictureTaking::NoPalette : TPictureTaking::Exact);
}

// A uniform level 0 of index 40, which no other entry shares, rebuilds into
// uniform levels of 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotFromPictures,
    ::testing::Values(
        // A paint program swapped the levels' index for its twin and level 0
        // was repainted: the levels are no edit, so they follow level 0.
        TSlotCase{"TwinLevelsFollowANewLevel0", false, Painted, false, LowerTwin, false, Painted, Painted},
        TSlotCase{"RgbLevelsFollowANewLevel0", true, Painted, true, Twin, false, Painted, Painted},
        // Repainted levels are kept, whatever level 0 became.
        TSlotCase{"RepaintedLevelsAreKept", false, Painted, false, PaintedLevels, false, Painted, PaintedLevels},
        // Saved again, nothing painted: the colours stay; the indices read are
        // the lower twins, and nothing is rebuilt.
        TSlotCase{"ResavedAsRgb", true, Twin, true, Twin, false, LowerTwin, LowerTwin},
        // Without colour hashes only the indices can tell, and twins look edited.
        TSlotCase{"OlderManifestJudgesByIndices", false, Painted, false, LowerTwin, true, Painted, LowerTwin}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// A paint program may hand back any kind of picture; the colours it shows are
// what count, however the reader stores them.
struct TFormatCase {
    const char *Name;
    QImage::Format Format;
};

class ColoursInAnyFormat : public OneSlot, public ::testing::WithParamInterface<TFormatCase> {};

TEST_P(ColoursInAnyFormat, UnpaintedLevelsFollowAndPaintedOnesAreKept)
{
    const QImage::Format Format = GetParam().Format;
    const TSlotEntry Entry = SlotEntryOf(Unpacked, 0, Palette);
    const QImage Level0 = Rgb(64, 64, Painted).convertToFormat(Format);
    for (const auto &[LevelsIndex, Expected] : {std::pair{Twin, Painted}, std::pair{PaintedLevels, PaintedLevels}}) {
        const QImage Levels = Rgb(56, 32, LevelsIndex).convertToFormat(Format);
        ASSERT_EQ(Levels.format(), Format);
        TSlotPixels Pixels{};
        BuildSlot(Pixels, Level0, Levels, Entry, Palette, {});
        EXPECT_TRUE(AllOf(Pixels, 0, 4096, Painted));
        EXPECT_TRUE(AllOf(Pixels, 4096, SlotPixelBytes, Expected))
            << "levels of index " << int(LevelsIndex) << ": level 1 starts with " << int(Pixels[4096]);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ColoursInAnyFormat,
                         ::testing::Values(TFormatCase{"Rgb32", QImage::Format_RGB32},
                                           TFormatCase{"Argb32", QImage::Format_ARGB32},
                                           TFormatCase{"Argb32Premultiplied", QImage::Format_ARGB32_Premultiplied},
                                           TFormatCase{"Rgb888", QImage::Format_RGB888},
                                           TFormatCase{"Rgba64", QImage::Format_RGBA64},
                                           TFormatCase{"Indexed8", QImage::Format_Indexed8}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
