#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TRemapDialog;

// What a file dialog of the window asks for. The window keeps one of these
// per dialog, so each dialog remembers the file name chosen in it last.
struct TFileDialog {
    // Folder picks a folder: one to read, or one to write into (made in the
    // dialog when new); Filter and the file options do not apply.
    enum class TKind { Open, Save, Folder };

    QString Title;
    // Qt's form: "caption (patterns);;caption (patterns)", the first one
    // selected. The dialog shows each caption without its patterns.
    QString Filter;
    TKind Kind = TKind::Open;
    bool FileMustExist = false;
    bool OverwritePrompt = false;
    bool PathMustExist = false;
    // Appended to a typed name that has no suffix; empty means the name is used as typed.
    QString DefaultSuffix;
    // Offered when the dialog opens; the chosen path once it was accepted.
    QString FileName;
};

// The one place where the window meets the user modally. The window's tests
// put a scripted implementation here; the program uses TQtDialogs.
class TDialogs {
public:
    virtual ~TDialogs() = default;

    // Shows the dialog; on acceptance stores the chosen path in Dialog.FileName
    // and returns true. A cancelled dialog leaves Dialog untouched.
    virtual bool RunFileDialog(QWidget *Parent, TFileDialog &Dialog) = 0;

    // Shows a modal box and returns the button that closed it. A box closed
    // with Escape or its close button returns something other than Yes.
    // InformativeText, when given, goes below Text: the reason behind a failure.
    virtual QMessageBox::StandardButton ShowMessage(QWidget *Parent, QMessageBox::Icon Icon, const QString &Caption,
                                                    const QString &Text, QMessageBox::StandardButtons Buttons,
                                                    QMessageBox::StandardButton DefaultButton,
                                                    const QString &InformativeText = QString()) = 0;

    // Shows a dialog the window made and filled, modal to its parent;
    // returns whether the user accepted it.
    virtual bool RunRemapDialog(TRemapDialog &Dialog) = 0;

    // A question box whose buttons carry the window's own words, left to
    // right; returns the index of the button pressed. Return presses
    // Default; Escape and the close button press Escape.
    virtual int AskChoice(QWidget *Parent, const QString &Caption, const QString &Text, const QStringList &Buttons,
                          int Default, int Escape) = 0;
};

// Every dialog and box of Inner, with Before run first, whatever the answer
// turns out to be: the window ends a stroke under way there, so that what a
// dialog interrupts is a step of its own, kept when the dialog is cancelled.
class TDialogsAfter final : public TDialogs {
public:
    TDialogsAfter(std::unique_ptr<TDialogs> Inner, std::function<void()> Before);

    bool RunFileDialog(QWidget *Parent, TFileDialog &Dialog) override;
    QMessageBox::StandardButton ShowMessage(QWidget *Parent, QMessageBox::Icon Icon, const QString &Caption,
                                            const QString &Text, QMessageBox::StandardButtons Buttons,
                                            QMessageBox::StandardButton DefaultButton,
                                            const QString &InformativeText = QString()) override;
    bool RunRemapDialog(TRemapDialog &Dialog) override;
    int AskChoice(QWidget *Parent, const QString &Caption, const QString &Text, const QStringList &Buttons, int Default,
                  int Escape) override;

private:
    std::unique_ptr<TDialogs> FInner;
    std::function<void()> FBefore;
};

// Qt's file dialog stores its history, last folder and view state in the
// user's settings, which every Qt program shares, and reads them back in the
// next dialog. The editor remembers nothing from one run to the next: after
// this call the process finds no settings and keeps none. Call it once the
// application object exists and before the first dialog opens.
void KeepNoSettings();

// Real QFileDialog and QMessageBox, modal to Parent.
class TQtDialogs final : public TDialogs {
public:
    bool RunFileDialog(QWidget *Parent, TFileDialog &Dialog) override;
    QMessageBox::StandardButton ShowMessage(QWidget *Parent, QMessageBox::Icon Icon, const QString &Caption,
                                            const QString &Text, QMessageBox::StandardButtons Buttons,
                                            QMessageBox::StandardButton DefaultButton,
                                            const QString &InformativeText = QString()) override;
    bool RunRemapDialog(TRemapDialog &Dialog) override;
    int AskChoice(QWidget *Parent, const QString &Caption, const QString &Text, const QStringList &Buttons, int Default,
                  int Escape) override;
};
