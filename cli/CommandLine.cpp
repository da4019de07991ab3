#include "FloorsTool.h"
#include "FolderForm.h"

#include "FloorSet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace {

const QString ProgramName = u"vorrel-floors"_s;

struct TArgumentSpec {
    const char *Name;
    const char *Description;
};

struct TCommandSpec {
    const char *Name;
    const char *Summary;
    std::array<TArgumentSpec, 3> Arguments; // a null Name ends the list
    int Required;                           // how many of Arguments must be given
    bool TakesPalette;
    bool TakesOutput;
    bool TakesMips;
};

const TArgumentSpec FloorsArgument{"FLOORS", "The FLOORS file to read."};
const TArgumentSpec SlotArgument{"SLOT", "A slot number from 0 to 63."};

// The commands and their arguments, in the order the overall help lists them.
const std::array<TCommandSpec, 8> Commands{{
    {"info",
     "Checks the size of FLOORS, lists the 64 flags, and tells for each slot whether its levels 1-3 equal a "
     "rebuild from its level 0.",
     {FloorsArgument},
     1, true, false, false},
    {"export-atlas",
     "Writes level 0 of all 64 slots as one 512x512 PNG picture, slot i at column i mod 8, row i div 8.",
     {FloorsArgument, TArgumentSpec{"OUT.png", "The PNG file to write."}},
     2, true, false, false},
    {"export",
     "Writes level 0 of each slot as DIR/Tex0.png ... DIR/Tex63.png (64x64). DIR is made if it is missing.",
     {FloorsArgument, TArgumentSpec{"DIR", "The folder to write into."}},
     2, true, false, true},
    {"import",
     "Replaces level 0 of SLOT with the top-left 64x64 pixels of PICTURE, each taken to the closest palette "
     "colour without scaling or dithering, and rebuilds levels 1-3.",
     {FloorsArgument, SlotArgument, TArgumentSpec{"PICTURE", "A PNG, JPEG, BMP or GIF picture."}},
     3, true, true, false},
    {"import-atlas",
     "Imports all 64 slots from a 512x512 picture laid out as export-atlas writes it, and rebuilds levels 1-3 "
     "of every slot.",
     {FloorsArgument, TArgumentSpec{"ATLAS.png", "A 512x512 picture."}},
     2, true, true, false},
    {"mirror",
     "Flips level 0 of SLOT from left to right and rebuilds levels 1-3.",
     {FloorsArgument, SlotArgument},
     2, true, true, false},
    {"remip",
     "Rebuilds levels 1-3 of SLOT, or of every slot, from level 0.",
     {FloorsArgument, TArgumentSpec{"SLOT|all", "A slot number from 0 to 63, or all."}},
     2, true, true, false},
    {"flag",
     "Prints the flag of SLOT, or sets it to VALUE.",
     {FloorsArgument, SlotArgument, TArgumentSpec{"VALUE", "The new flag, a number from 0 to 255."}},
     2, false, true, false},
}};

QString Latin(const char *Text)
{
    return QString::fromLatin1(Text);
}

int ArgumentCount(const TCommandSpec &Command)
{
    int Count = 0;
    while (Count < int(Command.Arguments.size()) && Command.Arguments[Count].Name != nullptr)
        ++Count;
    return Count;
}

QString Synopsis(const TCommandSpec &Command)
{
    QString Text = Latin(Command.Name) + u" [options]"_s;
    for (int i = 0; i < ArgumentCount(Command); ++i) {
        const QString Name = Latin(Command.Arguments[i].Name);
        Text += u' ' + (i < Command.Required ? Name : u'[' + Name + u']');
    }
    return Text;
}

