#pragma once

#include "Dialogs.h"
#include "DocumentManager.h"

class QWidget;

// The document's questions as the window's boxes and its Save As dialog,
// through the dialog seam, so that the window's tests script them too.
class TWindowPrompts final : public TDocumentPrompts {
public:
    TWindowPrompts(QWidget &Window, TDialogs &Dialogs, TFileDialog &SaveDialog);

    TAnswer ask(const TQuestion &Question) override;
    void showError(const QString &Text, const QString &Reason) override;
    bool chooseSavePath(QString &Path) override;
    bool canAskNow() const override;

private:
    QWidget &FWindow;
    TDialogs &FDialogs;
    TFileDialog &FSaveDialog;
};
