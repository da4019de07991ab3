// The start-up baseline: what any Qt Widgets window with a menu and some text
// costs, built with the same compiler, flags and Qt as the editor. A main
// window with a menu bar of two menus and a text label: drawing text loads
// fonts, a shaper and a rasteriser, and a menu bar brings its style's
// machinery. Built a second time with VORREL_BARE_EMPTY, the window is an
// empty QWidget: the least a Qt program does to put a window on the screen.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
#ifdef VORREL_BARE_EMPTY
    QWidget Window;
#else
    QMainWindow Window;
    QMenu *File = Window.menuBar()->addMenu(QStringLiteral("&File"));
    File->addAction(QStringLiteral("&Open..."));
    File->addSeparator();
    File->addAction(QStringLiteral("&Quit"), &Application, &QApplication::quit);
    Window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    Window.setCentralWidget(new QLabel(QStringLiteral("No file is open."), &Window));
#endif
    Window.setWindowTitle(QStringLiteral("Bare window"));
    // About the editor's size, so that both first paints fill as many pixels.
    Window.resize(600, 540);
    Window.show();
    return Application.exec();
}
