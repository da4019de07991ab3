#include "FileRoles.h"
#include "FloorsTool.h"
#include "FolderForm.h"
#include "VersionControlCommands.h"

#include "FileAccess.h"
#include "FloorSet.h"

#include "TypedText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString ProgramName = u"vorrel-floors"_s;

// What a positional argument is, so that numbers are read and checked in
// one place, before any file is opened.
enum class TArgumentKind {
    Text,      // a file, a folder, a map: the command reads it itself
    Slot,      // 0 to 63
    SlotOrAll, // 0 to 63, or "all", which leaves TInvocation::Slot empty
    FlagValue, // 0 to 255
    SlotRange, // N, A-B or "all", into TInvocation::Range
};

struct TArgumentInfo {
    const char *Name;
    const char *Description;
    TArgumentKind Kind = TArgumentKind::Text;
};

// Every option of the tool, once. An option with a ValueName takes a value,
// as the next argument or after "=" (--output=FILE, -oFILE); a value may
// begin with "-" (--at=-10,5 or --at -10,5). A command lists by name the
// options it takes.
struct TOptionInfo {
    const char *Name; // --Name
    char Short;       // -Short, or 0
    const char *ValueName;
    const char *Description;
    bool ValueIsFile = false;
};

const TOptionInfo Options[] = {
    {.Name = "palette",
     .Short = 'p',
     .ValueName = "FILE.pal",
     .Description = "Draw and match colours with the 256-colour palette in FILE.pal (768 bytes of 6-bit red, "
                    "green, blue) instead of the built-in one.",
     .ValueIsFile = true},
    {.Name = "output",
     .Short = 'o',
     .ValueName = "FILE",
     .Description = "Write the changed document to FILE and leave FLOORS as it is. Without it FLOORS is replaced, "
                    "once the new file is complete.",
     .ValueIsFile = true},
    {.Name = "picture",
     .Short = 0,
     .ValueName = "OUT.png",
     .Description = "Also write a review picture: the atlases side by side, the floors that differ framed in red, "
                    "the others dimmed.",
     .ValueIsFile = true},
    {.Name = "mips",
     .Short = 0,
     .ValueName = nullptr,
     .Description = "Also write each slot's four levels as DIR/Mips0.png ... DIR/Mips63.png (64x96, the editor's "
                    "preview)."},
    {.Name = "size",
     .Short = 0,
     .ValueName = "WxH",
     .Description = "The picture's width and height in pixels, each from 16 to 8192 (default 640x400)."},
    {.Name = "height",
     .Short = 0,
     .ValueName = "H",
     .Description = "The eye's height above the ground in level-0 pixels, over 0 and up to 1024 (default 32)."},
    {.Name = "at",
     .Short = 0,
     .ValueName = "U,V",
     .Description = "Where the eye stands on the ground, in level-0 pixels; either may be negative (default "
                    "32,32, the middle of a floor)."},
    {.Name = "level",
     .Short = 0,
     .ValueName = "auto|0|1|2|3",
     .Description = "The level shown everywhere, or auto: each level where the distance calls for it (default)."},
    {.Name = "tint",
     .Short = 0,
     .ValueName = nullptr,
     .Description = "Blend every pixel half and half with its level's colour: level 0 red, 1 yellow, 2 green, "
                    "3 blue."},
    {.Name = "fit",
     .Short = 0,
     .ValueName = nullptr,
     .Description = "Scale the whole picture to 64x64, each pixel the exact area-weighted mean of the part it "
                    "covers, instead of taking its top-left 64x64 pixels."},
    {.Name = "dither",
     .Short = 0,
     .ValueName = nullptr,
     .Description = "Dither level 0 by Floyd-Steinberg error diffusion instead of taking the closest colour of "
                    "each pixel."},
    {.Name = "at",
     .Short = 0,
     .ValueName = "SLOT",
     .Description = "Put the first slot taken at SLOT and the others after it, instead of at their own numbers."},
    {.Name = "source-palette",
     .Short = 0,
     .ValueName = "FILE.pal",
     .Description = "The palette SOURCE was drawn in (the built-in one without it). Where its colours differ from "
                    "those FLOORS is drawn in, every pixel takes the closest colour; else the indices are kept.",
     .ValueIsFile = true},
};

// The options every command and the tool itself take.
const TOptionInfo HelpOption{
    .Name = "help", .Short = 'h', .ValueName = nullptr, .Description = "Displays help on commandline options."};
const TOptionInfo ToolOptions[] = {
    HelpOption,
    {.Name = "version", .Short = 'v', .ValueName = nullptr, .Description = "Displays version information."},
    {.Name = "verbose",
     .Short = 0,
     .ValueName = nullptr,
     .Description = "Let Qt and the picture codecs print their own warnings and errors on standard error as they "
                    "come. Without it a failure is one line and a success prints only the tool's notices."},
};

