// Random command lines over every command and option of vorrel-floors, each
// held to what the tool promises of any line: exit 0, 1 or 2 (diff's and
// merge's 1 an answer), at most one line on standard error for trouble, no
// input changed, every output whole or absent, and memory under the bound.
// The lines mix good and broken slots, maps, files and roles, with options
// anywhere. Seeded: the seed is printed, and VORREL_PROPERTY_SEED replays it.

#include "FloorSet.h"
#include "TestFiles.h"
#include "TestSystem.h"
#include "ToolTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 120;
// What the README promises the tool costs at most, for any input.
constexpr long BoundKilobytes = 64 * 1000;

// What a command writes, so that the check knows which files may change.
enum class TWrites {
    Nothing,
    InPlace,       // FLOORS itself unless --output (import, mirror, remip, remap, flag with a value)
    Picture,       // its second argument, a PNG (export-atlas)
    Folder,        // its second argument, a folder of pictures (export, unpack)
    FloorsAtTheEnd // its last argument, a FLOORS file (pack)
};

enum class TArg { Floors, Slot, SlotOrAll, Picture, Map, Flag, OutPicture, OutFolder, Folder, FloorsOut };

struct TCommand {
    const char *Name;
    std::vector<TArg> Arguments;
    int Required;
    TWrites Writes;
    bool AnswersWithOne = false;
};

const TCommand Commands[] = {
    {"info", {TArg::Floors}, 1, TWrites::Nothing},
    {"export-atlas", {TArg::Floors, TArg::OutPicture}, 2, TWrites::Picture},
    {"export", {TArg::Floors, TArg::OutFolder}, 2, TWrites::Folder},
    {"import", {TArg::Floors, TArg::Slot, TArg::Picture}, 3, TWrites::InPlace},
    {"import-atlas", {TArg::Floors, TArg::Picture}, 2, TWrites::InPlace},
    {"mirror", {TArg::Floors, TArg::Slot}, 2, TWrites::InPlace},
    {"remip", {TArg::Floors, TArg::SlotOrAll}, 2, TWrites::InPlace},
    {"remap", {TArg::Floors, TArg::Map, TArg::SlotOrAll}, 3, TWrites::InPlace},
    {"flag", {TArg::Floors, TArg::Slot, TArg::Flag}, 2, TWrites::InPlace},
    {"unpack", {TArg::Floors, TArg::OutFolder}, 2, TWrites::Folder},
    {"pack", {TArg::Folder, TArg::FloorsOut}, 2, TWrites::FloorsAtTheEnd},
    {"diff", {TArg::Floors, TArg::Floors}, 2, TWrites::Nothing, true},
    {"textconv", {TArg::Floors}, 1, TWrites::Nothing},
    {"merge", {TArg::Floors, TArg::Floors, TArg::Floors}, 3, TWrites::InPlace, true},
};

// The files every run starts with. Names that are one file by another path
// are listed together, so that a write to one excuses a change of the others.
const QStringList FloorsFiles{u"FLOORS"_s, u"OTHER"_s, u"TAILED"_s, u"SHORT"_s, u"FLOORS.hl"_s, u"FLOORS.ln"_s};
const QStringList Aliases{u"FLOORS"_s, u"FLOORS.hl"_s, u"FLOORS.ln"_s};

class CommandLineProperty : public ::testing::Test {
public:
    QMap<QString, QByteArray> Fixture; // name to bytes, the unpacked folder included

    void SetUp() override
    {
        QTemporaryDir Master;
        ASSERT_TRUE(Master.isValid());
        const QDir Dir(Master.path());
        Fixture[u"FLOORS"_s] = RandomFloors(1);
        Fixture[u"OTHER"_s] = RandomFloors(2);
        Fixture[u"TAILED"_s] = RandomFloors(3) + QByteArray(5000, 'x');
        Fixture[u"SHORT"_s] = RandomFloors(4).left(1000);
        QByteArray Palette;
        for (int i = 0; i < 768; ++i)
            Palette.append(static_cast<char>((i * 7) % 64));
        Fixture[u"custom.pal"_s] = Palette;
        Fixture[u"short.pal"_s] = Palette.left(767);
        Fixture[u"notes.png"_s] = "not a picture\n";
        for (const auto &[Name, Picture] : {std::pair{u"picture.png"_s, RandomPicture(80, 70, 5)},
                                            std::pair{u"atlas.png"_s, RandomPicture(512, 512, 6)}}) {
            ASSERT_TRUE(Picture.save(Dir.filePath(Name)));
            Fixture[Name] = ReadBytes(Dir.filePath(Name));
        }
        ASSERT_TRUE(WriteBytes(Dir.filePath(u"FLOORS"_s), Fixture[u"FLOORS"_s]));
        const TRun Unpacked = RunTool(Master.path(), {u"unpack"_s, u"FLOORS"_s, u"floors"_s});
        ASSERT_EQ(Unpacked.Exit, 0) << Unpacked.Err.toStdString();
        QDirIterator Files(Dir.filePath(u"floors"_s), QDir::Files);
        while (Files.hasNext()) {
            const QString Path = Files.next();
            Fixture[u"floors/"_s + QFileInfo(Path).fileName()] = ReadBytes(Path);
        }
    }

