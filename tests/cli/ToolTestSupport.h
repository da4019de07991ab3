#pragma once

// Shared by the tests that run the real vorrel-floors: starting it in a
// scratch folder, recording that folder, and the random inputs they feed it.

#include "FloorSet.h"
#include "Palette.h"
#include "TestFiles.h"
#include "TestSystem.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

struct TRun {
    int Exit = -1; // -1 when the tool crashed or never finished
    QString Out;
    QString Err;
};

// How the tool is run besides its arguments.
struct TRunAs {
    QString StdoutFile;                  // where standard output goes, when not to the test
    bool Unprivileged = false;           // as the user nobody when the tests run as root
    std::uint64_t AddressSpaceBytes = 0; // the most address space the tool may take; 0 for no limit
};

// As the user nobody, so that permission bits count even when the tests run as root.
inline TRunAs AsNobody()
{
    TRunAs As;
    As.Unprivileged = true;
    return As;
}

// Starts Program in Process, set up by the caller, and waits up to two minutes for its end.
inline TRun RunToEnd(QProcess &Process, const QString &Program, const QStringList &Arguments)
{
    Process.start(Program, Arguments);
    TRun Result;
    if (!Process.waitForFinished(120000)) {
        Process.kill();
        Process.waitForFinished();
        return Result;
    }
    Result.Exit = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    Result.Out = QString::fromLocal8Bit(Process.readAllStandardOutput());
    Result.Err = QString::fromLocal8Bit(Process.readAllStandardError());
    return Result;
}

// Runs the tool with Folder as its working folder, as a script would.
inline TRun RunTool(const QString &Folder, const QStringList &Arguments, const TRunAs &As = {})
{
    QProcess Process;
    Process.setWorkingDirectory(Folder);
    if (!As.StdoutFile.isEmpty())
        Process.setStandardOutputFile(As.StdoutFile);
    if (As.Unprivileged || As.AddressSpaceBytes != 0)
        Process.setChildProcessModifier([As] {
            if (As.AddressSpaceBytes != 0)
                LimitAddressSpaceInChild(As.AddressSpaceBytes);
            if (As.Unprivileged)
                BecomeNobodyInChild();
        });
    if (!As.Unprivileged)
        return RunToEnd(Process, QStringLiteral(VORREL_FLOORS_TOOL), Arguments);
    const QString Program = ProgramForNobody(QStringLiteral(VORREL_FLOORS_TOOL));
    EXPECT_FALSE(Program.isEmpty()) << "no copy of the tool could be made for the user nobody";
    return RunToEnd(Process, Program, Arguments);
}

// Every entry under Folder, hidden ones included, with the bytes of each
// file: a failed command must leave this exactly as it was.
inline QMap<QString, QByteArray> SnapshotFolder(const QString &Folder)
{
    QMap<QString, QByteArray> Entries;
    QDirIterator It(Folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Entry = It.next();
        const QFileInfo Info(Entry);
        Entries.insert(QDir(Folder).relativeFilePath(Entry),
                       Info.isFile() ? ReadBytes(Entry) : QByteArray("<not a file>"));
    }
    return Entries;
}

inline QImage RandomPicture(int Width, int Height, unsigned Seed)
{
    std::mt19937 Random(Seed);
    QImage Picture(Width, Height, QImage::Format_RGB888);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Picture.setPixel(x, y, qRgb(Random() & 255, Random() & 255, Random() & 255));
    return Picture;
}

