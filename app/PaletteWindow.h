#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "ToolViews.h"
#include "ToolWindow.h"

#include <QImage>
#include <QString>

class QLabel;
class TPaintBrush;
class TPixelPicture;

// The tool window that shows the 256 palette entries as a 16 x 16 grid, with
// the entries that the current slot's level 0 uses framed. Hovering a swatch
// names the entry and the other entries of the same colour. The main window
// feeds it the slot and the palette; it never reads the document itself.
class TPaletteWindow final : public TToolWindow {
    Q_OBJECT
public:
    explicit TPaletteWindow(QWidget *Parent = nullptr);

    // Takes a copy; the grid is drawn at once when the window is shown, else
    // when it is next shown.
    void setSlot(const TSlotPixels &Pixels, const TPalette &Palette);

    // The grid as shown, in the screen's device pixels, and its cell pitch there.
    const QImage &picture() const { return FPicture; }
    int cell() const;

    // Lets a click choose the brush's entries: left the primary, right the
    // secondary. Both are framed in the grid and named under it.
    void setBrush(TPaintBrush *Brush);
    QString brushText() const;

    const TEntrySet &usedEntries() const { return FUsed; }
    QString entryText() const;
    QString usedText() const;

protected:
    void Draw() override;

private:
    void ShowEntry();

    TPalette FPalette{};
    TEntrySet FUsed;
    TSameColours FSameAs;
    QImage FPicture;

    TPixelPicture *FView;
    QLabel *FEntry;
    QLabel *FUsedText;
    TPaintBrush *FBrush = nullptr;
    QLabel *FBrushText = nullptr;
};
