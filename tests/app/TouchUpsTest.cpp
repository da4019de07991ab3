// Touch-ups through the real window: painting in the Tiled Preview with
// Pencil, Fill and Pick, the entries chosen in the Palette window, Remap
// Colours (and the batch tool's remap giving the same bytes), and floors
// swapped and copied by dragging tiles or by Ctrl+Shift+arrow.
#include "WindowFixture.h"

#include "Imaging.h"
#include "PaintTools.h"
#include "Painting.h"
#include "PaletteWindow.h"
#include "RemapDialog.h"
#include "StatusBar.h"
#include "TextureEdits.h"
#include "TiledPreviewWindow.h"
#include "ToolViews.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <set>

using namespace Qt::StringLiterals;

namespace {

using TPixelSet = std::set<std::pair<int, int>>;

// Sends a mouse event straight to the picture, with the buttons held as a
// pointer would hold them while dragging.
void SendMouse(QWidget *Widget, QEvent::Type Type, QPoint Position, Qt::MouseButton Button, Qt::MouseButtons Held,
               Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    // Position is local to the widget and the global point is mapped from it. Button is the button
    // that caused the event, while Held is the button state carried with it. sendEvent delivers
    // the event at once, so its effects can be checked as soon as this returns.
    QMouseEvent Event(Type, QPointF(Position), Widget->mapToGlobal(QPointF(Position)), Button, Held, Modifiers);
    QApplication::sendEvent(Widget, &Event);
}

// Adds the Tiled Preview window and its picture widget to the editor fixture. Prepare must succeed
// first, because every other helper here dereferences Tiled or Picture.
struct TTouchUpEditor : TEditor {
    TTiledPreviewWindow *Tiled = nullptr;
    QWidget *Picture = nullptr;

    // Opens Bytes, selects Slot and opens the Tiled Preview at Zoom and Level.
    bool Prepare(const QByteArray &Bytes, int Slot, int Zoom = 2, int Level = 0)
    {
        // Nothing else is opened if the bytes are refused, and the test's QVERIFY stops there.
        if (!OpenFloorsBytes(Bytes))
            return false;
        // The slot is selected before the preview opens. The tests then paint and read back that
        // same slot.
        ClickSlot(Slot);
        mViewTiledPreview->trigger();
        Tiled = Main.findChild<TTiledPreviewWindow *>();
        // The preview is looked up among the main window's children. Waiting for exposure makes
        // sure later mouse events reach a shown widget.
        if (!Tiled || !QTest::qWaitForWindowExposed(Tiled))
            return false;
        // Only the picture is checked for null. The zoom spin box and level combo box are used as
        // found.
        Picture = Tiled->findChild<QWidget *>(u"pbTiled"_s);
        Tiled->findChild<QSpinBox *>(u"seZoom"_s)->setValue(Zoom);
        Tiled->findChild<QComboBox *>(u"cbLevel"_s)->setCurrentIndex(Level);
        return Picture != nullptr;
    }

    // The middle of level pixel P, counted across the whole tiled area.
    QPoint PointOf(QPoint P) const
    {
        // Block is the on-screen size of one level pixel at the current level and zoom, so zoom
        // and level must already be set. For example, with Block 2 the pixel (70, 80) maps to
        // (141, 161). P may lie beyond one tile, because the preview repeats the tile.
        const int Block = TiledPixelSize(Tiled->level(), Tiled->zoom());
        return {P.x() * Block + Block / 2, P.y() * Block + Block / 2};
    }

    void Press(QPoint P, Qt::MouseButton Button = Qt::LeftButton, Qt::KeyboardModifiers Modifiers = {})
    {
        // A press carries Button both as the cause and as the only button held.
        SendMouse(Picture, QEvent::MouseButtonPress, PointOf(P), Button, Button, Modifiers);
    }
    void DragTo(QPoint P, Qt::MouseButton Button = Qt::LeftButton)
    {
        // A move has no causing button but reports Button as held, which is how a drag looks to
        // the picture.
        SendMouse(Picture, QEvent::MouseMove, PointOf(P), Qt::NoButton, Button);
    }
    void Release(QPoint P, Qt::MouseButton Button = Qt::LeftButton)
    {
        // A release names Button as its cause, with nothing left held.
        SendMouse(Picture, QEvent::MouseButtonRelease, PointOf(P), Button, Qt::NoButton);
    }
    void Stroke(const QList<QPoint> &Points, Qt::MouseButton Button = Qt::LeftButton)
    {
        // Presses at the first point, moves through each later point and releases at the last. A
        // one-point list is a plain click. Points must not be empty, since first() is called on
        // it.
        Press(Points.first(), Button);
        for (qsizetype i = 1; i < Points.size(); ++i)
            DragTo(Points[i], Button);
        Release(Points.last(), Button);
    }
    void ChooseTool(const char *Name)
    {
        // Tool buttons are found by object name, such as "btFill" or "btPick".
        QTest::mouseClick(Tiled->findChild<QToolButton *>(QString::fromLatin1(Name)), Qt::LeftButton);
    }

