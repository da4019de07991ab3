// Nothing is remembered from one run to the next: the real file dialogs,
// opened and closed under a home folder of the test's own, leave no settings
// there and read none that another Qt program left.

#include "WindowFixture.h"

#include <QDirIterator>
#include <QFileDialog>
#include <QMap>

using namespace Qt::StringLiterals;

namespace {

// HOME and XDG_CONFIG_HOME of the process, set before the application object
// exists, since Qt settles its settings folders then.
QTemporaryDir *Home = nullptr;

QString ConfigFolder()
{
    return Home->filePath(u"config"_s);
}

// Every file below the home folder with its contents.
QMap<QString, QByteArray> HomeFiles()
{
    QMap<QString, QByteArray> Files;
    QDirIterator It(Home->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Path = It.next();
        Files.insert(Path, ReadBytes(Path));
    }
    return Files;
}

// What a real dialog showed once open, read from inside its modal loop.
struct TSeen {
    QString Directory;
    QStringList History;
    QList<QUrl> Sidebar;
    QFileDialog::ViewMode View = QFileDialog::List;
};

} // namespace

class NoSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void realDialogsLeaveNoSettings();
    void settingsOfOtherProgramsAreNotRead();

private:
    // Runs Dialog through the real dialogs; Act may change the dialog before it closes.
    TSeen Run(TEditor &Editor, TFileDialog Dialog, bool Accept, const std::function<void(QFileDialog *)> &Act = {});
};

TSeen NoSettingsTest::Run(TEditor &Editor, TFileDialog Dialog, bool Accept,
                          const std::function<void(QFileDialog *)> &Act)
{
    TSeen Seen;
    TQtDialogs Real;
    WhenModalShown([&](QWidget *Modal) {
        auto *Box = qobject_cast<QFileDialog *>(Modal);
        if (!Box) {
            Modal->close();
            return;
        }
        Seen.Directory = Box->directory().absolutePath();
        Seen.History = Box->history();
        Seen.Sidebar = Box->sidebarUrls();
        Seen.View = Box->viewMode();
        if (Act)
            Act(Box);
        if (Accept)
            static_cast<QDialog *>(Box)->accept();
        else
            Box->reject();
    });
    Real.RunFileDialog(&Editor.Main, Dialog);
    return Seen;
}

void NoSettingsTest::realDialogsLeaveNoSettings()
{
    QVERIFY(HomeFiles().isEmpty());
    TEditor Editor;
    QTemporaryDir Elsewhere;
    QVERIFY(Elsewhere.isValid());
    QVERIFY(WriteBytes(Elsewhere.filePath(u"Tex0.png"_s), "x"));

    // Each of the five dialogs, cancelled, and one that walks to another
    // folder and is accepted there.
    for (const TFileDialog *Dialog :
         {&Editor.Main.openFloorsDialog(), &Editor.Main.saveFloorsDialog(), &Editor.Main.savePngDialog(),
          &Editor.Main.openImageDialog(), &Editor.Main.openPalDialog()})
        Run(Editor, *Dialog, false);
    Run(Editor, Editor.Main.openImageDialog(), true, [&](QFileDialog *Box) {
        Box->setDirectory(Elsewhere.path());
        Box->selectFile(Elsewhere.filePath(u"Tex0.png"_s));
    });
    QCOMPARE(HomeFiles(), (QMap<QString, QByteArray>()));

    // The next dialog starts in the current folder with nothing of the last one.
    const TSeen Next = Run(Editor, Editor.Main.openImageDialog(), false);
    QCOMPARE(Next.Directory, QDir::currentPath());
    QVERIFY2(!Next.History.contains(QDir(Elsewhere.path()).absolutePath()), qPrintable(Next.History.join(u", "_s)));
    QCOMPARE(Next.View, QFileDialog::Detail);
    QCOMPARE(HomeFiles(), (QMap<QString, QByteArray>()));
}

void NoSettingsTest::settingsOfOtherProgramsAreNotRead()
{
    // What Qt's file dialog keeps for every Qt program of the user, from some other run.
    QTemporaryDir Visited;
    QVERIFY(Visited.isValid());
    const QString VisitedUrl = QUrl::fromLocalFile(Visited.path()).toString();
    const QByteArray Kept = (u"[FileDialog]\nhistory="_s + VisitedUrl + u"\nlastVisited="_s + VisitedUrl
                             + u"\nshortcuts="_s + VisitedUrl + u"\nsidebarWidth=90\nviewMode=List\n"_s)
                                .toUtf8();
    QVERIFY(QDir().mkpath(ConfigFolder()));
    const QString Conf = ConfigFolder() + u"/QtProject.conf"_s;
    QVERIFY(WriteBytes(Conf, Kept));
    const QMap<QString, QByteArray> Before = HomeFiles();

    TEditor Editor;
    const TSeen Seen = Run(Editor, Editor.Main.openFloorsDialog(), false);
    QCOMPARE(Seen.Directory, QDir::currentPath());
    QVERIFY2(!Seen.History.contains(QDir(Visited.path()).absolutePath()), qPrintable(Seen.History.join(u", "_s)));
    QVERIFY(!Seen.Sidebar.contains(QUrl::fromLocalFile(Visited.path())));
    QCOMPARE(Seen.View, QFileDialog::Detail);
    QCOMPARE(HomeFiles(), Before);
    QVERIFY(QFile::remove(Conf));
}

int main(int argc, char *argv[])
{
    QTemporaryDir Folder;
    if (!Folder.isValid())
        qFatal("no temporary home folder");
    Home = &Folder;
    qputenv("HOME", QFile::encodeName(Folder.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigFolder()));
    QApplication Application(argc, argv);
    NoSettingsTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "NoSettingsTest.moc"
