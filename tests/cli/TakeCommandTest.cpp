// vorrel-floors take through the real executable: slot ranges landing at the
// same numbers or from --at onward, source palettes equal to the target's or
// not, and every refusal leaving every file as it was.
#include "ToolTestSupport.h"

#include <QFile>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The default palette with its entries in reverse order: every colour there, at another number.
QByteArray ReversedPaletteFile()
{
    // Each entry's three channels are divided by 4 to make the 6-bit values a .pal file holds,
    // written from entry PaletteSize - 1 down to entry 0, so every default colour sits at a
    // different index than in the default palette.
    QByteArray Bytes;
    for (int Entry = PaletteSize - 1; Entry >= 0; --Entry)
        for (int Channel = 0; Channel < 3; ++Channel)
            Bytes.append(static_cast<char>(DefaultPalette[Entry][Channel] / 4));
    return Bytes;
}

// The same 6-bit scaling, in the default order, so that passing this file as --source-palette
// names a palette equal to the target's.
QByteArray DefaultPaletteFile()
{
    QByteArray Bytes;
    for (const auto &Entry : DefaultPalette)
        for (const std::uint8_t Channel : Entry)
            Bytes.append(static_cast<char>(Channel / 4));
    return Bytes;
}

// Source slots First to Last land at target slots At onward, First + k going to At + k; when the
// options have no --at, At equals First.
struct TTakeCase {
    const char *Name;
    QStringList Options; // before SOURCE SLOTS FLOORS
    QString Slots;
    int First, Last, At;
    bool Matched; // the source's colours differ from the target's
};

// BothPalettesTheSame expects no remapping even though both palettes are the reversed one: only a
// difference between the source palette and the target palette leads to matching.
const TTakeCase TakeCases[] = {
    {"OneSlot", {}, u"7"_s, 7, 7, 7, false},
    {"RangeAtOtherSlots", {u"--at"_s, u"40"_s}, u"10-12"_s, 10, 12, 40, false},
    {"All", {}, u"all"_s, 0, 63, 0, false},
    {"LastFourToTheStart", {u"--at"_s, u"0"_s}, u"60-63"_s, 60, 63, 0, false},
    {"EndsAtSlot63", {u"--at"_s, u"62"_s}, u"0-1"_s, 0, 1, 62, false},
    {"OtherPaletteMatched", {u"--source-palette"_s, u"reversed.pal"_s, u"--at"_s, u"62"_s}, u"5-6"_s, 5, 6, 62, true},
    {"SamePaletteAsFileKeepsIndices", {u"--source-palette"_s, u"default.pal"_s}, u"9"_s, 9, 9, 9, false},
    {"BothPalettesTheSame",
     {u"--source-palette"_s, u"reversed.pal"_s, u"--palette"_s, u"reversed.pal"_s},
     u"3-4"_s,
     3,
     4,
     3,
     false},
};

// TToolFolder(2) fills FLOORS from seed 2, while SOURCE uses seed 5, so a taken slot and the slot
// it replaces differ.
class TakeCommand : public TToolFolder, public ::testing::WithParamInterface<TTakeCase> {
public:
    TakeCommand()
        : TToolFolder(2)
    {
    }
    void SetUp() override
    {
        TToolFolder::SetUp();
        ASSERT_TRUE(WriteBytes(Path("SOURCE"), RandomFloors(5)));
        ASSERT_TRUE(WriteBytes(Path("reversed.pal"), ReversedPaletteFile()));
        ASSERT_TRUE(WriteBytes(Path("default.pal"), DefaultPaletteFile()));
    }
};

// The byte of the reversed palette whose colour the default palette holds at 100 alone.
constexpr std::uint8_t ReversedOf100 = 155;

