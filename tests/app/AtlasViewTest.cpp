// The atlas view on its own: keys that move the selection, the pointer it
// reports, the focus ring and the marks of tiles out in another program.

#include "AtlasView.h"
#include "Imaging.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// An atlas whose every pixel differs from its neighbours and from red, so a
// stray mark or ring shows wherever it lands.
QImage Patterned()
{
    QImage Atlas(AtlasSide, AtlasSide, QImage::Format_RGB32);
    for (int y = 0; y < AtlasSide; ++y)
        for (int x = 0; x < AtlasSide; ++x)
            Atlas.setPixel(x, y, qRgb(40 + (x * 7) % 100, 60 + (y * 11) % 120, (x + y) % 90));
    return Atlas;
}

// The view as shown, one logical pixel per pixel, whatever the screen's scale.
QImage Shown(TAtlasView &View)
{
    QPixmap Grab = View.grab();
    return Grab.toImage().scaled(AtlasSide, AtlasSide).convertToFormat(QImage::Format_RGB32);
}

// Pixels of the tile in which the view shows something other than the atlas.
int ChangedPixels(const QImage &Shown, const QImage &Atlas, int Slot)
{
    const QPoint Origin = TileOrigin(Slot);
    int Changed = 0;
    for (int y = 0; y < TileSide; ++y)
        for (int x = 0; x < TileSide; ++x)
            Changed += Shown.pixel(Origin.x() + x, Origin.y() + y) != Atlas.pixel(Origin.x() + x, Origin.y() + y);
    return Changed;
}

bool FrameIsWhole(const QImage &Shown, int Slot)
{
    const QPoint Origin = TileOrigin(Slot);
    const QRgb Red = qRgb(255, 0, 0);
    for (int i = 0; i < TileSide; ++i) {
        if (Shown.pixel(Origin.x() + i, Origin.y()) != Red || Shown.pixel(Origin.x() + i, Origin.y() + 63) != Red
            || Shown.pixel(Origin.x(), Origin.y() + i) != Red || Shown.pixel(Origin.x() + 63, Origin.y() + i) != Red)
            return false;
    }
    return true;
}

struct TView {
    QWidget Window;
    TAtlasView *View = new TAtlasView(&Window);
    // Somewhere else for the focus to be.
    QWidget *Other = new QWidget(&Window);
    QSignalSpy Clicked{View, &TAtlasView::slotClicked};

    TView()
    {
        // Off the window's corner: QTest takes a point (0, 0) for the middle.
        View->move(10, 10);
        Other->setGeometry(530, 10, 20, 20);
        Other->setFocusPolicy(Qt::StrongFocus);
        View->setAtlas(Patterned());
        // As the window does: a slot named becomes current.
        QObject::connect(View, &TAtlasView::slotClicked, View, &TAtlasView::setCurrent);
        Window.show();
        QApplication::setActiveWindow(&Window);
        if (!QTest::qWaitForWindowActive(&Window))
            qFatal("the view's window never became active");
    }
};

} // namespace

class AtlasViewTest : public QObject {
    Q_OBJECT

private slots:
    void keysMoveTheSelectionOneTile_data()
    {
        QTest::addColumn<int>("From");
        QTest::addColumn<int>("Key");
        // -1: the key leads nowhere and nothing is sent.
        QTest::addColumn<int>("To");
        QTest::newRow("left") << 9 << int(Qt::Key_Left) << 8;
        QTest::newRow("right") << 9 << int(Qt::Key_Right) << 10;
        QTest::newRow("up") << 9 << int(Qt::Key_Up) << 1;
        QTest::newRow("down") << 9 << int(Qt::Key_Down) << 17;
        QTest::newRow("home") << 37 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 37 << int(Qt::Key_End) << 63;
        QTest::newRow("left at a row's start stays") << 16 << int(Qt::Key_Left) << -1;
        QTest::newRow("right at a row's end stays") << 15 << int(Qt::Key_Right) << -1;
        QTest::newRow("up on the top row stays") << 5 << int(Qt::Key_Up) << -1;
        QTest::newRow("down on the bottom row stays") << 58 << int(Qt::Key_Down) << -1;
        QTest::newRow("home on slot 0") << 0 << int(Qt::Key_Home) << -1;
        QTest::newRow("end on slot 63") << 63 << int(Qt::Key_End) << -1;
        QTest::newRow("another key") << 9 << int(Qt::Key_A) << -1;
    }

    void keysMoveTheSelectionOneTile()
    {
        QFETCH(int, From);
        QFETCH(int, Key);
        QFETCH(int, To);
        TView View;
        View.View->setCurrent(From);
        View.View->setFocus();
        QTest::keyClick(View.View, static_cast<Qt::Key>(Key));
        if (To < 0) {
            QCOMPARE(View.Clicked.size(), 0);
            QCOMPARE(View.View->current(), From);
        } else {
            QCOMPARE(View.Clicked.size(), 1);
            QCOMPARE(View.Clicked[0][0].toInt(), To);
        }
    }

