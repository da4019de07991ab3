#include "FileRoles.h"
#include "FloorsTool.h"
#include "FolderForm.h"
#include "VersionControlCommands.h"

#include "FileAccess.h"
#include "FloorSet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <new>
#include <optional>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString ProgramName = u"vorrel-floors"_s;

struct TArgumentInfo {
    const char *Name;
    const char *Description;
};

// The options a command may take, as bits of TCommandInfo::Options.
enum TOptionBits : int {
    TakesPalette = 1,  // --palette FILE.pal
    TakesOutput = 2,   // --output FILE
    TakesMips = 4,     // --mips
    TakesFit = 8,      // --fit
    TakesDither = 16,  // --dither
    TakesPicture = 32, // --picture OUT.png
};

// How a command takes a slot number; the slot is always the argument after FLOORS.
enum class TSlotUse {
    None,
    One,      // 0 to 63
    OneOrAll, // 0 to 63, or "all", which leaves TInvocation::Slot empty
};

// A command line that has been parsed and checked for form, as a handler gets it.
struct TInvocation {
    QString Command;
    QStringList Arguments; // the positional arguments, none of them empty
    QString PalettePath;   // empty for the built-in palette
    QString OutputPath;    // empty when --output was not given
    QString PicturePath;   // empty when --picture was not given
    std::optional<int> Slot;
    bool Mips = false;
    TImportOptions Import; // --fit and --dither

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

// A whole decimal number from 0 to Maximum, else nothing.
std::optional<int> ParseNumber(const QString &Text, int Maximum)
{
    static const QRegularExpression Digits(u"^[0-9]{1,9}$"_s);
    if (!Digits.match(Text).hasMatch())
        return std::nullopt;
    const int Value = Text.toInt();
    if (Value > Maximum)
        return std::nullopt;
    return Value;
}

struct TCommandInfo {
    const char *Name;
    const char *Summary;
    std::vector<TArgumentInfo> Arguments;
    int Required; // how many of Arguments must be given
    int Options;  // TOptionBits
    TSlotUse Slot;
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

const TArgumentInfo FloorsArgument{"FLOORS", "The FLOORS file to read."};
const TArgumentInfo SlotArgument{"SLOT", "A slot number from 0 to 63."};

// Every command is one entry: its help, its arguments and options, and the
// handler that runs it once the command line has been checked. The overall
// help lists them in this order.
const TCommandInfo Commands[] = {
    {.Name = "info",
     .Summary = "Checks the size of FLOORS, lists the 64 flags, and tells for each slot whether its levels 1-3 "
                "equal a rebuild from its level 0.",
     .Arguments = {FloorsArgument},
     .Required = 1,
     .Options = TakesPalette,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) { return RunInfo(Call.Document()); }},
    {.Name = "export-atlas",
     .Summary = "Writes level 0 of all 64 slots as one 512x512 PNG picture, slot i at column i mod 8, row i div 8.",
     .Arguments = {FloorsArgument, {"OUT.png", "The PNG file to write."}},
     .Required = 2,
     .Options = TakesPalette,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) { return RunExportAtlas(Call.Document(), Call.Arguments[1]); },
     .Files = [](const TInvocation &Call) -> TFileRoles {
         return {{Call.Arguments[0], Call.PalettePath}, {Call.Arguments[1]}};
     }},
    {.Name = "export",
     .Summary = "Writes level 0 of each slot as DIR/Tex0.png ... DIR/Tex63.png (64x64). DIR is made if it is "
                "missing.",
     .Arguments = {FloorsArgument, {"DIR", "The folder to write into."}},
     .Required = 2,
     .Options = TakesPalette | TakesMips,
     .Slot = TSlotUse::None,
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
     .Options = TakesPalette | TakesOutput | TakesFit | TakesDither,
     .Slot = TSlotUse::One,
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
     .Options = TakesPalette | TakesOutput | TakesDither,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) { return RunImportAtlas(Call.Document(), Call.Arguments[1], Call.Import); },
     .Files =
         [](const TInvocation &Call) {
             return EditRoles(Call, {Call.Arguments[1], Call.PalettePath});
         }},
    {.Name = "mirror",
     .Summary = "Flips level 0 of SLOT from left to right and rebuilds levels 1-3.",
     .Arguments = {FloorsArgument, SlotArgument},
     .Required = 2,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::One,
     .Run = [](const TInvocation &Call) { return RunMirror(Call.Document(), *Call.Slot); },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {Call.PalettePath}); }},
    {.Name = "remip",
     .Summary = "Rebuilds levels 1-3 of SLOT, or of every slot, from level 0.",
     .Arguments = {FloorsArgument, {"SLOT|all", "A slot number from 0 to 63, or all."}},
     .Required = 2,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::OneOrAll,
     .Run = [](const TInvocation &Call) { return RunRemip(Call.Document(), Call.Slot); },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {Call.PalettePath}); }},
    {.Name = "remap",
     .Summary = "Remaps palette entries in all four levels of SLOT, or of every slot, entry for entry; nothing is "
                "rebuilt and flags stay. MAP is pairs separated by commas: 112:127=176:191 maps a range onto a "
                "range, 5=9 one entry onto another; ranges may run either way (176:191=127:112 reverses), "
                "ranges of different lengths stretch evenly, ends onto ends, and a later pair wins.",
     .Arguments = {FloorsArgument,
                   {"MAP", "The remap, such as 112:127=176:191,5=9."},
                   {"SLOT|all", "A slot number from 0 to 63, or all."}},
     .Required = 3,
     .Options = TakesOutput,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) -> TToolResult {
         QString Error;
         TRemapTable Table{};
         if (!ParseRemap(Call.Arguments[1], Table, &Error))
             return UsageError(Call.Command, u"MAP: "_s + Error);
         std::optional<int> Slot;
         if (Call.Arguments[2] != u"all"_s) {
             Slot = ParseNumber(Call.Arguments[2], SlotCount - 1);
             if (!Slot)
                 return UsageError(Call.Command,
                                   u"slot '"_s + Call.Arguments[2] + u"' is not a number from 0 to 63, nor all"_s);
         }
         return RunRemap(Call.Document(), Table, Slot);
     },
     .Files = [](const TInvocation &Call) { return EditRoles(Call, {}); }},
    {.Name = "flag",
     .Summary = "Prints the flag of SLOT, or sets it to VALUE.",
     .Arguments = {FloorsArgument, SlotArgument, {"VALUE", "The new flag, a number from 0 to 255."}},
     .Required = 2,
     .Options = TakesOutput,
     .Slot = TSlotUse::One,
     .Run = [](const TInvocation &Call) -> TToolResult {
         std::optional<int> Value;
         if (Call.Arguments.size() > 2) {
             Value = ParseNumber(Call.Arguments[2], 255);
             if (!Value)
                 return UsageError(Call.Command,
                                   u"flag value '"_s + Call.Arguments[2] + u"' is not a number from 0 to 255"_s);
         } else if (!Call.OutputPath.isEmpty()) {
             return UsageError(Call.Command, u"--output only goes with a VALUE to set"_s);
         }
         return RunFlag(Call.Document(), *Call.Slot, Value);
     },
     .Files =
         [](const TInvocation &Call) {
             // Printing a flag writes nothing.
             return Call.Arguments.size() > 2 ? EditRoles(Call, {}) : TFileRoles{};
         }},
    {.Name = "unpack",
     .Summary = "Writes the whole of FLOORS as the folder DIR, for paint programs and version control: "
                "Tex0.png ... Tex63.png (level 0, 64x64) and Mips0.png ... Mips63.png (levels 1, 2, 3 side by side "
                "from the top, 56x32), all 8-bit indexed PNGs with the palette as colour table, so every index "
                "comes back exactly; palette.pal; and floors.json with each slot's flag, trailer and the hashes "
                "of its pictures' indices. The folder appears whole or not at all.",
     .Arguments = {FloorsArgument, {"DIR", "The folder to make. It must not exist, or be empty."}},
     .Required = 2,
     .Options = TakesPalette,
     .Slot = TSlotUse::None,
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
     .Options = TakesPalette | TakesFit | TakesDither,
     .Slot = TSlotUse::None,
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
     .Options = TakesPalette | TakesPicture,
     .Slot = TSlotUse::None,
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
     .Options = TakesPalette,
     .Slot = TSlotUse::None,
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
     .Options = TakesPalette | TakesOutput | TakesPicture,
     .Slot = TSlotUse::None,
     .Run =
         [](const TInvocation &Call) {
             return RunMerge(Call.Arguments[0], Call.Arguments[1], Call.Arguments[2], Call.OutputPath, Call.PalettePath,
                             Call.PicturePath);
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

// QCommandLineParser names the program by the path it was started with; the
// usage line is replaced so that it names the command as it is typed.
QString HelpText(const QCommandLineParser &Parser, const QString &UsageLine)
{
    QString Text = Parser.helpText();
    const qsizetype EndOfFirstLine = Text.indexOf(u'\n');
    return u"Usage: "_s + UsageLine + (EndOfFirstLine < 0 ? u"\n"_s : Text.mid(EndOfFirstLine));
}

QString OverallHelp(const QCommandLineParser &Parser)
{
    QString Text = HelpText(Parser, ProgramName + u" COMMAND [options] ARGUMENTS"_s);
    Text += u"\nCommands:\n"_s;
    for (const TCommandInfo &Command : Commands)
        Text += u"  "_s + Synopsis(Command) + u'\n';
    Text += u"\nRun '"_s + ProgramName + u" COMMAND --help' for what a command does and its options.\n"_s
        + u"Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage error.\n"_s;
    return Text;
}

// "-1" where a slot or a flag value goes would reach the option parser as
// the unknown option "1", which says nothing of the mistake. The arguments are
// walked as the parser walks them: an option that takes a value takes the
// next argument (unless it carries one after "="), "--" ends the options.
// False, saying what the number is not, when one stands where a slot or a
// flag value goes.
bool CheckNoNegativeNumber(const TCommandInfo &Command, const QStringList &Arguments, QString *ErrorString)
{
    static const QRegularExpression Negative(u"^-[0-9]+$"_s);
    static const QStringList TakingValue{u"-p"_s, u"--palette"_s, u"-o"_s, u"--output"_s};
    int Position = 0;
    for (qsizetype i = 0; i < Arguments.size(); ++i) {
        const QString &Argument = Arguments[i];
        if (Argument == u"--"_s)
            return true;
        if (Negative.match(Argument).hasMatch()) {
            if (Command.Slot != TSlotUse::None && Position == 1)
                return FailWith(ErrorString, Argument + u" is not a slot number; slots are numbered 0 to 63"_s);
            if (Command.Name == std::string_view("flag") && Position == 2)
                return FailWith(ErrorString, u"flag value '"_s + Argument + u"' is not a number from 0 to 255"_s);
            return true;
        }
        if (TakingValue.contains(Argument))
            ++i;
        else if (!Argument.startsWith(u'-') || Argument == u"-"_s)
            ++Position;
    }
    return true;
}

TToolResult RunCommand(const TCommandInfo &Command, const QStringList &Arguments)
{
    const QString Name = Latin(Command.Name);
    QCommandLineParser Parser;
    Parser.setApplicationDescription(Latin(Command.Summary));
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption PaletteOption(
        {u"p"_s, u"palette"_s},
        u"Draw and match colours with the 256-colour palette in FILE.pal (768 bytes of 6-bit red, green, blue) "
        u"instead of the built-in one."_s,
        u"FILE.pal"_s);
    const QCommandLineOption OutputOption(
        {u"o"_s, u"output"_s},
        u"Write the changed document to FILE and leave FLOORS as it is. Without it FLOORS is replaced, once the "
        u"new file is complete."_s,
        u"FILE"_s);
    const QCommandLineOption MipsOption(u"mips"_s,
                                        u"Also write each slot's four levels as DIR/Mips0.png ... DIR/Mips63.png "
                                        u"(64x96, the editor's preview)."_s);
    const QCommandLineOption FitOption(u"fit"_s,
                                       u"Scale the whole picture to 64x64, each pixel the exact area-weighted "
                                       u"mean of the part it covers, instead of taking its top-left 64x64 "
                                       u"pixels."_s);
    const QCommandLineOption DitherOption(u"dither"_s,
                                          u"Dither level 0 by Floyd-Steinberg error diffusion instead of taking "
                                          u"the closest colour of each pixel."_s);
    const QCommandLineOption PictureOption(u"picture"_s,
                                           u"Also write a review picture: the atlases side by side, the floors "
                                           u"that differ framed in red, the others dimmed."_s,
                                           u"OUT.png"_s);
    QList<QCommandLineOption> FileOptions;
    if (Command.Options & TakesPalette)
        FileOptions.append(PaletteOption);
    if (Command.Options & TakesOutput)
        FileOptions.append(OutputOption);
    if (Command.Options & TakesPicture)
        FileOptions.append(PictureOption);
    Parser.addOptions(FileOptions);
    if (Command.Options & TakesMips)
        Parser.addOption(MipsOption);
    if (Command.Options & TakesFit)
        Parser.addOption(FitOption);
    if (Command.Options & TakesDither)
        Parser.addOption(DitherOption);
    for (int i = 0; i < ArgumentCount(Command); ++i)
        Parser.addPositionalArgument(Latin(Command.Arguments[i].Name), Latin(Command.Arguments[i].Description));

    if (QString Negative; !CheckNoNegativeNumber(Command, Arguments, &Negative))
        return UsageError(Name, Negative);
    if (!Parser.parse(QStringList{ProgramName} + Arguments))
        return UsageError(Name, Parser.errorText());
    if (Parser.isSet(Help) || Parser.isSet(u"help-all"_s))
        return {ExitSuccess, HelpText(Parser, ProgramName + u' ' + Synopsis(Command)), {}};

    const QStringList Positional = Parser.positionalArguments();
    if (Positional.size() < Command.Required)
        return UsageError(Name, u"missing "_s + Latin(Command.Arguments[Positional.size()].Name));
    if (Positional.size() > ArgumentCount(Command))
        return UsageError(Name, u"unexpected argument '"_s + Positional[ArgumentCount(Command)] + u'\'');
    for (const QCommandLineOption &Option : FileOptions) {
        const QString OptionName = Option.names().constLast();
        if (Parser.values(OptionName).size() > 1)
            return UsageError(Name, u"--"_s + OptionName + u" given more than once"_s);
        if (Parser.isSet(OptionName) && Parser.value(OptionName).isEmpty())
            return UsageError(Name, u"--"_s + OptionName + u" needs a file name"_s);
    }

    for (int i = 0; i < Positional.size(); ++i)
        if (Positional[i].isEmpty())
            return UsageError(Name, Latin(Command.Arguments[i].Name) + u" is empty"_s);

    TInvocation Call;
    Call.Command = Name;
    Call.Arguments = Positional;
    if (Command.Options & TakesPalette)
        Call.PalettePath = Parser.value(PaletteOption);
    if (Command.Options & TakesOutput)
        Call.OutputPath = Parser.value(OutputOption);
    if (Command.Options & TakesPicture)
        Call.PicturePath = Parser.value(PictureOption);
    Call.Mips = (Command.Options & TakesMips) && Parser.isSet(MipsOption);
    Call.Import.Fit = (Command.Options & TakesFit) && Parser.isSet(FitOption);
    Call.Import.Dither = (Command.Options & TakesDither) && Parser.isSet(DitherOption);

    // Slot numbers are checked before any file is opened.
    if (Command.Slot != TSlotUse::None && !(Command.Slot == TSlotUse::OneOrAll && Positional[1] == u"all"_s)) {
        Call.Slot = ParseNumber(Positional[1], SlotCount - 1);
        if (!Call.Slot)
            return UsageError(Name,
                              u"slot '"_s + Positional[1] + u"' is not a number from 0 to 63"_s
                                  + (Command.Slot == TSlotUse::OneOrAll ? u", nor all"_s : QString()));
    }
    if (Command.Files) {
        if (const TOutcome Roles = CheckFileRoles(Command.Files(Call)); !Roles) {
            const TToolResult Refused = FromOutcome(Roles);
            return Refused.Status == ExitUsage ? UsageError(Name, Refused.Message) : Refused;
        }
    }
    return Command.Run(Call);
}

} // namespace

TToolResult RunFloorsTool(const QStringList &Arguments)
{
    // Options before the command belong to the tool; everything from the
    // command on is parsed by the command's own parser.
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        u"Batch companion of the Vorrel Floor Editor: reads, checks, exports and edits FLOORS files with the "
        u"editor's own routines."_s);
    Parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption Version = Parser.addVersionOption();
    Parser.addOption(QCommandLineOption(
        u"verbose"_s,
        u"Let Qt and the picture codecs print their own warnings and errors on standard error as "
        u"they come. Without it a failure is one line and a success prints only the tool's notices."_s));
    Parser.addPositionalArgument(u"COMMAND"_s, u"One of the commands below."_s);

    if (!Parser.parse(Arguments.isEmpty() ? QStringList{ProgramName} : Arguments))
        return UsageError({}, Parser.errorText());
    if (Parser.isSet(Help) || Parser.isSet(u"help-all"_s))
        return {ExitSuccess, OverallHelp(Parser), {}};
    if (Parser.isSet(Version))
        return {ExitSuccess, ProgramName + u' ' + QCoreApplication::applicationVersion() + u'\n', {}};

    const QStringList Positional = Parser.positionalArguments();
    if (Positional.isEmpty())
        return UsageError({}, u"no command given"_s);
    for (const TCommandInfo &Command : Commands) {
        if (Positional[0] != Latin(Command.Name))
            continue;
        try {
            return RunCommand(Command, Positional.mid(1));
        } catch (const std::bad_alloc &) {
            // A set, a picture or a list that could not be allocated stops
            // the command here, told in one line like any other failure;
            // what it held is let go on the way.
            return {ExitFailure, {}, u"out of memory"_s};
        }
    }
    return UsageError({}, u"unknown command '"_s + Positional[0] + u'\'');
}