// A file whose every byte is random: levels 1-3 match no rebuild, and flags
// and trailers take every value.
inline QByteArray RandomFloors(unsigned Seed)
{
    std::mt19937 Random(Seed);
    QByteArray Bytes(FloorsFileBytes, Qt::Uninitialized);
    for (auto &Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

// The PNG chunk of Type with Data, its CRC right unless told otherwise.
inline QByteArray PngChunk(const QByteArray &Type, const QByteArray &Data, bool GoodCrc = true)
{
    QByteArray Chunk;
    const auto Put32 = [&Chunk](quint32 Value) {
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            Chunk.append(static_cast<char>((Value >> Shift) & 0xFF));
    };
    Put32(static_cast<quint32>(Data.size()));
    Chunk.append(Type).append(Data);
    // CRC-32 of type and data, as PNG defines it.
    quint32 Crc = 0xFFFFFFFFu;
    for (const char Byte : Type + Data) {
        Crc ^= static_cast<quint8>(Byte);
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    Put32(~Crc ^ (GoodCrc ? 0u : 1u));
    return Chunk;
}

// A scratch folder where the tool runs, holding FLOORS of random bytes from
// FloorsSeed, and the default palette to judge what the tool writes by.
class TToolFolder : public ::testing::Test {
public:
    QTemporaryDir Dir;
    TPalette Default;

    explicit TToolFolder(unsigned FloorsSeed)
        : FloorsSeed(FloorsSeed)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ResetPalette(Default);
        ASSERT_TRUE(WriteBytes(Path("FLOORS"), RandomFloors(FloorsSeed)));
    }

    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    QString Path(const char *Name) const { return Path(QString::fromUtf8(Name)); }
    TRun Run(const QStringList &Arguments) const { return RunTool(Dir.path(), Arguments); }

private:
    unsigned FloorsSeed;
};

inline TFloorSet ReadSet(const QString &Path)
{
    TFloorSet Set;
    EXPECT_TRUE(Set.ReadFloors(Path)) << Path.toStdString();
    return Set;
}

// ---- slots whose every byte is worked out by hand ---------------------------
//
// The results below come from the rules, worked through on paper, never from
// the program's own functions: a fault in the import, the mirror, the mip
// averages or the dithering then shows as a difference.

struct THandColour {
    int Red, Green, Blue;
};

// The hand palette: these nine entries, then yellow (252, 252, 0) in every
// other entry, far from all the colours the hand cases meet.
inline constexpr std::array<THandColour, 9> HandColours{{
    {0, 0, 0},       // 0 black
    {252, 252, 252}, // 1 white
    {252, 0, 0},     // 2 red
    {0, 252, 0},     // 3 green
    {0, 0, 252},     // 4 blue
    {124, 124, 124}, // 5 grey
    {128, 128, 128}, // 6 grey, as far from 126 as entry 5, which wins the tie
    {64, 64, 64},    // 7 dark grey
    {188, 188, 188}, // 8 light grey
}};

// A .pal file: 256 entries of 6-bit red, green, blue.
inline QByteArray PalFile(const std::array<THandColour, PaletteSize> &Entries)
{
    QByteArray Bytes;
    for (const THandColour &Entry : Entries) {
        Bytes.append(static_cast<char>(Entry.Red / 4));
        Bytes.append(static_cast<char>(Entry.Green / 4));
        Bytes.append(static_cast<char>(Entry.Blue / 4));
    }
    return Bytes;
}

inline QByteArray HandPaletteFile()
{
    std::array<THandColour, PaletteSize> Entries;
    Entries.fill({252, 252, 0});
    std::copy(HandColours.begin(), HandColours.end(), Entries.begin());
    return PalFile(Entries);
}

// The hand-made level 0 is 8 x 8 blocks of 8 x 8 pixels. A letter names what a
// block holds: one entry throughout (k black, w white, r red, g green, b
// blue), or black and white in a pattern that repeats every two pixels:
//   c checkerboard, white where x + y is odd
//   h rows: odd rows white
//   v columns: odd columns white
//   o one white in four: where x and y are both even
//   t three white in four: black only where x and y are both odd
// No row of blocks reads the same mirrored.
inline constexpr const char *HandBlocks[8] = {
    "rgbkwcvh", "kotrgbww", "bbrcgkvo", "wkhtrrgb", "gcrbkotw", "rrrrgbkc", "vhokwbgr", "tgwbrkcb",
};

inline std::uint8_t HandLevel0(int X, int Y)
{
    const bool White = [&] {
        switch (HandBlocks[Y / 8][X / 8]) {
        case 'c':
            return ((X + Y) & 1) != 0;
        case 'h':
            return (Y & 1) != 0;
        case 'v':
            return (X & 1) != 0;
        case 'o':
            return (X & 1) == 0 && (Y & 1) == 0;
        case 't':
            return (X & 1) == 0 || (Y & 1) == 0;
        default:
            return false;
        }
    }();
    switch (HandBlocks[Y / 8][X / 8]) {
    case 'k':
        return 0;
    case 'w':
        return 1;
    case 'r':
        return 2;
    case 'g':
        return 3;
    case 'b':
        return 4;
    default:
        return White ? 1 : 0;
    }
}

// What every pixel of levels 1-3 over a block becomes. A block of one entry
// stays that entry. Every 2 x 2 square of a patterned block, mirrored or not,
// holds the same mix of black and white, so its level 1 is one entry
// throughout, and so are levels 2 and 3 after it:
//   two of each (c, h, v): grey 126 is as far from 124 as from 128, and the
//     lower index wins: entry 5, grey 124;
//   one white in four (o): 63, closest 64, entry 7;
//   three white in four (t): 189, closest 188, entry 8.
inline std::uint8_t HandBlockMip(char Block)
{
    switch (Block) {
    case 'k':
        return 0;
    case 'w':
        return 1;
    case 'r':
        return 2;
    case 'g':
        return 3;
    case 'b':
        return 4;
    case 'o':
        return 7;
    case 't':
        return 8;
    default:
        return 5;
    }
}

// The slot the hand palette gives for the hand-made level 0, mirrored left to
// right or not, with levels 1-3 rebuilt.
inline TSlotPixels HandSlot(bool Mirrored)
{
    TSlotPixels Pixels{};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Pixels[PixelAddress(0, x, y)] = HandLevel0(Mirrored ? 63 - x : x, y);
    for (int Level = 1; Level < MipLevelCount; ++Level) {
        const int Side = MipLevels[Level].Side;
        const int BlockSide = Side / 8;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const int Column = x / BlockSide;
                Pixels[PixelAddress(Level, x, y)] = HandBlockMip(
                    HandBlocks[y / BlockSide][Mirrored ? 7 - Column : Column]);
            }
    }
    return Pixels;
}

// The hand-made level 0 drawn in the hand palette's colours, each channel
// off by up to 3 (which never changes the closest entry), at Scale pixels per
// pixel; everything right of and below it is red, which an import that took
// more than the corner would show.
inline QImage HandPicture(int Width, int Height, int Scale = 1)
{
    QImage Picture(Width, Height, QImage::Format_RGB888);
    Picture.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 64 * Scale; ++y)
        for (int x = 0; x < 64 * Scale; ++x) {
            const THandColour &Colour = HandColours[HandLevel0(x / Scale, y / Scale)];
            // Scaled pictures are drawn exact, so that every average is too.
            const int Off = Scale == 1 ? (x * 3 + y * 5) % 7 - 3 : 0;
            Picture.setPixel(x, y,
                             qRgb(std::clamp(Colour.Red + Off, 0, 255), std::clamp(Colour.Green - Off, 0, 255),
                                  std::clamp(Colour.Blue + Off, 0, 255)));
        }
    return Picture;
}

