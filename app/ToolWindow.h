#pragma once

#include <QWidget>

// What the tool windows of the View menu do alike. Each stays above the main
// window and closes with it; it draws only while shown, catching up with
// what changed while hidden as it opens; it draws again on a screen of
// another scale; Escape closes it; and it tells the main window when the
// user closed it, so the menu item can follow.
class TToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit TToolWindow(QWidget *Parent = nullptr);

    // Draws what changed while hidden before the window takes its size.
    void setVisible(bool Visible) override;

signals:
    // The user closed the window.
    void closed();

protected:
    // Something shown has changed: drawn now when the window is shown, else
    // when it is next shown.
    void MarkStale();
    bool IsStale() const { return FStale; }
    // Draws the window's picture and texts afresh.
    void Redraw();
    // The window's own drawing, called by Redraw.
    virtual void Draw() = 0;

    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    bool FStale = true;
};
