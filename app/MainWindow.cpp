#include "MainWindow.h"

#include "TextureEdits.h"

#include "ui_MainWindow.h"

#include "Imaging.h"
#include "PaletteWindow.h"
#include "TiledPreviewWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString AppCaption = u"Vorrel Floor Editor"_s;
// Each filter is its caption followed by the patterns in parentheses; the
// dialogs show the caption alone, so a caption may carry parentheses of its own.
const QString FloorsFilter = u"FLOORS files (FLOORS.*) (FLOORS FLOORS.*);;All Files (*)"_s;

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
    , FDialogs(Dialogs ? std::move(Dialogs) : std::make_unique<TQtDialogs>())
{
    ui->setupUi(this);
    // The window is as large as its controls need, no more and no less.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    odOpenFloors = MakeDialog(u"Open FLOORS file"_s, FloorsFilter, TFileDialog::TKind::Open);
    odOpenFloors.FileMustExist = true;

    sdSaveFloors = MakeDialog(u"Save FLOORS file"_s, FloorsFilter, TFileDialog::TKind::Save);
    sdSaveFloors.OverwritePrompt = true;
    sdSaveFloors.PathMustExist = true;

    sdSavePNG = MakeDialog(u"Export PNG"_s, u"PNG Images (*.png)"_s, TFileDialog::TKind::Save);
    sdSavePNG.DefaultSuffix = u"png"_s;
    sdSavePNG.OverwritePrompt = true;
    sdSavePNG.PathMustExist = true;

    odOpenImage = MakeDialog(u"Open image file"_s,
                             u"Image files (*.png;*.jpg;*.jpeg;*.bmp;*.gif) (*.png *.jpg *.jpeg *.bmp *.gif)"_s,
                             TFileDialog::TKind::Open);
    odOpenImage.FileMustExist = true;

    odOpenPAL = MakeDialog(u"Open PAL file"_s, u"Palette Files (*.pal) (*.pal)"_s, TFileDialog::TKind::Open);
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

    connect(ui->mFileOpen, &QAction::triggered, this, &TMain::mFileOpenClick);
    connect(ui->mFileSave, &QAction::triggered, this, &TMain::mFileSaveClick);
    connect(ui->mFileSaveAs, &QAction::triggered, this, &TMain::mFileSaveAsClick);
    connect(ui->mFileExportPNG, &QAction::triggered, this, &TMain::mFileExportPNGClick);
    connect(ui->mFileOpenPALFile, &QAction::triggered, this, &TMain::mFileOpenPALFileClick);
    connect(ui->mFileQuit, &QAction::triggered, this, &TMain::mFileQuitClick);
    connect(ui->mHelpAbout, &QAction::triggered, this, &TMain::mHelpAboutClick);
    connect(ui->mViewTiledPreview, &QAction::toggled, this, &TMain::mViewTiledPreviewClick);
    connect(ui->mViewPalette, &QAction::toggled, this, &TMain::mViewPaletteClick);

    FHistory = new QUndoStack(this);
    FHistory->setUndoLimit(UndoHistoryLimit);
    // With a prefix of our own the items read "Undo Mirror (slot 12)", and
    // plain "Undo" when there is nothing to undo.
    mEditUndo = FHistory->createUndoAction(this, u"&Undo"_s);
    mEditUndo->setObjectName(u"mEditUndo"_s);
    mEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mEditRedo = FHistory->createRedoAction(this, u"&Redo"_s);
    mEditRedo->setObjectName(u"mEditRedo"_s);
    // Both, everywhere: QKeySequence::Redo names only one of them on some systems.
    mEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    ui->mEdit->addAction(mEditUndo);
    ui->mEdit->addAction(mEditRedo);

    // Qt puts the marker of unsaved changes where the caption has "[*]". It
    // follows the history: undoing back to the saved point is unmodified again.
    setWindowTitle(AppCaption + u"[*]"_s);
    connect(FHistory, &QUndoStack::cleanChanged, this, [this](bool Clean) { setWindowModified(!Clean); });
    connect(&FWatcher, &TFileWatcher::changed, this, &TMain::DocumentFileChanged);

    setAcceptDrops(true);

    FormCreate();
}

