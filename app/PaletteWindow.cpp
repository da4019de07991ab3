/*
 * Shows the palette as a grid in a tool window. setSlot keeps a copy of the slot's used entries
 * and of the palette, and it only marks the window stale. Draw, run by TToolWindow, paints the
 * grid and the brush frames, then refreshes the labels. ShowEntry names the entry under the
 * pointer whenever the pointer moves. setBrush, honoured once, lets clicks choose the brush's
 * entries and redraws on every brush change.
 */
#include "PaletteWindow.h"

#include "PaintTools.h"
#include "Painting.h"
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
        // The same-colour table depends only on the palette, so it is rebuilt only when the
        // palette changes.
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
    if (FBrush) {
        // The frames are drawn after the grid, so they lie on top of it. FBrushText always exists
        // once FBrush is set.
        FrameBrushEntries(FPicture, cell(), FBrush->primary(), FBrush->secondary());
        FBrushText->setText(tr("primary %1, secondary %2")
                                .arg(TPaintBrush::EntryText(FPalette, FBrush->primary()),
                                     TPaintBrush::EntryText(FPalette, FBrush->secondary())));
    }
    FView->setPicture(FPicture);
    FUsedText->setText(UsedEntriesText(static_cast<int>(FUsed.count())));
    // Renames the entry under a pointer that has not moved, because the palette may have changed
    // its colour.
    ShowEntry();
}

void TPaletteWindow::ShowEntry()
{
    const std::optional<QPoint> Pointer = FView->pointer();
    const int Entry = Pointer ? PaletteEntryAt(cell(), *Pointer) : -1;
    // Off the grid the entry is -1 and the text is empty, so FSameAs is indexed only with a valid
    // entry.
    const QString Text = Entry < 0 ? QString() : EntryText(FPalette, Entry, FSameAs[Entry]);
    if (Text != FEntry->text())
        FEntry->setText(Text);
}

void TPaletteWindow::setBrush(TPaintBrush *Brush)
{
    // Only the first non-null brush is taken, so a second call adds no second set of keys or
    // connections.
    if (FBrush || !Brush)
        return;
    FBrush = Brush;
    // X swaps the entries here too, where they are chosen.
    addActions(Brush->keys());
    FBrushText = new QLabel;
    FBrushText->setObjectName(u"lbBrush"_s);
    layout()->addWidget(FBrushText);
    connect(FView, &TPixelPicture::pressed, this, [this](QPoint Point, Qt::MouseButton Button) {
        const int Entry = PaletteEntryAt(cell(), Point);
        // A press outside every cell gives a negative entry, which is ignored.
        if (Entry >= 0)
            FBrush->setEntryFor(Button, Entry);
    });
    connect(FBrush, &TPaintBrush::changed, this, &TPaletteWindow::MarkStale);
    MarkStale();
}

QString TPaletteWindow::brushText() const
{
    // Empty until a brush is set.
    return FBrushText ? FBrushText->text() : QString();
}
