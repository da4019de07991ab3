#pragma once

// Shared by the window and robustness tests: a scripted stand-in for the
// dialogs and boxes, a TMain built around it with its controls found by
// object name, and FLOORS images to open in it.

#include "AtlasView.h"
#include "MainWindow.h"
#include "PictureLimits.h"
#include "RemapDialog.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

// As the program does at start: real file dialogs in the tests neither read
// nor keep settings, and Qt's readers take the largest pictures. Run as the
// test's application object is made.
Q_COREAPP_STARTUP_FUNCTION(KeepNoSettings)
Q_COREAPP_STARTUP_FUNCTION(AllowLargestPictures)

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
        QString InformativeText;
    };

    // nullopt cancels; a path accepts with that path.
    QList<std::optional<QString>> FileAnswers;
    QList<QMessageBox::StandardButton> MessageAnswers;

    // Each answers one Remap Colours dialog: it may fill in the dialog as the
    // user would and returns whether OK is pressed. None left cancels.
    QList<std::function<bool(TRemapDialog &)>> RemapAnswers;
    int RemapDialogsShown = 0;

    // Each file dialog as it was when shown, its FileName the preset name.
    QList<TFileDialog> FileDialogs;
    QList<TMessage> Messages;
    // Runs as each box is shown, while the user would be reading it.
    std::function<void(const TMessage &)> WhileShown;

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
                                            QMessageBox::StandardButton DefaultButton,
                                            const QString &InformativeText = QString()) override
    {
        Messages.append({Icon, Caption, Text, Buttons, DefaultButton, InformativeText});
        if (WhileShown)
            WhileShown(Messages.last());
        return MessageAnswers.isEmpty() ? DefaultButton : MessageAnswers.takeFirst();
    }

    // Each box of the window's own buttons, and the index of the button
    // each one presses; none left presses the default.
    struct TChoice {
        QString Caption;
        QString Text;
        QStringList Buttons;
        int Default;
        int Escape;
    };
    QList<TChoice> Choices;
    QList<int> ChoiceAnswers;

    int AskChoice(QWidget *, const QString &Caption, const QString &Text, const QStringList &Buttons, int Default,
                  int Escape) override
    {
        Choices.append({Caption, Text, Buttons, Default, Escape});
        return ChoiceAnswers.isEmpty() ? Default : ChoiceAnswers.takeFirst();
    }

    bool RunRemapDialog(TRemapDialog &Dialog) override
    {
        ++RemapDialogsShown;
        return !RemapAnswers.isEmpty() && RemapAnswers.takeFirst()(Dialog);
    }
};

// Counts the paint events a widget receives. A repaint is only requested by
// update(); it shows here once the event loop has run.
class TPaintCounter final : public QObject {
public:
    explicit TPaintCounter(QWidget *Watched) { Watched->installEventFilter(this); }
    int Count() const { return FCount; }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++FCount;
        return false;
    }

private:
    int FCount = 0;
};

// The middle of Slot's tile, in the atlas view's own pixels.
inline QPoint AtlasTileCentre(int Slot)
{
    return {(Slot % 8) * 64 + 32, (Slot / 8) * 64 + 32};
}

// Clicks Point of the atlas view of a shown window, through the window as the
// pointer would: QTest takes a widget's (0, 0) for its centre.
inline void ClickAtlasOf(TMain &Main, QPoint Point, Qt::MouseButton Button = Qt::LeftButton)
{
    const auto *Atlas = Main.findChild<TAtlasView *>(QStringLiteral("pbAtlas"));
    if (!Atlas)
        qFatal("the window has no pbAtlas");
    QTest::mouseClick(Main.windowHandle(), Button, {}, Atlas->mapTo(&Main, Point));
}

