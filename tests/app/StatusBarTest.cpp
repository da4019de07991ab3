// The status bar's texts, as the window feeds them.

#include "StatusBar.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests TStatusBar on its own, without a main window: the setters are called as the window would
// call them, then the getters and, where named, the labels are read back.
class StatusBarTest : public QObject {
    Q_OBJECT

private slots:
    void pointerText_data()
    {
        QTest::addColumn<int>("Slot");
        QTest::addColumn<QPoint>("Pixel");
        QTest::addColumn<int>("Index");
        QTest::addColumn<QString>("Text");
        // The expected text is slot, x and y, then the index and that entry's red, green and blue
        // from the palette set below; this row reads entry 120, set to 140, 20, 60.
        QTest::newRow("inside a tile") << 12 << QPoint(33, 19) << 120
                                       << u"slot 12, x 33, y 19: index 120 (140, 20, 60)"_s;
        QTest::newRow("first pixel, first entry")
            << 0 << QPoint(0, 0) << 0 << u"slot 0, x 0, y 0: index 0 (0, 252, 4)"_s;
        // Slot 63, pixel (63, 63) and entry 255 are the highest values these rows use; the colours
        // come from Set(255, ...) below.
        QTest::newRow("last pixel, last entry")
            << 63 << QPoint(63, 63) << 255 << u"slot 63, x 63, y 63: index 255 (252, 0, 4)"_s;
        // A slot of -1 means the pointer is off the atlas, and the text must then be empty
        // whatever pixel and index come with it.
        QTest::newRow("off the atlas") << -1 << QPoint() << 0 << QString();
    }

    void pointerText()
    {
        QFETCH(int, Slot);
        QFETCH(QPoint, Pixel);
        QFETCH(int, Index);
        QFETCH(QString, Text);
        // Red, green and blue all differ in each entry, so a swap shows.
        TPalette Palette{};
        const auto Set = [&Palette](std::size_t Entry, int Red, int Green, int Blue) {
            Palette.Red[Entry] = static_cast<std::uint8_t>(Red);
            Palette.Green[Entry] = static_cast<std::uint8_t>(Green);
            Palette.Blue[Entry] = static_cast<std::uint8_t>(Blue);
        };
        Set(0, 0, 252, 4);
        Set(120, 140, 20, 60);
        Set(255, 252, 0, 4);

        TStatusBar Bar;
        Bar.setPointer(Slot, Pixel, Index, Palette);
        QCOMPARE(Bar.pointerText(), Text);
        // The shown label must hold the same string that pointerText() returns, so the two cannot
        // drift apart.
        QCOMPARE(Bar.findChild<QLabel *>(u"lbPointer"_s)->text(), Text);
    }

    void slotAndPaletteTexts()
    {
        TStatusBar Bar;
        // As the window starts.
        QCOMPARE(Bar.slotText(), u"slot 0, flag 0"_s);
        QCOMPARE(Bar.paletteText(), u"default palette"_s);
        Bar.setSlot(37, 255);
        QCOMPARE(Bar.slotText(), u"slot 37, flag 255"_s);
        // Only the file name is shown; the folder part of the path is dropped.
        Bar.setPaletteFile(u"/some/where/DESERT.PAL"_s);
        QCOMPARE(Bar.paletteText(), u"DESERT.PAL"_s);
        // An empty path brings back the default text rather than an empty name.
        Bar.setPaletteFile({});
        QCOMPARE(Bar.paletteText(), u"default palette"_s);
    }

    // The right-hand text ends short of the window's edge, not against it.
    void theLastTextKeepsAMarginFromTheEdge()
    {
        TStatusBar Bar;
        Bar.resize(600, 30);
        Bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Bar));
        const auto *Palette = Bar.findChild<QLabel *>(u"lbPalette"_s);
        // The right edge of the label's contents, in the bar's coordinates; in a 600-pixel bar the
        // last column is 599, so the gap 599 - TextEnd must be at least 4.
        const int TextEnd = Palette->mapTo(&Bar, Palette->contentsRect().topRight()).x();
        QVERIFY2(Bar.width() - 1 - TextEnd >= 4, qPrintable(QString::number(Bar.width() - 1 - TextEnd)));
    }
};

// QTEST_MAIN makes the application object the widgets need before the tests run.
QTEST_MAIN(StatusBarTest)
#include "StatusBarTest.moc"
