#include "MainWindow.h"
#include "PictureLimits.h"

#include <QApplication>

#ifdef VORREL_WITH_ICON
#include "ApplicationIcon.h"
#endif

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    KeepNoSettings();
    // The clipboard's pictures are decoded by Qt's readers, under their limit.
    AllowLargestPictures();
#ifdef VORREL_WITH_ICON
    InstallApplicationIcon();
#endif
    TMain Main;
    Main.show();
    return Application.exec();
}