// A picture for --fit: 128 x 128, each 2 x 2 square of it the source of one
// pixel of the tile. Over a block of one entry the squares are that colour;
// over a patterned block they hold its black and white at twice the scale,
// so each square holds the same mix as a 2 x 2 square of the level 0 above,
// and the tile is one entry over each block, the one its levels 1-3 get
// (HandBlockMip). Checkerboard blocks use the greys 126 and 127 instead:
// 126.5, rounded half to even, is 126, where entry 5 (124) wins the tie;
// rounded up it would be 127, closest 128, entry 6.
inline QImage HandFitPicture()
{
    QImage Picture(128, 128, QImage::Format_RGB888);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const char Block = HandBlocks[y / 16][x / 16];
            if (Block == 'c') {
                const int Grey = ((x + y) & 1) != 0 ? 127 : 126;
                Picture.setPixel(x, y, qRgb(Grey, Grey, Grey));
                continue;
            }
            // The same pattern one level finer: HandLevel0 of a point in the
            // same block with the square's parities.
            const THandColour &Colour = HandColours[HandLevel0((x / 16) * 8 + (x & 1), (y / 16) * 8 + (y & 1))];
            Picture.setPixel(x, y, qRgb(Colour.Red, Colour.Green, Colour.Blue));
        }
    return Picture;
}

// The slot HandFitPicture gives: every level one entry per block.
inline TSlotPixels HandBlockSlot()
{
    TSlotPixels Pixels{};
    for (int Level = 0; Level < MipLevelCount; ++Level) {
        const int Side = MipLevels[Level].Side;
        const int BlockSide = Side / 8;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                Pixels[PixelAddress(Level, x, y)] = HandBlockMip(HandBlocks[y / BlockSide][x / BlockSide]);
    }
    return Pixels;
}

// ---- dithering worked by hand -----------------------------------------------
//
// The dither palette: entry 0 black, entries 1-32 the greys 128, 132, ... 252,
// every other entry red (252, 0, 0). Grey 160 is entry 9.
inline QByteArray DitherPaletteFile()
{
    std::array<THandColour, PaletteSize> Entries;
    Entries.fill({252, 0, 0});
    Entries[0] = {0, 0, 0};
    for (int i = 1; i <= 32; ++i)
        Entries[i] = {124 + 4 * i, 124 + 4 * i, 124 + 4 * i};
    return PalFile(Entries);
}

inline constexpr int DitherEntry(int Grey)
{
    return Grey == 0 ? 0 : (Grey - 128) / 4 + 1;
}

