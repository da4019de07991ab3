#pragma once

#include "Dialogs.h"

#include <QApplication>

#include <memory>

// The editor's application object. A command that runs out of memory (a
// set, a picture or a list that could not be allocated) is stopped where Qt
// hands its event to the window, and the user gets an error box instead of
// losing the program and every unsaved edit with it; the program goes on
// with the document as the command left it.
class TApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TApplication)
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    bool notify(QObject *Receiver, QEvent *Event) override;

    // Where the box is shown; real boxes unless replaced (tests).
    void setDialogs(std::unique_ptr<TDialogs> Dialogs);

private:
    void ReportOutOfMemory();

    std::unique_ptr<TDialogs> FDialogs;
    bool FReporting = false;
};
