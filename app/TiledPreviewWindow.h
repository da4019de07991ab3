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
class TPaintBrush;
class TPaintToolRow;
class TPixelPicture;

// The tool window that shows one slot as the game lays it on the ground: a
// mip level repeated over the area of 3 x 3 copies of level 0, magnified so
// that single pixels can be seen. The main window feeds it the slot and the
// palette; it never reads the document itself.
class TTiledPreviewWindow final : public TToolWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTiledPreviewWindow)
public:
    explicit TTiledPreviewWindow(QWidget *Parent = nullptr);
    ~TTiledPreviewWindow() override;

    // Takes a copy; the picture is drawn at once when the window is shown,
    // else when it is next shown.
    void setSlot(const TSlotPixels &Pixels, const TPalette &Palette);
    // The same slot in a file compared with (File ▸ Compare With…), whose
    // entry the pixel line adds where it differs ("was 37"); null for none.
    void setComparedSlot(const TSlotPixels *Was);

    int zoom() const;
    int level() const;
    void setLevel(int Level);

    // Adds the painting tools, which paint with Brush. Painting is asked for
    // through the signals below; the window changes no pixel itself.
    void setBrush(TPaintBrush *Brush);
    TPaintToolRow *toolRow() const { return FToolRow; }

    // The picture as shown, in the screen's device pixels.
    const QImage &picture() const { return FPicture; }
    QString statusText() const;

    // The stroke under way ended, wherever that was decided: the button
    // still held paints no more, and only a new press starts a stroke.
    void letGoOfStroke();

signals:
    // Points are level pixels counted across the whole tiled area, so a
    // stroke crossing a seam runs on without a jump; they wrap when painted.
    void strokeStarted(int Level, QPoint At, int Entry);
    void strokeMoved(QPoint To);
    // The stroke is to end: its button was released, or the window lost the
    // pointer and the keyboard to another window or a dialog.
    void strokeEnded();
    void fillRequested(int Level, QPoint At, int Entry);
    // The level pixel under the pointer, (-1, -1) once it has left the picture.
    void pointerOverPixel(int Level, QPoint Pixel);

protected:
    void Draw() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    int DeviceZoom() const;
    void FitToPicture();
    void ShowStatus();
    void Pressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);
    void Dragged(QPoint Point);
    void Released(Qt::MouseButton Button);
    // Asks for the end of the stroke under way, if there is one.
    void EndStroke();

    TSlotPixels FPixels{};
    std::optional<TSlotPixels> FWas;
    TPalette FPalette{};
    QImage FPicture;

    QSpinBox *FZoom;
    QComboBox *FLevel;
    QScrollArea *FScroll;
    TPixelPicture *FView;
    QLabel *FStatus;

    TPaintBrush *FBrush = nullptr;
    TPaintToolRow *FToolRow = nullptr;
    // The button of the Pencil stroke under way, and where it last was.
    Qt::MouseButton FStrokeButton = Qt::NoButton;
    QPoint FStrokeLast;
    // Whether the status bar was last told of a pixel.
    bool FPointerReported = false;
    // Let go of before the base's destructor moves the keyboard on, when
    // there is no stroke of this window's left to end.
    QMetaObject::Connection FFocusWatch;
};
