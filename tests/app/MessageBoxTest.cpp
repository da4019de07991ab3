// The real message box behind the dialog seam: texts shown as written, the
// reason below the text, the default and Escape buttons.

#include "WindowFixture.h"

#include <QLabel>
#include <QMessageBox>

using namespace Qt::StringLiterals;

// Each test calls the dialog seam's ShowMessage for real. The hook given to WhenModalShown reads
// the box that appears and presses Escape on it, so the call returns with the answer Escape picks
// and no person is needed.
class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void theReasonGoesBelowTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("Informative");
        QTest::newRow("a reason") << u"too short: 352000 bytes, a FLOORS file has 352320"_s;
        // A file name can look like markup; it is shown as named.
        QTest::newRow("markup-like") << u"/tmp/<b>x</b> & <i>y</i>: not a regular file"_s;
        // With no reason the informative label must stay hidden, so InformativeVisible is expected
        // to be false.
        QTest::newRow("none") << QString();
    }

    void theReasonGoesBelowTheTextAsItIs()
    {
        QFETCH(QString, Informative);
        TQtDialogs Dialogs;
        QWidget Parent;
        QString ShownText;
        QString ShownInformative;
        // AutoText and false are what a missing label leaves behind, so a box without that label
        // fails the checks below whenever a reason was given.
        Qt::TextFormat Format = Qt::AutoText;
        bool InformativeVisible = false;
        WhenModalShown([&](QWidget *Modal) {
            auto *Box = qobject_cast<QMessageBox *>(Modal);
            if (Box) {
                ShownText = Box->text();
                ShownInformative = Box->informativeText();
                // The label is looked up by Qt's own object name. PlainText is what keeps a name
                // like /tmp/<b>x</b> from being drawn in bold.
                if (auto *Label = Box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s)) {
                    Format = Label->textFormat();
                    InformativeVisible = Label->isVisible();
                }
            }
            // Escape is pressed even when the modal is not a message box, so ShowMessage still
            // returns and the empty texts then fail the comparisons.
            QTest::keyClick(Modal, Qt::Key_Escape);
        });
        const QMessageBox::StandardButton Answer = Dialogs.ShowMessage(&Parent, QMessageBox::Critical, u"Error"_s,
                                                                       u"Error loading data from /tmp/<x>"_s,
                                                                       QMessageBox::Ok, QMessageBox::Ok, Informative);
        QCOMPARE(ShownText, u"Error loading data from /tmp/<x>"_s);
        QCOMPARE(ShownInformative, Informative);
        QCOMPARE(InformativeVisible, !Informative.isEmpty());
        if (!Informative.isEmpty())
            QCOMPARE(Format, Qt::PlainText);
        // Escape on a box with OK alone is its OK.
        QCOMPARE(Answer, QMessageBox::Ok);
    }

    // Escape must give Cancel, not the default Save, so leaving the question neither saves nor
    // discards changes.
    void escapeOnAQuestionIsCancel()
    {
        TQtDialogs Dialogs;
        QWidget Parent;
        QMessageBox::StandardButton Default = QMessageBox::NoButton;
        WhenModalShown([&](QWidget *Modal) {
            if (auto *Box = qobject_cast<QMessageBox *>(Modal))
                Default = Box->standardButton(Box->defaultButton());
            QTest::keyClick(Modal, Qt::Key_Escape);
        });
        const QMessageBox::StandardButton Answer = Dialogs.ShowMessage(
            &Parent, QMessageBox::Question, u"Unsaved Changes"_s, u"Save changes to FLOORS?"_s,
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        QCOMPARE(Default, QMessageBox::Save);
        QCOMPARE(Answer, QMessageBox::Cancel);
    }
};

QTEST_MAIN(MessageBoxTest)

#include "MessageBoxTest.moc"
