#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "Remap.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Edit ▸ Remap Colours…: one line of remap text ("112:127=176:191, 5=9"),
// the floors it applies to, and the selected floor before and after, live
// as the text is typed, with how many floors change when it applies to all.
// A text that cannot be read says why under the field and keeps OK disabled.
class TRemapDialog final : public QDialog {
    Q_OBJECT
public:
    // Set is read while the dialog is made; it keeps no reference to it.
    TRemapDialog(const TFloorSet &Set, int Selected, const TPalette &Palette, QWidget *Parent = nullptr);

    QLineEdit *mapEdit() const { return FMap; }
    QRadioButton *selectedFloor() const { return FSelected; }
    QRadioButton *allFloors() const { return FAll; }
    QPushButton *okButton() const { return FOk; }
    QString errorText() const;
    // "12 floors change" while All floors is chosen; empty otherwise.
    QString countText() const;
    // The table the text reads as, none while it cannot be read.
    const std::optional<TRemapTable> &table() const { return FTable; }
    bool appliesToAll() const;
    // The selected floor's level 0 as it is and as the remap would make it.
    const QImage &before() const { return FBeforePicture; }
    const QImage &after() const { return FAfterPicture; }

private:
    void TextChanged();
    void ShowCount();

    // Level 0 to 3 of every slot, to count the floors a remap of all changes.
    std::vector<TSlotPixels> FAllPixels;
    int FSelectedSlot = 0;
    TSlotPixels FPixels;
    TPalette FPalette;
    std::optional<TRemapTable> FTable;
    QImage FBeforePicture;
    QImage FAfterPicture;

    QLineEdit *FMap;
    QLabel *FError;
    QLabel *FCount;
    QRadioButton *FSelected;
    QRadioButton *FAll;
    QLabel *FBefore;
    QLabel *FAfter;
    QPushButton *FOk;
};
