// A command that runs out of memory ends in the error box, and the program
// goes on: the application object catches what the command let escape.
#include "Application.h"
#include "WindowFixture.h"

#include <QEvent>
#include <QTest>

#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a command of the window: its first run fails as an allocation
// that cannot be had does, the next ones work.
class TGreedyCommand final : public QObject {
public:
    int Runs = 0;

protected:
    bool event(QEvent *Event) override
    {
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        if (++Runs == 1)
            throw std::bad_alloc();
        return true;
    }
};

} // namespace

class OutOfMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void aCommandOutOfMemoryEndsInTheErrorBoxAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("Posted");
        QTest::newRow("sent") << false;
        QTest::newRow("through the event loop") << true;
    }

    void aCommandOutOfMemoryEndsInTheErrorBoxAndTheProgramGoesOn()
    {
        QFETCH(bool, Posted);
        auto *Script = new TScriptedDialogs;
        static_cast<TApplication *>(QCoreApplication::instance())->setDialogs(std::unique_ptr<TDialogs>(Script));
        TGreedyCommand Command;

        if (Posted) {
            QCoreApplication::postEvent(&Command, new QEvent(QEvent::User));
            QTRY_COMPARE_WITH_TIMEOUT(Script->Messages.size(), 1, 30000);
        } else {
            QEvent Event(QEvent::User);
            QVERIFY(!QCoreApplication::sendEvent(&Command, &Event));
            QCOMPARE(Script->Messages.size(), 1);
        }
        QCOMPARE(Script->Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(Script->Messages[0].Caption, u"Error"_s);
        QCOMPARE(Script->Messages[0].Text, u"Out of memory"_s);
        QCOMPARE(Script->Messages[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // The next command runs as if nothing had happened.
        QEvent Again(QEvent::User);
        QVERIFY(QCoreApplication::sendEvent(&Command, &Again));
        QCOMPARE(Command.Runs, 2);
        QCOMPARE(Script->Messages.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    OutOfMemoryTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "OutOfMemoryTest.moc"
