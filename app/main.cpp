#include "Application.h"
#include "EndRequests.h"
#include "MainWindow.h"
#include "PictureLimits.h"

#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <new>
#include <utility>

#include "ApplicationIcon.h"

namespace {

// Runs Then once the window has painted for the first time: what the first
// paint does not need waits until the user already sees the window.
class TAfterFirstPaint final : public QObject {
public:
    TAfterFirstPaint(QWidget *Window, std::function<void()> Then)
        : QObject(Window)
        , FThen(std::move(Then))
    {
        Window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) {
            Watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                FThen();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> FThen;
};

} // namespace

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    // One FLOORS file at most, as a file manager's Open With hands it over.
    QCommandLineParser Arguments;
    Arguments.setApplicationDescription(
        QCoreApplication::translate("main", "Edits the floor textures of a FLOORS file."));
    Arguments.addHelpOption();
    Arguments.addPositionalArgument(QStringLiteral("FLOORS"), QCoreApplication::translate("main", "The file to open."),
                                    QStringLiteral("[FLOORS]"));
    Arguments.process(Application);
    if (Arguments.positionalArguments().size() > 1) {
        std::fputs("vorrel-floor-editor: one FLOORS file at most\n", stderr);
        return 2;
    }
    KeepNoSettings();
    // The clipboard's pictures are decoded by Qt's readers, under their limit.
    AllowLargestPictures();
    // Once the window runs, a command out of memory is the application's to
    // report; before that there is no window to show a box in.
    try {
        TMain Main;
        EndOnRequest(&Main);
        // Six pictures to decode, and nothing the first paint shows.
        new TAfterFirstPaint(&Main, [] { InstallApplicationIcon(); });
        Main.show();
        // Once the window shows, so that a file that cannot be read is said so over it.
        if (!Arguments.positionalArguments().isEmpty())
            QTimer::singleShot(0, &Main,
                               [&Main, Path = Arguments.positionalArguments().first()] { Main.openAtStart(Path); });
        return Application.exec();
    } catch (const std::bad_alloc &) {
        std::fputs("vorrel-floor-editor: out of memory\n", stderr);
        return 1;
    }
}
