#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "CompareMarks.h"
#include "CompareMode.h"
#include "ExternalEdits.h"
#include "FloorViewWindow.h"
#include "Imaging.h"
#include "PaletteWindow.h"
#include "StatusBar.h"
#include "TiledPreviewWindow.h"
#include "WindowPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QSignalBlocker>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds the reason for a refused drop stays in the status bar.
constexpr int RefusalShown = 8000;

// Each filter is its caption followed by the patterns in parentheses; the
// dialogs show the caption alone, so a caption may carry parentheses of its own.
QString FloorsFilter()
{
    return QCoreApplication::translate("TMain", "FLOORS files (FLOORS.*) (FLOORS FLOORS.*);;All Files (*)");
}

TFileDialog MakeDialog(const QString &Title, const QString &Filter, TFileDialog::TKind Kind)
{
    TFileDialog Dialog;
    Dialog.Title = Title;
    Dialog.Filter = Filter;
    Dialog.Kind = Kind;
    return Dialog;
}

} // namespace

TMain::TMain(std::unique_ptr<TDialogs> Dialogs, QWidget *Parent)
    : QMainWindow(Parent)
    , ui(std::make_unique<Ui::TMain>())
    // A stroke under way ends before any dialog or box, answered as it may be.
    , FDialogs(std::make_unique<TDialogsAfter>(Dialogs ? std::move(Dialogs) : std::make_unique<TQtDialogs>(),
                                               [this] { FDocument->endStroke(); }))
    , FPrompts(std::make_unique<TWindowPrompts>(*this, *FDialogs, odOpenFloors, sdSaveFloors))
    , FManager(new TDocumentManager(*FPrompts, this))
    , FDocument(FManager->document())
{
    ui->setupUi(this);
    // The window is as large as its controls need, no more and no less.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    odOpenFloors = MakeDialog(tr("Open FLOORS file"), FloorsFilter(), TFileDialog::TKind::Open);
    odOpenFloors.FileMustExist = true;

    sdSaveFloors = MakeDialog(tr("Save FLOORS file"), FloorsFilter(), TFileDialog::TKind::Save);
    sdSaveFloors.OverwritePrompt = true;
    sdSaveFloors.PathMustExist = true;

    sdSavePNG = MakeDialog(tr("Export PNG"), tr("PNG Images (*.png)"), TFileDialog::TKind::Save);
    sdSavePNG.DefaultSuffix = u"png"_s;
    sdSavePNG.OverwritePrompt = true;
    sdSavePNG.PathMustExist = true;

    odOpenImage = MakeDialog(tr("Open image file"),
                             tr("Image files (*.png;*.jpg;*.jpeg;*.bmp;*.gif) (*.png *.jpg *.jpeg *.bmp *.gif)"),
                             TFileDialog::TKind::Open);
    odOpenImage.FileMustExist = true;

    odOpenPAL = MakeDialog(tr("Open PAL file"), tr("Palette Files (*.pal) (*.pal)"), TFileDialog::TKind::Open);
    odOpenPAL.FileMustExist = true;

    connect(ui->pbAtlas, &TAtlasView::slotClicked, this, &TMain::pbAtlasMouseDown);
    connect(ui->seFlag, &QSpinBox::valueChanged, this, &TMain::seFlagChange);

    connect(ui->btCopy, &QPushButton::clicked, this, &TMain::btCopyClick);
    connect(ui->btPaste, &QPushButton::clicked, this, &TMain::btPasteClick);
    connect(ui->btOpen, &QPushButton::clicked, this, &TMain::btOpenClick);
    connect(ui->btSave, &QPushButton::clicked, this, &TMain::btSaveClick);
    connect(ui->btReMip, &QPushButton::clicked, this, &TMain::btReMipClick);
    connect(ui->btMirror, &QPushButton::clicked, this, &TMain::btMirrorClick);
    connect(ui->btRevert, &QPushButton::clicked, this, &TMain::btRevertClick);

    // The views follow the document's signals; the commands draw nothing
    // themselves, only the views below do.
    connect(FDocument, &TFloorDocument::documentReplaced, this, &TMain::DocumentReplaced);
    connect(FDocument, &TFloorDocument::currentChanged, this, &TMain::CurrentChanged);
    connect(FDocument, &TFloorDocument::slotPixelsChanged, this, &TMain::SlotPixelsChanged);
    connect(FDocument, &TFloorDocument::slotFlagChanged, this, &TMain::SlotFlagChanged);
    connect(FDocument, &TFloorDocument::paletteChanged, this, &TMain::PaletteChanged);
    connect(FDocument, &TFloorDocument::fileNameChanged, this, &TMain::FileNameChanged);

    BuildMenus();
    AddModderCommands();
    AddTouchUpCommands();
    AddCompareCommands();
    AddFloorExchangeCommands();

    // Qt puts the marker of unsaved changes where the caption has "[*]". It
    // follows the history: undoing back to the saved point is unmodified again.
    FileNameChanged(FDocument->fileName());
    connect(FDocument, &TFloorDocument::modifiedChanged, this, &QWidget::setWindowModified);

    // Before a logout the session manager asks first; the document manager
    // answers, with the user when the session allows a question.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &Session) {
        const bool MayAsk = Session.allowsInteraction();
        const bool Cancel = FManager->answerLogout(MayAsk);
        if (MayAsk)
            Session.release();
        if (Cancel)
            Session.cancel();
    });

    setAcceptDrops(true);

    FormCreate();
}

