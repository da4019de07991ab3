// The start-up baseline: the least a Qt Widgets program does to put a window
// on the screen, built with the same compiler, flags and Qt as the editor.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Bare window"));
    // About the editor's size, so that both first paints fill as many pixels.
    Window.resize(600, 540);
    Window.show();
    return Application.exec();
}
