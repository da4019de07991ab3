#include "TiledPreviewWindow.h"

#include "PixelPicture.h"
#include "ToolViews.h"

#include <QComboBox>
#include <QHBoxLayout>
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
    FPixels = Pixels;
    FPalette = Palette;
    if (Unchanged)
        return;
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

void TTiledPreviewWindow::setZoom(int Zoom)
{
    FZoom->setValue(Zoom);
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