// Two probes on grey 160, which the palette holds, so that only they carry an
// error. Each is a grey 60, drawn black (60 is nearer 0 than 128), which
// passes an error of 60 to four neighbours, in sixteenths rounded to whole
// values: 7/16 is 26.25, so 26 to the next pixel along its row; 3/16 is 11.25,
// so 11 behind it in the row below; 5/16 is 18.75, so 19 below; 1/16 is 3.75,
// so 4 ahead of it in the row below. Each neighbour starts at the grey that
// takes its share to a grey of the palette: 162 + 26 = 188, 161 + 11 = 172,
// 161 + 19 = 180, 160 + 4 = 164. So no other error arises, and a share that
// went elsewhere or was swapped with another turns up as another grey.
// Probe A sits on even row 20, which runs left to right; probe B on odd row
// 41, which runs right to left, so its row-ahead is to the left.
struct TDitherPixel {
    int X, Y;
    int Picture; // the grey in the picture
    int Drawn;   // the grey it is drawn with
};
inline constexpr std::array<TDitherPixel, 10> DitherProbes{{
    {10, 20, 60, 0},
    {11, 20, 162, 188}, // ahead
    {9, 21, 161, 172},  // behind, below
    {10, 21, 161, 180}, // below
    {11, 21, 160, 164}, // ahead, below
    {50, 41, 60, 0},
    {49, 41, 162, 188}, // ahead
    {51, 42, 161, 172}, // behind, below
    {50, 42, 161, 180}, // below
    {49, 42, 160, 164}, // ahead, below
}};

// The probes' picture at Scale pixels per pixel.
inline QImage DitherPicture(int Scale = 1)
{
    QImage Picture(64 * Scale, 64 * Scale, QImage::Format_RGB888);
    Picture.fill(qRgb(160, 160, 160));
    for (const TDitherPixel &Probe : DitherProbes)
        for (int y = 0; y < Scale; ++y)
            for (int x = 0; x < Scale; ++x)
                Picture.setPixel(Scale * Probe.X + x, Scale * Probe.Y + y,
                                 qRgb(Probe.Picture, Probe.Picture, Probe.Picture));
    return Picture;
}

// The whole slot the probes give, levels 1-3 rebuilt: each pixel of a level
// is the grey closest to the mean of the four below it (ties to the lower
// entry, the darker grey); everywhere else 160.
//   Level 1 (x, y from level 0's 2x..2x+1, 2y..2y+1):
//     (5, 10): 0, 188, 180, 164 -> 133, closest 132
//     (4, 10): 160, 160, 160, 172 -> 163, closest 164
//     (25, 20): 160, 160, 0, 160 -> 120, closest 128
//     (24, 20): 160, 160, 160, 188 -> 167, closest 168
//     (25, 21): 180, 172, 160, 160 -> 168
//     (24, 21): 160, 164, 160, 160 -> 161, closest 160: no change
//   Level 2: (2, 5): 164, 132, 160, 160 -> 154, a tie: 152
//            (12, 10): 168, 128, 160, 168 -> 156
//   Level 3: (1, 2): 160, 160, 152, 160 -> 158, a tie: 156
//            (6, 5): 156, 160, 160, 160 -> 159, closest 160: no change
inline TSlotPixels DitherSlot()
{
    TSlotPixels Pixels{};
    Pixels.fill(static_cast<std::uint8_t>(DitherEntry(160)));
    for (const TDitherPixel &Probe : DitherProbes)
        Pixels[PixelAddress(0, Probe.X, Probe.Y)] = static_cast<std::uint8_t>(DitherEntry(Probe.Drawn));
    const struct {
        int Level, X, Y, Grey;
    } Mips[] = {
        {1, 5, 10, 132},  {1, 4, 10, 164}, {1, 25, 20, 128}, {1, 24, 20, 168},
        {1, 25, 21, 168}, {2, 2, 5, 152},  {2, 12, 10, 156}, {3, 1, 2, 156},
    };
    for (const auto &Mip : Mips)
        Pixels[PixelAddress(Mip.Level, Mip.X, Mip.Y)] = static_cast<std::uint8_t>(DitherEntry(Mip.Grey));
    return Pixels;
}

// Bytes of a FLOORS image with the pixels of Slot replaced.
inline QByteArray WithSlotPixels(QByteArray Image, int Slot, const TSlotPixels &Pixels)
{
    Image.replace(FlagBytes + Slot * SlotRecordBytes, SlotPixelBytes,
                  QByteArray(reinterpret_cast<const char *>(Pixels.data()), SlotPixelBytes));
    return Image;
}
