#pragma once

#include "FloorSet.h"
#include "FloorView.h"
#include "Outcome.h"
#include "Palette.h"
#include "Remap.h"
#include "ScaleAndDither.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The commands of the batch tool vorrel-floors. Each takes arguments that have
// already been parsed and checked for form, reads every input it needs before
// it writes anything, and leaves every file as it was when it fails. They work
// through the same core functions as the editor, so a file or picture made
// here is byte for byte the one the editor makes from the same data.

enum TExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1, // an input could not be read or an output could not be written
    ExitUsage = 2,   // the command line itself is wrong
};

struct TToolResult {
    int Status = ExitSuccess;
    QString Output;  // for standard output
    QString Message; // one line for standard error: the failure, or a warning on success
    // A success whose answer is "no": diff's "different", merge's "conflicts
    // remain"; the tool exits 1 with it.
    bool Differs = false;
    // Set by the tool on a failure or a refusal, whatever its exit status.
    bool Trouble = false;
};

// The one place where an outcome of the core becomes an exit status: a
// refused request is a usage error, a failed one a failure; notices go to
// standard error on success.
TToolResult FromOutcome(const TOutcome &Outcome);

// A picture the core drew, or std::bad_alloc when it could not be allocated
// (the core then returns a null picture), so that no command writes or draws
// into a picture that is not there; the tool tells it as "out of memory".
QImage Drawn(QImage Picture);

// A FLOORS file as every command reads it: the set, and the size of the
// file, whose bytes past the data no command writes back and each one tells.
struct TFloorsInput {
    TFloorSet Set;
    qint64 FileSize = 0;
};

// Reads Path through the core's bounded reader; false with the one line
// "Path: reason".
bool ReadFloorsInput(const QString &Path, TFloorsInput &Input, QString *ErrorString);

// The one-line notice for an input read from Path whose bytes past the data
// are not in Target; empty when it has none.
QString DroppedTailNotice(const QString &Path, const TFloorsInput &Input, const QString &Target);

// The palette in Path, or the built-in one when Path is empty; a palette file
// that cannot be used is an error, with the one line "Path: reason".
bool ReadToolPalette(const QString &Path, TPalette &Palette, QString *ErrorString);

// Where a command takes its document and palette from and where an edited
// document goes. An empty PalettePath means the built-in palette; an empty
// OutputPath means FloorsPath is rewritten in place.
struct TDocumentArgs {
    QString FloorsPath;
    QString PalettePath;
    QString OutputPath;
};

TToolResult RunInfo(const TDocumentArgs &Args);
TToolResult RunExportAtlas(const TDocumentArgs &Args, const QString &PngPath);
TToolResult RunExport(const TDocumentArgs &Args, const QString &Folder, bool WithMips);
// The options choose how level 0 is made from the picture (each tile of the atlas).
TToolResult RunImport(const TDocumentArgs &Args, int Slot, const QString &PicturePath, TImportOptions Options = {});
TToolResult RunImportAtlas(const TDocumentArgs &Args, const QString &AtlasPath, TImportOptions Options = {});
TToolResult RunMirror(const TDocumentArgs &Args, int Slot);
// No slot means every slot.
TToolResult RunRemip(const TDocumentArgs &Args, std::optional<int> Slot);
// Remaps all four levels of SLOT, or of every slot, entry for entry (Remap.h).
TToolResult RunRemap(const TDocumentArgs &Args, const TRemapTable &Table, std::optional<int> Slot);
// Slots First to Last of SourcePath land whole (four levels, flag, trailer)
// in the document from At onward. SourcePalettePath names the palette the
// source was drawn in; where its colours differ from the document's palette
// every pixel is matched by closest colour, otherwise indices are kept. The
// caller has checked the range.
struct TTakeArgs {
    QString SourcePath;
    QString SourcePalettePath;
    int First = 0;
    int Last = 0;
    int At = 0;
};
TToolResult RunTake(const TDocumentArgs &Args, const TTakeArgs &Take);
// No value prints the flag; a value sets it.
TToolResult RunFlag(const TDocumentArgs &Args, int Slot, std::optional<int> Value);
// Writes the floor view of SLOT (FloorView.h) at Size under Settings, the
// picture the editor's Floor View shows for the same settings.
TToolResult RunView(const TDocumentArgs &Args, int Slot, QSize Size, const TFloorViewSettings &Settings,
                    const QString &PngPath);

// The folder form (FolderForm.h). unpack writes FLOORS as a new folder, which
// must not exist or be empty (else ExitUsage); an empty PalettePath means the
// built-in palette. pack builds FLOORS from such a folder; an empty
// PalettePath means Folder/palette.pal.
TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder);
TToolResult RunPack(const QString &Folder, const QString &FloorsPath, const QString &PalettePath,
                    TImportOptions Options);

// Delivers what a command prints on standard output; false with the reason
// when it could not.
using TOutputWriter = std::function<bool(const QString &Text, QString *ErrorString)>;

// Parses a whole command line (Arguments[0] is the program), runs the command
// it names and chooses the exit status: 0 done, 1 failed (a command that runs
// out of memory says "out of memory"), 2 a usage error; for diff and merge 1
// is their answer and every failure 2. With WriteOutput the command's output
// is delivered through it, and a failure to deliver it is the command's
// failure; without, it is left in Output. --verbose before the command is
// accepted here and acted on by main().
TToolResult RunFloorsTool(const QStringList &Arguments, const TOutputWriter &WriteOutput = {});
