#include "Main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    TMain Main;
    Main.show();
    return Application.exec();
}
