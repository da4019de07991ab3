// What the two tool windows do alike beyond following the document: Escape
// closes them, and the Tiled Preview takes the size its zoom asks for.

#include "WindowFixture.h"

#include "PaletteWindow.h"
#include "TiledPreviewWindow.h"

#include <QComboBox>
#include <QSpinBox>

using namespace Qt::StringLiterals;

class ToolWindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void escapeClosesAToolWindowAndItsMenuItemFollows_data()
    {
        QTest::addColumn<QString>("Item");
        QTest::addColumn<QString>("FocusOn");
        QTest::newRow("tiled preview, its zoom field") << u"mViewTiledPreview"_s << u"seZoom"_s;
        QTest::newRow("tiled preview, its level box") << u"mViewTiledPreview"_s << u"cbLevel"_s;
        QTest::newRow("palette") << u"mViewPalette"_s << QString();
    }

    void escapeClosesAToolWindowAndItsMenuItemFollows()
    {
        QFETCH(QString, Item);
        QFETCH(QString, FocusOn);
        TEditor Editor;
        QAction *Action = Editor.Main.findChild<QAction *>(Item);
        QVERIFY(Action);
        Action->trigger();
        QWidget *Window = Item == u"mViewPalette"_s ? static_cast<QWidget *>(Editor.Main.findChild<TPaletteWindow *>())
                                                    : Editor.Main.findChild<TTiledPreviewWindow *>();
        QVERIFY(Window && Window->isVisible());
        QApplication::setActiveWindow(Window);
        QVERIFY(QTest::qWaitForWindowActive(Window));
        QWidget *Target = FocusOn.isEmpty() ? Window : Window->findChild<QWidget *>(FocusOn);
        QVERIFY(Target);
        Target->setFocus();

        QTest::keyClick(Target, Qt::Key_Escape);
        QVERIFY(!Window->isVisible());
        QVERIFY(!Action->isChecked());
        // The main window stays, and the item opens the window again.
        QVERIFY(Editor.Main.isVisible());
        Action->trigger();
        QVERIFY(Window->isVisible());
    }

    void theTiledPreviewGrowsAndShrinksWithItsZoom()
    {
        TEditor Editor;
        Editor.mViewTiledPreview->trigger();
        auto *Tiled = Editor.Main.findChild<TTiledPreviewWindow *>();
        QVERIFY(Tiled && Tiled->isVisible());
        auto *Zoom = Tiled->findChild<QSpinBox *>(u"seZoom"_s);
        QVERIFY(Zoom);

        QMap<int, QSize> Sizes;
        // Small zooms only: the offscreen screen is small, and a window never
        // opens larger than two thirds of it.
        for (const int Z : {1, 2, 1, 2}) {
            Zoom->setValue(Z);
            QCoreApplication::processEvents();
            if (Sizes.contains(Z))
                QCOMPARE(Tiled->size(), Sizes[Z]);
            Sizes[Z] = Tiled->size();
        }
        // A step of zoom adds a whole picture's worth of 192 pixels of height;
        // the width follows the picture where it is wider than the controls,
        // whose row is as wide as its widest entries at any zoom.
        QCOMPARE(Sizes[2].height() - Sizes[1].height(), 192);
        QVERIFY(Sizes[2].width() >= Sizes[1].width());
        QVERIFY(Sizes[2].width() > 2 * 192);

        // After the user's own resizing, a new zoom still sets the size.
        QCOMPARE(Zoom->value(), 2);
        Tiled->resize(Sizes[2] + QSize(100, 50));
        QCoreApplication::processEvents();
        Zoom->setValue(1);
        QCoreApplication::processEvents();
        QCOMPARE(Tiled->size(), Sizes[1]);
    }
};

QTEST_MAIN(ToolWindowKeysTest)
#include "ToolWindowKeysTest.moc"
