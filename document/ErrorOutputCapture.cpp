/*
 * Sends standard error to a temporary file until Release restores it and returns what was written.
 */
#include "ErrorOutputCapture.h"

#include "SystemCalls.h"

TErrorOutputCapture::TErrorOutputCapture()
{
    std::fflush(stderr);
    FFile = std::tmpfile();
    if (FFile == nullptr)
        return;
    FSaved = RedirectErrorOutput(FFile);
    if (FSaved < 0) {
        std::fclose(FFile);
        FFile = nullptr;
    }
}

TErrorOutputCapture::~TErrorOutputCapture()
{
    Release();
}

QByteArray TErrorOutputCapture::Release()
{
    if (FFile == nullptr)
        return {};
    // Flushed so that buffered text reaches the file before it is read back.
    std::fflush(stderr);
    RestoreErrorOutput(FSaved);
    FSaved = -1;
    QByteArray Taken;
    std::rewind(FFile);
    char Buffer[4096];
    std::size_t N = 0;
    // Reading stops once 65536 bytes or more are kept, so at most one 4096-byte read overshoots.
    while (Taken.size() < ErrorOutputKeptBytes && (N = std::fread(Buffer, 1, sizeof Buffer, FFile)) > 0)
        Taken.append(Buffer, static_cast<qsizetype>(N));
    std::fclose(FFile);
    FFile = nullptr;
    return Taken;
}