// A command line that has been parsed and checked for form, as a handler gets it.
struct TInvocation {
    QString Command;
    QStringList Arguments;          // the positional arguments, none of them empty
    QHash<QString, QString> Values; // each option given, by name; an empty value for one that takes none
    QString PalettePath;            // empty for the built-in palette
    QString OutputPath;             // empty when --output was not given
    QString PicturePath;            // empty when --picture was not given
    std::optional<int> Slot;        // the SLOT argument; empty for "all" or none
    std::optional<int> FlagValue;   // the VALUE argument of flag, when given
    int First = 0, Last = 0;        // the SLOTS argument of take
    bool Mips = false;
    TImportOptions Import; // --fit and --dither

    bool IsSet(const char *Option) const { return Values.contains(QLatin1StringView(Option)); }
    QString Value(const char *Option) const { return Values.value(QLatin1StringView(Option)); }
    TDocumentArgs Document() const { return {Arguments[0], PalettePath, OutputPath}; }
};

TToolResult UsageError(const QString &Command, QString Message)
{
    if (Message.endsWith(u'.'))
        Message.chop(1);
    const QString Where = Command.isEmpty() ? ProgramName : ProgramName + u' ' + Command;
    const QString Prefix = Command.isEmpty() ? QString() : Command + u": "_s;
    return {ExitUsage, {}, Prefix + Message + u" (see '"_s + Where + u" --help')"_s};
}

struct TCommandInfo {
    const char *Name;
    const char *Summary;
    std::vector<TArgumentInfo> Arguments;
    int Required;                      // how many of Arguments must be given
    std::vector<const char *> Options; // names in the table of options
    // Whether exit status 1 is an answer ("different", "conflicts remain")
    // rather than a failure; then every failure is 2.
    bool AnswersWithOne = false;
    // Runs the command once its line has passed every check of form; it may
    // still turn down arguments that only it understands.
    TToolResult (*Run)(const TInvocation &Call);
    // The files the command reads and writes, checked (FileRoles.h) before
    // it runs; a command that writes nothing needs none.
    TFileRoles (*Files)(const TInvocation &Call) = nullptr;
};

// An edit of FLOORS writes FLOORS itself, its job, unless --output names
// another file; what else it reads must not be where it writes.
TFileRoles EditRoles(const TInvocation &Call, const QStringList &OtherInputs)
{
    if (Call.OutputPath.isEmpty())
        return {OtherInputs, {Call.Arguments[0]}};
    return {QStringList{Call.Arguments[0]} + OtherInputs, {Call.OutputPath}};
}

// Every file pack reads from its folder.
QStringList FolderInputs(const QString &Folder)
{
    const QDir Dir(Folder);
    QStringList Files{Folder, Dir.filePath(u"floors.json"_s), Dir.filePath(u"palette.pal"_s)};
    for (int i = 0; i < SlotCount; ++i)
        Files << Dir.filePath(TextureFileName(i)) << Dir.filePath(MipsFileName(i));
    return Files;
}

// A finite decimal number, else nothing.
std::optional<double> ParseDecimal(const QString &Text)
{
    static const QRegularExpression Decimal(u"^[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)$"_s);
    if (!Decimal.match(Text).hasMatch())
        return std::nullopt;
    bool Ok = false;
    const double Value = Text.toDouble(&Ok);
    if (!Ok || !std::isfinite(Value))
        return std::nullopt;
    return Value;
}

// --size, --height, --at and --level of view, each checked for form and range.
bool ParseViewOptions(const TInvocation &Call, QSize &Size, TFloorViewSettings &Settings, QString *ErrorString)
{
    Size = QSize(640, 400);
    if (Call.IsSet("size")) {
        const QStringList Sides = Call.Value("size").split(u'x');
        const std::optional<int> Width = Sides.size() == 2 ? ReadWholeNumber(Sides[0], MaxFloorViewSide) : std::nullopt;
        const std::optional<int> Height = Sides.size() == 2 ? ReadWholeNumber(Sides[1], MaxFloorViewSide)
                                                            : std::nullopt;
        if (!Width || !Height || *Width < 16 || *Height < 16)
            return FailWith(ErrorString,
                            u"--size must be WxH, each side from 16 to 8192, not '"_s + Echoed(Call.Value("size"))
                                + u"'"_s);
        Size = QSize(*Width, *Height);
    }
    if (Call.IsSet("height")) {
        const std::optional<double> Height = ParseDecimal(Call.Value("height"));
        if (!Height || *Height <= 0 || *Height > MaxFloorViewHeight)
            return FailWith(ErrorString,
                            u"--height must be a number over 0 and up to 1024, not '"_s + Echoed(Call.Value("height"))
                                + u"'"_s);
        Settings.Height = *Height;
    }
    if (Call.IsSet("at")) {
        const QStringList Parts = Call.Value("at").split(u',');
        const std::optional<double> U = Parts.size() == 2 ? ParseDecimal(Parts[0]) : std::nullopt;
        const std::optional<double> V = Parts.size() == 2 ? ParseDecimal(Parts[1]) : std::nullopt;
        if (!U || !V)
            return FailWith(ErrorString, u"--at must be two numbers U,V, not '"_s + Echoed(Call.Value("at")) + u"'"_s);
        Settings.U = *U;
        Settings.V = *V;
    }
    if (Call.IsSet("level")) {
        const QString Level = Call.Value("level");
        if (Level == u"auto"_s)
            Settings.Level = FloorLevelByDistance;
        else if (const std::optional<int> Forced = ReadWholeNumber(Level, MipLevelCount - 1))
            Settings.Level = *Forced;
        else
            return FailWith(ErrorString, u"--level must be auto, 0, 1, 2 or 3, not '"_s + Echoed(Level) + u"'"_s);
    }
    Settings.Tint = Call.IsSet("tint");
    return true;
}

