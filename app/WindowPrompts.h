#pragma once

#include "Dialogs.h"
#include "DocumentManager.h"

class QWidget;

// The document's questions as the window's boxes and its Open and Save As dialogs,
// through the dialog seam, so that the window's tests script them too.
class TWindowPrompts final : public TDocumentPrompts {
public:
    TWindowPrompts(QWidget &Window, TDialogs &Dialogs, TFileDialog &OpenDialog, TFileDialog &SaveDialog);

    TAnswer ask(const TQuestion &Question) override;
    void showError(const QString &Text, const QString &Reason) override;
    bool chooseSavePath(QString &Path) override;
    bool chooseOpenPath(QString &Path) override;
    bool canAskNow() const override;

private:
    // Runs Dialog offering Path; on acceptance the chosen path is in Path.
    bool ChoosePath(TFileDialog &Dialog, QString &Path);

    QWidget &FWindow;
    TDialogs &FDialogs;
    TFileDialog &FOpenDialog;
    TFileDialog &FSaveDialog;
};
