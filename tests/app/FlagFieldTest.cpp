// The undo and redo keys while the Flag field has the focus: they reach
// Edit ▸ Undo and Redo, after the field has made its typed value a step.

#include "WindowFixture.h"

#include <QUndoStack>

using namespace Qt::StringLiterals;

class FlagFieldTest : public QObject {
    Q_OBJECT

private:
    // As the user presses them: to the window, which hands them to the focus
    // widget and to the shortcuts.
    static void Press(TEditor &Editor, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Editor.Main.windowHandle(), Key, Modifiers);
    }
    static void Type(TEditor &Editor, const QString &Text)
    {
        Editor.seFlag->selectAll();
        for (const QChar Character : Text)
            QTest::keyClick(Editor.Main.windowHandle(), Character.toLatin1());
    }
    static bool FieldHasFocus(const TEditor &Editor)
    {
        return QApplication::focusWidget() == Editor.seFlag
            || (QApplication::focusWidget() && QApplication::focusWidget()->focusProxy() == Editor.seFlag);
    }

private slots:
    // The case as it was found: Flag 5 + Enter, a click on tile 9, Mirror, Ctrl+Z.
    void undoAfterAFlagAndAMirrorUndoesTheMirror()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(Editor.ShowActive());
        const QByteArray Read = FloorsImage(Editor.Main.document().floorSet());

        Editor.seFlag->setFocus();
        Type(Editor, u"5"_s);
        Press(Editor, Qt::Key_Return);
        QCOMPARE(Editor.Main.document().floorSet().Flags[0], 5);
        Editor.ClickSlot(9);
        const QByteArray Flagged = FloorsImage(Editor.Main.document().floorSet());
        // Alt+I as a click without the pointer: the focus stays where it is.
        Editor.btMirror->click();
        QCOMPARE(Editor.Main.undoStack().count(), 2);
        QVERIFY(FloorsImage(Editor.Main.document().floorSet()) != Flagged);

        // Wherever the click left the focus, the field included.
        Editor.seFlag->setFocus();
        QVERIFY(FieldHasFocus(Editor));
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Flagged);
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(FloorsImage(Editor.Main.document().floorSet()), Read);
        QCOMPARE(Editor.seFlag->value(),
                 int(Editor.Main.document().floorSet().Flags[Editor.Main.document().current()]));
    }

    void typedFlagIsUndoneAndRedoneAsOneStep_data()
    {
        QTest::addColumn<QKeyCombination>("Redo");
        QTest::newRow("Ctrl+Shift+Z") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
        QTest::newRow("Ctrl+Y") << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    }

    void typedFlagIsUndoneAndRedoneAsOneStep()
    {
        QFETCH(QKeyCombination, Redo);
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(Editor.ShowActive());
        Editor.ClickSlot(9);
        const int Was = Editor.Main.document().floorSet().Flags[9];
        QVERIFY(Was != 12);
        Editor.seFlag->setFocus();
        QVERIFY(FieldHasFocus(Editor));

        // Typed, not confirmed: the undo key makes it a step and undoes that step.
        Type(Editor, u"12"_s);
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Editor.Main.document().floorSet().Flags[9], Was);
        QCOMPARE(Editor.seFlag->value(), Was);
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        QCOMPARE(Editor.Main.undoStack().index(), 0);

        Press(Editor, Redo.key(), Redo.keyboardModifiers());
        QCOMPARE(Editor.Main.document().floorSet().Flags[9], 12);
        QCOMPARE(Editor.seFlag->value(), 12);
        QCOMPARE(Editor.Main.undoStack().index(), 1);
    }

    void aTypedValueBecomesAStepBeforeTheHistoryMoves()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(Editor.ShowActive());
        Editor.ClickSlot(4);
        const int Was = Editor.Main.document().floorSet().Flags[4];
        Editor.seFlag->setFocus();
        // Turned off, so the value is only committed by Enter, the focus
        // leaving, or here the undo key.
        Editor.seFlag->setKeyboardTracking(false);
        Type(Editor, u"300"_s);
        QCOMPARE(Editor.Main.document().floorSet().Flags[4], Was);
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Editor.Main.document().floorSet().Flags[4], Was);
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        Press(Editor, Qt::Key_Y, Qt::ControlModifier);
        // Brought into range as the field does on Enter.
        QCOMPARE(Editor.Main.document().floorSet().Flags[4], 255);
    }

    void withNothingToUndoTheFieldKeepsItsText()
    {
        TEditor Editor;
        QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(3)));
        QVERIFY(Editor.ShowActive());
        Editor.ClickSlot(2);
        const int Was = Editor.Main.document().floorSet().Flags[2];
        Editor.seFlag->setFocus();
        Type(Editor, QString::number((Was + 1) % 256));
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!Editor.mEditUndo->isEnabled());
        const QString Shown = Editor.seFlag->text();
        // Now the key reaches the field itself, which must not step back through its own text.
        Press(Editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Editor.seFlag->text(), Shown);
        QCOMPARE(Editor.Main.document().floorSet().Flags[2], Was);
        QCOMPARE(Editor.Main.undoStack().count(), 1);
        Press(Editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Editor.Main.document().floorSet().Flags[2], (Was + 1) % 256);
    }
};

QTEST_MAIN(FlagFieldTest)

#include "FlagFieldTest.moc"