    // A fresh copy of the fixture, with its links.
    bool Lay(const QString &Folder) const
    {
        const QDir Dir(Folder);
        if (!Dir.mkpath(u"floors"_s) || !Dir.mkpath(u"empty"_s))
            return false;
        for (auto It = Fixture.cbegin(); It != Fixture.cend(); ++It)
            if (!WriteBytes(Dir.filePath(It.key()), It.value()))
                return false;
        return MakeHardLink(Dir.filePath(u"FLOORS"_s), Dir.filePath(u"FLOORS.hl"_s))
            && QFile::link(u"FLOORS"_s, Dir.filePath(u"FLOORS.ln"_s))
            && QFile::link(u"loop"_s, Dir.filePath(u"loop"_s));
    }
};

// Names of every kind, good and bad, for each kind of argument.
QString Pick(std::mt19937 &Random, const QStringList &Choices)
{
    return Choices[static_cast<qsizetype>(Random() % Choices.size())];
}

// Mostly a good choice, so that most lines get past their checks and run.
QString Pick(std::mt19937 &Random, const QStringList &Good, const QStringList &Bad)
{
    return Random() % 4 != 0 ? Pick(Random, Good) : Pick(Random, Bad);
}

QString RandomArgument(std::mt19937 &Random, TArg Kind, int &Fresh)
{
    const auto NewName = [&Fresh](const char *Stem) { return QString::fromUtf8(Stem) + QString::number(Fresh++); };
    switch (Kind) {
    case TArg::Floors:
        return Pick(Random, {u"FLOORS"_s, u"OTHER"_s, u"TAILED"_s, u"FLOORS.hl"_s, u"FLOORS.ln"_s},
                    {u"SHORT"_s, u"missing"_s, u"floors"_s, u"loop"_s, u"picture.png"_s});
    case TArg::Slot:
        return Pick(Random, {u"0"_s, u"3"_s, u"63"_s, u"0005"_s}, {u"64"_s, u"-1"_s, u"x"_s, u"all"_s, u"9\n1"_s});
    case TArg::SlotOrAll:
        return Pick(Random, {u"all"_s, u"7"_s, u"010"_s}, {u"-3"_s, u"99999999999"_s, u"al"_s});
    case TArg::Flag:
        return Pick(Random, {u"0"_s, u"255"_s, u"0009"_s}, {u"256"_s, u"-5"_s, u"x"_s});
    case TArg::Map:
        return Pick(Random, {u"5=9"_s, u"112:127=176:191,5=9"_s, u"0005=09"_s},
                    {u"-1=5"_s, u"5="_s, u"9\n6=1"_s, u"300=1"_s, u"5="_s + QString(5000, u'9'), u"1:2:3=4"_s});
    case TArg::Picture:
        return Pick(Random, {u"picture.png"_s, u"atlas.png"_s},
                    {u"notes.png"_s, u"missing.png"_s, u"FLOORS"_s, u"loop"_s});
    case TArg::OutPicture:
        return Pick(Random, {NewName("out")},
                    {u"FLOORS"_s, u"FLOORS.hl"_s, u"picture.png"_s, u"loop"_s, u"no/such/out.png"_s, u"floors"_s});
    case TArg::OutFolder:
        return Pick(Random, {NewName("dir"), u"empty"_s}, {u"floors"_s, u"FLOORS"_s, u"loop"_s});
    case TArg::Folder:
        return Pick(Random, {u"floors"_s}, {u"empty"_s, u"missing"_s, u"FLOORS"_s});
    case TArg::FloorsOut:
        return Pick(Random, {NewName("packed"), u"FLOORS"_s}, {u"floors/Tex3.png"_s, u"loop"_s, u"floors"_s});
    }
    return {};
}