const TArgumentInfo FloorsArgument{"FLOORS", "The FLOORS file to read."};
const TArgumentInfo SlotArgument{"SLOT", "A slot number from 0 to 63.", TArgumentKind::Slot};
const TArgumentInfo SlotOrAllArgument{"SLOT|all", "A slot number from 0 to 63, or all.", TArgumentKind::SlotOrAll};

// Every command is one entry: its help, its arguments and options, and the
// handler that runs it once the command line has been checked. The overall
// help lists them in this order.
const TCommandInfo Commands[] = {
    {.Name = "info",
     .Summary = "Checks the size of FLOORS, lists the 64 flags, and tells for each slot whether its levels 1-3 "
                "equal a rebuild from its level 0.",
     .Arguments = {FloorsArgument},
     .Required = 1,
     .Options = {"palette"},
     .Run = [](const TInvocation &Call) { return RunInfo(Call.Document()); }},
    {.Name = "export-atlas",
     .Summary = "Writes level 0 of all 64 slots as one 512x512 PNG picture, slot i at column i mod 8, row i div 8.",
     .Arguments = {FloorsArgument, {"OUT.png", "The PNG file to write."}},
     .Required = 2,
     .Options = {"palette"},
     .Run = [](const TInvocation &Call) { return RunExportAtlas(Call.Document(), Call.Arguments[1]); },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {{Call.Arguments[0], Call.PalettePath}, {Call.Arguments[1]}};
     }},
    {.Name = "export",
     .Summary = "Writes level 0 of each slot as DIR/Tex0.png ... DIR/Tex63.png (64x64). DIR is made if it is "
                "missing.",
     .Arguments = {FloorsArgument, {"DIR", "The folder to write into."}},
     .Required = 2,
     .Options = {"palette", "mips"},
     .Run = [](const TInvocation &Call) { return RunExport(Call.Document(), Call.Arguments[1], Call.Mips); },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         const QDir Folder(Call.Arguments[1]);
         QStringList Pictures;
         for (int i = 0; i < SlotCount; ++i) {
             Pictures.append(Folder.filePath(TextureFileName(i)));
             if (Call.Mips)
                 Pictures.append(Folder.filePath(MipsFileName(i)));
         }
         return {{Call.Arguments[0], Call.PalettePath}, Pictures, true};
     }},
    {.Name = "import",
     .Summary = "Replaces level 0 of SLOT with the top-left 64x64 pixels of PICTURE, each taken to the closest "
                "palette colour without scaling or dithering (unless --fit or --dither says otherwise), and "
                "rebuilds levels 1-3.",
     .Arguments = {FloorsArgument, SlotArgument, {"PICTURE", "A PNG, JPEG, BMP or GIF picture."}},
     .Required = 3,
     .Options = {"palette", "output", "fit", "dither"},
     .Run =
         [](const TInvocation &Call) { return RunImport(Call.Document(), *Call.Slot, Call.Arguments[2], Call.Import); },
     .Files =
         [](const TInvocation &Call) {
             return EditRoles(Call, {Call.Arguments[2], Call.PalettePath});
         }},
    {.Name = "import-atlas",
     .Summary = "Imports all 64 slots from a 512x512 picture laid out as export-atlas writes it, and rebuilds "
                "levels 1-3 of every slot. With --dither each tile is dithered on its own.",
     .Arguments = {FloorsArgument, {"ATLAS.png", "A 512x512 picture."}},
     .Required = 2,
     .Options = {"palette", "output", "dither"},
     .Run = [](const TInvocation &Call) { return RunImportAtlas(Call.Document(), Call.Arguments[1], Call.Import); },
     .Files =
         [](const TInvocation &Call) {
             return EditRoles(Call, {Call.Arguments[1], Call.PalettePath});
         }},
    {.Name = "mirror",
     .Summary = "Flips level 0 of SLOT from left to right and rebuilds levels 1-3.",
     .Arguments = {FloorsArgument, SlotArgument},
     .Required = 2,
     .Options = {"palette", "output"},
     .Run = [](const TInvocation &Call) { return RunMirror(Call.Document(), *Call.Slot); },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {Call.PalettePath}); }},
    {.Name = "remip",
     .Summary = "Rebuilds levels 1-3 of SLOT, or of every slot, from level 0.",
     .Arguments = {FloorsArgument, SlotOrAllArgument},
     .Required = 2,
     .Options = {"palette", "output"},
     .Run = [](const TInvocation &Call) { return RunRemip(Call.Document(), Call.Slot); },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {Call.PalettePath}); }},
    {.Name = "remap",
     .Summary = "Remaps palette entries in all four levels of SLOT, or of every slot, entry for entry; nothing is "
                "rebuilt and flags stay. MAP is pairs separated by commas: 112:127=176:191 maps a range onto a "
                "range, 5=9 one entry onto another; ranges may run either way (176:191=127:112 reverses), "
                "ranges of different lengths stretch evenly, ends onto ends, and a later pair wins.",
     .Arguments = {FloorsArgument, {"MAP", "The remap, such as 112:127=176:191,5=9."}, SlotOrAllArgument},
     .Required = 3,
     .Options = {"output"},
     .Run = [](const TInvocation &Call) -> TToolResult {
         QString Error;
         TRemapTable Table{};
         if (!ParseRemap(Call.Arguments[1], Table, &Error))
             return UsageError(Call.Command, u"MAP: "_s + Error);
         return RunRemap(Call.Document(), Table, Call.Slot);
     },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {}); }},
    {.Name = "flag",
     .Summary = "Prints the flag of SLOT, or sets it to VALUE.",
     .Arguments = {FloorsArgument,
                   SlotArgument,
                   {"VALUE", "The new flag, a number from 0 to 255.", TArgumentKind::FlagValue}},
     .Required = 2,
     .Options = {"output"},
     .Run = [](const TInvocation &Call) -> TToolResult {
         if (!Call.FlagValue && !Call.OutputPath.isEmpty())
             return UsageError(Call.Command, u"--output only goes with a VALUE to set"_s);
         return RunFlag(Call.Document(), *Call.Slot, Call.FlagValue);
     },
     .Files =
         [](const TInvocation &Call) {
             // Printing a flag writes nothing.
             return Call.Arguments.size() > 2 ? EditRoles(Call, {}) : TFileRoles{};
         }},
    {.Name = "take",
     .Summary = "Copies slots of SOURCE into FLOORS whole: all four levels, the flag byte and the trailer, at the "
                "same numbers or from --at onward. Where SOURCE's palette (--source-palette) holds other colours "
                "than FLOORS' (--palette), every pixel of every level takes the closest colour; nothing is rebuilt.",
     .Arguments = {{"SOURCE", "The FLOORS file to take the slots from."},
                   {"SLOTS", "A slot N, a range A-B of slots, or all.", TArgumentKind::SlotRange},
                   {"FLOORS", "The FLOORS file the slots go into."}},
     .Required = 3,
     .Options = {"at", "source-palette", "palette", "output"},
     .Run = [](const TInvocation &Call) -> TToolResult {
         int At = Call.First;
         if (Call.IsSet("at")) {
             const std::optional<int> Slot = ReadWholeNumber(Call.Value("at"), SlotCount - 1);
             if (!Slot)
                 return UsageError(Call.Command,
                                   u"--at '"_s + Echoed(Call.Value("at")) + u"' is not a slot number from 0 to 63"_s);
             At = *Slot;
         }
         if (At + (Call.Last - Call.First) >= SlotCount)
             return UsageError(Call.Command,
                               u"%1 slots from slot %2 run past slot 63"_s.arg(Call.Last - Call.First + 1).arg(At));
         return RunTake({Call.Arguments[2], Call.PalettePath, Call.OutputPath},
                        {Call.Arguments[0], Call.Value("source-palette"), Call.First, Call.Last, At});
     },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         const QStringList Read{Call.Arguments[0], Call.PalettePath, Call.Value("source-palette")};
         if (Call.OutputPath.isEmpty())
             return {Read, {Call.Arguments[2]}};
         return {Read + QStringList{Call.Arguments[2]}, {Call.OutputPath}};
     }},
    {.Name = "view",
     .Summary = "Writes the floor view of SLOT as a PNG picture: the floor repeated on flat ground to the "
                "horizon, seen from an eye standing on it and looking ahead, each level where the game draws it "
                "(90 degree field of view, horizon in the middle, sky above).",
     .Arguments = {FloorsArgument, SlotArgument, {"OUT.png", "The PNG file to write."}},
     .Required = 3,
     .Options = {"palette", "size", "height", "at", "level", "tint"},
     .Run = [](const TInvocation &Call) -> TToolResult {
         QString Error;
         QSize Size;
         TFloorViewSettings Settings;
         if (!ParseViewOptions(Call, Size, Settings, &Error))
             return UsageError(Call.Command, Error);
         return RunView(Call.Document(), *Call.Slot, Size, Settings, Call.Arguments[2]);
     },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {{Call.Arguments[0], Call.PalettePath}, {Call.Arguments[2]}};
     }},
    {.Name = "unpack",
     .Summary = "Writes the whole of FLOORS as the folder DIR, for paint programs and version control: "
                "Tex0.png ... Tex63.png (level 0, 64x64) and Mips0.png ... Mips63.png (levels 1, 2, 3 side by side "
                "from the top, 56x32), all 8-bit indexed PNGs with the palette as colour table, so every index "
                "comes back exactly; palette.pal; and floors.json with each slot's flag, trailer and the hashes "
                "of its pictures' indices. The folder appears whole or not at all.",
     .Arguments = {FloorsArgument, {"DIR", "The folder to make. It must not exist, or be empty."}},
     .Required = 2,
     .Options = {"palette"},
     .Run =
         [](const TInvocation &Call) {
             TToolResult Result = RunUnpack(Call.Arguments[0], Call.PalettePath, Call.Arguments[1]);
             return Result.Status == ExitUsage ? UsageError(Call.Command, Result.Message) : Result;
         },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {{Call.Arguments[0], Call.PalettePath}, {Call.Arguments[1]}, true};
     }},
    {.Name = "pack",
     .Summary = "Builds FLOORS from a folder that unpack wrote. A picture with the palette as colour table gives "
                "its indices exactly; any other goes through import. Levels 1-3 stay as unpacked, are rebuilt "
                "when only Tex<N>.png changed, or come from Mips<N>.png when that changed. Flags and trailers come "
                "from floors.json, the palette from DIR/palette.pal unless --palette is given. Every input is "
                "checked before FLOORS is replaced.",
     .Arguments = {{"DIR", "A folder written by unpack."},
                   {"FLOORS", "The FLOORS file to write; it is replaced only once the new one is complete."}},
     .Required = 2,
     .Options = {"palette", "fit", "dither"},
     .Run =
         [](const TInvocation &Call) {
             return RunPack(Call.Arguments[0], Call.Arguments[1], Call.PalettePath, Call.Import);
         },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {FolderInputs(Call.Arguments[0]) << Call.PalettePath, {Call.Arguments[1]}};
     }},
    {.Name = "diff",
     .Summary = "Compares two FLOORS files slot by slot and prints one line per slot that differs, naming what "
                "differs. Exit status as cmp: 0 the same, 1 different, 2 trouble.",
     .Arguments = {{"A", "The first FLOORS file."}, {"B", "The second FLOORS file."}},
     .Required = 2,
     .Options = {"palette", "picture"},
     .AnswersWithOne = true,
     .Run =
         [](const TInvocation &Call) {
             return RunDiff(Call.Arguments[0], Call.Arguments[1], Call.PicturePath, Call.PalettePath);
         },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {{Call.Arguments[0], Call.Arguments[1], Call.PalettePath}, {Call.PicturePath}};
     }},
    {.Name = "textconv",
     .Summary = "Prints one line per slot (flag, hashes of level 0, of levels 1-3 and of the trailer, and whether "
                "levels 1-3 are a rebuild of level 0), a stable text form for git's diff.<driver>.textconv.",
     .Arguments = {FloorsArgument},
     .Required = 1,
     .Options = {"palette"},
     .Run = [](const TInvocation &Call) { return RunTextconv(Call.Arguments[0], Call.PalettePath); }},
    {.Name = "merge",
     .Summary = "Merges the changes of OURS and THEIRS against BASE slot by slot, byte by byte and pixel by pixel, "
                "as a git merge driver (%O %A %B). What both changed differently is a conflict and keeps OURS. "
                "Exit status: 0 merged cleanly, 1 conflicts remain (the result is still written), 2 trouble "
                "(nothing written).",
     .Arguments = {{"BASE", "The common ancestor."},
                   {"OURS", "Our side; replaced by the result unless --output is given."},
                   {"THEIRS", "Their side."}},
     .Required = 3,
     .Options = {"palette", "output", "picture"},
     .AnswersWithOne = true,
     .Run =
         [](const TInvocation &Call) {
             return RunMerge(Call.Arguments[0], Call.Arguments[1], Call.Arguments[2], Call.OutputPath, Call.PalettePath,
                             Call.PicturePath);
         },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         // Without --output the result replaces OURS: that write is its job.
         const QString &Ours = Call.Arguments[1];
         QStringList Inputs{Call.Arguments[0], Call.Arguments[2], Call.PalettePath};
         if (!Call.OutputPath.isEmpty())
             Inputs.append(Ours);
         return {Inputs, {Call.OutputPath.isEmpty() ? Ours : Call.OutputPath, Call.PicturePath}};
     }},
};

