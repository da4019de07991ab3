// The window on a scaled screen. CTest runs this program once for each of
// several QT_SCALE_FACTOR values: the atlas and the preview stay crisp, the
// selection frame is one logical pixel wide, and presses name the slot drawn
// under them.

#include "WindowFixture.h"

#include <QMouseEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor Red(255, 0, 0);

// The logical pixels (along one axis) that a device pixel shows: the one its
// centre lies in, or both neighbours when the centre falls on their common
// edge, where either is a crisp result.
QList<int> LogicalOf(int Device, double Scale, int Extent)
{
    const double Centre = (Device + 0.5) / Scale;
    const double Edge = std::round(Centre);
    QList<int> Candidates;
    if (std::abs(Centre - Edge) < 1e-6)
        Candidates = {int(Edge) - 1, int(Edge)};
    else
        Candidates = {int(std::floor(Centre))};
    Candidates.removeIf([Extent](int Logical) { return Logical < 0 || Logical >= Extent; });
    return Candidates;
}

bool OnFrame(int X, int Y, int Slot)
{
    const int Left = (Slot % 8) * 64, Top = (Slot / 8) * 64;
    const bool InTile = X >= Left && X <= Left + 63 && Y >= Top && Y <= Top + 63;
    return InTile && (X == Left || X == Left + 63 || Y == Top || Y == Top + 63);
}

// Compares a device-pixel grab with what each logical pixel should show, and
// names the first device pixel that shows something else, e.g. a colour
// blended from two neighbours.
QString FirstBlurredPixel(const QImage &Grab, double Scale, QSize Logical,
                          const std::function<QColor(int, int)> &Expected)
{
    for (int Dy = 0; Dy < Grab.height(); ++Dy)
        for (int Dx = 0; Dx < Grab.width(); ++Dx) {
            const QColor Shown = ColorAt(Grab, Dx, Dy);
            bool Matches = false;
            for (int Y : LogicalOf(Dy, Scale, Logical.height()))
                for (int X : LogicalOf(Dx, Scale, Logical.width()))
                    Matches = Matches || Expected(X, Y) == Shown;
            if (!Matches)
                return u"device pixel (%1, %2) shows %3"_s.arg(Dx).arg(Dy).arg(Shown.name());
        }
    return {};
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void atlasIsCrispWithAFrameOneLogicalPixelWide_data();
    void atlasIsCrispWithAFrameOneLogicalPixelWide();
    void previewIsCrisp();
    void pressesNameTheSlotDrawnUnderThem();

private:
    double Scale = 1;
};

void HighDpiTest::initTestCase()
{
    Scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    TEditor Editor;
    // Otherwise every check below would pass unscaled.
    QCOMPARE(Editor.Main.devicePixelRatio(), Scale);
    QCOMPARE(Editor.pbAtlas->size(), QSize(512, 512));
}

void HighDpiTest::atlasIsCrispWithAFrameOneLogicalPixelWide_data()
{
    QTest::addColumn<int>("Slot");
    QTest::newRow("slot 0") << 0;
    QTest::newRow("slot 9") << 9;
    QTest::newRow("slot 63") << 63;
}

void HighDpiTest::atlasIsCrispWithAFrameOneLogicalPixelWide()
{
    QFETCH(int, Slot);
    TEditor Editor;
    QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(5)));
    Editor.ClickSlot(Slot);
    QCOMPARE(Editor.Main.document().current(), Slot);

    const QImage Grab = Editor.pbAtlas->grab().toImage();
    QCOMPARE(Grab.size(), QSize(512, 512) * Scale);
    const QImage &Atlas = Editor.Main.atlas();
    const QString Blurred = FirstBlurredPixel(
        Grab, Scale, QSize(512, 512), [&](int X, int Y) { return OnFrame(X, Y, Slot) ? Red : ColorAt(Atlas, X, Y); });
    QVERIFY2(Blurred.isEmpty(), qPrintable(Blurred));

    // Straight across the middle of the tile's top edge: the frame is as many
    // device pixels deep as one logical pixel covers, whole or rounded.
    const int Column = int(((Slot % 8) * 64 + 32) * Scale);
    const int Top = int(std::ceil((Slot / 8) * 64 * Scale));
    int Deep = 0;
    while (ColorAt(Grab, Column, Top + Deep) == Red)
        ++Deep;
    QVERIFY2(Deep >= int(std::floor(Scale)) && Deep <= int(std::ceil(Scale)), qPrintable(QString::number(Deep)));
}

void HighDpiTest::previewIsCrisp()
{
    TEditor Editor;
    QVERIFY(Editor.OpenFloorsBytes(MakeFloorsBytes(6)));
    Editor.ClickSlot(12);
    const QImage Grab = Editor.imgTexture->grab().toImage();
    const QImage &Preview = Editor.Main.preview();
    QCOMPARE(Grab.size(), Preview.size() * Scale);
    const QString Blurred = FirstBlurredPixel(Grab, Scale, Preview.size(),
                                              [&](int X, int Y) { return ColorAt(Preview, X, Y); });
    QVERIFY2(Blurred.isEmpty(), qPrintable(Blurred));
}

void HighDpiTest::pressesNameTheSlotDrawnUnderThem()
{
    TEditor Editor;
    const TFloorDocument &Document = Editor.Main.document();

    // Through the window, on the first and last logical pixel of tiles.
    for (const int Slot : {9, 63, 0, 7, 56}) {
        const int Left = (Slot % 8) * 64, Top = (Slot / 8) * 64;
        Editor.ClickAtlas(Left + 63, Top + 63);
        QCOMPARE(Document.current(), Slot);
        Editor.ClickAtlas(Left, Top);
        QCOMPARE(Document.current(), Slot);
    }

    // A pointer sits on a device pixel, which lies at a fraction of a logical
    // one on a fractional scale. Each device pixel either side of every tile
    // edge must select the tile drawn on it.
    const int Side = int(std::lround(512 * Scale));
    QList<int> Devices{0, Side - 1};
    for (int Edge = 1; Edge < 8; ++Edge) {
        const int At = int(std::lround(Edge * 64 * Scale));
        Devices << At - 1 << At;
    }
    for (const int Dy : Devices)
        for (const int Dx : Devices) {
            const QPointF Position(Dx / Scale, Dy / Scale);
            const int Drawn = (LogicalOf(Dy, Scale, 512).last() / 64) * 8 + LogicalOf(Dx, Scale, 512).last() / 64;
            // From some other slot, so that each press has a selection to change.
            Editor.ClickAtlas(Drawn == 27 ? 300 : 200, 200);
            QMouseEvent Press(QEvent::MouseButtonPress, Position, Editor.pbAtlas->mapToGlobal(Position), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Editor.pbAtlas, &Press);
            QVERIFY2(Document.current() == Drawn,
                     qPrintable(u"device pixel (%1, %2) selected %3, shows %4"_s.arg(Dx)
                                    .arg(Dy)
                                    .arg(Document.current())
                                    .arg(Drawn)));
        }
}

QTEST_MAIN(HighDpiTest)
#include "HighDpiTest.moc"
