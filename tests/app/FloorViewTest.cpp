// View ▸ Floor View: the menu item, the window, how it follows the document
// (a stroke in the Tiled Preview included), its controls and its status bar.

#include "WindowFixture.h"

#include "FloorView.h"
#include "FloorViewWindow.h"
#include "TiledPreviewWindow.h"
#include "ToolViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtMath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Returns the first Floor View window among Main's children, or null while the item has never been
// triggered; itemOpensAndClosesTheWindow relies on that null at start.
TFloorViewWindow *FloorWindow(TMain &Main)
{
    return Main.findChild<TFloorViewWindow *>();
}

// The pixels of the slot the document has selected, which is what the window is expected to draw.
const TSlotPixels &CurrentPixels(const TMain &Main)
{
    return Main.document().currentPixels();
}

// What the window should be showing: the current slot under its settings, at its picture's size.
QImage Expected(const TMain &Main, const TFloorViewWindow &Window)
{
    QImage Picture;
    // Drawn at the window's own picture size and with its current settings, so the comparison with
    // picture() is pixel for pixel.
    DrawFloorView(Picture, Window.picture().size(), CurrentPixels(Main), Main.gamePalette(), Window.settings());
    return Picture;
}

void SendMouse(QWidget *Widget, QEvent::Type Type, QPoint Position, Qt::MouseButton Button, Qt::MouseButtons Held)
{
    // Local and global positions are both given; sendEvent delivers at once, so the next line
    // already sees the effect without running the event loop.
    QMouseEvent Event(Type, QPointF(Position), Widget->mapToGlobal(QPointF(Position)), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(Widget, &Event);
}

// To whatever in the window has the keyboard, as a typed key goes.
void PressKey(QWidget *Window, int Key)
{
    // Falls back to the window itself when nothing in it has the keyboard.
    QWidget *Focus = Window->focusWidget();
    QTest::keyClick(Focus ? Focus : Window, static_cast<Qt::Key>(Key));
}

} // namespace

class FloorViewTest : public QObject {
    Q_OBJECT
private slots:
    void itemOpensAndClosesTheWindow();
    void followsSelectionEditsUndoAndThePalette();
    void aStrokeShowsAtTheTexelItPaints();
    void controlsChooseLevelTintHeightAndPlace();
    void walkingMovesForwardByTheTimePassed();
    void statusBarNamesTheTexelUnderThePointer();

private:
    // Opens a document whose slots all differ and the Floor View through its item.
    static TFloorViewWindow *Open(TEditor &Editor);
};

TFloorViewWindow *FloorViewTest::Open(TEditor &Editor)
{
    // Each step returns null on failure, so a caller's single QVERIFY(Window) covers opening,
    // showing and activating.
    if (!Editor.OpenFloorsBytes(MakeFloorsBytes(5)) || !Editor.ShowActive())
        return nullptr;
    Editor.Main.findChild<QAction *>(u"mViewFloorView"_s)->trigger();
    TFloorViewWindow *Window = FloorWindow(Editor.Main);
    if (!Window || !QTest::qWaitForWindowExposed(Window))
        return nullptr;
    Window->activateWindow();
    if (!QTest::qWaitForWindowActive(Window))
        return nullptr;
    // Lets work queued by the activation finish before the caller compares pictures or settings.
    QCoreApplication::processEvents();
    return Window;
}

void FloorViewTest::itemOpensAndClosesTheWindow()
{
    TEditor Editor;
    auto *Item = Editor.Main.findChild<QAction *>(u"mViewFloorView"_s);
    QVERIFY(Item);
    QVERIFY(Editor.mView->actions().contains(Item));
    QCOMPARE(Item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QVERIFY(Item->isCheckable());
    QVERIFY(!Item->isChecked()); // closed at every start
    QVERIFY(!FloorWindow(Editor.Main));

    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    QCOMPARE(Window->windowTitle(), u"Floor View"_s);
    QVERIFY(Item->isChecked());
    // It opens at the start: height 32 at (32, 32), by distance, untinted.
    QCOMPARE(Window->settings().Height, 32.0);
    QCOMPARE(Window->settings().U, 32.0);
    QCOMPARE(Window->settings().V, 32.0);
    QCOMPARE(Window->settings().Level, FloorLevelByDistance);
    QVERIFY(!Window->settings().Tint);
    QVERIFY(!Window->picture().isNull());
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));

    // The same pointer is used after close(), so closing must hide the window, not delete it;
    // triggering again shows that same window.
    Window->close();
    QVERIFY(!Item->isChecked());
    Item->trigger();
    QVERIFY(Window->isVisible());
    Item->trigger();
    QVERIFY(!Window->isVisible());
}