QString Latin(const char *Text)
{
    return QString::fromLatin1(Text);
}

int ArgumentCount(const TCommandInfo &Command)
{
    return int(Command.Arguments.size());
}

QString Synopsis(const TCommandInfo &Command)
{
    QString Text = Latin(Command.Name) + u" [options]"_s;
    for (int i = 0; i < ArgumentCount(Command); ++i) {
        const QString Name = Latin(Command.Arguments[i].Name);
        Text += u' ' + (i < Command.Required ? Name : u'[' + Name + u']');
    }
    return Text;
}

const TOptionInfo &OptionNamed(const char *Name)
{
    for (const TOptionInfo &Option : Options)
        if (std::string_view(Option.Name) == Name)
            return Option;
    // The tables are written together; a command naming an option that is
    // not in the table is a slip caught by the first run of any test.
    std::abort();
}

// The options a command takes, help first.
std::vector<const TOptionInfo *> OptionsOf(const TCommandInfo &Command)
{
    std::vector<const TOptionInfo *> Known{&HelpOption};
    for (const char *Name : Command.Options)
        Known.push_back(&OptionNamed(Name));
    return Known;
}

// An argument the parser takes for an option: "-" and a letter, or "--" and
// a name. A minus sign before a digit ("-1", "-1=5") makes an argument, so
// that a negative slot is told as such: no option's name begins with a digit.
bool IsOption(const QString &Argument)
{
    return Argument.size() > 1 && Argument[0] == u'-' && !Argument[1].isDigit();
}

