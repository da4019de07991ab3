// The start-up baseline: the least a Qt Widgets program does to put a window
// on the screen, built with the same compiler, flags and Qt as the editor.
// Built a second time with VORREL_BARE_WITH_TEXT, the window holds one push
// button with a caption instead: what the first text on screen costs, since
// drawing text loads fonts, a shaper and a rasteriser.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
#ifdef VORREL_BARE_WITH_TEXT
    QPushButton Window(QStringLiteral("Open..."));
#else
    QWidget Window;
#endif
    Window.setWindowTitle(QStringLiteral("Bare window"));
    // About the editor's size, so that both first paints fill as many pixels.
    Window.resize(600, 540);
    Window.show();
    return Application.exec();
}
