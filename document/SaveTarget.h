#pragma once

#include <QString>

// True when Path names nothing yet or a regular file (symlinks followed).
// A save writes a new file and renames it over the target, which would
// silently replace a FIFO or a device node with a plain file; such targets
// are refused instead.
bool IsReplaceableFile(const QString &Path);