TMain::~TMain()
{
    // The document goes while the window is still whole: the last signals of
    // it and its history reach a TMain, and the prompts it holds still exist.
    delete FManager;
}

// The commands beyond the window's first layout: the user's own paint program,
// the folder form, the picture options and the status bar. Each handler is a
// short call into the document.
void TMain::AddModderCommands()
{
    odExportFolder = MakeDialog(tr("Export Folder"), QString(), TFileDialog::TKind::Folder);
    odImportFolder = MakeDialog(tr("Import Folder"), QString(), TFileDialog::TKind::Folder);

    const TExternalEdits *External = FManager->externalEdits();
    connect(External, &TExternalEdits::slotsOutChanged, this, [this, External] {
        ui->pbAtlas->setMarked(External->slotsOut());
        mEditStopExternal->setEnabled(!External->slotsOut().isEmpty());
    });

    FStatus = new TStatusBar;
    setStatusBar(FStatus);
    connect(FManager, &TDocumentManager::paletteFileChanged, FStatus, &TStatusBar::setPaletteFile);
    connect(FManager, &TDocumentManager::notice, FStatus, [this](const QString &Text) { FStatus->showMessage(Text); });
    connect(ui->pbAtlas, &TAtlasView::pointerMoved, this, &TMain::ShowPointer);
    connect(FDocument, &TFloorDocument::currentChanged, this, &TMain::UpdateSlotStatus);
    connect(FDocument, &TFloorDocument::slotFlagChanged, this, &TMain::UpdateSlotStatus);
    connect(FDocument, &TFloorDocument::documentReplaced, this, &TMain::UpdateSlotStatus);
    connect(FDocument, &TFloorDocument::slotPixelsChanged, this, [this](int Slot) {
        if (Slot == FPointerSlot)
            RefreshPointer();
    });
    connect(FDocument, &TFloorDocument::paletteChanged, this, &TMain::RefreshPointer);
    connect(FDocument, &TFloorDocument::documentReplaced, this, &TMain::RefreshPointer);
}

// File ▸ Compare With…, Compare With Saved and Stop Comparing; the status
// bar names the file compared with and how many floors differ from it.
void TMain::AddCompareCommands()
{
    odCompareWith = MakeDialog(tr("Compare With"), FloorsFilter(), TFileDialog::TKind::Open);
    odCompareWith.FileMustExist = true;
    connect(FDocument, &TFloorDocument::fileNameChanged, this,
            [this](const QString &Path) { mFileCompareWithSaved->setEnabled(!Path.isEmpty()); });

    auto *Label = new QLabel;
    Label->setObjectName(u"lbCompare"_s);
    FStatus->addPermanentWidget(Label);
    FCompare = FManager->compareMode();
    new TCompareMarks(*FCompare, ui->pbAtlas);
    connect(FCompare, &TCompareMode::changed, this, [this, Label] {
        Label->setText(FCompare->statusText());
        mFileStopComparing->setEnabled(FCompare->active());
        UpdateToolWindows();
    });
}

void TMain::mFileCompareWithClick()
{
    if (FDialogs->RunFileDialog(this, odCompareWith))
        FManager->compareWith(odCompareWith.FileName);
}

void TMain::mFileCompareWithSavedClick()
{
    FManager->compareWithSaved();
}

void TMain::mFileStopComparingClick()
{
    FCompare->stop();
}

void TMain::RefreshPointer()
{
    if (FPointerSlot >= 0)
        ShowPointer(FPointerSlot, FPointerPixel);
}

void TMain::UpdateSlotStatus()
{
    FStatus->setSlot(FDocument->current(), FDocument->currentFlag());
}