bool IsNegativeNumber(const QString &Argument)
{
    return Argument.size() > 1 && Argument[0] == u'-' && ReadWholeNumber(QStringView(Argument).mid(1), INT_MAX);
}

struct TParsedLine {
    QStringList Positional;
    QHash<QString, QString> Values; // by the option's long name
};

// Walks a command line once, in order: "--" ends the options, an option
// takes its value from after "=" or from the next argument, whatever that
// holds; every other argument is positional. With StopAtPositional the walk
// ends at the first positional argument, which is kept with all after it.
bool ParseLine(const QStringList &Arguments, const std::vector<const TOptionInfo *> &Known, bool StopAtPositional,
               TParsedLine &Line, QString *ErrorString)
{
    bool OptionsEnded = false;
    for (qsizetype i = 0; i < Arguments.size(); ++i) {
        const QString &Argument = Arguments[i];
        if (!OptionsEnded && Argument == u"--"_s) {
            OptionsEnded = true;
            continue;
        }
        if (OptionsEnded || !IsOption(Argument)) {
            if (StopAtPositional) {
                Line.Positional = Arguments.mid(i);
                return true;
            }
            Line.Positional.append(Argument);
            continue;
        }
        const bool Long = Argument.startsWith(u"--"_s);
        const qsizetype Equals = Long ? Argument.indexOf(u'=') : -1;
        const QString Name = Long ? Argument.mid(2, Equals < 0 ? -1 : Equals - 2) : Argument.mid(1, 1);
        std::optional<QString> Inline;
        if (Equals >= 0)
            Inline = Argument.mid(Equals + 1);
        else if (!Long && Argument.size() > 2)
            Inline = Argument.mid(2);
        // -?, --help-all and -h are help too, as Qt's own parser has them.
        const bool Help = Name == u"?"_s || Name == u"help-all"_s;
        const auto Found = std::ranges::find_if(Known, [&](const TOptionInfo *Option) {
            return Help
                ? Option == &HelpOption
                : (Long ? Name == Latin(Option->Name) : Option->Short != 0 && Name == QLatin1Char(Option->Short));
        });
        if (Found == Known.end() || (!(*Found)->ValueName && Inline && !Long))
            return FailWith(ErrorString, u"unknown option '"_s + Echoed(Argument) + u'\'');
        const TOptionInfo &Option = **Found;
        const QString LongName = Latin(Option.Name);
        QString Value;
        if (Option.ValueName) {
            const QString Needs = u"--"_s + LongName + u" needs "_s
                + (Option.ValueIsFile ? u"a file name"_s : Latin(Option.ValueName));
            if (Inline)
                Value = *Inline;
            else if (i + 1 < Arguments.size())
                Value = Arguments[++i];
            else
                return FailWith(ErrorString, Needs);
            if (Value.isEmpty())
                return FailWith(ErrorString, Needs);
            if (Line.Values.contains(LongName))
                return FailWith(ErrorString, u"--"_s + LongName + u" given more than once"_s);
        } else if (Inline) {
            return FailWith(ErrorString, u"--"_s + LongName + u" takes no value"_s);
        }
        Line.Values.insert(LongName, Value);
    }
    return true;
}

