/*
 * Builds the status bar's three labels: the pointer readout stretched on the left, and the slot
 * and palette labels as permanent widgets on the right. Their texts come from static formatting
 * helpers, and the setters pass them through SetText. The overloads without a level forward level
 * 0.
 */
#include "StatusBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

void SetText(QLabel *Label, const QString &Text)
{
    // Unchanged texts cost no relayout while the pointer moves within a pixel.
    if (Label->text() != Text)
        Label->setText(Text);
}

} // namespace

TStatusBar::TStatusBar(QWidget *Parent)
    : QStatusBar(Parent)
{
    setObjectName(u"sbStatus"_s);
    // The window has one fixed size: nothing to drag.
    setSizeGripEnabled(false);
    FPointer = new QLabel;
    FPointer->setObjectName(u"lbPointer"_s);
    FSlot = new QLabel;
    FSlot->setObjectName(u"lbSlot"_s);
    FPalette = new QLabel;
    FPalette->setObjectName(u"lbPalette"_s);
    // Stretch 1 lets the pointer label take all spare width, which pushes the permanent labels to
    // the right.
    addWidget(FPointer, 1);
    addPermanentWidget(FSlot);
    addPermanentWidget(FPalette);
    // Without a size grip the last text would touch the window's edge.
    FPalette->setContentsMargins(0, 0, style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    // The bar starts out reading "slot 0, flag 0" and "default palette".
    setSlot(0, 0);
    setPaletteFile({});
}

QString TStatusBar::SlotText(int Slot, int Flag)
{
    return tr("slot %1, flag %2").arg(Slot).arg(Flag);
}

QString TStatusBar::PaletteText(const QString &Path)
{
    return Path.isEmpty() ? tr("default palette") : QFileInfo(Path).fileName();
}

QString TStatusBar::PointerText(int Slot, QPoint Pixel, int Index, const TPalette &Palette)
{
    return PointerText(Slot, 0, Pixel, Index, Palette);
}

QString TStatusBar::PointerText(int Slot, int Level, QPoint Pixel, int Index, const TPalette &Palette)
{
    // An empty text clears the readout. A negative slot means the pointer is off the atlas, and an
    // index outside the palette would read past the colour arrays below.
    if (Slot < 0 || Index < 0 || Index >= PaletteSize)
        return {};
    const auto Entry = static_cast<std::size_t>(Index);
    // Level 0 is what the atlas shows: it reads the same from either view.
    const QString Where = Level <= 0
        ? tr("slot %1, x %2, y %3").arg(Slot).arg(Pixel.x()).arg(Pixel.y())
        : tr("slot %1, level %2, x %3, y %4").arg(Slot).arg(Level).arg(Pixel.x()).arg(Pixel.y());
    return tr("%1: index %2 (%3, %4, %5)")
        .arg(Where)
        .arg(Index)
        .arg(Palette.Red[Entry])
        .arg(Palette.Green[Entry])
        .arg(Palette.Blue[Entry]);
}

void TStatusBar::setSlot(int Slot, int Flag)
{
    SetText(FSlot, SlotText(Slot, Flag));
}

void TStatusBar::setPaletteFile(const QString &Path)
{
    SetText(FPalette, PaletteText(Path));
}

void TStatusBar::setPointer(int Slot, QPoint Pixel, int Index, const TPalette &Palette)
{
    setPointer(Slot, 0, Pixel, Index, Palette);
}

void TStatusBar::setPointer(int Slot, int Level, QPoint Pixel, int Index, const TPalette &Palette)
{
    SetText(FPointer, PointerText(Slot, Level, Pixel, Index, Palette));
}

QString TStatusBar::slotText() const
{
    return FSlot->text();
}

QString TStatusBar::paletteText() const
{
    return FPalette->text();
}

QString TStatusBar::pointerText() const
{
    return FPointer->text();
}