void TMain::ShowPointer(int Slot, QPoint Pixel)
{
    FPointerSlot = Slot;
    FPointerPixel = Pixel;
    const int Index = Slot < 0 ? -1 : FDocument->floorSet().Textures[Slot].Pixels[Pixel.y() * TileSide + Pixel.x()];
    FStatus->setPointer(Slot, Pixel, Index, FDocument->palette());
}

TImportOptions TMain::PictureOptions() const
{
    return {mEditFitPictures->isChecked(), mEditDitherPictures->isChecked()};
}

void TMain::mEditExternalClick()
{
    FManager->editExternally();
}

void TMain::mEditStopExternalClick()
{
    FManager->stopExternalEdits();
}

void TMain::mFileExportFolderClick()
{
    if (FDialogs->RunFileDialog(this, odExportFolder))
        FManager->exportFolder(odExportFolder.FileName);
}

void TMain::mFileImportFolderClick()
{
    if (FDialogs->RunFileDialog(this, odImportFolder))
        FManager->importFolder(odImportFolder.FileName);
}

void TMain::FormCreate()
{
    // The atlas stays blank until something first draws it; the view paints
    // that white without a picture, so none is made before the window shows.
    UpdateTextureImage();
}

const QImage &TMain::atlas() const
{
    if (!Atlas.isNull())
        return Atlas;
    static const QImage Blank = MakeBlankAtlas();
    return Blank;
}

// --- the views ---

void TMain::DocumentReplaced()
{
    ui->pbAtlas->setCurrent(FDocument->current());
    UpdateAtlas();
    UpdateTextureImage();
    UpdateFlagEditor();
}

void TMain::CurrentChanged(int Slot)
{
    ui->pbAtlas->setCurrent(Slot);
    UpdateTextureImage();
    UpdateFlagEditor();
}

void TMain::SlotPixelsChanged(int Slot, bool Level0)
{
    // The atlas shows level 0 only: a Re-Mip leaves it as it is.
    if (Level0)
        UpdateAtlas(Slot);
    if (Slot == FDocument->current())
        UpdateTextureImage();
}

void TMain::SlotFlagChanged(int Slot)
{
    if (Slot == FDocument->current())
        UpdateFlagEditor();
}

void TMain::PaletteChanged()
{
    UpdateAtlas();
    UpdateTextureImage();
}

void TMain::FileNameChanged(const QString &Path)
{
    // "[*]" is where Qt shows the marker of unsaved changes, or nothing.
    if (Path.isEmpty()) {
        setWindowTitle(tr("Vorrel Floor Editor") + u"[*]"_s);
        return;
    }
    setWindowTitle(tr("Vorrel Floor Editor - %1").arg(TDocumentManager::displayName(Path)) + u"[*]"_s);
}

void TMain::UpdateAtlas(int Slot)
{
    DrawAtlas(Atlas, FDocument->floorSet(), FDocument->palette());
    if (Slot < 0)
        ui->pbAtlas->setAtlas(Atlas);
    else
        ui->pbAtlas->setAtlasTile(Atlas, Slot);
}

void TMain::UpdateTextureImage()
{
    DrawPreview(Preview, FDocument->currentPixels(), FDocument->palette());
    ui->imgTexture->setPixmap(QPixmap::fromImage(Preview));
    UpdateToolWindows();
}

// The tool windows show what the preview shows, the current slot in the
// current palette, so whatever redraws the preview redraws them.
void TMain::UpdateToolWindows()
{
    if (FTiledPreview && FTiledPreview->isVisible()) {
        FTiledPreview->setSlot(FDocument->currentPixels(), FDocument->palette());
        FTiledPreview->setComparedSlot(FCompare->otherPixels(FDocument->current()));
    }
    if (FPaletteWindow && FPaletteWindow->isVisible())
        FPaletteWindow->setSlot(FDocument->currentPixels(), FDocument->palette());
    if (FFloorView && FFloorView->isVisible())
        FFloorView->setSlot(FDocument->currentPixels(), FDocument->palette());
}

void TMain::UpdateFlagEditor()
{
    // The editor shows the document; showing it is no edit.
    const QSignalBlocker Quiet(ui->seFlag);
    ui->seFlag->setValue(FDocument->currentFlag());
}

QImage TMain::TextureToBitmap() const
{
    return RenderTexture(FDocument->currentPixels(), FDocument->palette());
}

// --- atlas view and selection ---

void TMain::pbAtlasMouseDown(int Slot)
{
    FDocument->setCurrent(Slot);
}

