#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The readers under test take a path, so each input goes through a real file:
// a private folder on a memory file system where there is one, else the
// system's temporary folder.
QString FuzzFilePath(const char *Name);

// Replaces the file at Path with exactly these bytes; aborts if it cannot.
void WriteFuzzFile(const QString &Path, const std::uint8_t *Data, std::size_t Size);

// A broken promise is a finding: print why and abort, which libFuzzer records
// together with the input.
void FuzzRequire(bool Condition, const char *What);
