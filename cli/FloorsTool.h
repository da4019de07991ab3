#pragma once

#include "Outcome.h"
#include "Remap.h"
#include "ScaleAndDither.h"

#include <QString>
#include <QStringList>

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
};

// The one place where an outcome of the core becomes an exit status: a
// refused request is a usage error, a failed one a failure; notices go to
// standard error on success.
TToolResult FromOutcome(const TOutcome &Outcome);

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
// No value prints the flag; a value sets it.
TToolResult RunFlag(const TDocumentArgs &Args, int Slot, std::optional<int> Value);

// The folder form (FolderForm.h). unpack writes FLOORS as a new folder, which
// must not exist or be empty (else ExitUsage); an empty PalettePath means the
// built-in palette. pack builds FLOORS from such a folder; an empty
// PalettePath means Folder/palette.pal.
TToolResult RunUnpack(const QString &FloorsPath, const QString &PalettePath, const QString &Folder);
TToolResult RunPack(const QString &Folder, const QString &FloorsPath, const QString &PalettePath,
                    TImportOptions Options);

// Parses a whole command line (Arguments[0] is the program) and runs the
// command it names. Usage errors come back with ExitUsage, a command that
// runs out of memory as ExitFailure with "out of memory". --verbose before
// the command is accepted here and acted on by main().
TToolResult RunFloorsTool(const QStringList &Arguments);
