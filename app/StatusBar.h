#pragma once

#include "Palette.h"

#include <QPoint>
#include <QStatusBar>
#include <QString>

class QLabel;

// The line under the window's fixed layout: on the left the pixel under
// the pointer while it is over the atlas, on the right the current slot with
// its flag and the palette in use. The window feeds it; it reads nothing.
class TStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *Parent = nullptr);

    void setSlot(int Slot, int Flag);
    // An empty path is the built-in palette.
    void setPaletteFile(const QString &Path);
    // Slot -1: the pointer is not over the atlas.
    void setPointer(int Slot, QPoint Pixel, int Index, const TPalette &Palette);
    // The pointer over the Tiled Preview, at Pixel of Level; level 0 reads as over the atlas.
    void setPointer(int Slot, int Level, QPoint Pixel, int Index, const TPalette &Palette);

    QString slotText() const;
    QString paletteText() const;
    QString pointerText() const;

    // "slot 12, flag 5"
    static QString SlotText(int Slot, int Flag);
    // "default palette", or the file's name without its folder
    static QString PaletteText(const QString &Path);
    // "slot 12, x 33, y 19: index 120 (128, 116, 96)"
    static QString PointerText(int Slot, QPoint Pixel, int Index, const TPalette &Palette);
    // "slot 12, level 2, x 3, y 4: index 120 (128, 116, 96)"
    static QString PointerText(int Slot, int Level, QPoint Pixel, int Index, const TPalette &Palette);

private:
    QLabel *FPointer;
    QLabel *FSlot;
    QLabel *FPalette;
};
