#pragma once

#include <QByteArray>

#include <cstdio>

// While one of these lives, what anything in the process writes to standard
// error (a codec library that prints its complaints itself, not through Qt)
// goes to a file of its own instead; Release() gives standard error back and
// returns the start of what was written, about ErrorOutputKeptBytes: a
// library that complains of every chunk of a damaged picture can write far
// more than anyone reads. Where the system cannot redirect it, nothing is
// taken and Release() returns nothing.
inline constexpr qsizetype ErrorOutputKeptBytes = 64 * 1024;
class TErrorOutputCapture {
public:
    TErrorOutputCapture();
    ~TErrorOutputCapture();
    TErrorOutputCapture(const TErrorOutputCapture &) = delete;
    TErrorOutputCapture &operator=(const TErrorOutputCapture &) = delete;

    QByteArray Release();

private:
    int FSaved = -1;
    std::FILE *FFile = nullptr;
};
