#pragma once

#include "FloorsTool.h"

// The commands for FLOORS files kept in version control: diff (a comparison
// with an exit status as cmp has it), textconv (the text form git diffs) and
// merge (a three-way merge driver). Their exit status 2 means trouble: an
// input that cannot be read, an output that cannot be written.

// Exit 0 when A and B hold the same floors, 1 when they differ. An empty
// PicturePath writes no review picture; an empty PalettePath is the built-in palette.
TToolResult RunDiff(const QString &A, const QString &B, const QString &PicturePath, const QString &PalettePath);

TToolResult RunTextconv(const QString &FloorsPath, const QString &PalettePath);

// Writes the merge to OutputPath, or over Ours when it is empty, and the
// review picture when PicturePath is given: both or neither. Exit 0 when
// clean, 1 when conflicts remain (the result is written all the same, one
// line per slot in conflict on standard error), 2 when nothing was written.
TToolResult RunMerge(const QString &Base, const QString &Ours, const QString &Theirs, const QString &OutputPath,
                     const QString &PalettePath, const QString &PicturePath);
