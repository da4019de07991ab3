/*
 * Draws one slot's floor as the game would, through DrawFloorView, into a picture the size of the
 * view in device pixels. Every control changes FSettings (level, tint, height, U, V) and then
 * calls MarkStale, which leads to Draw; the label of the place is refreshed at once. Walking is a
 * display-rate timer whose ticks move the eye by the time measured since the last tick. The status
 * line shows the texel under the pointer and is refreshed on every move of the pointer and every
 * redraw.
 */
#include "FloorViewWindow.h"

#include "PixelPicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The eye goes from 4 to 512 texels in quarter octaves: 32 times 2^(step / 4).
constexpr int LowestHeightStep = -12;
// Step 16 gives 32 · 2^4 = 512 and step -12 gives 32 · 2^-3 = 4; ChangeHeight clamps to these
// bounds.
constexpr int HighestHeightStep = 16;
// Texels a second while walking, and one step of an arrow key.
constexpr double WalkSpeed = 64;
// An arrow key moves 8 texels, the distance an eighth of a second of walking covers at 64.
constexpr double KeyStep = 8;
// Logical pixels of the picture the view first asks for.
constexpr QSize FirstViewSize(640, 400);

// Fixed to one decimal for the place label, so 32 shows as "32.0".
QString Number(double Value)
{
    return QString::number(Value, 'f', 1);
}

} // namespace

