#include "ApplicationIcon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace {

QGuiApplication &App()
{
    static int argc = 1;
    static char name[] = "packaging_tests";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

QString ThemePng(int size)
{
    return QStringLiteral(VORREL_ICON_DIR "/hicolor/%1x%1/apps/vorrel-floor-editor.png").arg(size);
}

class ApplicationIconTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { App(); }
};

// The window must show the very picture that the desktop's menu shows from the hicolor theme,
// at every size the theme has, not a scaled neighbour or a blank icon.
TEST_P(ApplicationIconTest, WindowIconMatchesThemeIcon)
{
    const int size = GetParam();
    QGuiApplication::setWindowIcon(QIcon());
    InstallApplicationIcon();

    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    ASSERT_TRUE(icon.availableSizes().contains(QSize(size, size)));

    // A pixmap holds premultiplied pixels; comparing in that format keeps the rounding of
    // half-transparent edge pixels out of the comparison.
    const QImage fromWindow =
        icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage fromTheme = QImage(ThemePng(size)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(fromTheme.isNull()) << ThemePng(size).toStdString();
    ASSERT_EQ(fromWindow.size(), QSize(size, size));
    EXPECT_EQ(fromWindow, fromTheme);
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, ApplicationIconTest, testing::Values(16, 32, 48, 64, 128, 256));

} // namespace
