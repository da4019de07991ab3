/*
 * Implements the dialog calls that the program makes through TDialogs. TQtDialogs builds real Qt
 * boxes, and TDialogsAfter wraps another TDialogs so that a given function runs before each box
 * appears. TQtDialogs turns a TFileDialog's fields into QFileDialog settings, writes the chosen
 * path back into it and reports a cancel as false. Its message boxes show their text as plain text
 * and report which button was pressed. KeepNoSettings points QSettings at a path where nothing can
 * be stored.
 */
#include "Dialogs.h"

#include "RemapDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <utility>

namespace {

// QFileDialog accepts a save name in a folder that does not exist; this one
// keeps the dialog open instead, so the command never gets such a path.
class TFolderCheckingFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Copied from TFileDialog::PathMustExist before exec; false lets any folder through, as plain
    // QFileDialog does.
    bool PathMustExist = false;

    void accept() override
    {
        // Only the first selected name is checked; an empty selection goes straight to
        // QFileDialog's own accept.
        const QString Chosen = selectedFiles().value(0);
        if (PathMustExist && !Chosen.isEmpty()) {
            const QFileInfo Info(Chosen);
            // A chosen folder passes; otherwise the name's parent folder must exist. A name in a
            // folder New that does not exist keeps the dialog open.
            if (!Info.isDir() && !Info.absoluteDir().exists()) {
                QMessageBox::warning(
                    this, windowTitle(),
                    tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(Info.absolutePath())));
                // Skipping the base accept leaves the dialog open for another choice.
                return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

TDialogsAfter::TDialogsAfter(std::unique_ptr<TDialogs> Inner, std::function<void()> Before)
    : FInner(std::move(Inner))
    , FBefore(std::move(Before))
{
}

bool TDialogsAfter::RunFileDialog(QWidget *Parent, TFileDialog &Dialog)
{
    // The function runs before every box, each time one is shown, and only then does the wrapped
    // TDialogs show it.
    FBefore();
    return FInner->RunFileDialog(Parent, Dialog);
}

QMessageBox::StandardButton TDialogsAfter::ShowMessage(QWidget *Parent, QMessageBox::Icon Icon, const QString &Caption,
                                                       const QString &Text, QMessageBox::StandardButtons Buttons,
                                                       QMessageBox::StandardButton DefaultButton,
                                                       const QString &InformativeText)
{
    FBefore();
    return FInner->ShowMessage(Parent, Icon, Caption, Text, Buttons, DefaultButton, InformativeText);
}

bool TDialogsAfter::RunRemapDialog(TRemapDialog &Dialog)
{
    FBefore();
    return FInner->RunRemapDialog(Dialog);
}

int TDialogsAfter::AskChoice(QWidget *Parent, const QString &Caption, const QString &Text, const QStringList &Buttons,
                             int Default, int Escape)
{
    FBefore();
    return FInner->AskChoice(Parent, Caption, Text, Buttons, Default, Escape);
}

void KeepNoSettings()
{
    // Settings files are looked for beneath the program file itself, where no
    // folder can ever be made: every read finds nothing and every write fails
    // quietly, without touching what other Qt programs keep.
    const QString Nowhere = QCoreApplication::applicationFilePath();
    // With no program path there is nothing to point at, and QSettings keeps Qt's default
    // locations.
    if (Nowhere.isEmpty())
        return;
    // Both formats in both scopes point at the same place.
    for (const QSettings::Format Format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope Scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(Format, Scope, Nowhere);
}

bool TQtDialogs::RunFileDialog(QWidget *Parent, TFileDialog &Dialog)
{
    // Starts in the current folder; a FileName set below selects that file and can take the dialog
    // to its folder.
    TFolderCheckingFileDialog Box(Parent, Dialog.Title, QStringLiteral("."), Dialog.Filter);
    // Blocks input to every window of the program while the dialog is open.
    Box.setWindowModality(Qt::ApplicationModal);
    Box.setAcceptMode(Dialog.Kind == TFileDialog::TKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (Dialog.Kind == TFileDialog::TKind::Folder) {
        Box.setFileMode(QFileDialog::Directory);
        Box.setOption(QFileDialog::ShowDirsOnly);
    } else {
        Box.setFileMode(Dialog.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    // Qt asks before overwriting only when the TFileDialog asks for it.
    Box.setOption(QFileDialog::DontConfirmOverwrite, !Dialog.OverwritePrompt);
    Box.PathMustExist = Dialog.PathMustExist;
    Box.setDefaultSuffix(Dialog.DefaultSuffix);
    Box.setOption(QFileDialog::HideNameFilterDetails);
    Box.setViewMode(QFileDialog::Detail);
    Box.setSizeGripEnabled(true);
    // An empty FileName leaves the name field empty.
    if (!Dialog.FileName.isEmpty())
        Box.selectFile(Dialog.FileName);
    // Cancel or the close button returns false and leaves Dialog.FileName as it was.
    if (Box.exec() != QDialog::Accepted)
        return false;
    const QString Chosen = Box.selectedFiles().value(0);
    if (Chosen.isEmpty())
        return false;
    // Only an accepted, non-empty choice replaces FileName.
    Dialog.FileName = Chosen;
    return true;
}

QMessageBox::StandardButton TQtDialogs::ShowMessage(QWidget *Parent, QMessageBox::Icon Icon, const QString &Caption,
                                                    const QString &Text, QMessageBox::StandardButtons Buttons,
                                                    QMessageBox::StandardButton DefaultButton,
                                                    const QString &InformativeText)
{
    QMessageBox Box(Icon, Caption, Text, Buttons, Parent);
    // Paths are shown as they are, never taken for markup; a reason often names a path too.
    Box.setTextFormat(Qt::PlainText);
    if (!InformativeText.isEmpty()) {
        Box.setInformativeText(InformativeText);
        // Qt guesses the informative text's format on its own.
        if (auto *Informative = Box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            Informative->setTextFormat(Qt::PlainText);
    }
    // Discarding edits is one key away, as Yes and No are in the other boxes.
    if (QAbstractButton *Save = Box.button(QMessageBox::Save))
        Save->setText(QCoreApplication::translate("TQtDialogs", "&Save"));
    if (QAbstractButton *Discard = Box.button(QMessageBox::Discard))
        Discard->setText(QCoreApplication::translate("TQtDialogs", "&Don't Save"));
    // The caller's default button answers Enter.
    Box.setDefaultButton(DefaultButton);
    Box.exec();
    // Escape and the close button count as the box's escape button, or as none.
    return Box.clickedButton() ? Box.standardButton(Box.clickedButton()) : QMessageBox::NoButton;
}

int TQtDialogs::AskChoice(QWidget *Parent, const QString &Caption, const QString &Text, const QStringList &Buttons,
                          int Default, int Escape)
{
    QMessageBox Box(QMessageBox::Question, Caption, Text, QMessageBox::NoButton, Parent);
    Box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> Added;
    for (qsizetype Index = 0; Index < Buttons.size(); ++Index)
        Added << Box.addButton(Buttons[Index], Index == Escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    // An out-of-range Default or Escape, -1 for one, sets no default or escape button.
    if (Default >= 0 && Default < Added.size())
        Box.setDefaultButton(qobject_cast<QPushButton *>(Added[Default]));
    if (Escape >= 0 && Escape < Added.size())
        Box.setEscapeButton(Added[Escape]);
    Box.exec();
    const qsizetype Pressed = Added.indexOf(Box.clickedButton());
    // A box closed without a click on an added button answers Escape, which may itself be -1.
    return Pressed >= 0 ? static_cast<int>(Pressed) : Escape;
}

bool TQtDialogs::RunRemapDialog(TRemapDialog &Dialog)
{
    // The caller builds and fills the remap dialog; this only runs it modally and reports whether
    // it was accepted.
    return Dialog.exec() == QDialog::Accepted;
}