TFloorViewWindow::TFloorViewWindow(QWidget *Parent)
    : TToolWindow(Parent)
{
    setWindowTitle(u"Floor View"_s);
    setObjectName(u"FloorViewWindow"_s);

    FLevel = new QComboBox;
    FLevel->setObjectName(u"cbLevel"_s);
    FLevel->addItem(u"By distance"_s);
    for (int Level = 0; Level < MipLevelCount; ++Level)
        FLevel->addItem(u"Level "_s + QString::number(Level));
    auto *LevelLabel = new QLabel(u"&Level:"_s);
    LevelLabel->setBuddy(FLevel);

    FTint = new QCheckBox(u"&Tint levels"_s);
    FTint->setObjectName(u"cbTint"_s);

    FWalk = new QPushButton(u"Walk"_s);
    FWalk->setObjectName(u"btWalk"_s);
    FWalk->setCheckable(true);
    FWalk->setToolTip(u"Walk forward steadily (Space)"_s);

    FPlace = new QLabel;
    FPlace->setObjectName(u"lbPlace"_s);

    FView = new TPixelPicture;
    FView->setObjectName(u"pbFloorView"_s);
    FView->followLayout(FirstViewSize);
    FView->setMinimumSize(64, 40);
    FView->setCursor(Qt::SizeAllCursor);

    FStatus = new QLabel;
    FStatus->setObjectName(u"lbStatus"_s);
    auto *StatusBar = new QStatusBar;
    StatusBar->setObjectName(u"sbFloorView"_s);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->addWidget(FStatus, 1);
    // The line keeps its height while empty, so the view does not jump.
    FStatus->setMinimumHeight(FStatus->fontMetrics().height());

    auto *Controls = new QHBoxLayout;
    Controls->addWidget(LevelLabel);
    Controls->addWidget(FLevel);
    Controls->addSpacing(12);
    Controls->addWidget(FTint);
    Controls->addSpacing(12);
    Controls->addWidget(FWalk);
    Controls->addStretch();
    Controls->addWidget(FPlace);

    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Controls);
    Layout->addWidget(FView, 1);
    Layout->addWidget(StatusBar);

    // Intervals of a few milliseconds need a precise timer, since Qt's coarse timers may stray by
    // about five percent.
    FWalkTimer = new QTimer(this);
    FWalkTimer->setTimerType(Qt::PreciseTimer);
    connect(FWalkTimer, &QTimer::timeout, this, &TFloorViewWindow::WalkOn);

    connect(FLevel, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // Index 0, or -1 when the box has no current item, selects by distance; index 3 selects
        // level 2.
        FSettings.Level = Index <= 0 ? FloorLevelByDistance : Index - 1;
        MarkStale();
    });
    connect(FTint, &QCheckBox::toggled, this, [this](bool Tint) {
        FSettings.Tint = Tint;
        MarkStale();
    });
    // The button, Space and outside callers all end up in setWalking, so the timer and the
    // button's checked state stay together.
    connect(FWalk, &QPushButton::toggled, this, &TFloorViewWindow::setWalking);
    // A new size needs a picture drawn at the new device size.
    connect(FView, &TPixelPicture::resized, this, &TFloorViewWindow::MarkStale);
    connect(FView, &TPixelPicture::pointerMoved, this, &TFloorViewWindow::ShowStatus);

    // Dragging walks: up is forward, as if pushing the eye over the ground.
    connect(FView, &TPixelPicture::pressed, this, [this](QPoint Point) { FDragFrom = Point; });
    connect(FView, &TPixelPicture::dragged, this, [this](QPoint Point) {
        if (!FDragFrom)
            return;
        // A drag across the view's height crosses about a floor at the start's height.
        const double Texels = FSettings.Height * 2 / std::max(1, FPicture.height());
        const QPoint Moved = Point - *FDragFrom;
        // The start moves with the pointer, so each dragged event adds only the distance since the
        // last one; a drag whose press never arrived is ignored above.
        FDragFrom = Point;
        MoveBy(Moved.x() * Texels, Moved.y() * Texels);
    });
    connect(FView, &TPixelPicture::released, this, [this] { FDragFrom.reset(); });

    // Shortcuts rather than a key handler: the level box and the buttons
    // would otherwise see the arrows and Space first.
    const auto AddKey = [this](Qt::Key Key, auto Action) {
        // Each shortcut is a child of this window, so it lives and dies with it.
        connect(new QShortcut(QKeySequence(Key), this), &QShortcut::activated, this, Action);
    };
    AddKey(Qt::Key_Up, [this] { MoveBy(0, -KeyStep); });
    AddKey(Qt::Key_Down, [this] { MoveBy(0, KeyStep); });
    AddKey(Qt::Key_Left, [this] { MoveBy(-KeyStep, 0); });
    AddKey(Qt::Key_Right, [this] { MoveBy(KeyStep, 0); });
    AddKey(Qt::Key_PageUp, [this] { ChangeHeight(1); });
    AddKey(Qt::Key_PageDown, [this] { ChangeHeight(-1); });
    AddKey(Qt::Key_Home, [this] { returnToStart(); });
    AddKey(Qt::Key_Space, [this] { FWalk->toggle(); });

    // Fills the place label before any move has happened.
    ShowPlace();
}

void TFloorViewWindow::setSlot(const TSlotPixels &Pixels, const TPalette &Palette)
{
    // The same slot and palette on a fresh view need no redraw; the main window hands them over on
    // every preview refresh.
    if (!IsStale() && Pixels == FPixels && Palette == FPalette)
        return;
    FPixels = Pixels;
    FPalette = Palette;
    MarkStale();
}

double TFloorViewWindow::HeightAt(int Step)
{
    // Floating division, so the steps between octaves count: step 4 gives 32 · 2 = 64, and step -1
    // gives about 26.9.
    return FloorViewStartHeight * std::exp2(Step / 4.0);
}

void TFloorViewWindow::returnToStart()
{
    // The step resets with the height, so the wheel and Page keys count from the start again.
    FHeightStep = 0;
    FSettings.Height = FloorViewStartHeight;
    FSettings.U = FloorViewStartU;
    FSettings.V = FloorViewStartV;
    ShowPlace();
    MarkStale();
}

bool TFloorViewWindow::walking() const
{
    return FWalkTimer->isActive();
}

