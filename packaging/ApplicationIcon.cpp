#include "ApplicationIcon.h"

#include <QGuiApplication>
#include <QSize>
#include <QString>

#include <array>

// A resource compiled into a static library is dropped by the linker unless something
// references it; Q_INIT_RESOURCE is that reference. It must sit outside any namespace.
static void InitIconResource()
{
    Q_INIT_RESOURCE(vorrel_icon);
}

QIcon ApplicationIcon()
{
    InitIconResource();
    // Every rendered size is added, so small sizes use their own sharper picture
    // instead of a scaled-down large one.
    static constexpr std::array<int, 6> Sizes{16, 32, 48, 64, 128, 256};
    QIcon icon;
    for (const int size : Sizes)
        icon.addFile(QStringLiteral(":/vorrel/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void InstallApplicationIcon()
{
    QGuiApplication::setWindowIcon(ApplicationIcon());
}
