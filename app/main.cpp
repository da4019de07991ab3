#include "MainWindow.h"
#include "PictureLimits.h"

#include <QApplication>

#include "ApplicationIcon.h"

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    KeepNoSettings();
    // The clipboard's pictures are decoded by Qt's readers, under their limit.
    AllowLargestPictures();
    InstallApplicationIcon();
    TMain Main;
    Main.show();
    return Application.exec();
}