void TFloorViewWindow::setWalking(bool Walking)
{
    // setChecked emits toggled, which re-enters here with the same value; that inner call starts
    // or stops the timer, and this call then finds the state already reached and returns.
    if (FWalk->isChecked() != Walking)
        FWalk->setChecked(Walking); // comes back here through toggled
    if (Walking == walking())
        return;
    if (!Walking) {
        FWalkTimer->stop();
        return;
    }
    // A frame for every frame of the display, never fewer.
    const QScreen *Screen = screen();
    // A screen reporting no rate counts as 60 Hz.
    const double Rate = Screen && Screen->refreshRate() > 0 ? Screen->refreshRate() : 60.0;
    // Truncation rounds the interval down: 60 Hz gives 16 ms, 144 Hz gives 6 ms, and a rate above
    // 1000 would give 0, which the max raises to 1.
    FWalkTimer->setInterval(std::max(1, static_cast<int>(1000 / Rate)));
    // The clock starts with the timer, so the first tick measures only the time since walking
    // began.
    FWalkClock.start();
    FWalkTimer->start();
}

void TFloorViewWindow::WalkOn()
{
    // Restarting the clock each tick makes each step cover only its own span: a 16 ms tick at 64
    // texels a second moves about 1.02 texels. A negative Back moves forward.
    const double Seconds = static_cast<double>(FWalkClock.nsecsElapsed()) / 1e9;
    FWalkClock.start();
    MoveBy(0, -WalkSpeed * Seconds);
}

void TFloorViewWindow::MoveBy(double Right, double Back)
{
    FSettings.U += Right;
    FSettings.V += Back;
    ShowPlace();
    MarkStale();
}

void TFloorViewWindow::ChangeHeight(int Steps)
{
    // At a bound the step does not change, so paging further returns without redrawing.
    const int Step = std::clamp(FHeightStep + Steps, LowestHeightStep, HighestHeightStep);
    if (Step == FHeightStep)
        return;
    FHeightStep = Step;
    FSettings.Height = HeightAt(Step);
    ShowPlace();
    MarkStale();
}

void TFloorViewWindow::wheelEvent(QWheelEvent *Event)
{
    // One step a notch; finer wheels add up to one.
    static constexpr int Notch = 120;
    // Integer division truncates toward zero: three touchpad events of 40 make 120, one step, and
    // a delta of -130 gives -1 step with -10 left over.
    FWheelLeft += Event->angleDelta().y();
    const int Steps = FWheelLeft / Notch;
    FWheelLeft -= Steps * Notch;
    if (Steps != 0)
        ChangeHeight(Steps);
    Event->accept();
}

void TFloorViewWindow::hideEvent(QHideEvent *Event)
{
    // No timer keeps moving the eye while the window is hidden; this also unchecks the Walk
    // button.
    setWalking(false);
    TToolWindow::hideEvent(Event);
}

QString TFloorViewWindow::statusText() const
{
    return FStatus->text();
}

void TFloorViewWindow::Draw()
{
    // The view lets go of its copy first, so that the picture is drawn in
    // place rather than copied on the first write.
    FView->releasePicture();
    // Drawn at the view's device size, so the picture matches the screen's pixels.
    DrawFloorView(FPicture, FView->deviceSize(), FPixels, FPalette, FSettings);
    ++FFrames;
    FView->setPicture(FPicture);
    // The picture under a still pointer changed, so the texel it names may have changed too.
    ShowStatus();
}

void TFloorViewWindow::ShowPlace()
{
    FPlace->setText(
        u"height %1, at (%2, %3)"_s.arg(Number(FSettings.Height), Number(FSettings.U), Number(FSettings.V)));
}

void TFloorViewWindow::ShowStatus()
{
    const std::optional<QPoint> Pointer = FView->pointer();
    // No pointer on the view, or no floor texel under it, gives an empty line.
    const std::optional<TFloorTexel> Texel = Pointer ? FloorTexelAt(FPixels, FPicture.size(), FSettings, *Pointer)
                                                     : std::nullopt;
    const QString Text = Texel ? FloorTexelText(*Texel) : QString();
    // The label is only set when its text differs, so unchanged moves of the pointer cost nothing.
    if (Text != FStatus->text())
        FStatus->setText(Text);
}
