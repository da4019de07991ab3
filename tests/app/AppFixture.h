#pragma once

// Shared by the window tests: a scripted stand-in for the dialogs and boxes,
// a TMain built around it, and small file helpers.

#include "Main.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// Records every dialog and box the window shows and answers from queues.
// An empty queue cancels a file dialog and presses a box's default button.
class TScriptedDialogs final : public TDialogs {
public:
    struct TMessage {
        QMessageBox::Icon Icon;
        QString Caption;
        QString Text;
        QMessageBox::StandardButtons Buttons;
        QMessageBox::StandardButton DefaultButton;
    };

    // nullopt cancels; a path accepts with that path.
    QList<std::optional<QString>> FileAnswers;
    QList<QMessageBox::StandardButton> MessageAnswers;

    // Each file dialog as it was when shown, its FileName the preset name.
    QList<TFileDialog> FileDialogs;
    QList<TMessage> Messages;

    bool RunFileDialog(QWidget *, TFileDialog &Dialog) override
    {
        FileDialogs.append(Dialog);
        const std::optional<QString> Answer = FileAnswers.isEmpty() ? std::nullopt : FileAnswers.takeFirst();
        if (!Answer)
            return false;
        Dialog.FileName = *Answer;
        return true;
    }

    QMessageBox::StandardButton ShowMessage(QWidget *, QMessageBox::Icon Icon, const QString &Caption,
                                            const QString &Text, QMessageBox::StandardButtons Buttons,
                                            QMessageBox::StandardButton DefaultButton) override
    {
        Messages.append({Icon, Caption, Text, Buttons, DefaultButton});
        return MessageAnswers.isEmpty() ? DefaultButton : MessageAnswers.takeFirst();
    }
};

// The real window with the scripted dialogs in place.
struct TEditor {
    TScriptedDialogs *Script = new TScriptedDialogs;
    TMain Main{std::unique_ptr<TDialogs>(Script)};

    int Repaints() const { return Main.pbAtlas->RepaintRequests(); }
    qint64 PreviewKey() const { return Main.imgTexture->pixmap().cacheKey(); }
    QImage PreviewShown() const { return Main.imgTexture->pixmap().toImage(); }

    // Through the window, as the pointer would: QTest takes a widget's (0, 0) for its centre.
    void ClickAtlas(int X, int Y, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseClick(Main.windowHandle(), Button, {}, Main.pbAtlas->mapTo(&Main, QPoint(X, Y)));
    }
    // A click in the middle of the slot's tile.
    // The window must be shown for clicks to reach it.
    void ClickSlot(int Slot) { ClickAtlas((Slot % 8) * 64 + 32, (Slot / 8) * 64 + 32); }

    // Shows the window and makes it the active one, so that shortcuts reach it.
    bool ShowActive()
    {
        Main.show();
        QApplication::setActiveWindow(&Main);
        return QTest::qWaitForWindowActive(&Main);
    }
};

// The last box shown must be the error box with Text: caption "Error", error icon, OK only.
inline void CheckLastErrorBox(const TScriptedDialogs &Script, const QString &Text)
{
    QVERIFY(!Script.Messages.isEmpty());
    const TScriptedDialogs::TMessage &Box = Script.Messages.last();
    QCOMPARE(Box.Caption, QStringLiteral("Error"));
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(Box.Text, Text);
}

// Colour of default palette entry Index.
inline QColor DefaultColor(int Index)
{
    return QColor(DefaultPalette[Index][0], DefaultPalette[Index][1], DefaultPalette[Index][2]);
}

inline QColor ColorAt(const QImage &Image, int X, int Y)
{
    return Image.pixelColor(X, Y).toRgb();
}

// A complete FLOORS image whose every byte depends on Seed and its offset, so
// two seeds differ almost everywhere.
inline QByteArray MakeFloorsBytes(int Seed)
{
    QByteArray Bytes(FloorsFileBytes, '\0');
    for (int i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<char>((i * 7 + (i >> 9) * 13 + Seed * 31) & 0xff);
    return Bytes;
}

inline std::uint8_t FileFlag(const QByteArray &Bytes, int Slot)
{
    return static_cast<std::uint8_t>(Bytes[Slot]);
}

inline std::uint8_t FilePixel(const QByteArray &Bytes, int Slot, int Offset)
{
    return static_cast<std::uint8_t>(Bytes[FlagBytes + Slot * SlotRecordBytes + Offset]);
}

// True when the document's flags and all slot bytes equal the file image.
inline bool DocumentEquals(const TFloorSet &Set, const QByteArray &Bytes)
{
    QByteArray Image(FloorsFileBytes, '\0');
    Set.SerializeTo(reinterpret_cast<std::uint8_t *>(Image.data()));
    return Image == Bytes;
}

inline bool WriteFile(const QString &Path, const QByteArray &Bytes)
{
    QFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

inline QByteArray ReadFile(const QString &Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Runs Action on the first modal widget other than Except once it is shown,
// from inside the modal loop that shows it.
inline void WhenModalShown(std::function<void(QWidget *)> Action, QWidget *Except = nullptr)
{
    auto *Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Action, Except] {
        QWidget *Modal = QApplication::activeModalWidget();
        if (!Modal || Modal == Except || !Modal->isVisible())
            return;
        Poll->stop();
        Poll->deleteLater();
        Action(Modal);
    });
    Poll->start();
}
