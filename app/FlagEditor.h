#pragma once

#include <QSpinBox>

// The flag byte's editor. A plain spin box refuses a keystroke that would take
// the number out of range, so typing "300" gives 30; this one lets any
// integer be typed and brings it into range when the entry is finished
// (Enter, or the focus leaving): 300 becomes the maximum, -5 the minimum.
//
// The undo and redo keys belong to the window's history, not to the field's
// own text: the typed value is committed first, and the key goes on to
// Edit ▸ Undo or Redo, so a flag edit is undone as one step that can be redone.
class TFlagEditor final : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

    // Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and the system's own undo and redo keys.
    static bool IsHistoryKey(const QKeyEvent &Key);

protected:
    QValidator::State validate(QString &Text, int &Position) const override;
    void fixup(QString &Text) const override;
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    // The typed number without prefix and suffix when it is a whole number,
    // else an empty string.
    QString TypedInteger(const QString &Text) const;
};
