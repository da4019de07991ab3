#include "MainWindow.h"

#include <QApplication>

#include "ApplicationIcon.h"

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    InstallApplicationIcon();
    TMain Main;
    Main.show();
    return Application.exec();
}