TMain::~TMain() = default;

void TMain::FormCreate()
{
    Atlas = MakeBlankAtlas();
    ui->pbAtlas->setAtlas(Atlas);
    ResetPalette(Palette);
    UpdateTextureImage();
}

// --- atlas view and selection ---

void TMain::pbAtlasMouseDown(int Slot)
{
    SelectTexture(Slot);
}

void TMain::seFlagChange(int Value)
{
    RecordEdit(TSlotEdit::Flag, [&] { SetSlotFlag(Document, Document.Current, static_cast<std::uint8_t>(Value)); });
}

void TMain::SelectTexture(int Index)
{
    if (Index == Document.Current)
        return;
    // Current first: setting the editor below stores into Flags[Current].
    Document.Current = Index;
    ui->pbAtlas->setCurrent(Index);
    UpdateTextureImage();
    ui->seFlag->setValue(Document.Flags[Document.Current]);
}

void TMain::SetFileName(const QString &Path)
{
    if (Path == Document.FileName)
        return;
    Document.FileName = Path;
    if (Document.FileName.isEmpty()) {
        setWindowTitle(AppCaption + u"[*]"_s);
        return;
    }
    setWindowTitle(AppCaption + u" - "_s + DisplayName(Path) + u"[*]"_s);
}

QString TMain::DisplayName(const QString &Path)
{
    // By hand, not QFileInfo: "D:\x\FLOORS" and "C:FLOORS" must show FLOORS on every system.
    const qsizetype Cut = std::max({Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/'), Path.lastIndexOf(u':')});
    return Path.mid(Cut + 1);
}

// --- drawing ---

void TMain::UpdateAtlas()
{
    DrawAtlas(Atlas, Document, Palette);
    ui->pbAtlas->setAtlas(Atlas);
}

void TMain::UpdateTextureImage()
{
    DrawPreview(Preview, Document.Textures[Document.Current].Pixels, Palette);
    ui->imgTexture->setPixmap(QPixmap::fromImage(Preview));
    UpdateToolWindows();
}

// The tool windows show what the preview shows, the current slot in the
// current palette, so every command that refreshes the preview refreshes them.
void TMain::UpdateToolWindows()
{
    const TSlotPixels &Pixels = Document.Textures[Document.Current].Pixels;
    if (FTiledPreview && FTiledPreview->isVisible())
        FTiledPreview->setSlot(Pixels, Palette);
    if (FPaletteWindow && FPaletteWindow->isVisible())
        FPaletteWindow->setSlot(Pixels, Palette);
}

QImage TMain::TextureToBitmap() const
{
    return RenderTexture(Document.Textures[Document.Current].Pixels, Palette);
}

// --- boxes ---

void TMain::ShowError(const QString &Text, const QString &Reason)
{
    FDialogs->ShowMessage(this, QMessageBox::Critical, u"Error"_s, Text, QMessageBox::Ok, QMessageBox::Ok, Reason);
}

void TMain::ShowPlain(const QString &Text)
{
    FDialogs->ShowMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), Text, QMessageBox::Ok,
                          QMessageBox::Ok);
}

// --- texture edits ---

void TMain::ReMipCurrent()
{
    ReMipSlot(Document, Document.Current, Palette);
    UpdateTextureImage();
}

void TMain::btReMipClick()
{
    RecordEdit(TSlotEdit::ReMip, [this] { ReMipCurrent(); });
}

void TMain::btMirrorClick()
{
    RecordEdit(TSlotEdit::Mirror, [this] {
        MirrorSlot(Document, Document.Current, Palette);
        UpdateTextureImage();
        UpdateAtlas();
    });
}

void TMain::ImportTexture(const QImage &Picture)
{
    ImportIntoSlot(Document, Document.Current, Picture, Palette);
    UpdateTextureImage();
    UpdateAtlas();
}

void TMain::btRevertClick()
{
    const auto Answer = FDialogs->ShowMessage(this, QMessageBox::Question, u"Revert"_s,
                                              u"Revert to the last loaded data?"_s, QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::Yes);
    if (Answer != QMessageBox::Yes)
        return;
    RecordEdit(TSlotEdit::Revert, [this] {
        RevertSlot(Document, Document.Current);
        UpdateAtlas();
        UpdateTextureImage();
        ui->seFlag->setValue(Document.Flags[Document.Current]);
    });
}

