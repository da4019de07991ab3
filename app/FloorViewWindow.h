#pragma once

#include "FloorSet.h"
#include "FloorView.h"
#include "Palette.h"
#include "ToolWindow.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TPixelPicture;

// The tool window that shows one slot as the game draws the ground: the
// floor repeated to the horizon, each mip level where the game would use it
// (FloorView.h), at the window's own size. The user walks over it by
// dragging, with the arrow keys or steadily with Walk, and raises or lowers
// the eye with the wheel or Page Up and Page Down. The main window feeds it
// the slot and the palette; it never reads the document itself.
class TFloorViewWindow final : public TToolWindow {
    Q_OBJECT
public:
    explicit TFloorViewWindow(QWidget *Parent = nullptr);

    // Takes a copy; the view is drawn at once when the window is shown, else
    // when it is next shown.
    void setSlot(const TSlotPixels &Pixels, const TPalette &Palette);

    const TFloorViewSettings &settings() const { return FSettings; }
    // The eye's height in steps of a quarter octave from the start, 32 texels.
    static double HeightAt(int Step);
    // Back to the start: height 32 at (32, 32); level and tint stay.
    void returnToStart();
    void setWalking(bool Walking);
    bool walking() const;

    // The view as shown, in the screen's device pixels.
    const QImage &picture() const { return FPicture; }
    // Every view drawn since the window was made, walking or not.
    long framesDrawn() const { return FFrames; }
    QString statusText() const;

protected:
    void Draw() override;
    void wheelEvent(QWheelEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void MoveBy(double Right, double Back);
    void ChangeHeight(int Steps);
    void ShowPlace();
    void ShowStatus();
    void WalkOn();

    TSlotPixels FPixels{};
    TPalette FPalette{};
    TFloorViewSettings FSettings;
    int FHeightStep = 0;
    // Eighths of a degree the wheel turned short of a notch.
    int FWheelLeft = 0;
    QImage FPicture;
    long FFrames = 0;

    QComboBox *FLevel;
    QCheckBox *FTint;
    QPushButton *FWalk;
    QLabel *FPlace;
    TPixelPicture *FView;
    QLabel *FStatus;

    QTimer *FWalkTimer;
    // Walking goes by the time passed, not by the frames drawn.
    QElapsedTimer FWalkClock;
    // Where the pointer was while a button is held, in device pixels.
    std::optional<QPoint> FDragFrom;
};