    // Returns a reference into the live document, so it shows edits as they happen. Callers keep a
    // copy when they need the state from before.
    const TSlotPixels &Pixels(int Slot) const { return Main.document().floorSet().Textures[Slot].Pixels; }
    TPaintToolRow *Row() const { return Tiled->toolRow(); }
};

// Slot bytes in a FLOORS image.
void SetFilePixel(QByteArray &Bytes, int Slot, int Level, int X, int Y, std::uint8_t Entry)
{
    // The file is a header of FlagBytes, then one record of SlotRecordBytes per slot. The pixel's
    // offset inside its record comes from PixelAddress, so this edits the raw bytes before they
    // are opened.
    Bytes[FlagBytes + Slot * SlotRecordBytes + PixelAddress(Level, X, Y)] = static_cast<char>(Entry);
}

// Seed 4's FLOORS image with entry 0 nowhere in slot 9, so that every pixel
// painted there in entry 0 changes.
QByteArray WithoutEntryZeroIn9()
{
    // Every 0 byte among the first SlotPixelBytes of slot 9's record becomes 1. A stroke in entry
    // 0 then shows up in Differences at every pixel it touches.
    QByteArray Bytes = MakeFloorsBytes(4);
    for (int i = 0; i < SlotPixelBytes; ++i)
        if (Bytes[FlagBytes + 9 * SlotRecordBytes + i] == 0)
            Bytes[FlagBytes + 9 * SlotRecordBytes + i] = 1;
    return Bytes;
}

// Compares only the Side x Side pixels of one level and collects the (x, y) of each that differs.
// A std::set makes the comparison with expected pixels independent of order.
TPixelSet Differences(const TSlotPixels &Before, const TSlotPixels &After, int Level)
{
    TPixelSet Changed;
    const int Side = MipLevels[Level].Side;
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const auto At = static_cast<std::size_t>(PixelAddress(Level, X, Y));
            if (Before[At] != After[At])
                Changed.insert({X, Y});
        }
    return Changed;
}

} // namespace

// Registers TPixelSet with the meta-type system, so it can be a QTest data column and read back
// with QFETCH.
Q_DECLARE_METATYPE(TPixelSet)

