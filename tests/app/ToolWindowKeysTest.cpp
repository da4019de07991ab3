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
        for (const int Z : {1, 2, 3, 1, 3}) {
            Zoom->setValue(Z);
            QCoreApplication::processEvents();
            if (Sizes.contains(Z))
                QCOMPARE(Tiled->size(), Sizes[Z]);
            Sizes[Z] = Tiled->size();
        }
        // Each step of zoom adds a whole picture's worth of 192 pixels each way.
        QCOMPARE(Sizes[2] - Sizes[1], QSize(192, 192));
        QCOMPARE(Sizes[3] - Sizes[2], QSize(192, 192));

        // After the user's own resizing, a new zoom still sets the size.
        Tiled->resize(Sizes[1] + QSize(100, 50));
        QCoreApplication::processEvents();
        Zoom->setValue(2);
        QCoreApplication::processEvents();
        QCOMPARE(Tiled->size(), Sizes[2]);
    }
};

QTEST_MAIN(ToolWindowKeysTest)
#include "ToolWindowKeysTest.moc"
