#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>

// The files a command reads and the files it writes, as named on its command
// line, so that one check stops every command that would write over what it
// reads: export-atlas FLOORS FLOORS would otherwise replace the FLOORS file
// with a picture, pack floors/ floors/Tex3.png a picture with a FLOORS file.
// A command that edits FLOORS in place (import, mirror, remip, flag without
// --output) lists FLOORS as its output and not among its inputs: that one
// write is its job.
struct TFileRoles {
    QStringList Inputs;
    QStringList Outputs;
    // The outputs lie in a folder that the command makes or fills itself,
    // which refuses a link leading nowhere with what it knows of folders.
    bool FolderChecksLinks = false;
};

// Whether a command with these files may start, judged before it reads or
// writes anything. Refused: an output that is one of the inputs, by any path
// ("FLOORS is both the input and the output"), or two outputs that are one
// file. Failed: an output whose path
// leads round a loop of links, with the system's reason, as reading through
// one is. Empty names are skipped.
TOutcome CheckFileRoles(const TFileRoles &Roles);