// Qt's parser lays out the help; it parses nothing.
QString HelpText(const QString &Description, const std::vector<const TOptionInfo *> &Known,
                 const std::vector<TArgumentInfo> &Arguments, const QString &UsageLine)
{
    QCommandLineParser Parser;
    Parser.setApplicationDescription(Description);
    for (const TOptionInfo *Option : Known) {
        if (Option == &HelpOption) {
            Parser.addHelpOption();
            continue;
        }
        QStringList Names{Latin(Option->Name)};
        if (Option->Short != 0)
            Names.prepend(QString(QLatin1Char(Option->Short)));
        Parser.addOption(Option->ValueName
                             ? QCommandLineOption(Names, Latin(Option->Description), Latin(Option->ValueName))
                             : QCommandLineOption(Names, Latin(Option->Description)));
    }
    for (const TArgumentInfo &Argument : Arguments)
        Parser.addPositionalArgument(Latin(Argument.Name), Latin(Argument.Description));
    // The usage line Qt writes names the program by the path it was started
    // with; it is replaced so that it names the command as it is typed.
    QString Text = Parser.helpText();
    const qsizetype EndOfFirstLine = Text.indexOf(u'\n');
    return u"Usage: "_s + UsageLine + (EndOfFirstLine < 0 ? u"\n"_s : Text.mid(EndOfFirstLine));
}