struct TLine {
    const TCommand *Command = nullptr;
    QStringList Arguments; // after the program's name
    QStringList Written;   // names the line may write
};

TLine RandomLine(std::mt19937 &Random, int &Fresh)
{
    TLine Line;
    Line.Command = &Commands[Random() % std::size(Commands)];
    const TCommand &Command = *Line.Command;
    QStringList Positional;
    const int Count = Random() % 12 == 0
        ? int(Random() % (Command.Arguments.size() + 2))
        : Command.Required + int(Random() % (Command.Arguments.size() - Command.Required + 1));
    for (int i = 0; i < Count; ++i)
        Positional.append(i < int(Command.Arguments.size()) ? RandomArgument(Random, Command.Arguments[i], Fresh)
                                                            : u"extra"_s);
    QList<QStringList> Options; // each with its value, if it takes one
    QString Output;
    QString Picture;
    const int OptionCount = int(Random() % 3);
    for (int i = 0; i < OptionCount; ++i) {
        switch (Random() % 9) {
        case 0:
            Options.append({u"--palette"_s, Pick(Random, {u"custom.pal"_s, u"short.pal"_s, u"missing.pal"_s})});
            break;
        case 1:
            Output = Pick(Random,
                          {u"result"_s + QString::number(Fresh++), u"FLOORS"_s, u"OTHER"_s, u"FLOORS.hl"_s, u"-dash"_s,
                           u"picture.png"_s});
            Options.append({Random() % 2 ? u"-o"_s : u"--output"_s, Output});
            break;
        case 2:
            Output = u"result"_s + QString::number(Fresh++);
            Options.append({u"--output="_s + Output});
            break;
        case 3:
            Picture = Pick(Random,
                           {u"review"_s + QString::number(Fresh++) + u".png"_s, u"FLOORS.hl"_s, u"OTHER"_s, u"loop"_s});
            Options.append({u"--picture"_s, Picture});
            break;
        case 4:
            Options.append({u"--mips"_s});
            break;
        case 5:
            Options.append({u"--fit"_s});
            break;
        case 6:
            Options.append({u"--dither"_s});
            break;
        default:
            Options.append(
                {Pick(Random, {u"--bogus"_s, u"-x"_s, u"--fit=1"_s, u"--output="_s, u"--"_s, u"-1"_s, u"-p"_s})});
            break;
        }
    }
    // Options stand anywhere among the arguments.
    Line.Arguments = Positional;
    for (const QStringList &Option : Options) {
        const auto At = static_cast<qsizetype>(Random() % (Line.Arguments.size() + 1));
        for (qsizetype i = 0; i < Option.size(); ++i)
            Line.Arguments.insert(At + i, Option[i]);
    }
    Line.Arguments.prepend(QString::fromUtf8(Command.Name));

    // Everything the line names that the command could write.
    if (!Output.isEmpty())
        Line.Written << Output;
    if (!Picture.isEmpty())
        Line.Written << Picture;
    if (!Positional.isEmpty()) {
        switch (Command.Writes) {
        case TWrites::Nothing:
            break;
        case TWrites::InPlace:
            // merge replaces OURS, the others FLOORS, unless --output names another file.
            if (Output.isEmpty())
                Line.Written << Positional.value(std::string_view(Command.Name) == "merge" ? 1 : 0);
            break;
        case TWrites::Picture:
        case TWrites::Folder:
            Line.Written << Positional.value(1);
            break;
        case TWrites::FloorsAtTheEnd:
            Line.Written << Positional.last();
            break;
        }
    }
    return Line;
}

// Why a file the line wrote is not whole, or nothing: a picture decodes, a
// palette has its 768 bytes, a manifest ends its object, a FLOORS file has its size.
QString NotWhole(const QString &Path)
{
    const QByteArray Bytes = ReadBytes(Path);
    if (Bytes.startsWith("\x89PNG")) {
        QImage Picture;
        return Picture.loadFromData(Bytes) ? QString() : u"a PNG that does not decode"_s;
    }
    if (Path.endsWith(u".pal"_s))
        return Bytes.size() == 768 ? QString() : u"a palette of %1 bytes"_s.arg(Bytes.size());
    if (Path.endsWith(u".json"_s))
        return Bytes.trimmed().endsWith('}') ? QString() : u"a manifest cut short"_s;
    if (Bytes.size() == FloorsFileBytes)
        return {};
    return u"%1 bytes, neither a FLOORS file nor a PNG"_s.arg(Bytes.size());
}