TToolResult UsageError(const QString &Command, QString Message)
{
    if (Message.endsWith(u'.'))
        Message.chop(1);
    const QString Where = Command.isEmpty() ? ProgramName : ProgramName + u' ' + Command;
    const QString Prefix = Command.isEmpty() ? QString() : Command + u": "_s;
    return {ExitUsage, {}, Prefix + Message + u" (see '"_s + Where + u" --help')"_s};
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
    for (const TCommandSpec &Command : Commands)
        Text += u"  "_s + Synopsis(Command) + u'\n';
    Text += u"\nRun '"_s + ProgramName + u" COMMAND --help' for what a command does and its options.\n"_s
            + u"Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage error.\n"_s;
    return Text;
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

TToolResult RunCommand(const TCommandSpec &Command, const QStringList &Arguments)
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
    if (Command.TakesPalette)
        FileOptions.append(PaletteOption);
    if (Command.TakesOutput)
        FileOptions.append(OutputOption);
    Parser.addOptions(FileOptions);
    if (Command.TakesMips)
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

    TDocumentArgs Document;
    Document.FloorsPath = Positional[0];
    if (Command.TakesPalette)
        Document.PalettePath = Parser.value(PaletteOption);
    if (Command.TakesOutput)
        Document.OutputPath = Parser.value(OutputOption);
    for (int i = 0; i < Positional.size(); ++i)
        if (Positional[i].isEmpty())
            return UsageError(Name, Latin(Command.Arguments[i].Name) + u" is empty"_s);

    // Slot and flag numbers are checked before any file is opened.
    std::optional<int> Slot;
    const bool HasSlot = Name == u"import"_s || Name == u"mirror"_s || Name == u"flag"_s;
    if (HasSlot || (Name == u"remip"_s && Positional[1] != u"all"_s)) {
        Slot = ParseNumber(Positional[1], SlotCount - 1);
        if (!Slot)
            return UsageError(Name, u"slot '"_s + Positional[1] + u"' is not a number from 0 to 63"_s
                                        + (Name == u"remip"_s ? u", nor all"_s : QString()));
    }

    if (Name == u"info"_s)
        return RunInfo(Document);
    if (Name == u"export-atlas"_s)
        return RunExportAtlas(Document, Positional[1]);
    if (Name == u"export"_s)
        return RunExport(Document, Positional[1], Parser.isSet(MipsOption));
    if (Name == u"import"_s)
        return RunImport(Document, *Slot, Positional[2]);
    if (Name == u"import-atlas"_s)
        return RunImportAtlas(Document, Positional[1]);
    if (Name == u"mirror"_s)
        return RunMirror(Document, *Slot);
    if (Name == u"remip"_s)
        return RunRemip(Document, Slot);
    // flag
    std::optional<int> Value;
    if (Positional.size() > 2) {
        Value = ParseNumber(Positional[2], 255);
        if (!Value)
            return UsageError(Name, u"flag value '"_s + Positional[2] + u"' is not a number from 0 to 255"_s);
    } else if (Parser.isSet(u"output"_s)) {
        return UsageError(Name, u"--output only goes with a VALUE to set"_s);
    }
    return RunFlag(Document, *Slot, Value);
}

// unpack and pack, parsed on their own until they join the table above.
TToolResult RunFolderCommand(const QString &Name, const QStringList &Arguments)
{
    const bool Unpack = Name == u"unpack"_s;
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        Unpack ? u"Writes FLOORS as the folder DIR: Tex<N>.png, Mips<N>.png, palette.pal and floors.json."_s
               : u"Builds FLOORS from a folder that unpack wrote."_s);
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption PaletteOption({u"p"_s, u"palette"_s}, u"The palette."_s, u"FILE.pal"_s);
    const QCommandLineOption FitOption(u"fit"_s, u"Scale pictures to 64x64."_s);
    const QCommandLineOption DitherOption(u"dither"_s, u"Dither pictures."_s);
    Parser.addOption(PaletteOption);
    if (!Unpack)
        Parser.addOptions({FitOption, DitherOption});
    Parser.addPositionalArgument(Unpack ? u"FLOORS"_s : u"DIR"_s, QString());
    Parser.addPositionalArgument(Unpack ? u"DIR"_s : u"FLOORS"_s, QString());
    if (!Parser.parse(QStringList{ProgramName} + Arguments))
        return UsageError(Name, Parser.errorText());
    if (Parser.isSet(Help))
        return {ExitSuccess, HelpText(Parser, ProgramName + u' ' + Name + u" [options] "_s
                                                  + (Unpack ? u"FLOORS DIR"_s : u"DIR FLOORS"_s)), {}};
    const QStringList Positional = Parser.positionalArguments();
    if (Positional.size() != 2)
        return UsageError(Name, Positional.size() < 2 ? u"missing argument"_s : u"unexpected argument"_s);
    if (Unpack)
        return RunUnpack(Positional[0], Parser.value(PaletteOption), Positional[1]);
    return RunPack(Positional[0], Positional[1], Parser.value(PaletteOption),
                   {.Fit = Parser.isSet(FitOption), .Dither = Parser.isSet(DitherOption)});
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
    if (Positional[0] == u"unpack"_s || Positional[0] == u"pack"_s)
        return RunFolderCommand(Positional[0], Positional.mid(1));
    for (const TCommandSpec &Command : Commands)
        if (Positional[0] == Latin(Command.Name))
            return RunCommand(Command, Positional.mid(1));
    return UsageError({}, u"unknown command '"_s + Positional[0] + u'\'');
}
