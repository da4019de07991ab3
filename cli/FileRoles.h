#pragma once

#include "FloorsTool.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// Why a command with these files must not start, before it reads or writes
// anything: an output that is one of the inputs, by any path (a usage error:
// "FLOORS is both the input and the output"), or an output whose path leads
// round a loop of links (a failure with the system's reason, as reading
// through one is). Nothing when the command may run. Empty names are skipped.
std::optional<TToolResult> CheckFileRoles(const TFileRoles &Roles);