void FloorViewTest::followsSelectionEditsUndoAndThePalette()
{
    TEditor Editor;
    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    const QImage First = Window->picture();

    Editor.ClickSlot(9);
    // Slot 9 differs from the first slot, so the picture must both match the new slot and change.
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
    QVERIFY(Window->picture() != First);

    const QImage Before = Window->picture();
    Editor.btMirror->click();
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
    QVERIFY(Window->picture() != Before);

    Editor.mEditUndo->trigger();
    // Undo must bring back exactly the earlier picture, not merely a redrawn equal of the current
    // one.
    QCOMPARE(Window->picture(), Before);
    Editor.mEditRedo->trigger();
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
    QVERIFY(Window->picture() != Before);
}

void FloorViewTest::aStrokeShowsAtTheTexelItPaints()
{
    TEditor Editor;
    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    Editor.mViewTiledPreview->trigger();
    auto *Tiled = Editor.Main.findChild<TTiledPreviewWindow *>();
    QVERIFY(Tiled && QTest::qWaitForWindowExposed(Tiled));
    QWidget *Picture = Tiled->findChild<QWidget *>(u"pbTiled"_s);

    // A level-0 pixel of the floor view near the bottom, and where it lies in the level.
    const QSize Size = Window->picture().size();
    // Middle column, second row from the bottom: the part of the floor drawn nearest the viewer.
    const QPoint Probe(Size.width() / 2, Size.height() - 2);
    const std::optional<TFloorTexel> Texel = FloorTexelAt(CurrentPixels(Editor.Main), Size, Window->settings(), Probe);
    QVERIFY(Texel && Texel->Level == 0);
    // Painted in the secondary entry (255) with the right button, unless that is what is there.
    const Qt::MouseButton Button = Texel->Entry == 255 ? Qt::LeftButton : Qt::RightButton;
    const int Entry = Texel->Entry == 255 ? 0 : 255;
    // Device pixels per texel in the Tiled Preview; PointOf turns a texel into the logical point
    // at the centre of its block, e.g. Block 8 at ratio 1 puts texel (3, 5) at (28, 44).
    const int Block = TiledPixelSize(0, Tiled->zoom()) * qRound(qApp->devicePixelRatio());
    const auto PointOf = [&](QPoint P) {
        return QPointF((P.x() * Block + Block / 2) / qApp->devicePixelRatio(),
                       (P.y() * Block + Block / 2) / qApp->devicePixelRatio())
            .toPoint();
    };
    // One texel to the left, wrapping: x 0 gives 63. The stroke starts there so the probed texel
    // is reached by a move, not by the press.
    const QPoint Neighbour((Texel->Pixel.x() + 63) % 64, Texel->Pixel.y());

    SendMouse(Picture, QEvent::MouseButtonPress, PointOf(Neighbour), Button, Button);
    SendMouse(Picture, QEvent::MouseMove, PointOf(Texel->Pixel), Qt::NoButton, Button);
    // Seen while the stroke is under way, at that pointer move.
    const QRgb Painted = qRgb(Editor.Main.gamePalette().Red[Entry], Editor.Main.gamePalette().Green[Entry],
                              Editor.Main.gamePalette().Blue[Entry]);
    // The window must redraw during the stroke, before the release records it.
    QCOMPARE(Window->picture().pixel(Probe), Painted);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
    SendMouse(Picture, QEvent::MouseButtonRelease, PointOf(Texel->Pixel), Button, Qt::NoButton);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
}

void FloorViewTest::controlsChooseLevelTintHeightAndPlace()
{
    TEditor Editor;
    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    auto *Level = Window->findChild<QComboBox *>(u"cbLevel"_s);
    QVERIFY(Level);
    // "By distance" plus Levels 0 to 3, so combo index 3 selects level 2 (index minus one).
    QCOMPARE(Level->count(), 5);
    QCOMPARE(Level->itemText(0), u"By distance"_s);
    QCOMPARE(Level->itemText(4), u"Level 3"_s);
    Level->setCurrentIndex(3);
    QCOMPARE(Window->settings().Level, 2);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));

    auto *Tint = Window->findChild<QCheckBox *>(u"cbTint"_s);
    QVERIFY(Tint);
    QCOMPARE(Tint->text().remove(u'&'), u"Tint levels"_s);
    Tint->setChecked(true);
    QVERIFY(Window->settings().Tint);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));

    // The keys work even while the level box has the keyboard.
    Level->setFocus();
    PressKey(Window, Qt::Key_Up);
    PressKey(Window, Qt::Key_Right);
    // From the start at (32, 32), Up moves V to 24 and Right moves U to 40; the level box keeping
    // index 3 shows it did not take the arrows.
    QCOMPARE(Window->settings().V, 24.0);
    QCOMPARE(Window->settings().U, 40.0);
    QCOMPARE(Level->currentIndex(), 3);
    PressKey(Window, Qt::Key_PageUp);
    // Each PageUp multiplies the height by 2^(1/4); the loops of 100 reach the limits 4 and 512
    // (from 4 to 512 is 28 steps), showing the height is clamped.
    QCOMPARE(Window->settings().Height, 32 * std::exp2(0.25));
    for (int i = 0; i < 100; ++i)
        PressKey(Window, Qt::Key_PageDown);
    QCOMPARE(Window->settings().Height, 4.0);
    for (int i = 0; i < 100; ++i)
        PressKey(Window, Qt::Key_PageUp);
    QCOMPARE(Window->settings().Height, 512.0);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));

    // Dragging up walks forward.
    QWidget *View = Window->findChild<QWidget *>(u"pbFloorView"_s);
    // Home resets height and place to the start values checked in itemOpensAndClosesTheWindow.
    PressKey(Window, Qt::Key_Home);
    QCOMPARE(Window->settings().Height, 32.0);
    QCOMPARE(Window->settings().V, 32.0);
    const QPoint Middle(View->width() / 2, View->height() * 3 / 4);
    SendMouse(View, QEvent::MouseButtonPress, Middle, Qt::LeftButton, Qt::LeftButton);
    // A 50-pixel drag straight up must lower V (forward) and leave U untouched.
    SendMouse(View, QEvent::MouseMove, Middle - QPoint(0, 50), Qt::NoButton, Qt::LeftButton);
    SendMouse(View, QEvent::MouseButtonRelease, Middle - QPoint(0, 50), Qt::LeftButton, Qt::NoButton);
    QVERIFY(Window->settings().V < 32.0);
    QCOMPARE(Window->settings().U, 32.0);
    QCOMPARE(Window->picture(), Expected(Editor.Main, *Window));
}