// --- history ---

void TMain::RecordEdit(TSlotEdit Kind, const std::function<void()> &Edit)
{
    // An edit inside another (Revert setting the flag editor) belongs to the
    // outer step, and the views catching up after undo or redo are no edit.
    if (FRecording) {
        Edit();
        return;
    }
    const QScopedValueRollback Guard(FRecording, true);
    const int Slot = Document.Current;
    const TSlotSnapshot Before = TakeSnapshot(Document, Slot);
    Edit();
    RecordSlotEdit(*FHistory, Document, Slot, Kind, Before,
                   [this](int StepSlot, TSlotEdit StepKind) { ShowHistorySlot(StepSlot, StepKind); });
}

void TMain::ShowHistorySlot(int Slot, TSlotEdit Kind)
{
    const QScopedValueRollback Guard(FRecording, true);
    // Selecting another slot redraws the preview and sets the flag editor
    // already; on the current slot that is left to the lines below.
    const bool SameSlot = Slot == Document.Current;
    SelectTexture(Slot);
    if (ChangesLevel0(Kind))
        UpdateAtlas();
    if (SameSlot && Kind != TSlotEdit::Flag)
        UpdateTextureImage();
    ui->seFlag->setValue(Document.Flags[Slot]);
}

void TMain::setUndoLimit(int Steps)
{
    // Qt takes a new limit only while the stack is empty.
    FHistory->clear();
    FHistory->setUndoLimit(Steps);
}

// --- FLOORS file ---

void TMain::LoadFloors(const QString &Path)
{
    // A failed read leaves the whole document as it was, so the caption and
    // a following Save still belong to the previous file.
    QString Reason;
    if (Document.ReadFloors(Path, &Reason)) {
        SetFileName(Path);
        // Steps of the previous document would restore its slots into this one.
        FHistory->clear();
        WatchDocumentFile(Path);
    } else {
        ShowError(u"Error loading data from "_s + Path, Reason);
    }
    // Via slot 1: selecting the current slot does nothing, yet slot 0's preview and flag must show the data read.
    SelectTexture(1);
    SelectTexture(0);
    UpdateAtlas();
}

