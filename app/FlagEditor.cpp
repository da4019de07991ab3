#include "FlagEditor.h"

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