void FloorViewTest::walkingMovesForwardByTheTimePassed()
{
    TEditor Editor;
    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    auto *Walk = Window->findChild<QPushButton *>(u"btWalk"_s);
    QVERIFY(Walk);
    QCOMPARE(Walk->text(), u"Walk"_s);

    // Counted before walking so the later check proves frames were drawn during the walk.
    const long Frames = Window->framesDrawn();
    QElapsedTimer Clock;
    Clock.start();
    PressKey(Window, Qt::Key_Space);
    QVERIFY(Window->walking());
    QVERIFY(Walk->isChecked());
    QTest::qWait(300);
    PressKey(Window, Qt::Key_Space);
    // Measured from before the first Space to after the second, so 64 × Seconds is an upper bound
    // on the distance; about 0.3 s allows roughly 19 texels.
    const double Seconds = Clock.nsecsElapsed() / 1e9;
    QVERIFY(!Window->walking());
    // 64 texels a second forward, however many frames the machine managed.
    const double Walked = 32.0 - Window->settings().V;
    // Checks only the bound, not a frame count, since the frame rate varies between machines.
    QVERIFY2(Walked > 0 && Walked <= 64 * Seconds, qPrintable(QString::number(Walked)));
    QVERIFY(Window->framesDrawn() > Frames);
    QCOMPARE(Window->settings().U, 32.0);

    // Closing the window stops the walk.
    PressKey(Window, Qt::Key_Space);
    // A third Space starts walking again so closing can be shown to stop it.
    QVERIFY(Window->walking());
    Window->close();
    QVERIFY(!Window->walking());
}

void FloorViewTest::statusBarNamesTheTexelUnderThePointer()
{
    TEditor Editor;
    TFloorViewWindow *Window = Open(Editor);
    QVERIFY(Window);
    QWidget *View = Window->findChild<QWidget *>(u"pbFloorView"_s);
    // The picture is in device pixels, so logical pointer positions are scaled by this ratio and
    // floored, e.g. ratio 1.5 turns (100, 397) into (150, 595).
    const qreal Ratio = qApp->devicePixelRatio();

    // Through the window, as the pointer would: on a scaled screen a move
    // sent to the view alone never reaches it.
    const auto PointAt = [&](QPoint Point) { QTest::mouseMove(Window->windowHandle(), View->mapTo(Window, Point)); };
    // A third of the way across and three pixels above the bottom edge, where the floor is drawn.
    const QPoint Ground(View->width() / 3, View->height() - 3);
    PointAt(Ground);
    const QPoint Device(qFloor(Ground.x() * Ratio), qFloor(Ground.y() * Ratio));
    const std::optional<TFloorTexel> Texel = FloorTexelAt(CurrentPixels(Editor.Main), Window->picture().size(),
                                                          Window->settings(), Device);
    QVERIFY(Texel);
    // The status text must be exactly what FloorTexelText gives for the texel under that device
    // pixel.
    QCOMPARE(Window->statusText(), FloorTexelText(*Texel));
    QVERIFY(Window->statusText().startsWith(u"level "_s));

    // Two pixels from the top shows no floor texel, so the status must be empty.
    PointAt(QPoint(View->width() / 3, 2)); // the sky
    QCOMPARE(Window->statusText(), QString());
}

QTEST_MAIN(FloorViewTest)
#include "FloorViewTest.moc"