// Drags the local files over Point of the widget Over, as the platform
// hands a real drag to the window, and drops them there if the drag was
// taken; then runs what the drop left queued. True when the drop was taken.
inline bool DropFilesOn(TMain &Main, QWidget *Over, QPoint Point, const QStringList &Paths)
{
    QMimeData Data;
    QList<QUrl> Urls;
    for (const QString &Path : Paths)
        Urls << QUrl::fromLocalFile(Path);
    Data.setUrls(Urls);
    const QPoint InWindow = Over->mapTo(&Main, Point);
    const auto Send = [&](QEvent &Event) {
        QApplication::sendEvent(Main.windowHandle(), &Event);
        return Event.isAccepted();
    };
    QDragEnterEvent Enter(InWindow, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QDragMoveEvent Move(InWindow, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    if (!Send(Enter) || !Send(Move)) {
        QDragLeaveEvent Leave;
        Send(Leave);
        return false;
    }
    QDropEvent Drop(InWindow, Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    const bool Taken = Send(Drop);
    QCoreApplication::processEvents();
    return Taken;
}

// The real window with the scripted dialogs in place, shown, so that a
// repaint it asks for really happens and can be counted.
struct TEditor {
    TScriptedDialogs *Script = new TScriptedDialogs;
    TMain Main{std::unique_ptr<TDialogs>(Script)};

    // The controls of the window's form, by the object names it gives them.
    TAtlasView *pbAtlas = Find<TAtlasView>("pbAtlas");
    QLabel *imgTexture = Find<QLabel>("imgTexture");
    QSpinBox *seFlag = Find<QSpinBox>("seFlag");
    QLabel *Label1 = Find<QLabel>("Label1");
    QLabel *Label2 = Find<QLabel>("Label2");
    QFrame *Panel1 = Find<QFrame>("Panel1");
    QWidget *plTexInfo = Find<QWidget>("plTexInfo");
    QPushButton *btCopy = Find<QPushButton>("btCopy");
    QPushButton *btPaste = Find<QPushButton>("btPaste");
    QPushButton *btOpen = Find<QPushButton>("btOpen");
    QPushButton *btSave = Find<QPushButton>("btSave");
    QPushButton *btReMip = Find<QPushButton>("btReMip");
    QPushButton *btMirror = Find<QPushButton>("btMirror");
    QPushButton *btRevert = Find<QPushButton>("btRevert");
    QMenuBar *MainMenu1 = Find<QMenuBar>("MainMenu1");
    QMenu *mFile = Find<QMenu>("mFile");
    QMenu *mEdit = Find<QMenu>("mEdit");
    QMenu *mView = Find<QMenu>("mView");
    QMenu *mHelp = Find<QMenu>("mHelp");
    QAction *mFileOpen = Find<QAction>("mFileOpen");
    QAction *mFileSave = Find<QAction>("mFileSave");
    QAction *mFileSaveAs = Find<QAction>("mFileSaveAs");
    QAction *mFileExportPNG = Find<QAction>("mFileExportPNG");
    QAction *mFileOpenPALFile = Find<QAction>("mFileOpenPALFile");
    QAction *mFileQuit = Find<QAction>("mFileQuit");
    QAction *mViewTiledPreview = Find<QAction>("mViewTiledPreview");
    QAction *mViewPalette = Find<QAction>("mViewPalette");
    QAction *mHelpAbout = Find<QAction>("mHelpAbout");
    QAction *mEditUndo = Find<QAction>("mEditUndo");
    QAction *mEditRedo = Find<QAction>("mEditRedo");

    TEditor()
    {
        Main.show();
        if (!QTest::qWaitForWindowExposed(&Main))
            qFatal("the window was never exposed");
    }

    // Paint events of the atlas view so far, the ones asked for until now included.
    int Repaints()
    {
        QCoreApplication::processEvents();
        return FAtlasPaints.Count();
    }
    qint64 PreviewKey() const { return imgTexture->pixmap().cacheKey(); }
    QImage PreviewShown() const { return imgTexture->pixmap().toImage(); }

    void ClickAtlas(int X, int Y, Qt::MouseButton Button = Qt::LeftButton) { ClickAtlasOf(Main, QPoint(X, Y), Button); }
    // A click in the middle of the slot's tile: the slot becomes the current one.
    void ClickSlot(int Slot) { ClickAtlasOf(Main, AtlasTileCentre(Slot)); }

    // Opens a FLOORS file holding Bytes through File > Open, as a user would
    // bring the window into a state. False if it could not be written or read.
    bool OpenFloorsBytes(const QByteArray &Bytes)
    {
        if (!FScratch.isValid())
            return false;
        const QString Path = FScratch.filePath(QStringLiteral("FLOORS.%1").arg(++FOpened));
        if (!WriteBytes(Path, Bytes))
            return false;
        const qsizetype Boxes = Script->Messages.size();
        Script->FileAnswers << Path;
        mFileOpen->trigger();
        return Script->Messages.size() == Boxes && Main.document().fileName() == Path;
    }

    // As DropFilesOn, onto this window.
    bool DropFiles(QWidget *Over, QPoint Point, const QStringList &Paths)
    {
        return DropFilesOn(Main, Over, Point, Paths);
    }
    static QPoint TileCentre(int Slot) { return AtlasTileCentre(Slot); }

    // Shows the window and makes it the active one, so that shortcuts reach it.
    bool ShowActive()
    {
        Main.show();
        QApplication::setActiveWindow(&Main);
        return QTest::qWaitForWindowActive(&Main);
    }

private:
    template <class T>
    T *Find(const char *Name)
    {
        T *Control = Main.findChild<T *>(QString::fromLatin1(Name));
        if (!Control)
            qFatal("the window has no %s", Name);
        return Control;
    }

    TPaintCounter FAtlasPaints{pbAtlas};
    QTemporaryDir FScratch;
    int FOpened = 0;
};

// The caption as the title bar shows it: Qt puts the marker of unsaved
// changes, or nothing, where the window's title has "[*]".
inline QString ShownTitle(const QWidget &Window)
{
    return Window.windowHandle() ? Window.windowHandle()->title() : QString();
}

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

// The command showed exactly one box, an error box with this text and one OK
// button. Check QTest::currentTestFailed() after it.
inline void VerifyOneErrorBox(const TScriptedDialogs &Script, const QString &Text)
{
    QCOMPARE(Script.Messages.size(), 1);
    const TScriptedDialogs::TMessage &Box = Script.Messages.first();
    QCOMPARE(Box.Icon, QMessageBox::Critical);
    QCOMPARE(Box.Caption, QStringLiteral("Error"));
    QCOMPARE(Box.Text, Text);
    QCOMPARE(Box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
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

// The FLOORS file a save of the document would write.
inline QByteArray FloorsImage(const TFloorSet &Set)
{
    QByteArray Image(FloorsFileBytes, '\0');
    Set.SerializeTo(
        std::span<std::uint8_t, FloorsFileBytes>(reinterpret_cast<std::uint8_t *>(Image.data()), FloorsFileBytes));
    return Image;
}

// True when the document's flags and all slot bytes equal the file image.
inline bool DocumentEquals(const TFloorSet &Set, const QByteArray &Bytes)
{
    return FloorsImage(Set) == Bytes;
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
