#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "ToolViews.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class TPixelPicture;

// The tool window that shows the 256 palette entries as a 16 x 16 grid, with
// the entries that the current slot's level 0 uses framed. Hovering a swatch
// names the entry and the other entries of the same colour. The main window
// feeds it the slot and the palette; it never reads the document itself.
class TPaletteWindow final : public QWidget {
    Q_OBJECT
public:
    explicit TPaletteWindow(QWidget *Parent = nullptr);

    // Takes a copy; the grid is drawn at once when the window is shown, else
    // when it is next shown.
    void setSlot(const TSlotPixels &Pixels, const TPalette &Palette);

    // The grid as shown, in the screen's device pixels, and its cell pitch there.
    const QImage &picture() const { return FPicture; }
    int cell() const;

    const TEntrySet &usedEntries() const { return FUsed; }
    QString entryText() const;
    QString usedText() const;

    // Draws what changed while hidden before the window takes its size.
    void setVisible(bool Visible) override;

signals:
    // The user closed the window.
    void closed();

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void Redraw();
    void ShowEntry();

    TPalette FPalette{};
    TEntrySet FUsed;
    TSameColours FSameAs;
    QImage FPicture;
    bool FStale = true;

    TPixelPicture *FView;
    QLabel *FEntry;
    QLabel *FUsedText;
};
