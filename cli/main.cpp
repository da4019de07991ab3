#include "FloorsTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Reading and writing pictures needs no windowing system, so the tool
    // runs on a machine without a display.
    QCoreApplication Application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorrel-floors"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORREL_VERSION));

    const TToolResult Result = RunFloorsTool(QCoreApplication::arguments());
    if (!Result.Output.isEmpty()) {
        std::fputs(Result.Output.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    if (!Result.Message.isEmpty())
        std::fprintf(stderr, "vorrel-floors: %s\n", Result.Message.toLocal8Bit().constData());
    // Output that could not be delivered (a closed pipe, a full disk) is a failure too.
    if (std::ferror(stdout) && Result.Status == ExitSuccess)
        return ExitFailure;
    return Result.Status;
}