    void keysWithAModifierAreLeftToShortcuts()
    {
        TView View;
        View.View->setCurrent(9);
        View.View->setFocus();
        QTest::keyClick(View.View, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(View.View, Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(View.Clicked.size(), 0);
    }

    void aWalkOfKeysAcrossTheAtlas()
    {
        TView View;
        View.View->setFocus();
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(View.View, Qt::Key_Right);
        QCOMPARE(View.View->current(), 7);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(View.View, Qt::Key_Down);
        QCOMPARE(View.View->current(), 63);
        QTest::keyClick(View.View, Qt::Key_Up);
        QTest::keyClick(View.View, Qt::Key_Left);
        QCOMPARE(View.View->current(), 54);
    }

    void aClickTakesTheFocus()
    {
        TView View;
        View.Other->setFocus();
        QVERIFY(View.Other->hasFocus());
        QTest::mouseClick(View.View, Qt::LeftButton, {}, QPoint(200, 100));
        QVERIFY(View.View->hasFocus());
        QCOMPARE(View.Clicked.size(), 1);
        QCOMPARE(View.Clicked[0][0].toInt(), 11);
    }

    void thePointerIsReportedAsSlotAndPixel_data()
    {
        QTest::addColumn<QPoint>("At");
        QTest::addColumn<int>("Slot");
        QTest::addColumn<QPoint>("Pixel");
        QTest::newRow("top left") << QPoint(0, 0) << 0 << QPoint(0, 0);
        QTest::newRow("inside slot 10") << QPoint(130, 70) << 10 << QPoint(2, 6);
        QTest::newRow("last pixel of slot 0") << QPoint(63, 63) << 0 << QPoint(63, 63);
        QTest::newRow("bottom right") << QPoint(511, 511) << 63 << QPoint(63, 63);
    }

    void thePointerIsReportedAsSlotAndPixel()
    {
        QFETCH(QPoint, At);
        QFETCH(int, Slot);
        QFETCH(QPoint, Pixel);
        TView View;
        QSignalSpy Moved(View.View, &TAtlasView::pointerMoved);
        // From elsewhere first, so the move below is a change whatever At is.
        QWindow *Window = View.Window.windowHandle();
        QTest::mouseMove(Window, View.View->mapTo(&View.Window, QPoint(300, 300)));
        QTest::mouseMove(Window, View.View->mapTo(&View.Window, At));
        QVERIFY(!Moved.isEmpty());
        QCOMPARE(Moved.last()[0].toInt(), Slot);
        QCOMPARE(Moved.last()[1].toPoint(), Pixel);

        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(View.View, &Leave);
        QCOMPARE(Moved.last()[0].toInt(), -1);
    }

    void theFocusRingShowsWhileTheKeyboardWorksHere()
    {
        TView View;
        const QImage Atlas = Patterned();
        View.View->setCurrent(9);
        View.Other->setFocus();

        QImage Picture = Shown(*View.View);
        QVERIFY(FrameIsWhole(Picture, 9));
        // Without the ring, the current tile is the atlas inside its frame: 252 frame pixels.
        QCOMPARE(ChangedPixels(Picture, Atlas, 9), 252);

        // Tab brings the focus and the ring.
        QTest::keyClick(View.Other, Qt::Key_Tab);
        QVERIFY(View.View->hasFocus());
        QVERIFY(View.View->showsFocus());
        Picture = Shown(*View.View);
        QVERIFY(FrameIsWhole(Picture, 9));
        QVERIFY(ChangedPixels(Picture, Atlas, 9) > 252 + 100);
        // Inside the ring, the tile is untouched.
        const QPoint Inner = TileOrigin(9) + QPoint(4, 4);
        QCOMPARE(Picture.copy(QRect(Inner, QSize(56, 56))), Atlas.copy(QRect(Inner, QSize(56, 56))));

        // A click keeps the focus but hides the ring; a key brings it back.
        QTest::mouseClick(View.View, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(View.View->hasFocus());
        QVERIFY(!View.View->showsFocus());
        QCOMPARE(ChangedPixels(Shown(*View.View), Atlas, 9), 252);
        QTest::keyClick(View.View, Qt::Key_Right);
        QCOMPARE(View.View->current(), 10);
        QVERIFY(View.View->showsFocus());
        QVERIFY(ChangedPixels(Shown(*View.View), Atlas, 10) > 252 + 100);

        View.Other->setFocus();
        QVERIFY(!View.View->showsFocus());
        QCOMPARE(ChangedPixels(Shown(*View.View), Atlas, 10), 252);
    }

    void marksSitInTheCornerWithoutHidingTheFrame()
    {
        TView View;
        const QImage Atlas = Patterned();
        View.Other->setFocus();
        View.View->setCurrent(20);
        View.View->setMarked({20, 33, 99, -1});
        QVERIFY(View.View->isMarked(20));
        QVERIFY(View.View->isMarked(33));
        QVERIFY(!View.View->isMarked(21));

        const QImage Picture = Shown(*View.View);
        QVERIFY(FrameIsWhole(Picture, 20));
        // A mark changes a few pixels near the top-right corner, nowhere else.
        const int Marked = ChangedPixels(Picture, Atlas, 33);
        QVERIFY(Marked > 20 && Marked < 60);
        const QPoint Corner = TileOrigin(33);
        const QRect Mark(Corner + QPoint(TileSide - 12, 0), QSize(12, 12));
        for (int y = 0; y < TileSide; ++y)
            for (int x = 0; x < TileSide; ++x)
                if (!Mark.contains(Corner + QPoint(x, y)))
                    QCOMPARE(Picture.pixel(Corner + QPoint(x, y)), Atlas.pixel(Corner + QPoint(x, y)));
        QCOMPARE(ChangedPixels(Picture, Atlas, 20), 252 + Marked);
        QCOMPARE(ChangedPixels(Picture, Atlas, 34), 0);

        View.View->setMarked({});
        QCOMPARE(ChangedPixels(Shown(*View.View), Atlas, 33), 0);
    }
};

QTEST_MAIN(AtlasViewTest)
#include "AtlasViewTest.moc"
