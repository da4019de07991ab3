// Floors between files: a floor leaves the window whole (Copy, a dragged
// tile) and comes in whole (Paste Floor, a tile from another editor's window,
// Take From Compared), so that its hand-made levels, flag and trailer survive
// the move. Another editor beside this one is another process (New Window).

#include "MainWindow.h"

#include "AtlasView.h"
#include "CompareMode.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString FloorFormat()
{
    return QString::fromLatin1(FloorMimeType);
}

} // namespace

void TMain::AddFloorExchangeCommands()
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TMain::UpdateFloorExchangeCommands);
    connect(FCompare, &TCompareMode::changed, this, &TMain::UpdateFloorExchangeCommands);
    UpdateFloorExchangeCommands();

    ui->pbAtlas->setTileExport([this](int Slot, QMimeData &Data) { PutFloor(Slot, Data); });
}

void TMain::UpdateFloorExchangeCommands()
{
    const QMimeData *Clipboard = QGuiApplication::clipboard()->mimeData();
    mEditPasteFloor->setEnabled(Clipboard && Clipboard->hasFormat(FloorFormat()));
    mEditTakeFromCompared->setEnabled(FCompare->active());
}

void TMain::PutFloor(int Slot, QMimeData &Data) const
{
    Data.setData(FloorFormat(), FloorToBytes(TakeWholeFloor(FDocument->floorSet(), Slot, FDocument->palette())));
}

void TMain::PlaceFloor(int Slot, const TWholeFloor &Floor)
{
    TFloorColours Colours = TFloorColours::Keep;
    if (Floor.Palette != FDocument->palette()) {
        enum { Match, Keep, Cancel };
        const int Answer = FDialogs->AskChoice(
            this, tr("Paste Floor"), tr("The floor was copied with another palette."),
            {tr("&Match Colours"), tr("&Keep Indices"), tr("Cancel")}, Match, Cancel);
        if (Answer != Match && Answer != Keep)
            return;
        Colours = Answer == Match ? TFloorColours::Match : TFloorColours::Keep;
    }
    FDocument->pasteFloor(Slot, Floor, Colours);
}

void TMain::mEditPasteFloorClick()
{
    const QMimeData *Clipboard = QGuiApplication::clipboard()->mimeData();
    TWholeFloor Floor;
    QString Reason;
    if (!Clipboard || !FloorFromBytes(Clipboard->data(FloorFormat()), Floor, &Reason)) {
        FPrompts->showError(tr("Failed to paste the floor"), Reason);
        return;
    }
    PlaceFloor(FDocument->current(), Floor);
}

void TMain::DropFloor(int Slot, const QByteArray &Bytes)
{
    FDocument->setCurrent(Slot);
    TWholeFloor Floor;
    QString Reason;
    if (!FloorFromBytes(Bytes, Floor, &Reason)) {
        FPrompts->showError(tr("Failed to paste the floor"), Reason);
        return;
    }
    PlaceFloor(Slot, Floor);
}

void TMain::mEditTakeFromComparedClick()
{
    if (const std::optional<TSlotRecord> Other = FCompare->otherSlot(FDocument->current()))
        FDocument->takeFromCompared(*Other);
}

// Another process of the same program rather than a second window here: each
// editor keeps the one window, document and history that everything in it is
// built around, ends on its own, and fails on its own; what moves between
// them goes through the clipboard and drags, as between any two programs.
void TMain::mFileNewWindowClick()
{
    QStringList Arguments;
    // Beside this window where the screen has room for it; Qt places the new
    // process's first window by -qwindowgeometry, wherever its platform lets it.
    const QRect Frame = frameGeometry();
    if (const QScreen *Screen = screen()) {
        const QRect Free = Screen->availableGeometry();
        const int Gap = 8;
        int Left = Frame.right() + Gap;
        if (Left + Frame.width() > Free.right())
            Left = std::max(Free.left(), Frame.left() - Gap - Frame.width());
        Arguments << u"-qwindowgeometry"_s << u"+%1+%2"_s.arg(Left).arg(Frame.top());
    }
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), Arguments))
        FPrompts->showError(tr("Failed to start another editor"), QString());
}

void TMain::openAtStart(const QString &Path)
{
    // A name from a terminal is relative to where the program was started.
    FManager->open(QFileInfo(Path).absoluteFilePath());
}
