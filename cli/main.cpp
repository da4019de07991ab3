#include "ErrorOutputCapture.h"
#include "FloorsTool.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What Qt says while a command runs ("libpng warning: ..."). None of it goes
// to standard error as it comes: a failure is one line, a success prints only
// the tool's own notice, unless --verbose asks for everything. A damaged
// picture can make a codec say the same thing millions of times, and only the
// first is ever shown: the first few are kept, the rest let go.
constexpr qsizetype KeptQtMessages = 4;

QStringList &QtMessages()
{
    static QStringList Messages;
    return Messages;
}

void KeepQtMessage(QtMsgType, const QMessageLogContext &, const QString &Message)
{
    if (QtMessages().size() < KeptQtMessages)
        QtMessages().append(Message.simplified());
}

// --verbose among the options before the command. Known before Qt starts, so
// that nothing Qt says on the way is lost.
bool AsksForVerbose(int argc, char *argv[])
{
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i)
        if (std::strcmp(argv[i], "--verbose") == 0)
            return true;
    return false;
}

// A message of several lines (notices of one success, a merge's conflicts) names the tool on each.
void PrintLine(const QString &Message)
{
    for (const QString &Line : Message.split(u'\n'))
        std::fprintf(stderr, "vorrel-floors: %s\n", Line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    const bool Verbose = AsksForVerbose(argc, argv);
    // Codec libraries print some complaints straight to standard error, past
    // Qt; those are taken aside the same way.
    std::optional<TErrorOutputCapture> Stray;
    if (!Verbose) {
        qInstallMessageHandler(KeepQtMessage);
        Stray.emplace();
    }
    // Reading and writing pictures needs no windowing system, so the tool
    // runs on a machine without a display.
    QCoreApplication Application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorrel-floors"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORREL_VERSION));

    const TToolResult Result = RunFloorsTool(QCoreApplication::arguments(), [](const QString &Text, QString *Reason) {
        errno = 0;
        if (std::fputs(Text.toLocal8Bit().constData(), stdout) >= 0 && std::fflush(stdout) == 0)
            return true;
        return FailWith(Reason, qt_error_string(errno));
    });
    QStringList Messages = QtMessages();
    if (Stray) {
        const QString Taken = QString::fromLocal8Bit(Stray->Release());
        for (const QString &Line : Taken.split(u'\n', Qt::SkipEmptyParts))
            Messages.append(Line.simplified());
    }
    if (Result.Trouble && Result.Status != ExitUsage && !Messages.isEmpty())
        // The codec's first word on a failure often says what the tool's line
        // cannot, such as which check a damaged picture failed.
        PrintLine(Result.Message + u" ("_s + Messages.first() + u')');
    else if (!Result.Message.isEmpty())
        PrintLine(Result.Message);
    return Result.Status;
}
