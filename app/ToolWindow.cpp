#include "ToolWindow.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QWindow>

TToolWindow::TToolWindow(QWidget *Parent)
    : QWidget(Parent, Qt::Tool)
{
    // A shortcut rather than a key handler: the window's spin box and combo
    // box would otherwise see the key first.
    auto *Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(Escape, &QShortcut::activated, this, &QWidget::close);
}

void TToolWindow::MarkStale()
{
    FStale = true;
    if (isVisible())
        Redraw();
}

void TToolWindow::Redraw()
{
    Draw();
    FStale = false;
}

void TToolWindow::setVisible(bool Visible)
{
    if (Visible && !isVisible() && FStale)
        Redraw();
    QWidget::setVisible(Visible);
}

void TToolWindow::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Moving to a screen of another scale changes the device pixels to fill.
    if (QWindow *Window = windowHandle())
        connect(Window, &QWindow::screenChanged, this, &TToolWindow::Redraw, Qt::UniqueConnection);
}

void TToolWindow::closeEvent(QCloseEvent *Event)
{
    QWidget::closeEvent(Event);
    emit closed();
}
