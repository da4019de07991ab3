#pragma once

#include <QIcon>

// The program's icon, built from the same PNGs that the installed hicolor theme holds, so the
// window, the task bar and the application menu all show one picture.
QIcon ApplicationIcon();

// Makes ApplicationIcon() the default icon of every window of the application.
// Call once, after the QApplication is constructed and before the main window is shown.
void InstallApplicationIcon();
