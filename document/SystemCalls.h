#pragma once

#include <QFile>
#include <QString>

#include <cstdio>

// The calls that differ from one system to another, each one small function
// behind this seam: SystemCallsPosix.cpp holds their POSIX forms, and
// SystemCallsFallback.cpp what a system without them does instead (Qt alone,
// or nothing). The build compiles one of the two. The public functions of
// FileAccess.h that are nothing but such a call (IsSameFile, IsLinkLoop,
// SyncFile, SyncFolder, MakeHeldFile, SettleIfAbandoned, RenameReplacing)
// are defined there too.

class QFileInfo;

// Shared by both forms, from FileAccess.cpp: why Path cannot be opened for
// reading as a regular file, from the file system's own view of it (empty
// when nothing speaks against it), and the words for a path that is no
// regular file.
QString WhyNotARegularFile(const QString &Path);
QString KindOfNonRegular(const QFileInfo &Info);

// Opens Path for File with Mode, only when it is a regular file, never
// waiting on a FIFO or a device. Where the system can open without waiting,
// the handle opened is what is checked, so even a file swapped for a FIFO
// at the last moment is refused; elsewhere the path is checked just before.
bool OpenRegularHandle(QFile &File, const QString &Path, QIODevice::OpenMode Mode, QString *ErrorString);

// Flushes what the system holds of the open file Handle to the disk itself:
// its data, and of its metadata what reading it back needs. A file system
// that cannot flush is no fault; nor is a system without the call.
bool SyncHandle(int Handle, QString *ErrorString);

// Standard error goes to To until RestoreErrorOutput; returns what
// RestoreErrorOutput needs to give it back, or -1 when it cannot be moved.
int RedirectErrorOutput(std::FILE *To);
void RestoreErrorOutput(int Saved);

// Installs the handlers of SIGTERM, SIGHUP and SIGINT that write to a pipe,
// and returns the pipe's end to read; -1 without such signals.
int InstallEndRequestHandlers();