QString OverallHelp(const std::vector<const TOptionInfo *> &Known)
{
    QString Text = HelpText(u"Batch companion of the Vorrel Floor Editor: reads, checks, exports and edits FLOORS "
                            u"files with the editor's own routines."_s,
                            Known, {{"COMMAND", "One of the commands below."}},
                            ProgramName + u" COMMAND [options] ARGUMENTS"_s);
    Text += u"\nCommands:\n"_s;
    for (const TCommandInfo &Command : Commands)
        Text += u"  "_s + Synopsis(Command) + u'\n';
    Text += u"\nRun '"_s + ProgramName + u" COMMAND --help' for what a command does and its options.\n"_s
        + u"Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage error.\n"_s;
    return Text;
}

// Reads a positional argument that is a number into the invocation, or says
// what it is not.
bool ReadNumberArgument(const TArgumentInfo &Argument, const QString &Text, TInvocation &Call, QString *ErrorString)
{
    switch (Argument.Kind) {
    case TArgumentKind::Text:
        return true;
    case TArgumentKind::Slot:
    case TArgumentKind::SlotOrAll:
        if (Argument.Kind == TArgumentKind::SlotOrAll && Text == u"all"_s)
            return true;
        Call.Slot = ReadWholeNumber(Text, SlotCount - 1);
        if (Call.Slot)
            return true;
        if (IsNegativeNumber(Text))
            return FailWith(ErrorString, Text + u" is not a slot number; slots are numbered 0 to 63"_s);
        return FailWith(ErrorString,
                        u"slot '"_s + Echoed(Text) + u"' is not a number from 0 to 63"_s
                            + (Argument.Kind == TArgumentKind::SlotOrAll ? u", nor all"_s : QString()));
    case TArgumentKind::SlotRange: {
        if (Text == u"all"_s) {
            Call.First = 0;
            Call.Last = SlotCount - 1;
            return true;
        }
        const qsizetype Dash = Text.indexOf(u'-', 1);
        const std::optional<int> First = ReadWholeNumber(QStringView(Text).left(Dash), SlotCount - 1);
        const std::optional<int> Last = Dash < 0 ? First
                                                 : ReadWholeNumber(QStringView(Text).mid(Dash + 1), SlotCount - 1);
        if (!First || !Last)
            return FailWith(ErrorString,
                            u"slots '"_s + Echoed(Text)
                                + u"' are not a slot from 0 to 63, a range A-B of them, nor all"_s);
        if (*Last < *First)
            return FailWith(ErrorString,
                            u"slots '"_s + Text + u"' run backwards; write "_s + QString::number(*Last) + u'-'
                                + QString::number(*First));
        Call.First = *First;
        Call.Last = *Last;
        return true;
    }
    case TArgumentKind::FlagValue:
        Call.FlagValue = ReadWholeNumber(Text, 255);
        if (Call.FlagValue)
            return true;
        return FailWith(ErrorString, u"flag value '"_s + Echoed(Text) + u"' is not a number from 0 to 255"_s);
    }
    return true;
}