TEST_P(TakeCommand, LandsEverySlotWhole)
{
    const TTakeCase &Case = GetParam();
    // Each case runs twice: once writing FLOORS in place, and once with -o OUT, where FLOORS must
    // keep its bytes.
    for (const bool ToOutput : {false, true}) {
        SCOPED_TRACE(ToOutput ? "with -o" : "in place");
        // FLOORS and OUT are reset on each pass, so the in-place pass's changes never reach the -o
        // pass and OUT holds only what this run wrote.
        ASSERT_TRUE(WriteBytes(Path("FLOORS"), RandomFloors(2)));
        QFile::remove(Path("OUT"));
        const auto Before = std::make_unique<TFloorSet>(ReadSet(Path("FLOORS")));
        const auto Source = std::make_unique<TFloorSet>(ReadSet(Path("SOURCE")));
        QStringList Arguments = QStringList{u"take"_s} + Case.Options;
        if (ToOutput)
            Arguments << u"-o"_s << u"OUT"_s;
        Arguments << u"SOURCE"_s << Case.Slots << u"FLOORS"_s;
        const TRun Run = this->Run(Arguments);
        ASSERT_EQ(Run.Exit, 0) << Run.Err.toStdString();
        EXPECT_TRUE(Run.Err.isEmpty()) << Run.Err.toStdString();
        // The source is only read, in both passes.
        EXPECT_EQ(ReadBytes(Path("SOURCE")), RandomFloors(5));
        if (ToOutput) {
            EXPECT_EQ(ReadBytes(Path("FLOORS")), RandomFloors(2));
        }
        const auto After = std::make_unique<TFloorSet>(ReadSet(Path(ToOutput ? "OUT" : "FLOORS")));

        int Checked155 = 0;
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            // From maps a target slot back to its source slot; with RangeAtOtherSlots (10-12 at
            // 40), slot 41 gives 11, while slot 43 gives 13, past Last, and is left alone like
            // every slot below At.
            const int From = Slot - Case.At + Case.First;
            if (Slot < Case.At || From > Case.Last) {
                EXPECT_EQ(After->Textures[Slot].Pixels, Before->Textures[Slot].Pixels) << "slot " << Slot;
                EXPECT_EQ(After->Textures[Slot].Trailer, Before->Textures[Slot].Trailer) << "slot " << Slot;
                EXPECT_EQ(After->Flags[Slot], Before->Flags[Slot]) << "slot " << Slot;
                continue;
            }
            // Trailer and flags are copied as they are, even when the pixels are remapped.
            EXPECT_EQ(After->Textures[Slot].Trailer, Source->Textures[From].Trailer) << "slot " << Slot;
            EXPECT_EQ(After->Flags[Slot], Source->Flags[From]) << "slot " << Slot;
            const TSlotPixels &Was = Source->Textures[From].Pixels;
            const TSlotPixels &Now = After->Textures[Slot].Pixels;
            if (!Case.Matched) {
                EXPECT_EQ(Now, Was) << "slot " << Slot;
                continue;
            }
            // Every level, by the colour of each pixel in the source's palette.
            EXPECT_NE(Now, Was);
            // Only bytes equal to ReversedOf100 are checked, since each has exactly one expected
            // result, 100.
            for (int Address = 0; Address < SlotPixelBytes; ++Address)
                if (Was[Address] == ReversedOf100) {
                    ASSERT_EQ(Now[Address], 100) << "slot " << Slot << " byte " << Address;
                    ++Checked155;
                }
        }
        // A matched case must have met at least one such byte, or the check above proved nothing.
        if (Case.Matched) {
            EXPECT_GT(Checked155, 0);
        }
    }
}

// Each instance is named after its case's Name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Ranges, TakeCommand, ::testing::ValuesIn(TakeCases),
                         [](const ::testing::TestParamInfo<TTakeCase> &Info) { return std::string(Info.param.Name); });

// Exit is the code expected: 2 for bad arguments, 1 for an input that cannot be read or used. Says
// is text that the one-line message must contain.
struct TRefusal {
    const char *Name;
    QStringList Arguments; // after "take"
    int Exit;
    const char *Says;
};

