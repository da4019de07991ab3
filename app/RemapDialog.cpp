/*
 * Builds the remap dialog and keeps it in step with the text. Each edit parses the field into a
 * remap table and shows or clears the error. OK is enabled only while a table exists, and the
 * after picture is redrawn from a remapped copy of the selected floor's pixels. The count of
 * changed floors is computed only while All floors is checked: it remaps a copy of every slot's
 * pixels and counts the copies RemapPixels reports as changed. All pixels are copied in the
 * constructor, so the dialog works from that snapshot.
 */
#include "RemapDialog.h"

#include "Imaging.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The preview shows each floor pixel as a 2 x 2 square, large enough to see single pixels.
constexpr int PreviewScale = 2;

// FastTransformation repeats pixels instead of blending them, so a 64 x 64 picture becomes 128 x
// 128 with each pixel a sharp 2 x 2 square.
QPixmap Enlarged(const QImage &Picture)
{
    return QPixmap::fromImage(
        Picture.scaled(Picture.size() * PreviewScale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace

TRemapDialog::TRemapDialog(const TFloorSet &Set, int Selected, const TPalette &Palette, QWidget *Parent)
    : QDialog(Parent)
    , FSelectedSlot(Selected)
    , FPixels(Set.Textures[Selected].Pixels)
    , FPalette(Palette)
{
    // One copy is pushed for each texture in Set, in slot order.
    FAllPixels.reserve(SlotCount);
    for (const TFloorTexture &Texture : Set.Textures)
        FAllPixels.push_back(Texture.Pixels);
    setWindowTitle(tr("Remap Colours"));
    setObjectName(u"RemapDialog"_s);

    FMap = new QLineEdit;
    FMap->setObjectName(u"leMap"_s);
    FMap->setPlaceholderText(u"112:127=176:191, 5=9"_s);
    FMap->setToolTip(tr("Pairs separated by commas: a range of entries onto a range (112:127=176:191), or one "
                        "entry onto another (5=9). Ranges may run either way; ranges of different lengths "
                        "stretch evenly; a later pair wins."));
    auto *MapLabel = new QLabel(tr("&Remap:"));
    MapLabel->setBuddy(FMap);
    FError = new QLabel;
    FError->setObjectName(u"lbError"_s);
    FError->setWordWrap(true);
    // The line keeps its height while empty, so the dialog does not jump.
    FError->setMinimumHeight(FError->fontMetrics().height());
    QPalette ErrorColours = FError->palette();
    ErrorColours.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    FError->setPalette(ErrorColours);

    FSelected = new QRadioButton(tr("Selected floor"));
    FSelected->setObjectName(u"rbSelected"_s);
    FSelected->setChecked(true);
    FAll = new QRadioButton(tr("All floors"));
    FAll->setObjectName(u"rbAll"_s);
    FCount = new QLabel;
    FCount->setObjectName(u"lbCount"_s);

    FBeforePicture = RenderTexture(FPixels, FPalette);
    FBefore = new QLabel;
    FBefore->setObjectName(u"imgBefore"_s);
    FBefore->setPixmap(Enlarged(FBeforePicture));
    FAfter = new QLabel;
    FAfter->setObjectName(u"imgAfter"_s);

    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    FOk = Buttons->button(QDialogButtonBox::Ok);
    FOk->setDefault(true);

    auto *Field = new QHBoxLayout;
    Field->addWidget(MapLabel);
    Field->addWidget(FMap, 1);
    auto *Scope = new QHBoxLayout;
    Scope->addWidget(FSelected);
    Scope->addWidget(FAll);
    Scope->addSpacing(12);
    Scope->addWidget(FCount);
    Scope->addStretch();
    auto *Preview = new QGridLayout;
    Preview->addWidget(new QLabel(tr("Before")), 0, 0, Qt::AlignHCenter);
    Preview->addWidget(new QLabel(tr("After")), 0, 1, Qt::AlignHCenter);
    Preview->addWidget(FBefore, 1, 0);
    Preview->addWidget(FAfter, 1, 1);

    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Field);
    Layout->addWidget(FError);
    Layout->addLayout(Scope);
    Layout->addLayout(Preview);
    Layout->addWidget(Buttons);
    // The dialog takes its layout's size hint and cannot be resized by hand; it follows the hint
    // whenever the content changes.
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(FMap, &QLineEdit::textChanged, this, &TRemapDialog::TextChanged);
    connect(FAll, &QRadioButton::toggled, this, &TRemapDialog::ShowCount);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    FMap->setFocus();
    // Runs the edit path once, so the error line, the OK state, the after picture and the count
    // start in step with the empty field.
    TextChanged();
}

QString TRemapDialog::errorText() const
{
    return FError->text();
}

QString TRemapDialog::countText() const
{
    return FCount->text();
}

bool TRemapDialog::appliesToAll() const
{
    return FAll->isChecked();
}

void TRemapDialog::TextChanged()
{
    QString Error;
    TRemapTable Table{};
    // Reset first, so a text that fails to parse never leaves the previous text's table behind.
    FTable.reset();
    // Table is copied into FTable only when parsing succeeds.
    if (ParseRemap(FMap->text(), Table, &Error))
        FTable = Table;
    // An empty field is no mistake yet: OK waits without a complaint.
    FError->setText(FTable || FMap->text().trimmed().isEmpty() ? QString() : Error);
    FOk->setEnabled(FTable.has_value());
    // The edit works on a copy, so FPixels stays the before state for every later edit.
    TSlotPixels After = FPixels;
    if (FTable)
        RemapPixels(After, *FTable);
    FAfterPicture = RenderTexture(After, FPalette);
    FAfter->setPixmap(Enlarged(FAfterPicture));
    ShowCount();
}

void TRemapDialog::ShowCount()
{
    // Without a table, or with only the selected floor in scope, there is nothing to count and the
    // label is left empty.
    if (!FTable || !FAll->isChecked()) {
        FCount->clear();
        return;
    }
    int Changed = 0;
    for (const TSlotPixels &Pixels : FAllPixels) {
        TSlotPixels Remapped = Pixels;
        // Remapped is thrown away; only RemapPixels' changed result is counted.
        Changed += RemapPixels(Remapped, *FTable) ? 1 : 0;
    }
    // The singular wording is used only when exactly one floor changes.
    FCount->setText(Changed == 1 ? tr("1 floor changes") : tr("%1 floors change").arg(Changed));
}
