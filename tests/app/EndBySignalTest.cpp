// Ending the editor by a signal, as a logout or a terminal does: a real
// editor process with an unsaved edit and a slot out in another program ends
// at once, without the question, and leaves no temporary folder behind.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class EndBySignalTest : public QObject {
    Q_OBJECT

private slots:
    void sigtermEndsTheEditorCleanly()
    {
#ifndef Q_OS_UNIX
        QSKIP("ending by a signal is a Unix matter");
#endif
        QTemporaryDir Temp;
        QVERIFY(Temp.isValid());
        QProcess Editor;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(u"TMPDIR"_s, Temp.path());
        Environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        Environment.insert(u"VORREL_IMAGE_EDITOR"_s, QStringLiteral(VORREL_STANDIN_EDITOR));
        Editor.setProcessEnvironment(Environment);
        Editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Editor.start(QStringLiteral(VORREL_END_CHILD), {});
        QVERIFY(Editor.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(Editor.canReadLine() || Editor.state() == QProcess::NotRunning, 60000);
        const QString Out = QString::fromLocal8Bit(Editor.readLine()).trimmed();
        QVERIFY2(QFileInfo(Out).isDir(), qPrintable(Out));
        QVERIFY(Out.startsWith(Temp.path()));

        Editor.terminate(); // SIGTERM
        QVERIFY(Editor.waitForFinished(60000));
        QCOMPARE(Editor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Editor.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(Out));
        QCOMPARE(QDir(Temp.path()).entryList({u"vorrel-floors-*"_s}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(EndBySignalTest)

#include "EndBySignalTest.moc"
