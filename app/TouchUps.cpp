// Touch-ups inside the window: painting by palette index in the Tiled
// Preview, Remap Colours, and arranging floors in the atlas. Each handler is
// a short call into the document, whose signals the views already follow.

#include "MainWindow.h"

#include "AtlasView.h"
#include "PaintTools.h"
#include "PaletteWindow.h"
#include "RemapDialog.h"
#include "StatusBar.h"
#include "TiledPreviewWindow.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QMenu>

using namespace Qt::StringLiterals;

void TMain::AddTouchUpCommands()
{
    // Pencil, 0 and 255 at every start: nothing is remembered.
    FBrush = new TPaintBrush(this);

    connect(ui->pbAtlas, &TAtlasView::tileDropped, this, [this](int From, int To, bool Copy) {
        if (Copy ? FDocument->copySlot(From, To) : FDocument->swapSlots(From, To))
            FDocument->setCurrent(To);
    });
    // The selection goes with the floor, so that it can be walked anywhere.
    connect(ui->pbAtlas, &TAtlasView::swapRequested, this, [this](int From, int To) {
        FDocument->swapSlots(From, To);
        FDocument->setCurrent(To);
    });
}

void TMain::AttachTouchUps(TTiledPreviewWindow *Window)
{
    Window->setBrush(FBrush);
    connect(Window, &TTiledPreviewWindow::strokeStarted, this, [this](int Level, QPoint At, int Entry) {
        FDocument->beginStroke(Level, At, static_cast<std::uint8_t>(Entry));
    });
    connect(Window, &TTiledPreviewWindow::strokeMoved, FDocument, &TFloorDocument::continueStroke);
    connect(Window, &TTiledPreviewWindow::strokeEnded, FDocument, &TFloorDocument::endStroke);
    connect(Window, &TTiledPreviewWindow::fillRequested, this,
            [this](int Level, QPoint At, int Entry) { FDocument->fill(Level, At, static_cast<std::uint8_t>(Entry)); });
    connect(Window, &TTiledPreviewWindow::pointerOverPixel, this, &TMain::ShowTiledPointer);
}

void TMain::AttachTouchUps(TPaletteWindow *Window)
{
    Window->setBrush(FBrush);
}

void TMain::ShowTiledPointer(int Level, QPoint Pixel)
{
    if (Level < 0 || Level >= MipLevelCount || Pixel.x() < 0 || Pixel.y() < 0) {
        // Off the Tiled Preview: the readout empties as it does off the atlas.
        if (FTiledPointerLevel >= 0 && FPointerSlot < 0)
            FStatus->setPointer(-1, QPoint(), -1, FDocument->palette());
        FTiledPointerLevel = -1;
        return;
    }
    // The pointer is here, so not over the atlas, whatever the atlas heard last.
    FPointerSlot = -1;
    FTiledPointerLevel = Level;
    const int Slot = FDocument->current();
    const int Index = FDocument->currentPixels()[static_cast<std::size_t>(PixelAddress(Level, Pixel.x(), Pixel.y()))];
    FStatus->setPointer(Slot, Level, Pixel, Index, FDocument->palette());
}

void TMain::mEditRemapColoursClick()
{
    TRemapDialog Dialog(FDocument->currentPixels(), FDocument->palette(), this);
    if (!FDialogs->RunRemapDialog(Dialog) || !Dialog.table())
        return;
    FDocument->remapColours(*Dialog.table(), Dialog.appliesToAll());
}
