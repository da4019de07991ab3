#include "TiledPreviewWindow.h"

#include "PaintTools.h"
#include "Painting.h"
#include "PixelPicture.h"
#include "ToolViews.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Asks for room for the whole picture: QScrollArea's own hint stops at a few
// dozen lines of text, and it remembers the picture's first size. The window
// itself keeps within the screen (QWidget::adjustSize), and scrolls beyond.
class TPictureScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const int Frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(Frame, Frame) : QScrollArea::sizeHint();
    }
};

// Beyond this many changed pixels the whole picture is drawn again.
constexpr std::size_t MaxPatchedPixels = 256;

} // namespace

TTiledPreviewWindow::TTiledPreviewWindow(QWidget *Parent)
    : TToolWindow(Parent)
{
    setWindowTitle(u"Tiled Preview"_s);
    setObjectName(u"TiledPreviewWindow"_s);

    FZoom = new QSpinBox;
    FZoom->setObjectName(u"seZoom"_s);
    FZoom->setRange(MinTiledZoom, MaxTiledZoom);
    FZoom->setValue(DefaultTiledZoom);
    FZoom->setSuffix(u"×"_s);
    auto *ZoomLabel = new QLabel(u"&Zoom:"_s);
    ZoomLabel->setBuddy(FZoom);

    FLevel = new QComboBox;
    FLevel->setObjectName(u"cbLevel"_s);
    for (int Level = 0; Level < MipLevelCount; ++Level) {
        const QString Side = QString::number(MipLevels[Level].Side);
        FLevel->addItem(QString::number(Level) + u" ("_s + Side + u" × "_s + Side + u")"_s);
    }
    auto *LevelLabel = new QLabel(u"&Level:"_s);
    LevelLabel->setBuddy(FLevel);

    FView = new TPixelPicture;
    FView->setObjectName(u"pbTiled"_s);
    FScroll = new TPictureScrollArea;
    FScroll->setObjectName(u"saTiled"_s);
    FScroll->setWidget(FView);
    FScroll->setAlignment(Qt::AlignCenter);

    FStatus = new QLabel;
    FStatus->setObjectName(u"lbStatus"_s);
    // The line keeps its height while empty, so the picture does not jump.
    FStatus->setMinimumHeight(FStatus->fontMetrics().height());

    auto *Controls = new QHBoxLayout;
    Controls->addWidget(ZoomLabel);
    Controls->addWidget(FZoom);
    Controls->addSpacing(12);
    Controls->addWidget(LevelLabel);
    Controls->addWidget(FLevel);
    Controls->addStretch();

    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Controls);
    Layout->addWidget(FScroll, 1);
    Layout->addWidget(FStatus);

    connect(FZoom, &QSpinBox::valueChanged, this, [this] {
        Redraw();
        FitToPicture();
    });
    connect(FLevel, &QComboBox::currentIndexChanged, this, &TTiledPreviewWindow::Redraw);
    connect(FView, &TPixelPicture::pointerMoved, this, &TTiledPreviewWindow::ShowStatus);
}

void TTiledPreviewWindow::setSlot(const TSlotPixels &Pixels, const TPalette &Palette)
{
    // A command that leaves the shown level alone (Re-Mip under level 0) costs no drawing.
    const TMipLevel &Shown = MipLevels[level()];
    const auto First = Pixels.begin() + Shown.FirstByte;
    const bool Unchanged = !IsStale() && Palette == FPalette
        && std::equal(First, First + Shown.Side * Shown.Side, FPixels.begin() + Shown.FirstByte);
    // A stroke changes a few pixels at a time: those are drawn alone.
    std::vector<QPoint> Changed;
    if (!Unchanged && FBrush && isVisible() && !IsStale() && Palette == FPalette) {
        const int Side = Shown.Side;
        for (int Y = 0; Y < Side && Changed.size() <= MaxPatchedPixels; ++Y)
            for (int X = 0; X < Side; ++X) {
                const int Offset = Shown.FirstByte + Y * Side + X;
                const auto At = static_cast<std::size_t>(Offset);
                if (Pixels[At] != FPixels[At])
                    Changed.emplace_back(X, Y);
            }
    }
    FPixels = Pixels;
    FPalette = Palette;
    if (FToolRow)
        FToolRow->setGamePalette(Palette);
    if (Unchanged)
        return;
    if (!Changed.empty() && Changed.size() <= MaxPatchedPixels) {
        FView->releasePicture();
        FView->setPicture(FPicture, PatchTiledLevel(FPicture, FPixels, FPalette, level(), DeviceZoom(), Changed));
        ShowStatus();
        return;
    }
    MarkStale();
}

void TTiledPreviewWindow::setComparedSlot(const TSlotPixels *Was)
{
    if (Was)
        FWas = *Was;
    else
        FWas.reset();
    ShowStatus();
}

int TTiledPreviewWindow::zoom() const
{
    return FZoom->value();
}

int TTiledPreviewWindow::level() const
{
    return FLevel->currentIndex();
}

void TTiledPreviewWindow::setLevel(int Level)
{
    FLevel->setCurrentIndex(Level);
}

QString TTiledPreviewWindow::statusText() const
{
    return FStatus->text();
}

int TTiledPreviewWindow::DeviceZoom() const
{
    // Whole device pixels per level-0 pixel: on a scaled screen the squares
    // stay equal and sharp, at very nearly the chosen size.
    const long Scaled = std::lround(zoom() * FView->deviceRatio());
    return static_cast<int>(std::clamp(Scaled, 1L, static_cast<long>(MaxTiledScale)));
}