void TMain::seFlagChange(int Value)
{
    FDocument->setFlag(Value);
}

// --- boxes ---

void TMain::ShowPlain(const QString &Text)
{
    FDialogs->ShowMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), Text, QMessageBox::Ok,
                          QMessageBox::Ok);
}

// --- texture edits ---

void TMain::btReMipClick()
{
    FDocument->reMip();
}

void TMain::btMirrorClick()
{
    FDocument->mirror();
}

void TMain::btRevertClick()
{
    using TAnswer = TDocumentPrompts::TAnswer;
    if (FPrompts->ask(
            {tr("Revert"), tr("Revert to the last loaded data?"), QString(), {TAnswer::Yes, TAnswer::No}, TAnswer::Yes})
        == TAnswer::Yes)
        FDocument->revert();
}

// --- FLOORS file ---

void TMain::closeEvent(QCloseEvent *Event)
{
    if (!FManager->mayEnd()) {
        Event->ignore();
        return;
    }
    QMainWindow::closeEvent(Event);
}

void TMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow())
        FManager->windowActivated();
}

void TMain::mFileOpenClick()
{
    FManager->openChosen();
}

void TMain::mFileSaveClick()
{
    FManager->save();
}

void TMain::mFileSaveAsClick()
{
    FManager->saveAs();
}

// --- palette, quit, about ---

void TMain::mFileOpenPALFileClick()
{
    if (!FDialogs->RunFileDialog(this, odOpenPAL))
        return;
    FManager->loadPalette(odOpenPAL.FileName);
}

void TMain::mFileQuitClick()
{
    close();
}

void TMain::mHelpAboutClick()
{
    ShowPlain(tr("Vorrel Floor Editor %1\nAn editor for the 64 floor textures of a FLOORS file.")
                  .arg(QStringLiteral(VORREL_VERSION)));
}

// --- tool windows ---

void TMain::mViewTiledPreviewClick(bool Checked)
{
    if (!Checked) {
        if (FTiledPreview)
            FTiledPreview->hide();
        return;
    }
    if (!FTiledPreview) {
        FTiledPreview = new TTiledPreviewWindow(this);
        connect(FTiledPreview, &TTiledPreviewWindow::closed, this, [this] { mViewTiledPreview->setChecked(false); });
        PlaceToolWindow(FTiledPreview, 0);
        AttachTouchUps(FTiledPreview);
    }
    FTiledPreview->setSlot(FDocument->currentPixels(), FDocument->palette());
    FTiledPreview->setComparedSlot(FCompare->otherPixels(FDocument->current()));
    FTiledPreview->show();
}

void TMain::mViewPaletteClick(bool Checked)
{
    if (!Checked) {
        if (FPaletteWindow)
            FPaletteWindow->hide();
        return;
    }
    if (!FPaletteWindow) {
        FPaletteWindow = new TPaletteWindow(this);
        connect(FPaletteWindow, &TPaletteWindow::closed, this, [this] { mViewPalette->setChecked(false); });
        // Below where the tiled preview first opens, so the two do not cover each other.
        PlaceToolWindow(FPaletteWindow, 520);
        AttachTouchUps(FPaletteWindow);
    }
    FPaletteWindow->setSlot(FDocument->currentPixels(), FDocument->palette());
    FPaletteWindow->show();
}

void TMain::mViewFloorViewClick(bool Checked)
{
    if (!Checked) {
        if (FFloorView)
            FFloorView->hide();
        return;
    }
    if (!FFloorView) {
        FFloorView = new TFloorViewWindow(this);
        connect(FFloorView, &TFloorViewWindow::closed, this, [this] { mViewFloorView->setChecked(false); });
        // Lower still, below the Palette window's first place.
        PlaceToolWindow(FFloorView, 260);
    }
    FFloorView->setSlot(FDocument->currentPixels(), FDocument->palette());
    FFloorView->show();
}

// First opened beside the main window rather than over the atlas, kept on the screen.
void TMain::PlaceToolWindow(QWidget *Window, int Below)
{
    QPoint Place = frameGeometry().topRight() + QPoint(8, Below);
    if (const QScreen *Screen = screen()) {
        const QRect Free = Screen->availableGeometry();
        Place.setX(std::clamp(Place.x(), Free.left(), std::max(Free.left(), Free.right() - 420)));
        Place.setY(std::clamp(Place.y(), Free.top(), std::max(Free.top(), Free.bottom() - 420)));
    }
    Window->move(Place);
}

// --- image exchange ---