TEST_F(CommandLineProperty, EveryLineKeepsThePromisesOfAll)
{
    unsigned Seed = std::random_device()();
    if (const char *Given = std::getenv("VORREL_PROPERTY_SEED"))
        Seed = static_cast<unsigned>(std::strtoul(Given, nullptr, 10));
    std::cout << "seed " << Seed << " (replay with VORREL_PROPERTY_SEED=" << Seed << ")\n";
    RecordProperty("seed", std::to_string(Seed));
    std::mt19937 Random(Seed);
    int Fresh = 0;
    int Exits[3] = {0, 0, 0};

    for (int Round = 0; Round < Runs; ++Round) {
        QTemporaryDir Dir;
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(Lay(Dir.path()));
        const TLine Line = RandomLine(Random, Fresh);
        const std::string Shown = "seed " + std::to_string(Seed) + ", run " + std::to_string(Round) + ": "
            + Line.Arguments.join(u' ').replace(u'\n', u"\\n"_s).toStdString();
        SCOPED_TRACE(Shown);
        const auto Before = SnapshotFolder(Dir.path());
        const TRun Result = RunTool(Dir.path(), Line.Arguments);

        ASSERT_TRUE(Result.Exit == 0 || Result.Exit == 1 || Result.Exit == 2) << "exit " << Result.Exit;
        ++Exits[Result.Exit];
        const bool Answer = Line.Command->AnswersWithOne && Result.Exit == 1;
        const bool Trouble = Result.Exit == 2 || (Result.Exit == 1 && !Line.Command->AnswersWithOne);
        if (Trouble) {
            EXPECT_EQ(Result.Err.count(u'\n'), 1) << Result.Err.toStdString();
            EXPECT_TRUE(Result.Err.startsWith(u"vorrel-floors: "_s)) << Result.Err.toStdString();
        }
        if (Answer && std::string_view(Line.Command->Name) == "diff") {
            EXPECT_TRUE(Result.Err.isEmpty()) << Result.Err.toStdString();
        }
        for (const QString &ErrLine : Result.Err.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(ErrLine.startsWith(u"vorrel-floors: "_s)) << Result.Err.toStdString();

        // What the line may write, and every other name of the same file.
        std::set<QString> MayChange;
        for (const QString &Name : Line.Written) {
            const QString Clean = QDir::cleanPath(Name);
            MayChange.insert(Clean);
            if (Aliases.contains(Clean))
                MayChange.insert(Aliases.begin(), Aliases.end());
        }
        const auto After = SnapshotFolder(Dir.path());
        for (auto It = Before.cbegin(); It != Before.cend(); ++It) {
            const QString Name = It.key();
            const bool Named = MayChange.count(Name) > 0
                || std::any_of(MayChange.begin(), MayChange.end(),
                               [&](const QString &Written) { return Name.startsWith(Written + u'/'); });
            if (Trouble || !Named) {
                EXPECT_EQ(After.value(Name), It.value()) << Name.toStdString() << " changed";
            }
        }
        for (auto It = After.cbegin(); It != After.cend(); ++It) {
            if (Before.contains(It.key()))
                continue;
            EXPECT_FALSE(Trouble) << It.key().toStdString() << " appeared on a failure";
            EXPECT_FALSE(It.key().contains(u".vorrel-"_s)) << It.key().toStdString() << " left behind";
            const QFileInfo Info(Dir.filePath(It.key()));
            if (Info.isFile()) {
                EXPECT_EQ(NotWhole(Info.filePath()), QString()) << It.key().toStdString();
            }
        }
        if (HasFailure())
            break;
    }
    // A walk that never succeeds, or never fails, checks half the promises.
    std::cout << "exits 0/1/2: " << Exits[0] << '/' << Exits[1] << '/' << Exits[2] << '\n';
    EXPECT_GT(Exits[0], Runs / 20);
    EXPECT_GT(Exits[2], Runs / 20);
    const long Peak = ChildrenPeakMemoryKilobytes();
    std::cout << "largest run: " << Peak / 1024 << " MiB\n";
    if (MemoryBoundsHold) {
        EXPECT_LT(Peak, BoundKilobytes);
    }
}

} // namespace
