#pragma once

#include "FloorSet.h"
#include "Palette.h"
#include "ToolWindow.h"

#include <QImage>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class TPixelPicture;

// The tool window that shows one slot as the game lays it on the ground: a
// mip level repeated over the area of 3 x 3 copies of level 0, magnified so
// that single pixels can be seen. The main window feeds it the slot and the
// palette; it never reads the document itself.
class TTiledPreviewWindow final : public TToolWindow {
    Q_OBJECT
public:
    explicit TTiledPreviewWindow(QWidget *Parent = nullptr);

    // Takes a copy; the picture is drawn at once when the window is shown,
    // else when it is next shown.
    void setSlot(const TSlotPixels &Pixels, const TPalette &Palette);
    // The same slot in a file compared with (File ▸ Compare With…), whose
    // entry the pixel line adds where it differs ("was 37"); null for none.
    void setComparedSlot(const TSlotPixels *Was);

    int zoom() const;
    void setZoom(int Zoom);
    int level() const;
    void setLevel(int Level);

    // The picture as shown, in the screen's device pixels.
    const QImage &picture() const { return FPicture; }
    QString statusText() const;

protected:
    void Draw() override;

private:
    int DeviceZoom() const;
    void FitToPicture();
    void ShowStatus();

    TSlotPixels FPixels{};
    std::optional<TSlotPixels> FWas;
    TPalette FPalette{};
    QImage FPicture;

    QSpinBox *FZoom;
    QComboBox *FLevel;
    QScrollArea *FScroll;
    TPixelPicture *FView;
    QLabel *FStatus;
};
