#include "Application.h"

#include <new>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
    , FDialogs(std::make_unique<TQtDialogs>())
{
}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::bad_alloc &) {
        // Told below, once the failed command has let go of what it held.
    }
    ReportOutOfMemory();
    return false;
}

void TApplication::setDialogs(std::unique_ptr<TDialogs> Dialogs)
{
    FDialogs = std::move(Dialogs);
}

void TApplication::ReportOutOfMemory()
{
    // The box runs events of its own; should one of those run out too, the
    // box already showing is all the user needs.
    if (FReporting)
        return;
    FReporting = true;
    FDialogs->ShowMessage(activeWindow(), QMessageBox::Critical, tr("Error"), tr("Out of memory"), QMessageBox::Ok,
                          QMessageBox::Ok, tr("The command was stopped before it finished."));
    FReporting = false;
}
