// The editor as the program runs it, to be ended from outside: with an
// unsaved edit and slot 0 out in another program, it prints the temporary
// folder of external editing and runs until something ends it. Any question
// it asked would be cancelled, so a quit that asked would never end.

#include "Dialogs.h"
#include "EndRequests.h"
#include "ExternalEdits.h"
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QSpinBox>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class TCancellingDialogs final : public TDialogs {
public:
    bool RunFileDialog(QWidget *, TFileDialog &) override { return false; }
    QMessageBox::StandardButton ShowMessage(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                                            QMessageBox::StandardButtons, QMessageBox::StandardButton,
                                            const QString & = QString()) override
    {
        return QMessageBox::Cancel;
    }
    bool RunRemapDialog(TRemapDialog &) override { return false; }
    int AskChoice(QWidget *, const QString &, const QString &, const QStringList &, int, int Escape) override
    {
        return Escape;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication Application(argc, argv);
    TMain Main(std::make_unique<TCancellingDialogs>());
    EndOnRequest(&Main);
    Main.show();
    // A mirror of the all-zero start changes nothing; a flag does.
    Main.findChild<QSpinBox *>(u"seFlag"_s)->setValue(7);
    Main.findChild<QAction *>(u"mEditExternal"_s)->trigger();
    const QString File = Main.findChild<TExternalEdits *>()->filePath(0);
    if (File.isEmpty() || !Main.isWindowModified())
        return 2;
    std::printf("%s\n", qPrintable(QFileInfo(File).path()));
    std::fflush(stdout);
    return Application.exec();
}
