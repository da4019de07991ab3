#include "FloorsTool.h"

#include "FloorSet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>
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
    TakesPalette = 1, // --palette FILE.pal
    TakesOutput = 2,  // --output FILE
    TakesMips = 4,    // --mips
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
    std::optional<int> Slot;
    bool Mips = false;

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
};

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
     .Run = [](const TInvocation &Call) { return RunExportAtlas(Call.Document(), Call.Arguments[1]); }},
    {.Name = "export",
     .Summary = "Writes level 0 of each slot as DIR/Tex0.png ... DIR/Tex63.png (64x64). DIR is made if it is "
                "missing.",
     .Arguments = {FloorsArgument, {"DIR", "The folder to write into."}},
     .Required = 2,
     .Options = TakesPalette | TakesMips,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) { return RunExport(Call.Document(), Call.Arguments[1], Call.Mips); }},
    {.Name = "import",
     .Summary = "Replaces level 0 of SLOT with the top-left 64x64 pixels of PICTURE, each taken to the closest "
                "palette colour without scaling or dithering, and rebuilds levels 1-3.",
     .Arguments = {FloorsArgument, SlotArgument, {"PICTURE", "A PNG, JPEG, BMP or GIF picture."}},
     .Required = 3,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::One,
     .Run = [](const TInvocation &Call) { return RunImport(Call.Document(), *Call.Slot, Call.Arguments[2]); }},
    {.Name = "import-atlas",
     .Summary = "Imports all 64 slots from a 512x512 picture laid out as export-atlas writes it, and rebuilds "
                "levels 1-3 of every slot.",
     .Arguments = {FloorsArgument, {"ATLAS.png", "A 512x512 picture."}},
     .Required = 2,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::None,
     .Run = [](const TInvocation &Call) { return RunImportAtlas(Call.Document(), Call.Arguments[1]); }},
    {.Name = "mirror",
     .Summary = "Flips level 0 of SLOT from left to right and rebuilds levels 1-3.",
     .Arguments = {FloorsArgument, SlotArgument},
     .Required = 2,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::One,
     .Run = [](const TInvocation &Call) { return RunMirror(Call.Document(), *Call.Slot); }},
    {.Name = "remip",
     .Summary = "Rebuilds levels 1-3 of SLOT, or of every slot, from level 0.",
     .Arguments = {FloorsArgument, {"SLOT|all", "A slot number from 0 to 63, or all."}},
     .Required = 2,
     .Options = TakesPalette | TakesOutput,
     .Slot = TSlotUse::OneOrAll,
     .Run = [](const TInvocation &Call) { return RunRemip(Call.Document(), Call.Slot); }},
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
    QList<QCommandLineOption> FileOptions;
    if (Command.Options & TakesPalette)
        FileOptions.append(PaletteOption);
    if (Command.Options & TakesOutput)
        FileOptions.append(OutputOption);
    Parser.addOptions(FileOptions);
    if (Command.Options & TakesMips)
        Parser.addOption(MipsOption);
    for (int i = 0; i < ArgumentCount(Command); ++i)
        Parser.addPositionalArgument(Latin(Command.Arguments[i].Name), Latin(Command.Arguments[i].Description));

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
    Call.Mips = (Command.Options & TakesMips) && Parser.isSet(MipsOption);

    // Slot numbers are checked before any file is opened.
    if (Command.Slot != TSlotUse::None && !(Command.Slot == TSlotUse::OneOrAll && Positional[1] == u"all"_s)) {
        Call.Slot = ParseNumber(Positional[1], SlotCount - 1);
        if (!Call.Slot)
            return UsageError(Name, u"slot '"_s + Positional[1] + u"' is not a number from 0 to 63"_s
                                        + (Command.Slot == TSlotUse::OneOrAll ? u", nor all"_s : QString()));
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
    for (const TCommandInfo &Command : Commands)
        if (Positional[0] == Latin(Command.Name))
            return RunCommand(Command, Positional.mid(1));
    return UsageError({}, u"unknown command '"_s + Positional[0] + u'\'');
}