void TTiledPreviewWindow::Draw()
{
    // The view lets go of its copy first, so that the picture is drawn in
    // place rather than copied whole on the first write.
    FView->releasePicture();
    DrawTiledLevel(FPicture, FPixels, FPalette, level(), DeviceZoom());
    FView->setPicture(FPicture);
    ShowStatus();
}

void TTiledPreviewWindow::ShowStatus()
{
    const std::optional<QPoint> Pointer = FView->pointer();
    QString Text;
    if (Pointer) {
        const QPoint Pixel = TiledPixelAt(level(), DeviceZoom(), *Pointer);
        Text = TiledPixelText(FPixels, FPalette, level(), Pixel);
        if (FWas && !Text.isEmpty()) {
            const int Address = PixelAddress(level(), Pixel.x(), Pixel.y());
            if ((*FWas)[Address] != FPixels[Address])
                Text += u", was %1"_s.arg((*FWas)[Address]);
        }
    }
    if (Text != FStatus->text())
        FStatus->setText(Text);
    // Told only of the pointer over this picture, so that a redraw while it
    // is elsewhere leaves the atlas's readout alone.
    if (Pointer || FPointerReported) {
        FPointerReported = Pointer.has_value();
        emit pointerOverPixel(level(), Pointer ? TiledPixelAt(level(), DeviceZoom(), *Pointer) : QPoint(-1, -1));
    }
}

void TTiledPreviewWindow::setBrush(TPaintBrush *Brush)
{
    if (FBrush || !Brush)
        return;
    FBrush = Brush;
    FToolRow = new TPaintToolRow(Brush);
    FToolRow->setGamePalette(FPalette);
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, FToolRow);
    FView->setCursor(Qt::CrossCursor);
    addActions(Brush->keys());
    // The keys of the tools are plain letters, which the zoom field would
    // take as typing: the picture's scroll area has the keyboard instead,
    // and the field leaves those keys to the tools when it has it.
    FScroll->setFocus();
    FZoom->installEventFilter(this);
    connect(FView, &TPixelPicture::pressed, this, &TTiledPreviewWindow::Pressed);
    connect(FView, &TPixelPicture::dragged, this, &TTiledPreviewWindow::Dragged);
    connect(FView, &TPixelPicture::released, this, &TTiledPreviewWindow::Released);
    // The keyboard gone to another window, or to no window of the program.
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        if (!Now || Now->window() != this)
            EndStroke();
    });
}

TTiledPreviewWindow::~TTiledPreviewWindow()
{
    disconnect(FFocusWatch);
}

void TTiledPreviewWindow::Pressed(QPoint Point, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers)
{
    // One stroke at a time: a second button during a stroke does nothing.
    if (!FBrush || FStrokeButton != Qt::NoButton)
        return;
    const int Entry = FBrush->entryFor(Button);
    if (Entry < 0)
        return;
    FScroll->setFocus(Qt::MouseFocusReason);
    const QPoint At = TiledLevelPoint(level(), DeviceZoom(), Point);
    if ((Modifiers & Qt::ControlModifier) || FBrush->tool() == TPaintTool::Pick) {
        FBrush->setEntryFor(Button, LevelEntryAt(FPixels, level(), At));
        return;
    }
    if (FBrush->tool() == TPaintTool::Fill) {
        emit fillRequested(level(), At, Entry);
        return;
    }
    FStrokeButton = Button;
    FStrokeLast = At;
    emit strokeStarted(level(), At, Entry);
}

void TTiledPreviewWindow::Dragged(QPoint Point)
{
    if (FStrokeButton == Qt::NoButton)
        return;
    const QPoint At = TiledLevelPoint(level(), DeviceZoom(), Point);
    if (At == FStrokeLast)
        return;
    FStrokeLast = At;
    emit strokeMoved(At);
}

void TTiledPreviewWindow::Released(Qt::MouseButton Button)
{
    if (Button == FStrokeButton)
        EndStroke();
}

void TTiledPreviewWindow::EndStroke()
{
    if (FStrokeButton == Qt::NoButton)
        return;
    emit strokeEnded();
    letGoOfStroke();
}

void TTiledPreviewWindow::letGoOfStroke()
{
    FStrokeButton = Qt::NoButton;
}

bool TTiledPreviewWindow::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FZoom && Event->type() == QEvent::ShortcutOverride && FBrush
        && FBrush->isKey(QKeySequence(static_cast<QKeyEvent *>(Event)->keyCombination()))) {
        Event->ignore();
        return true;
    }
    return TToolWindow::eventFilter(Watched, Event);
}

void TTiledPreviewWindow::changeEvent(QEvent *Event)
{
    TToolWindow::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow())
        EndStroke();
}

void TTiledPreviewWindow::hideEvent(QHideEvent *Event)
{
    EndStroke();
    TToolWindow::hideEvent(Event);
}

// A new zoom asks for a new size, larger or smaller, even after the user's
// own resizing. The scroll area's wish for room changes with the picture, but
// the window's layout only learns of it when told, and only then can the
// window take the size the picture asks for.
void TTiledPreviewWindow::FitToPicture()
{
    if (!isVisible())
        return;
    FScroll->updateGeometry();
    layout()->activate();
    adjustSize();
}