// RunsPast63 needs target slots 61 to 64, and AllFromAnotherSlot, with 64 slots starting at 1,
// also ends at 64; both overrun slot 63 by one.
const TRefusal Refusals[] = {
    {"RunsPast63", {u"--at"_s, u"61"_s, u"SOURCE"_s, u"60-63"_s, u"FLOORS"_s}, 2, "past slot 63"},
    {"AllFromAnotherSlot", {u"--at"_s, u"1"_s, u"SOURCE"_s, u"all"_s, u"FLOORS"_s}, 2, "past slot 63"},
    {"Backwards", {u"SOURCE"_s, u"12-10"_s, u"FLOORS"_s}, 2, "backwards"},
    {"SlotTooLarge", {u"SOURCE"_s, u"64"_s, u"FLOORS"_s}, 2, "'64'"},
    {"RangeEndTooLarge", {u"SOURCE"_s, u"3-64"_s, u"FLOORS"_s}, 2, "'3-64'"},
    {"NotASlot", {u"SOURCE"_s, u"x"_s, u"FLOORS"_s}, 2, "'x'"},
    {"OpenRange", {u"SOURCE"_s, u"3-"_s, u"FLOORS"_s}, 2, "'3-'"},
    {"AtTooLarge", {u"--at"_s, u"64"_s, u"SOURCE"_s, u"3"_s, u"FLOORS"_s}, 2, "--at"},
    {"SourceIsTheFileWritten", {u"FLOORS"_s, u"3"_s, u"FLOORS"_s}, 2, "both the input and the output"},
    {"OutputIsTheSource", {u"-o"_s, u"SOURCE"_s, u"SOURCE"_s, u"3"_s, u"FLOORS"_s}, 2, "both the input and the output"},
    {"OutputIsThePalette",
     {u"--source-palette"_s, u"reversed.pal"_s, u"-o"_s, u"reversed.pal"_s, u"SOURCE"_s, u"3"_s, u"FLOORS"_s},
     2,
     "both the input and the output"},
    {"MissingSlots", {u"SOURCE"_s}, 2, "missing"},
    {"SourceMissing", {u"NOSUCH"_s, u"3"_s, u"FLOORS"_s}, 1, "NOSUCH"},
    {"SourceTooShort", {u"short"_s, u"3"_s, u"FLOORS"_s}, 1, "short"},
    {"FloorsMissing", {u"SOURCE"_s, u"3"_s, u"NOSUCH"_s}, 1, "NOSUCH"},
    {"SourcePaletteMissing", {u"--source-palette"_s, u"none.pal"_s, u"SOURCE"_s, u"3"_s, u"FLOORS"_s}, 1, "none.pal"},
};

// No SetUp override: TToolFolder::SetUp writes FLOORS, and the test body writes the rest.
class TakeRefusal : public TToolFolder, public ::testing::WithParamInterface<TRefusal> {
public:
    TakeRefusal()
        : TToolFolder(2)
    {
    }
};

TEST_P(TakeRefusal, ExitsWithOneLineAndWritesNothing)
{
    const TRefusal &Case = GetParam();
    ASSERT_TRUE(WriteBytes(Path("SOURCE"), RandomFloors(5)));
    // A file of 1000 bytes, which SourceTooShort expects the tool to refuse.
    ASSERT_TRUE(WriteBytes(Path("short"), QByteArray(1000, '\x07')));
    ASSERT_TRUE(WriteBytes(Path("reversed.pal"), ReversedPaletteFile()));
    // The snapshot is taken after every input is written, so any difference afterwards comes from
    // the tool alone.
    const auto Before = SnapshotFolder(Dir.path());
    const TRun Run = this->Run(QStringList{u"take"_s} + Case.Arguments);
    EXPECT_EQ(Run.Exit, Case.Exit) << Run.Err.toStdString();
    // Exactly one newline: the refusal is a single line on standard error.
    EXPECT_EQ(Run.Err.count(u'\n'), 1) << Run.Err.toStdString();
    EXPECT_TRUE(Run.Err.contains(QString::fromUtf8(Case.Says))) << Run.Err.toStdString();
    EXPECT_EQ(SnapshotFolder(Dir.path()), Before);
}

INSTANTIATE_TEST_SUITE_P(Refusals, TakeRefusal, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<TRefusal> &Info) { return std::string(Info.param.Name); });

} // namespace
