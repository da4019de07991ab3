#pragma once

#include <QSpinBox>

// The flag byte's editor. A plain spin box refuses a keystroke that would take
// the number out of range, so typing "300" gives 30; this one lets any
// integer be typed and brings it into range when the entry is finished
// (Enter, or the focus leaving): 300 becomes the maximum, -5 the minimum.
class TFlagEditor final : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &Text, int &Position) const override;
    void fixup(QString &Text) const override;

private:
    // The typed number without prefix and suffix when it is a whole number,
    // else an empty string.
    QString TypedInteger(const QString &Text) const;
};
