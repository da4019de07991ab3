/*
 * Turns the document's prompts into the window's own boxes. Questions become message boxes whose
 * buttons are built from the allowed answers. Errors become a critical box, and path choices run
 * the window's Open or Save As file dialog. Every box and dialog goes through TDialogs with the
 * window as parent, and canAskNow says whether one may be shown now.
 */
#include "WindowPrompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace {

// Maps each answer to its message box button; a value outside the enumeration falls through to
// NoButton.
QMessageBox::StandardButton ButtonOf(TDocumentPrompts::TAnswer Answer)
{
    switch (Answer) {
    case TDocumentPrompts::TAnswer::Yes:
        return QMessageBox::Yes;
    case TDocumentPrompts::TAnswer::No:
        return QMessageBox::No;
    case TDocumentPrompts::TAnswer::Save:
        return QMessageBox::Save;
    case TDocumentPrompts::TAnswer::Discard:
        return QMessageBox::Discard;
    case TDocumentPrompts::TAnswer::Cancel:
        return QMessageBox::Cancel;
    }
    return QMessageBox::NoButton;
}

} // namespace

TWindowPrompts::TWindowPrompts(QWidget &Window, TDialogs &Dialogs, TFileDialog &OpenDialog, TFileDialog &SaveDialog)
    : FWindow(Window)
    , FDialogs(Dialogs)
    , FOpenDialog(OpenDialog)
    , FSaveDialog(SaveDialog)
{
}

TDocumentPrompts::TAnswer TWindowPrompts::ask(const TQuestion &Question)
{
    QMessageBox::StandardButtons Buttons;
    // The box offers exactly the buttons of the question's answers.
    for (const TAnswer Answer : Question.Answers)
        Buttons |= ButtonOf(Answer);
    const QMessageBox::StandardButton Clicked = FDialogs.ShowMessage(&FWindow, QMessageBox::Question, Question.Caption,
                                                                     Question.Text, Buttons, ButtonOf(Question.Default),
                                                                     Question.InformativeText);
    // Maps the clicked button back to an answer: with Answers {Save, Discard, Cancel}, a click on
    // Discard returns Discard.
    for (const TAnswer Answer : Question.Answers) {
        if (ButtonOf(Answer) == Clicked)
            return Answer;
    }
    // Escape or the close button.
    return Question.Answers.contains(TAnswer::Cancel) ? TAnswer::Cancel : TAnswer::No;
}

void TWindowPrompts::showError(const QString &Text, const QString &Reason)
{
    FDialogs.ShowMessage(&FWindow, QMessageBox::Critical, QCoreApplication::translate("TMain", "Error"), Text,
                         QMessageBox::Ok, QMessageBox::Ok, Reason);
}

bool TWindowPrompts::chooseSavePath(QString &Path)
{
    return ChoosePath(FSaveDialog, Path);
}

bool TWindowPrompts::chooseOpenPath(QString &Path)
{
    return ChoosePath(FOpenDialog, Path);
}

bool TWindowPrompts::ChoosePath(TFileDialog &Dialog, QString &Path)
{
    // The dialog opens at the current path; if the dialog is declined, Path stays as it was.
    Dialog.FileName = Path;
    if (!FDialogs.RunFileDialog(&FWindow, Dialog))
        return false;
    Path = Dialog.FileName;
    return true;
}

bool TWindowPrompts::canAskNow() const
{
    // True only while the window is the active one and no modal widget is open.
    return FWindow.isActiveWindow() && !QApplication::activeModalWidget();
}