class TouchUpsTest : public QObject {
    Q_OBJECT

private slots:
    // A freshly opened window has the Pencil checked. The primary entry is 0 and the secondary is
    // 255, each shown with its default colour's RGB.
    void startsWithPencilZeroAnd255()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(1), 0));
        QVERIFY(E.Tiled->findChild<QToolButton *>(u"btPencil"_s)->isChecked());
        QCOMPARE(
            E.Row()->primaryText(),
            u"0 (%1, %2, %3)"_s.arg(DefaultColor(0).red()).arg(DefaultColor(0).green()).arg(DefaultColor(0).blue()));
        QCOMPARE(E.Row()->secondaryText(),
                 u"255 (%1, %2, %3)"_s.arg(DefaultColor(255).red())
                     .arg(DefaultColor(255).green())
                     .arg(DefaultColor(255).blue()));
    }

    // Path points are given across the repeated area. Expected pixels are those points wrapped
    // into one tile; for example, at level 0 a 64-pixel side turns (70, 80) into (6, 16). In the
    // seam row, x 64 and 65 wrap to 0 and 1, and y 100 wraps to 36.
    void strokesPaintTheLevelShown_data()
    {
        QTest::addColumn<int>("Zoom");
        QTest::addColumn<int>("Level");
        QTest::addColumn<QList<QPoint>>("Path");
        QTest::addColumn<TPixelSet>("Expected");
        // Points are level pixels across the 3 x 3 area; expected ones wrapped.
        QTest::newRow("level 0 at 1x, one pixel") << 1 << 0 << QList<QPoint>{{70, 80}} << TPixelSet{{6, 16}};
        // A single move jumps seven pixels, so the stroke has to fill in the whole line between
        // the two points: all eight pixels from y 5 to 12.
        QTest::newRow("level 0 at 8x, fast stroke leaves no gaps")
            << 8 << 0 << QList<QPoint>{{5, 5}, {5, 12}} // one move of seven pixels
            << TPixelSet{{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {5, 10}, {5, 11}, {5, 12}};
        QTest::newRow("level 0 at 2x, across the seam onto the opposite edge")
            << 2 << 0 << QList<QPoint>{{62, 100}, {65, 100}} << TPixelSet{{62, 36}, {63, 36}, {0, 36}, {1, 36}};
        // The diagonal passes through (39, 32), which wraps to (7, 0) between the two end points.
        // The other two pixels, (8, 1) and (6, 31), sit on opposite sides of the top seam.
        QTest::newRow("level 1 at 3x, diagonal over the top seam")
            << 3 << 1 << QList<QPoint>{{40, 33}, {38, 31}} << TPixelSet{{8, 1}, {7, 0}, {6, 31}};
        QTest::newRow("level 2 at 4x, two moves")
            << 4 << 2 << QList<QPoint>{{1, 1}, {3, 1}, {3, 3}} << TPixelSet{{1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}};
        // At level 3 the step from (7, 7) to (8, 8) crosses the corner, and (8, 8) wraps to (0,
        // 0).
        QTest::newRow("level 3 at 8x, across the corner")
            << 8 << 3 << QList<QPoint>{{7, 7}, {8, 8}} << TPixelSet{{7, 7}, {0, 0}};
    }

    // Each stroke paints in entry 0 on slot 9. The test checks live feedback, the exact pixels
    // changed, the mip levels, and that the stroke is a single undoable step.
    void strokesPaintTheLevelShown()
    {
        QFETCH(int, Zoom);
        QFETCH(int, Level);
        QFETCH(QList<QPoint>, Path);
        QFETCH(TPixelSet, Expected);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(WithoutEntryZeroIn9(), 9, Zoom, Level));
        const TSlotPixels Before = E.Pixels(9);
        // The file bytes from before any painting, kept so undo can be compared byte for byte.
        const QByteArray File = FloorsImage(E.Main.document().floorSet());

        // Live: the first pixel shows before the button is released.
        E.Press(Path.first());
        // The press alone must already have written entry 0 at the wrapped first point, before any
        // move or release.
        const QPoint First = WrapLevelPoint(Level, Path.first());
        QCOMPARE(E.Pixels(9)[static_cast<std::size_t>(PixelAddress(Level, First.x(), First.y()))], 0);
        // Only a level-0 stroke is checked in the atlas, at the tile's origin plus the wrapped
        // pixel.
        if (Level == 0)
            QCOMPARE(ColorAt(E.Main.atlas(), TileOrigin(9).x() + First.x(), TileOrigin(9).y() + First.y()),
                     DefaultColor(0));
        for (qsizetype i = 1; i < Path.size(); ++i)
            E.DragTo(Path[i]);
        // While the button is held, nothing has been pushed onto the undo stack.
        QCOMPARE(E.Main.undoStack().count(), 0);
        E.Release(Path.last());

        QCOMPARE(Differences(Before, E.Pixels(9), Level), Expected);
        if (Level == 0) {
            // Rebuilding levels 1 to 3 from the painted slot must change nothing. That proves they
            // were already rebuilt when the stroke ended.
            TSlotPixels Rebuilt = E.Pixels(9);
            RebuildMipLevels(Rebuilt, E.Main.gamePalette());
            QVERIFY2(Rebuilt == E.Pixels(9), "levels 1-3 are rebuilt when a level-0 stroke ends");
        } else {
            // A stroke on a smaller level leaves every other level untouched.
            for (int Other = 0; Other < MipLevelCount; ++Other)
                if (Other != Level)
                    QVERIFY(Differences(Before, E.Pixels(9), Other).empty());
        }
        // The whole stroke is one named step and marks the window modified. Undo restores the
        // exact opening bytes and clears the modified mark, and redo brings back the painted
        // bytes.
        QCOMPARE(E.Main.undoStack().count(), 1);
        QCOMPARE(E.mEditUndo->text(), u"&Undo Paint (slot 9)"_s);
        QVERIFY(E.Main.isWindowModified());
        const QByteArray Painted = FloorsImage(E.Main.document().floorSet());
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), File);
        QVERIFY(!E.Main.isWindowModified());
        E.mEditRedo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Painted);
    }

    // The right button paints the secondary entry, 255. The first stroke only covers a pixel that
    // is already 255, so no step is recorded. The second stroke changes (4, 3), which records one
    // step.
    void rightButtonPaintsTheSecondaryAndNothingChangedRecordsNothing()
    {
        QByteArray Bytes = MakeFloorsBytes(2);
        SetFilePixel(Bytes, 0, 0, 3, 3, 255);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 0));
        E.Stroke({{3, 3}}, Qt::RightButton);
        QCOMPARE(E.Main.undoStack().count(), 0);
        E.Stroke({{3, 3}, {4, 3}}, Qt::RightButton);
        QCOMPARE(E.Pixels(0)[PixelAddress(0, 4, 3)], 255);
        QCOMPARE(E.Main.undoStack().count(), 1);
    }

    // Ctrl with the Pencil, and the Pick tool, set brush entries from the pixels under the
    // pointer. They never add an undo step, and the X and B keys still reach the window after the
    // zoom field took focus.
    void ctrlClickAndPickChooseEntries()
    {
        QByteArray Bytes = MakeFloorsBytes(3);
        SetFilePixel(Bytes, 2, 1, 5, 6, 77);
        SetFilePixel(Bytes, 2, 1, 9, 9, 13);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 2, 2, 1));
        // Ctrl with the Pencil: the entry under the pointer, in any copy.
        E.Press({5 + 32, 6 + 64}, Qt::LeftButton, Qt::ControlModifier);
        E.Release({5 + 32, 6 + 64});
        QVERIFY(E.Row()->primaryText().startsWith(u"77 ("_s));
        // Ctrl with the right button sets the secondary entry instead.
        E.Press({9, 9}, Qt::RightButton, Qt::ControlModifier);
        E.Release({9, 9}, Qt::RightButton);
        QVERIFY(E.Row()->secondaryText().startsWith(u"13 ("_s));
        QCOMPARE(E.Main.undoStack().count(), 0);

        // The Pick tool without Ctrl.
        E.ChooseTool("btPick");
        E.Press({9, 9});
        E.Release({9, 9});
        QVERIFY(E.Row()->primaryText().startsWith(u"13 ("_s));
        QCOMPARE(E.Main.undoStack().count(), 0);

        // X swaps the two, also after the zoom field had the keyboard: a
        // press on the picture takes it from there.
        QApplication::setActiveWindow(E.Tiled);
        QVERIFY(QTest::qWaitForWindowActive(E.Tiled));
        // Focus is moved into the zoom field, so the press that follows has to take it back for X
        // to reach the brush.
        E.Tiled->findChild<QSpinBox *>(u"seZoom"_s)->setFocus();
        E.Press({5, 6}, Qt::LeftButton, Qt::ControlModifier);
        E.Release({5, 6});
        QVERIFY(E.Row()->primaryText().startsWith(u"77 ("_s));
        // A button's shortcut clicks it a moment later, as a click would show.
        QTest::keyClick(E.Tiled, Qt::Key_X);
        QTRY_VERIFY(E.Row()->primaryText().startsWith(u"13 ("_s));
        QVERIFY(E.Row()->secondaryText().startsWith(u"77 ("_s));
        // B brings the Pencil back.
        QTest::keyClick(E.Tiled, Qt::Key_B);
        QTRY_VERIFY(E.Tiled->findChild<QToolButton *>(u"btPencil"_s)->isChecked());
    }

    // Clicks in the Palette window set primary and secondary entries. The test checks the row
    // texts, the window's own text, the swatch frame colours and that the left button then paints
    // the chosen entry.
    void paletteWindowChoosesPrimaryAndSecondary()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(5), 0));
        E.mViewPalette->trigger();
        auto *Palette = E.Main.findChild<TPaletteWindow *>();
        QVERIFY(Palette && QTest::qWaitForWindowExposed(Palette));
        QWidget *Grid = Palette->findChild<QWidget *>(u"pbPalette"_s);
        const int Cell = Palette->cell();
        // The palette grid has 16 entries per row, so entry 120 is column 8, row 7, and its centre
        // is half a cell into that square.
        const auto Centre = [Cell](int Entry) {
            return QPoint((Entry % 16) * Cell + Cell / 2, (Entry / 16) * Cell + Cell / 2);
        };
        QTest::mouseClick(Grid, Qt::LeftButton, {}, Centre(120));
        QTest::mouseClick(Grid, Qt::RightButton, {}, Centre(7));
        const QString Primary = TPaintBrush::EntryText(E.Main.gamePalette(), 120);
        const QString Secondary = TPaintBrush::EntryText(E.Main.gamePalette(), 7);
        QCOMPARE(E.Row()->primaryText(), Primary);
        QCOMPARE(E.Row()->secondaryText(), Secondary);
        QCOMPARE(Palette->brushText(), u"primary %1, secondary %2"_s.arg(Primary, Secondary));
        // Framed inside the swatch, within where a used entry's frame lies, each in its own colour.
        const int Ring = std::max(1, Cell / 10);
        const auto Inside = [&](int Entry) {
            return Palette->picture().pixel((Entry % 16) * Cell + 1 + 2 * Ring, (Entry / 16) * Cell + Cell / 2);
        };
        QCOMPARE(Inside(120), PrimaryFrameColour);
        QCOMPARE(Inside(7), SecondaryFrameColour);
        // Entry 0 is no longer chosen, so at the same spot it shows its plain swatch colour.
        QCOMPARE(QColor(Inside(0)), DefaultColor(0));
        // The left edge of entry 120's cell, three pixels down, is a grid line.
        QCOMPARE(Palette->picture().pixel((120 % 16) * Cell, (120 / 16) * Cell + 3), GridLineColour);

        // The left button now paints 120.
        E.Stroke({{1, 1}, {2, 1}});
        QCOMPARE(E.Pixels(0)[PixelAddress(0, 2, 1)], 120);
    }

    // The fill spreads across the tile's edges, changes only the connected region of the pressed
    // entry, rebuilds the smaller levels and is undone as one step.
    void fillWrapsAroundTheEdges()
    {
        // Level 0 of slot 4: entry 1 with a wall of 2 in column 32; the fill
        // at column 10 reaches columns 33-63 only across the left edge.
        QByteArray Bytes = MakeFloorsBytes(6);
        // Every pixel of level 0 in slot 4 is 1, except column 32, which is a wall of 2.
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X)
                SetFilePixel(Bytes, 4, 0, X, Y, X == 32 ? 2 : 1);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 4, 1, 0));
        const QByteArray File = FloorsImage(E.Main.document().floorSet());
        E.ChooseTool("btFill");
        // The right button fills with the secondary entry, 255. The press at (74, 138) wraps to
        // (10, 10) at level 0.
        E.Press({10 + 64, 10 + 128}, Qt::RightButton);
        E.Release({10 + 64, 10 + 128}, Qt::RightButton);
        // Columns 0 to 31 and 33 to 63 all become 255 and the wall stays 2. The right-hand half
        // can only be reached by wrapping past the left edge.
        for (int Y = 0; Y < 64; ++Y)
            for (int X = 0; X < 64; ++X)
                QCOMPARE(E.Pixels(4)[PixelAddress(0, X, Y)], X == 32 ? 2 : 255);
        TSlotPixels Rebuilt = E.Pixels(4);
        RebuildMipLevels(Rebuilt, E.Main.gamePalette());
        QVERIFY(Rebuilt == E.Pixels(4));
        QCOMPARE(E.mEditUndo->text(), u"&Undo Fill (slot 4)"_s);
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), File);
    }

    // The status bar names the slot, level, wrapped pixel, entry and colour under the pointer. It
    // updates after a stroke without a new move, and it is cleared when the pointer leaves.
    void statusBarNamesThePixelOverTheTiledPreview()
    {
        QByteArray Bytes = MakeFloorsBytes(8);
        SetFilePixel(Bytes, 3, 0, 6, 7, 120);
        SetFilePixel(Bytes, 3, 2, 1, 2, 60);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 3, 2, 0));
        auto *Status = E.Main.findChild<TStatusBar *>();
        // (70, 7) at level 0 wraps to (6, 7) in slot 3, where entry 120 was written.
        SendMouse(E.Picture, QEvent::MouseMove, E.PointOf({6 + 64, 7}), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Status->pointerText(), TStatusBar::PointerText(3, {6, 7}, 120, E.Main.gamePalette()));
        E.Tiled->findChild<QComboBox *>(u"cbLevel"_s)->setCurrentIndex(2);
        // At level 2, adding 16 to y lands on (1, 2) in the next copy down, where entry 60 was
        // written.
        SendMouse(E.Picture, QEvent::MouseMove, E.PointOf({1, 2 + 16}), Qt::NoButton, Qt::NoButton);
        QCOMPARE(Status->pointerText(),
                 u"slot 3, level 2, x 1, y 2: index 60 (%1, %2, %3)"_s.arg(DefaultColor(60).red())
                     .arg(DefaultColor(60).green())
                     .arg(DefaultColor(60).blue()));
        // A stroke under the still pointer shows at once.
        E.Stroke({{1, 2 + 16}});
        // The stroke paints entry 0 under the still pointer, and the text shows it at once.
        QVERIFY2(Status->pointerText().contains(u"index 0 ("_s), qPrintable(Status->pointerText()));
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(E.Picture, &Leave);
        QCOMPARE(Status->pointerText(), QString());
    }

    // The dialog opens with focus on the map field, OK as the default button, Selected floor
    // checked and OK disabled. With no map, the after picture equals the before picture.
    void remapDialogReadsAsItIsTyped()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(9), 0));
        TRemapDialog Dialog(E.Main.document().floorSet(), 0, E.Main.gamePalette(), &E.Main);
        QCOMPARE(Dialog.windowTitle(), u"Remap Colours"_s);
        QCOMPARE(Dialog.focusWidget(), Dialog.mapEdit());
        QVERIFY(Dialog.okButton()->isDefault());
        QVERIFY(Dialog.selectedFloor()->isChecked());
        QCOMPARE(Dialog.selectedFloor()->text(), u"Selected floor"_s);
        QCOMPARE(Dialog.allFloors()->text(), u"All floors"_s);
        QVERIFY(!Dialog.okButton()->isEnabled());
        QCOMPARE(Dialog.after(), Dialog.before());

        // An entry above 255 is reported in the error text and keeps OK disabled.
        QTest::keyClicks(Dialog.mapEdit(), u"300=1"_s);
        QCOMPARE(Dialog.errorText(), u"300 is not a palette entry (0–255)"_s);
        QVERIFY(!Dialog.okButton()->isEnabled());
        Dialog.mapEdit()->clear();
        // "0:255=255:0" maps the range 0 to 255 onto 255 down to 0, so every entry E becomes 255 -
        // E.
        QTest::keyClicks(Dialog.mapEdit(), u"0:255=255:0"_s);
        QCOMPARE(Dialog.errorText(), QString());
        QVERIFY(Dialog.okButton()->isEnabled());
        // The preview follows: every pixel of the after picture is the reversed entry's colour.
        for (const QPoint P : {QPoint(0, 0), QPoint(17, 40), QPoint(63, 63)}) {
            const int Entry = E.Pixels(0)[PixelAddress(0, P.x(), P.y())];
            QCOMPARE(ColorAt(Dialog.after(), P.x(), P.y()), DefaultColor(255 - Entry));
        }
    }

    // Each row gives the map text, whether All floors is chosen, the slot argument passed to the
    // batch tool, and the undo step's name.
    void remapInTheWindowMatchesTheBatchTool_data()
    {
        QTest::addColumn<QString>("Map");
        QTest::addColumn<bool>("All");
        QTest::addColumn<QString>("SlotArgument");
        QTest::addColumn<QString>("StepName");
        QTest::newRow("selected floor") << u"112:127=176:191, 5=9"_s << false << u"6"_s << u"Remap Colours (slot 6)"_s;
        QTest::newRow("all floors, 16 onto 8 and reversed")
            << u"0:15=200:207,100:110=110:100"_s << true << u"all"_s << u"Remap Colours (all slots)"_s;
    }

    // The same remap is run by the batch tool on a temporary file and in the window through the
    // dialog. The resulting FLOORS bytes must match exactly.
    void remapInTheWindowMatchesTheBatchTool()
    {
        QFETCH(QString, Map);
        QFETCH(bool, All);
        QFETCH(QString, SlotArgument);
        QFETCH(QString, StepName);
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QByteArray Bytes = MakeFloorsBytes(10);
        const QString Source = Dir.filePath(u"FLOORS"_s);
        const QString ByTool = Dir.filePath(u"FLOORS.tool"_s);
        QVERIFY(WriteBytes(Source, Bytes));
        QProcess Tool;
        // The tool's path comes from the VORREL_FLOORS_TOOL macro. The test gives it up to 60
        // seconds and requires exit code 0.
        Tool.start(QStringLiteral(VORREL_FLOORS_TOOL), {u"remap"_s, Source, Map, SlotArgument, u"-o"_s, ByTool});
        QVERIFY(Tool.waitForFinished(60000));
        QCOMPARE(Tool.exitCode(), 0);

        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 6));
        // The queued callback fills in the dialog when it is shown. Its return value decides
        // whether the dialog is accepted, and here that is only when OK is enabled.
        E.Script->RemapAnswers << [&](TRemapDialog &Dialog) {
            Dialog.mapEdit()->setText(Map);
            (All ? Dialog.allFloors() : Dialog.selectedFloor())->setChecked(true);
            return Dialog.okButton()->isEnabled();
        };
        auto *Remap = E.Main.findChild<QAction *>(u"mEditRemapColours"_s);
        QVERIFY(Remap);
        QCOMPARE(Remap->text().remove(u'&'), u"Remap Colours…"_s);
        QCOMPARE(Remap->shortcut(), QKeySequence(u"Ctrl+Shift+R"_s));
        Remap->trigger();
        QCOMPARE(E.Script->RemapDialogsShown, 1);
        QCOMPARE(E.Main.undoStack().count(), 1);
        QCOMPARE(E.mEditUndo->text(), u"&Undo "_s + StepName);
        // The window's result must be byte-identical to the tool's file and must differ from the
        // input, so an empty remap cannot pass.
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), ReadBytes(ByTool));
        QVERIFY(FloorsImage(E.Main.document().floorSet()) != Bytes);
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Bytes);

        // Cancelled, nothing happens.
        Remap->trigger();
        QCOMPARE(E.Main.undoStack().index(), 0);
    }

    // Dragging one atlas tile onto another swaps the two floors. With Ctrl held, it copies one
    // floor over the other instead.
    void dragsSwapAndCopyTiles()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(11), 0));
        const QByteArray File = FloorsImage(E.Main.document().floorSet());
        const TFloorTexture Three = E.Main.document().floorSet().Textures[3];
        const TFloorTexture Twelve = E.Main.document().floorSet().Textures[12];
        const auto Drag = [&](int From, int To, Qt::KeyboardModifiers Modifiers) {
            // The drag events only point at the mime data, so the unique_ptr keeps it alive until
            // every event has been sent.
            std::unique_ptr<QMimeData> Data(E.pbAtlas->tileDragData(From));
            // Tile centres are mapped into main-window coordinates, because the events are sent to
            // the main window's QWindow and reach the atlas from there.
            const QPoint Start = E.pbAtlas->mapTo(&E.Main, TEditor::TileCentre(From));
            const QPoint End = E.pbAtlas->mapTo(&E.Main, TEditor::TileCentre(To));
            const auto Send = [&](QEvent &Event) {
                QApplication::sendEvent(E.Main.windowHandle(), &Event);
                return Event.isAccepted();
            };
            QDragEnterEvent Enter(Start, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Modifiers);
            QDragMoveEvent Move(End, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Modifiers);
            QDropEvent Drop(End, Qt::CopyAction | Qt::MoveAction, Data.get(), Qt::LeftButton, Modifiers);
            const bool Entered = Send(Enter);
            const bool Moved = Send(Move);
            // The action the move offered is read before the drop is sent. IgnoreAction is
            // returned if the enter or the move was refused.
            const Qt::DropAction Shown = Move.dropAction();
            Send(Drop);
            return Entered && Moved ? Shown : Qt::IgnoreAction;
        };

        // A plain drag shows MoveAction and swaps pixels and trailer between slots 3 and 12. The
        // selection follows to 12, and the atlas tile's first pixel takes the colour of slot 3's
        // first pixel.
        QCOMPARE(Drag(3, 12, Qt::NoModifier), Qt::MoveAction);
        QCOMPARE(E.mEditUndo->text(), u"&Undo Swap Floors (slots 3 and 12)"_s);
        QVERIFY(E.Main.document().floorSet().Textures[3].Pixels == Twelve.Pixels);
        QVERIFY(E.Main.document().floorSet().Textures[12].Pixels == Three.Pixels);
        QVERIFY(E.Main.document().floorSet().Textures[12].Trailer == Three.Trailer);
        QCOMPARE(E.Main.document().current(), 12);
        // The atlas shows the swap.
        QCOMPARE(ColorAt(E.Main.atlas(), TileOrigin(12).x(), TileOrigin(12).y()), DefaultColor(Three.Pixels[0]));

        // A Ctrl drag shows CopyAction and copies slot 12, which now holds the old slot 3, onto
        // slot 40, flags included.
        QCOMPARE(Drag(12, 40, Qt::ControlModifier), Qt::CopyAction);
        QCOMPARE(E.mEditUndo->text(), u"&Undo Copy Floor (slot 12 to 40)"_s);
        QVERIFY(E.Main.document().floorSet().Textures[40].Pixels == Three.Pixels);
        QCOMPARE(E.Main.document().floorSet().Flags[40], E.Main.document().floorSet().Flags[12]);

        // Onto itself: nothing.
        Drag(40, 40, Qt::NoModifier);
        QCOMPARE(E.Main.undoStack().count(), 2);

        E.mEditUndo->trigger();
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), File);

        // A file dragged over the atlas still goes to the window: a picture is taken.
        QTemporaryDir Dir;
        const QString PicturePath = Dir.filePath(u"p.png"_s);
        QImage Picture(64, 64, QImage::Format_RGB32);
        Picture.fill(Qt::red);
        QVERIFY(Picture.save(PicturePath));
        // A file dropped over the atlas is still handled by the window, and a 64 x 64 picture file
        // is accepted.
        QVERIFY(E.DropFiles(E.pbAtlas, TEditor::TileCentre(5), {PicturePath}));
    }

    // One row each for undo, redo and a Mirror click sent mid-stroke.
    void aCommandWhileTheButtonIsHeldEndsTheStrokeFirst_data()
    {
        QTest::addColumn<QString>("Command");
        QTest::newRow("Ctrl+Z") << u"undo"_s;
        QTest::newRow("Ctrl+Y") << u"redo"_s;
        QTest::newRow("Mirror") << u"mirror"_s;
    }

    // Undo, redo or another edit pressed while the button is still down in
    // the Tiled Preview: the stroke so far is its own step before the command
    // runs, and the rest of the drag paints nothing.
    void aCommandWhileTheButtonIsHeldEndsTheStrokeFirst()
    {
        // A Mirror step comes first, and it is undone for the redo row. The stroke goes from (5,
        // 5) to (9, 5), then the command runs, then the drag goes on to (9, 20).
        QFETCH(QString, Command);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(WithoutEntryZeroIn9(), 9, 2, 0));
        const QByteArray Opened = FloorsImage(E.Main.document().floorSet());
        // A step before the stroke, done or (for redo) undone.
        QTest::mouseClick(E.btMirror, Qt::LeftButton);
        if (Command == u"redo"_s)
            E.mEditUndo->trigger();
        const QByteArray Before = FloorsImage(E.Main.document().floorSet());
        // What the stroke from (5, 5) to (9, 5) makes of the slot as one step.
        TSlotPixels Stroked = E.Pixels(9);
        PaintLevelLine(Stroked, 0, {5, 5}, {9, 5}, 0);
        RebuildMipLevels(Stroked, E.Main.gamePalette());
        // The stroke must change something; otherwise no step would be recorded and the checks
        // below would mean nothing.
        QVERIFY(Stroked != E.Pixels(9));

        QApplication::setActiveWindow(E.Tiled);
        QVERIFY(QTest::qWaitForWindowActive(E.Tiled));
        E.Press({5, 5});
        E.DragTo({9, 5});
        if (Command == u"mirror"_s)
            QTest::mouseClick(E.btMirror, Qt::LeftButton);
        else
            QTest::keyClick(E.Picture, Command == u"undo"_s ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
        E.DragTo({9, 20});
        E.Release({9, 20});

        const QUndoStack &History = E.Main.undoStack();
        if (Command == u"undo"_s) {
            // Mirror, then the stroke, undone.
            QCOMPARE(History.count(), 2);
            QCOMPARE(History.index(), 1);
            QCOMPARE(FloorsImage(E.Main.document().floorSet()), Before);
            E.mEditRedo->trigger();
            QVERIFY(E.Pixels(9) == Stroked);
        } else if (Command == u"redo"_s) {
            // The stroke is a new step: the undone Mirror is gone, nothing to redo.
            QCOMPARE(History.count(), 1);
            QCOMPARE(History.index(), 1);
            QVERIFY(E.Pixels(9) == Stroked);
        } else {
            // The stroke is recorded before the new Mirror, which gives three steps in that order.
            QCOMPARE(History.count(), 3);
            QCOMPARE(History.text(1), u"Paint (slot 9)"_s);
            QCOMPARE(History.text(2), u"Mirror (slot 9)"_s);
            E.mEditUndo->trigger();
            QVERIFY(E.Pixels(9) == Stroked);
        }
        // One more undo brings back the state from just before the stroke, and undoing everything
        // gets back to the opened file.
        E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Before);
        while (History.canUndo())
            E.mEditUndo->trigger();
        QCOMPARE(FloorsImage(E.Main.document().floorSet()), Opened);
    }

    // Losing the window ends the stroke there, as its own step, though the
    // release never comes; the next press starts a stroke of its own.
    void losingTheWindowEndsTheStrokeAndANewPressStartsAnew()
    {
        // Activating the main window takes focus from the Tiled Preview while the button is held.
        // That must commit the five painted pixels as one modifying step.
        TTouchUpEditor E;
        QVERIFY(E.Prepare(WithoutEntryZeroIn9(), 9, 2, 0));
        QApplication::setActiveWindow(E.Tiled);
        QVERIFY(QTest::qWaitForWindowActive(E.Tiled));
        const TSlotPixels Before = E.Pixels(9);
        E.Press({5, 5});
        E.DragTo({9, 5});
        QVERIFY(E.ShowActive());
        QCOMPARE(E.Main.undoStack().count(), 1);
        QCOMPARE(E.mEditUndo->text(), u"&Undo Paint (slot 9)"_s);
        QVERIFY(E.Main.isWindowModified());
        const TSlotPixels Stroked = E.Pixels(9);
        QCOMPARE(Differences(Before, Stroked, 0), (TPixelSet{{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}));

        // Moves of the button still held paint nothing; a new press paints alone.
        E.DragTo({9, 20});
        QVERIFY(E.Pixels(9) == Stroked);
        E.Press({20, 30});
        E.Release({20, 30});
        QCOMPARE(E.Main.undoStack().count(), 2);
        QCOMPARE(Differences(Stroked, E.Pixels(9), 0), (TPixelSet{{20, 30}}));
    }

    // The dialog's count line for each scope and map, and what a reopened dialog keeps. Nothing is
    // applied, since every answer cancels.
    void remapDialogKeepsItsTextAndCountsTheFloorsItChanges()
    {
        // Entry 251 only in slot 3.
        QByteArray Bytes = MakeFloorsBytes(9);
        // Every 251 in the pixel bytes of every slot becomes 250. Then a single 251 is placed in
        // slot 3 at level 2, so only one floor uses it.
        for (int Slot = 0; Slot < SlotCount; ++Slot)
            for (int i = 0; i < SlotPixelBytes; ++i)
                if (static_cast<std::uint8_t>(Bytes[FlagBytes + Slot * SlotRecordBytes + i]) == 251)
                    Bytes[FlagBytes + Slot * SlotRecordBytes + i] = static_cast<char>(250);
        SetFilePixel(Bytes, 3, 2, 1, 1, 251);
        TTouchUpEditor E;
        QVERIFY(E.Prepare(Bytes, 0));
        auto *Remap = E.Main.findChild<QAction *>(u"mEditRemapColours"_s);
        QStringList Seen;
        // Records the count text for the Selected floor scope and then for All floors. It leaves
        // All floors checked.
        const auto Counts = [&Seen](TRemapDialog &Dialog, const QString &Text) {
            Dialog.mapEdit()->setText(Text);
            Dialog.selectedFloor()->setChecked(true);
            Seen << Dialog.countText();
            Dialog.allFloors()->setChecked(true);
            Seen << Dialog.countText();
        };
        E.Script->RemapAnswers << [&](TRemapDialog &Dialog) {
            Seen << Dialog.mapEdit()->text();
            Counts(Dialog, u"251=0"_s);
            Counts(Dialog, u"0:255=255:0"_s);
            Counts(Dialog, u"300=1"_s);
            Dialog.mapEdit()->setText(u"12=13"_s);
            return false;
        };
        // Cancelled too, the text is offered again.
        E.Script->RemapAnswers << [&](TRemapDialog &Dialog) {
            Seen << Dialog.mapEdit()->text() << (Dialog.selectedFloor()->isChecked() ? u"selected"_s : u"all"_s);
            Counts(Dialog, u"7=7"_s);
            return false;
        };
        Remap->trigger();
        Remap->trigger();
        // With Selected floor the count text stays empty. "251=0" changes 1 floor, the full
        // reversal changes 64, and an invalid map gives no count. A reopened dialog keeps the last
        // text, "12=13", but comes back with Selected floor checked, and "7=7" changes 0 floors.
        QCOMPARE(Seen,
                 (QStringList{QString(), QString(), u"1 floor changes"_s, QString(), u"64 floors change"_s, QString(),
                              QString(), u"12=13"_s, u"selected"_s, QString(), u"0 floors change"_s}));
        QCOMPARE(E.Main.undoStack().count(), 0);
    }

    // B, G, I and X reach the brush from either tool window, the zoom field
    // having the keyboard included; the field still takes digits.
    void toolKeysWorkInBothToolWindowsAndPastTheZoomField()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(5), 0));
        E.mViewPalette->trigger();
        auto *Palette = E.Main.findChild<TPaletteWindow *>();
        QVERIFY(Palette && QTest::qWaitForWindowExposed(Palette));
        QApplication::setActiveWindow(Palette);
        QVERIFY(QTest::qWaitForWindowActive(Palette));
        // X in the Palette window swaps the entries, so primary becomes 255, and G checks the Fill
        // tool.
        QTest::keyClick(Palette, Qt::Key_X);
        QVERIFY(E.Row()->primaryText().startsWith(u"255 ("_s));
        QTest::keyClick(Palette, Qt::Key_G);
        QVERIFY(E.Tiled->findChild<QToolButton *>(u"btFill"_s)->isChecked());

        QApplication::setActiveWindow(E.Tiled);
        QVERIFY(QTest::qWaitForWindowActive(E.Tiled));
        auto *Zoom = E.Tiled->findChild<QSpinBox *>(u"seZoom"_s);
        Zoom->setFocus();
        QVERIFY(Zoom->hasFocus());
        QTest::keyClick(Zoom, Qt::Key_I);
        QVERIFY(E.Tiled->findChild<QToolButton *>(u"btPick"_s)->isChecked());
        QTest::keyClick(Zoom, Qt::Key_B);
        QVERIFY(E.Tiled->findChild<QToolButton *>(u"btPencil"_s)->isChecked());
        QTest::keyClick(Zoom, Qt::Key_X);
        QVERIFY(E.Row()->primaryText().startsWith(u"0 ("_s));
        // A digit still goes into the field: selecting its text and typing 4 sets the zoom to 4.
        Zoom->selectAll();
        QTest::keyClick(Zoom, Qt::Key_4);
        QCOMPARE(Zoom->value(), 4);
    }

    // The entries' texts change length; the window keeps its width, so the
    // picture stays under the pointer.
    void tiledPreviewKeepsItsWidthWhateverTheEntries()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(5), 0));
        E.mViewPalette->trigger();
        auto *Palette = E.Main.findChild<TPaletteWindow *>();
        QVERIFY(Palette && QTest::qWaitForWindowExposed(Palette));
        QWidget *Grid = Palette->findChild<QWidget *>(u"pbPalette"_s);
        const int Cell = Palette->cell();
        int Longest = 0;
        // Finds the entry with the longest text. The strict comparison keeps the first such entry,
        // counting from 0.
        for (int Entry = 1; Entry < PaletteSize; ++Entry)
            if (TPaintBrush::EntryText(E.Main.gamePalette(), Entry).size()
                > TPaintBrush::EntryText(E.Main.gamePalette(), Longest).size())
                Longest = Entry;
        QCoreApplication::processEvents();
        const int Width = E.Tiled->width();
        // Switching from the longest text to entry 1's and back must leave the width as it was.
        // Events are processed after each click so any resize would have taken effect.
        for (const int Entry : {Longest, 1, Longest}) {
            const QPoint Centre((Entry % 16) * Cell + Cell / 2, (Entry / 16) * Cell + Cell / 2);
            QTest::mouseClick(Grid, Qt::LeftButton, {}, Centre);
            QTest::mouseClick(Grid, Qt::RightButton, {}, Centre);
            QCoreApplication::processEvents();
            QCOMPARE(E.Row()->primaryText(), TPaintBrush::EntryText(E.Main.gamePalette(), Entry));
            QCOMPARE(E.Tiled->width(), Width);
        }
    }

    // Ctrl+Shift+arrow swaps the current floor with its neighbour, and the selection follows the
    // moved floor. At the edge of a row there is no neighbour, so nothing happens.
    void ctrlShiftArrowWalksTheFloor()
    {
        TTouchUpEditor E;
        QVERIFY(E.Prepare(MakeFloorsBytes(12), 0));
        const TSlotPixels Walker = E.Pixels(0);
        QVERIFY(E.ShowActive());
        E.pbAtlas->setFocus();
        // Right swaps slots 0 and 1. Down then swaps 1 with 9, one row below, so slot 0's pixels
        // end up in slot 9 after two steps.
        QTest::keyClick(E.pbAtlas, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(E.pbAtlas, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(E.Main.document().current(), 9);
        QVERIFY(E.Pixels(9) == Walker);
        QCOMPARE(E.mEditUndo->text(), u"&Undo Swap Floors (slots 1 and 9)"_s);
        QCOMPARE(E.Main.undoStack().count(), 2);
        // At the edge there is no neighbour: nothing.
        QTest::keyClick(E.pbAtlas, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(E.pbAtlas, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(E.Main.document().current(), 8);
        QCOMPARE(E.Main.undoStack().count(), 3);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TouchUpsTest)
#include "TouchUpsTest.moc"