void TMain::btSaveClick()
{
    sdSavePNG.FileName = TextureFileName(FDocument->current());
    if (FDialogs->RunFileDialog(this, sdSavePNG))
        FManager->exportTexture(sdSavePNG.FileName);
}

void TMain::mFileExportPNGClick()
{
    if (FDialogs->RunFileDialog(this, sdSavePNG))
        FManager->exportAtlas(atlas(), sdSavePNG.FileName);
}

void TMain::btCopyClick()
{
    // The picture for every other program; the floor whole for editors, this one included.
    auto *Data = new QMimeData;
    Data->setImageData(TextureToBitmap());
    PutFloor(FDocument->current(), *Data);
    QGuiApplication::clipboard()->setMimeData(Data);
}

void TMain::btOpenClick()
{
    if (FDialogs->RunFileDialog(this, odOpenImage))
        FManager->importPictureFile(odOpenImage.FileName, PictureOptions(), TSlotEdit::OpenPicture);
}

void TMain::btPasteClick()
{
    const QMimeData *Mime = QGuiApplication::clipboard()->mimeData();
    if (!Mime || !Mime->hasImage()) {
        ShowPlain(tr("No image in the clipboard"));
        return;
    }
    FManager->importPictureData(qvariant_cast<QImage>(Mime->imageData()), PictureOptions(), TSlotEdit::Paste);
}

// --- drag and drop ---

int TMain::SlotUnder(QPointF Position) const
{
    const QPoint Point = ui->pbAtlas->mapFrom(this, Position.toPoint());
    return SlotAtPoint(Point.x(), Point.y());
}

void TMain::dragEnterEvent(QDragEnterEvent *Event)
{
    FDrag = ClassifyDrop(*Event->mimeData());
    DragOver(Event);
}

void TMain::dragMoveEvent(QDragMoveEvent *Event)
{
    DragOver(Event);
}

void TMain::DragOver(QDragMoveEvent *Event)
{
    const int Slot = SlotUnder(Event->position());
    ui->pbAtlas->setDropTarget(FDrag.landsOnTile() ? Slot : -1);
    // What is refused says why in the status bar while the pointer shows the
    // refusal: Qt delivers no drop after a refused drag.
    QString Refusal;
    if (!IsDropTaken(FDrag, Slot, &Refusal)) {
        if (!Refusal.isEmpty())
            FStatus->showMessage(Refusal, RefusalShown);
        Event->ignore();
        return;
    }
    FStatus->clearMessage();
    // Copy, never move: the dropped file stays where the user keeps it.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
}

void TMain::dragLeaveEvent(QDragLeaveEvent *)
{
    FDrag = {};
    ui->pbAtlas->setDropTarget(-1);
}

void TMain::dropEvent(QDropEvent *Event)
{
    const TDrop Drop = ClassifyDrop(*Event->mimeData());
    const int Slot = SlotUnder(Event->position());
    FDrag = {};
    ui->pbAtlas->setDropTarget(-1);
    if (!IsDropTaken(Drop, Slot)) {
        Event->ignore();
        return;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();

    // The data goes with the drag, so take what is needed now; the command
    // itself runs once the drag has ended, since its error box is modal and
    // the program the drag came from waits until the drop is answered.
    std::function<void()> Command;
    switch (Drop.Kind) {
    case TDropKind::PictureFile:
        Command = [this, Slot, Path = Drop.Path] {
            FDocument->setCurrent(Slot);
            FManager->importPictureFile(Path, PictureOptions(), TSlotEdit::DropPicture);
        };
        break;
    case TDropKind::PictureData:
        // As a paste: data from another program has no path to name.
        Command = [this, Slot, Picture = DroppedPicture(*Event->mimeData())] {
            FDocument->setCurrent(Slot);
            FManager->importPictureData(Picture, PictureOptions(), TSlotEdit::DropPicture);
        };
        break;
    case TDropKind::Floor:
        Command = [this, Slot, Bytes = Event->mimeData()->data(QString::fromLatin1(FloorMimeType))] {
            DropFloor(Slot, Bytes);
        };
        break;
    case TDropKind::Palette:
        Command = [this, Path = Drop.Path] { FManager->loadPalette(Path); };
        break;
    case TDropKind::Floors:
        Command = [this, Path = Drop.Path] { FManager->openAsked(Path); };
        break;
    case TDropKind::NotFloors:
        // Never opened: the next save would cut the file to a FLOORS file's size.
        Command = [this, Reason = Drop.Reason] { FPrompts->showError(Reason, QString()); };
        break;
    case TDropKind::None:
        break;
    }
    QTimer::singleShot(0, this, Command);
}