// Parses a command's line against its entry, checks every argument's form
// and the files' roles, and runs it. The status is the command's own; the
// tool turns it into the exit status.
TToolResult RunCommand(const TCommandInfo &Command, const QStringList &Arguments)
{
    const QString Name = Latin(Command.Name);
    const std::vector<const TOptionInfo *> Known = OptionsOf(Command);
    TParsedLine Line;
    QString Error;
    if (!ParseLine(Arguments, Known, false, Line, &Error))
        return UsageError(Name, Error);
    if (Line.Values.contains(u"help"_s))
        return {ExitSuccess,
                HelpText(Latin(Command.Summary), Known, Command.Arguments, ProgramName + u' ' + Synopsis(Command)),
                {}};

    const QStringList &Positional = Line.Positional;
    if (Positional.size() < Command.Required)
        return UsageError(Name, u"missing "_s + Latin(Command.Arguments[Positional.size()].Name));
    if (Positional.size() > ArgumentCount(Command))
        return UsageError(Name, u"unexpected argument '"_s + Echoed(Positional[ArgumentCount(Command)]) + u'\'');
    for (int i = 0; i < Positional.size(); ++i)
        if (Positional[i].isEmpty())
            return UsageError(Name, Latin(Command.Arguments[i].Name) + u" is empty"_s);

    TInvocation Call;
    Call.Command = Name;
    Call.Arguments = Positional;
    Call.Values = Line.Values;
    Call.PalettePath = Call.Value("palette");
    Call.OutputPath = Call.Value("output");
    Call.PicturePath = Call.Value("picture");
    Call.Mips = Call.IsSet("mips");
    Call.Import.Fit = Call.IsSet("fit");
    Call.Import.Dither = Call.IsSet("dither");
    // Numbers are checked before any file is opened.
    for (int i = 0; i < Positional.size(); ++i)
        if (!ReadNumberArgument(Command.Arguments[i], Positional[i], Call, &Error))
            return UsageError(Name, Error);
    if (Command.Files) {
        if (const TOutcome Roles = CheckFileRoles(Command.Files(Call)); !Roles) {
            const TToolResult Refused = FromOutcome(Roles);
            return Refused.Status == ExitUsage ? UsageError(Name, Refused.Message) : Refused;
        }
    }
    return Command.Run(Call);
}

// The one place where what a command did becomes the exit status: 0 done,
// 1 failed, 2 refused; for a command whose 1 is an answer (diff's
// "different", merge's "conflicts remain") every failure is 2. The line of a
// failure is one line whatever the names it quotes hold.
TToolResult Conclude(const TCommandInfo *Command, TToolResult Result)
{
    const bool AnswersWithOne = Command && Command->AnswersWithOne;
    if (Result.Status == ExitSuccess) {
        Result.Status = Result.Differs ? ExitFailure : ExitSuccess;
        return Result;
    }
    Result.Trouble = true;
    Result.Message = OnOneLine(Result.Message);
    if (Result.Status == ExitFailure && AnswersWithOne)
        Result.Status = ExitUsage;
    return Result;
}

// The tool's own options, or the command's line run by its entry.
TToolResult RunToolLine(const QStringList &Arguments, const TCommandInfo *&Command)
{
    // Options before the command belong to the tool; everything from the
    // command on is the command's.
    std::vector<const TOptionInfo *> Known;
    for (const TOptionInfo &Option : ToolOptions)
        Known.push_back(&Option);
    TParsedLine Line;
    QString Error;
    if (!ParseLine(Arguments.mid(1), Known, true, Line, &Error))
        return UsageError({}, Error);
    if (Line.Values.contains(u"help"_s))
        return {ExitSuccess, OverallHelp(Known), {}};
    if (Line.Values.contains(u"version"_s))
        return {ExitSuccess, ProgramName + u' ' + QCoreApplication::applicationVersion() + u'\n', {}};
    if (Line.Positional.isEmpty())
        return UsageError({}, u"no command given"_s);
    const auto Found = std::ranges::find_if(
        Commands, [&](const TCommandInfo &Entry) { return Line.Positional[0] == Latin(Entry.Name); });
    if (Found == std::end(Commands))
        return UsageError({}, u"unknown command '"_s + Echoed(Line.Positional[0]) + u'\'');
    Command = &*Found;
    return RunCommand(*Command, Line.Positional.mid(1));
}

} // namespace

TToolResult RunFloorsTool(const QStringList &Arguments, const TOutputWriter &WriteOutput)
{
    const TCommandInfo *Command = nullptr;
    TToolResult Result;
    try {
        Result = RunToolLine(Arguments, Command);
    } catch (const std::bad_alloc &) {
        // A set, a picture or a list that could not be allocated stops the
        // command here, told in one line like any other failure; what it
        // held is let go on the way.
        Result = {ExitFailure, {}, u"out of memory"_s};
    }
    // Output that could not be delivered (a closed pipe, a full disk) is a
    // failure too, told with the system's reason like any other.
    if (WriteOutput && !Result.Output.isEmpty()) {
        if (QString Reason; !WriteOutput(Result.Output, &Reason) && Result.Status == ExitSuccess)
            Result = {ExitFailure, {}, u"standard output: "_s + Reason};
        Result.Output.clear();
    }
    return Conclude(Command, Result);
}
