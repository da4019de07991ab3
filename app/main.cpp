#include "MainWindow.h"

#include <QApplication>

#ifdef VORREL_WITH_ICON
#include "ApplicationIcon.h"
#endif

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    KeepNoSettings();
#ifdef VORREL_WITH_ICON
    InstallApplicationIcon();
#endif
    TMain Main;
    Main.show();
    return Application.exec();
}
