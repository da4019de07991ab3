#include "PaletteWindow.h"

#include "PixelPicture.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TPaletteWindow::TPaletteWindow(QWidget *Parent)
    : TToolWindow(Parent)
{
    setWindowTitle(u"Palette"_s);
    setObjectName(u"PaletteWindow"_s);

    FView = new TPixelPicture;
    FView->setObjectName(u"pbPalette"_s);
    FEntry = new QLabel;
    FEntry->setObjectName(u"lbEntry"_s);
    // The line keeps its height while empty, so the window does not jump.
    FEntry->setMinimumHeight(FEntry->fontMetrics().height());
    FUsedText = new QLabel;
    FUsedText->setObjectName(u"lbUsed"_s);

    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(FView, 0, Qt::AlignHCenter);
    Layout->addWidget(FEntry);
    Layout->addWidget(FUsedText);
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    FSameAs = SameColourEntries(FPalette);
    connect(FView, &TPixelPicture::pointerMoved, this, &TPaletteWindow::ShowEntry);
}

void TPaletteWindow::setSlot(const TSlotPixels &Pixels, const TPalette &Palette)
{
    const TEntrySet Used = UsedEntries(Pixels);
    const bool SamePalette = Palette == FPalette;
    // Most edits of a slot keep the entries it uses: the grid stays as it is.
    if (!IsStale() && SamePalette && Used == FUsed)
        return;
    FUsed = Used;
    if (!SamePalette) {
        FPalette = Palette;
        FSameAs = SameColourEntries(FPalette);
    }
    MarkStale();
}

int TPaletteWindow::cell() const
{
    // Whole device pixels, never smaller than at a scale of one.
    return std::max(DefaultPaletteCell, static_cast<int>(std::lround(DefaultPaletteCell * FView->deviceRatio())));
}

QString TPaletteWindow::entryText() const
{
    return FEntry->text();
}

QString TPaletteWindow::usedText() const
{
    return FUsedText->text();
}

void TPaletteWindow::Draw()
{
    DrawPaletteGrid(FPicture, FPalette, FUsed, cell());
    FView->setPicture(FPicture);
    FUsedText->setText(UsedEntriesText(static_cast<int>(FUsed.count())));
    ShowEntry();
}

void TPaletteWindow::ShowEntry()
{
    const std::optional<QPoint> Pointer = FView->pointer();
    const int Entry = Pointer ? PaletteEntryAt(cell(), *Pointer) : -1;
    const QString Text = Entry < 0 ? QString() : EntryText(FPalette, Entry, FSameAs[Entry]);
    if (Text != FEntry->text())
        FEntry->setText(Text);
}
