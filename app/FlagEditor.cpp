#include "FlagEditor.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

QString TFlagEditor::TypedInteger(const QString &Text) const
{
    QString Number = Text;
    if (!prefix().isEmpty() && Number.startsWith(prefix()))
        Number.remove(0, prefix().size());
    if (!suffix().isEmpty() && Number.endsWith(suffix()))
        Number.chop(suffix().size());
    Number = Number.trimmed();
    static const QRegularExpression Integer(u"^[+-]?[0-9]*$"_s);
    return Integer.match(Number).hasMatch() ? Number : QString();
}

QValidator::State TFlagEditor::validate(QString &Text, int &Position) const
{
    const QValidator::State State = QSpinBox::validate(Text, Position);
    if (State != QValidator::Invalid)
        return State;
    // A number out of range is still on its way to one that fixup() can use.
    return TypedInteger(Text).isEmpty() ? QValidator::Invalid : QValidator::Intermediate;
}

void TFlagEditor::fixup(QString &Text) const
{
    const QString Number = TypedInteger(Text);
    const bool Negative = Number.startsWith(u'-');
    QString Digits = Number;
    if (Negative || Number.startsWith(u'+'))
        Digits.remove(0, 1);
    if (Digits.isEmpty()) {
        QSpinBox::fixup(Text);
        return;
    }
    // Too many digits for any integer type still lies beyond the range on its side.
    bool Fits = false;
    const qlonglong Value = Number.toLongLong(&Fits);
    int Clamped = 0;
    if (!Fits)
        Clamped = Negative ? minimum() : maximum();
    else
        Clamped = static_cast<int>(std::clamp<qlonglong>(Value, minimum(), maximum()));
    Text = prefix() + textFromValue(Clamped) + suffix();
}

bool TFlagEditor::IsHistoryKey(const QKeyEvent &Key)
{
    if (Key.matches(QKeySequence::Undo) || Key.matches(QKeySequence::Redo))
        return true;
    const QKeyCombination Combination = Key.keyCombination();
    return Combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z)
        || Combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)
        || Combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

bool TFlagEditor::event(QEvent *Event)
{
    if (Event->type() == QEvent::ShortcutOverride && IsHistoryKey(*static_cast<QKeyEvent *>(Event))) {
        // The spin box would claim the key for its text; left unclaimed, it
        // reaches the window's shortcut. What was typed becomes the flag first,
        // so that it is a step of the history before the history moves.
        interpretText();
        Event->ignore();
        return true;
    }
    return QSpinBox::event(Event);
}

void TFlagEditor::keyPressEvent(QKeyEvent *Event)
{
    // With nothing to undo or redo the window's action is off and the key
    // comes here: it still must not undo the text behind the history's back.
    if (IsHistoryKey(*Event)) {
        interpretText();
        Event->accept();
        return;
    }
    QSpinBox::keyPressEvent(Event);
}