bool TMain::SaveFloors(const QString &Path)
{
    // What another program wrote since the file was read or saved here is not
    // overwritten without a word.
    const bool OwnFile = !Document.FileName.isEmpty()
        && TFileWatcher::normalPath(Path) == TFileWatcher::normalPath(Document.FileName);
    if (OwnFile && FWatcher.hasChangedOnDisk(Path)) {
        const auto Answer = FDialogs->ShowMessage(
            this, QMessageBox::Question, tr("File Changed"),
            tr("%1 has been changed by another program since it was opened. Overwrite it?").arg(DisplayName(Path)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (Answer != QMessageBox::Yes)
            return false;
    }
    QString Reason;
    if (!Document.WriteFloors(Path, &Reason)) {
        ShowError(u"Error saving data to "_s + Path, Reason);
        return false;
    }
    SetFileName(Path);
    FHistory->setClean();
    WatchDocumentFile(Path);
    return true;
}

bool TMain::SaveDocument()
{
    if (Document.FileName.isEmpty())
        return SaveDocumentAs();
    return SaveFloors(Document.FileName);
}

bool TMain::SaveDocumentAs()
{
    sdSaveFloors.FileName = Document.FileName;
    if (!FDialogs->RunFileDialog(this, sdSaveFloors))
        return false;
    return SaveFloors(sdSaveFloors.FileName);
}

// --- never losing work ---

bool TMain::MaybeSave()
{
    if (FHistory->isClean())
        return true;
    const QString Text = Document.FileName.isEmpty() ? tr("Save your changes?")
                                                     : tr("Save changes to %1?").arg(DisplayName(Document.FileName));
    const auto Answer = FDialogs->ShowMessage(this, QMessageBox::Question, tr("Unsaved Changes"), Text,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    switch (Answer) {
    case QMessageBox::Save:
        // A cancelled or failed save keeps the document, and what asked goes no further.
        return SaveDocument();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void TMain::closeEvent(QCloseEvent *Event)
{
    if (!MaybeSave()) {
        Event->ignore();
        return;
    }
    QMainWindow::closeEvent(Event);
}

void TMain::WatchDocumentFile(const QString &Path)
{
    // Read or written here just now: what the file holds is the document's own.
    const QString Watched = TFileWatcher::normalPath(Path);
    if (FWatcher.paths() == QStringList{Watched}) {
        FWatcher.ignoreChangesUntilNow(Watched);
    } else {
        FWatcher.clear();
        FWatcher.addPath(Watched);
    }
    FReloadPending = false;
}

void TMain::DocumentFileChanged(const QString &Path)
{
    if (Document.FileName.isEmpty() || TFileWatcher::normalPath(Document.FileName) != Path)
        return;
    FReloadPending = true;
    AskToReload();
}

void TMain::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // Asked once the activation is over, not from inside it.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && FReloadPending)
        QTimer::singleShot(0, this, &TMain::AskToReload);
}

void TMain::AskToReload()
{
    // A user busy elsewhere, or in one of our boxes, is asked when back here.
    if (!FReloadPending || FAskingToReload || !isActiveWindow() || QApplication::activeModalWidget())
        return;
    FReloadPending = false;
    const QString Path = Document.FileName;
    // Gone for now, or back as it was read: nothing to reload. A file that
    // comes back is reported again.
    if (!QFileInfo::exists(Path) || !FWatcher.hasChangedOnDisk(Path))
        return;
    const QScopedValueRollback Guard(FAskingToReload, true);
    const auto Answer = FDialogs->ShowMessage(
        this, QMessageBox::Question, tr("File Changed"),
        tr("%1 has been changed by another program. Reload it?").arg(DisplayName(Path)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
        isWindowModified() ? tr("Your unsaved changes will be lost.") : QString());
    // No keeps the document as it is here; the next Save asks before overwriting.
    if (Answer == QMessageBox::Yes)
        LoadFloors(Path);
}

void TMain::mFileOpenClick()
{
    if (!MaybeSave())
        return;
    odOpenFloors.FileName = Document.FileName;
    if (!FDialogs->RunFileDialog(this, odOpenFloors))
        return;
    LoadFloors(odOpenFloors.FileName);
}

void TMain::mFileSaveClick()
{
    SaveDocument();
}

void TMain::mFileSaveAsClick()
{
    SaveDocumentAs();
}

// --- palette, quit, about ---

void TMain::mFileOpenPALFileClick()
{
    if (!FDialogs->RunFileDialog(this, odOpenPAL))
        return;
    OpenPalette(odOpenPAL.FileName);
}

void TMain::OpenPalette(const QString &Path)
{
    QString Reason;
    if (!LoadPalette(Palette, Path, &Reason)) {
        ShowError(u"Failed to load palette data"_s, Reason);
        // Again, though the reader already did: after this box the window's palette is the default, whatever it left.
        ResetPalette(Palette);
    }
    UpdateAtlas();
    UpdateTextureImage();
}

void TMain::mFileQuitClick()
{
    close();
}

void TMain::mHelpAboutClick()
{
    ShowPlain(u"Vorrel Floor Editor "_s + QStringLiteral(VORREL_VERSION)
              + u"\nAn editor for the 64 floor textures of a FLOORS file."_s);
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
        connect(FTiledPreview, &TTiledPreviewWindow::closed, this,
                [this] { ui->mViewTiledPreview->setChecked(false); });
        PlaceToolWindow(FTiledPreview, 0);
    }
    FTiledPreview->setSlot(Document.Textures[Document.Current].Pixels, Palette);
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
        connect(FPaletteWindow, &TPaletteWindow::closed, this, [this] { ui->mViewPalette->setChecked(false); });
        // Below where the tiled preview first opens, so the two do not cover each other.
        PlaceToolWindow(FPaletteWindow, 520);
    }
    FPaletteWindow->setSlot(Document.Textures[Document.Current].Pixels, Palette);
    FPaletteWindow->show();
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
    sdSavePNG.FileName = u"Tex"_s + QString::number(Document.Current) + u".png"_s;
    if (!FDialogs->RunFileDialog(this, sdSavePNG))
        return;
    QString Reason;
    if (!WritePngFile(TextureToBitmap(), sdSavePNG.FileName, &Reason))
        ShowError(u"Failed to save "_s + sdSavePNG.FileName, Reason);
}

void TMain::mFileExportPNGClick()
{
    if (!FDialogs->RunFileDialog(this, sdSavePNG))
        return;
    QString Reason;
    if (!WritePngFile(Atlas, sdSavePNG.FileName, &Reason))
        ShowError(u"Error saving "_s + sdSavePNG.FileName, Reason);
}

void TMain::btCopyClick()
{
    QGuiApplication::clipboard()->setImage(TextureToBitmap());
}

void TMain::btOpenClick()
{
    if (!FDialogs->RunFileDialog(this, odOpenImage))
        return;
    // Only the corner that becomes the floor is read, whatever the picture's size.
    QString Reason;
    const QImage Picture = ReadPictureCorner(odOpenImage.FileName, QSize(TileSide, TileSide), &Reason);
    if (Picture.isNull()) {
        ShowError(u"Failed to open the image file "_s + odOpenImage.FileName, Reason);
        return;
    }
    RecordEdit(TSlotEdit::OpenPicture, [&] { ImportTexture(Picture); });
}

void TMain::btPasteClick()
{
    const QMimeData *Mime = QGuiApplication::clipboard()->mimeData();
    if (!Mime || !Mime->hasImage()) {
        ShowPlain(u"No image in the clipboard"_s);
        return;
    }
    const QImage Picture = qvariant_cast<QImage>(Mime->imageData());
    if (Picture.isNull()) {
        ShowError(u"Failed to paste the image"_s);
        return;
    }
    RecordEdit(TSlotEdit::Paste, [&] { ImportTexture(Picture); });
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
    const bool Picture = FDrag.Kind == TDropKind::PictureFile || FDrag.Kind == TDropKind::PictureData;
    const int Slot = Picture ? SlotUnder(Event->position()) : -1;
    ui->pbAtlas->setDropTarget(Slot);
    // A picture lands only on a tile; the rest anywhere on the window. A file
    // that is no FLOORS file is taken too, only to say why it is not opened:
    // Qt delivers no drop after a refused drag, and the pointer alone tells
    // the user nothing.
    if (FDrag.Kind == TDropKind::None || (Picture && Slot < 0)) {
        Event->ignore();
        return;
    }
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
    const bool Picture = Drop.Kind == TDropKind::PictureFile || Drop.Kind == TDropKind::PictureData;
    if (Drop.Kind == TDropKind::None || (Picture && Slot < 0)) {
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
            QString Reason;
            const QImage Picture = ReadPictureCorner(Path, QSize(TileSide, TileSide), &Reason);
            DropPicture(Slot, Path, Picture, Reason);
        };
        break;
    case TDropKind::PictureData:
        Command = [this, Slot, Picture = DroppedPicture(*Event->mimeData())] { DropPicture(Slot, {}, Picture, {}); };
        break;
    case TDropKind::Palette:
        Command = [this, Path = Drop.Path] { OpenPalette(Path); };
        break;
    case TDropKind::Floors:
        Command = [this, Path = Drop.Path] {
            if (MaybeSave())
                LoadFloors(Path);
        };
        break;
    case TDropKind::NotFloors:
        // Never opened: the next save would cut the file to a FLOORS file's size.
        Command = [this, Reason = Drop.Reason] { ShowError(Reason); };
        break;
    case TDropKind::None:
        break;
    }
    QTimer::singleShot(0, this, Command);
}

void TMain::DropPicture(int Slot, const QString &Path, const QImage &Picture, const QString &Reason)
{
    SelectTexture(Slot);
    if (Picture.isNull()) {
        // As Open… and Paste say it: a file by its path, data from another program as a paste.
        ShowError(Path.isEmpty() ? u"Failed to paste the image"_s : u"Failed to open the image file "_s + Path, Reason);
        return;
    }
    RecordEdit(TSlotEdit::DropPicture, [&] { ImportTexture(Picture); });
}
