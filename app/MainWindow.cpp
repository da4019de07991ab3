#include "MainWindow.h"

#include "TextureEdits.h"

#include "ui_MainWindow.h"

#include "Imaging.h"
#include "PaletteWindow.h"
#include "TiledPreviewWindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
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
        setWindowTitle(AppCaption);
        return;
    }
    // By hand, not QFileInfo: "D:\x\FLOORS" and "C:FLOORS" must show FLOORS on every system.
    const qsizetype Cut = std::max({Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/'), Path.lastIndexOf(u':')});
    setWindowTitle(AppCaption + u" - "_s + Path.mid(Cut + 1));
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

void TMain::ShowError(const QString &Text)
{
    FDialogs->ShowMessage(this, QMessageBox::Critical, u"Error"_s, Text, QMessageBox::Ok, QMessageBox::Ok);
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
    if (Document.ReadFloors(Path)) {
        SetFileName(Path);
        // Steps of the previous document would restore its slots into this one.
        FHistory->clear();
    } else {
        ShowError(u"Error loading data from "_s + Path);
    }
    // Via slot 1: selecting the current slot does nothing, yet slot 0's preview and flag must show the data read.
    SelectTexture(1);
    SelectTexture(0);
    UpdateAtlas();
}

void TMain::SaveFloors(const QString &Path)
{
    if (Document.WriteFloors(Path)) {
        SetFileName(Path);
        FHistory->setClean();
    } else {
        ShowError(u"Error saving data to "_s + Path);
    }
}

void TMain::mFileOpenClick()
{
    odOpenFloors.FileName = Document.FileName;
    if (!FDialogs->RunFileDialog(this, odOpenFloors))
        return;
    LoadFloors(odOpenFloors.FileName);
}

void TMain::mFileSaveClick()
{
    if (Document.FileName.isEmpty()) {
        ui->mFileSaveAs->trigger();
        return;
    }
    SaveFloors(Document.FileName);
}

void TMain::mFileSaveAsClick()
{
    sdSaveFloors.FileName = Document.FileName;
    if (!FDialogs->RunFileDialog(this, sdSaveFloors))
        return;
    SaveFloors(sdSaveFloors.FileName);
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
    if (!LoadPalette(Palette, Path)) {
        ShowError(u"Failed to load palette data"_s);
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
    if (!WritePngFile(TextureToBitmap(), sdSavePNG.FileName))
        ShowError(u"Failed to save "_s + sdSavePNG.FileName);
}

void TMain::mFileExportPNGClick()
{
    if (!FDialogs->RunFileDialog(this, sdSavePNG))
        return;
    if (!WritePngFile(Atlas, sdSavePNG.FileName))
        ShowError(u"Error saving "_s + sdSavePNG.FileName);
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
    const QImage Picture = ReadPictureCorner(odOpenImage.FileName, QSize(TileSide, TileSide));
    if (Picture.isNull()) {
        ShowError(u"Failed to open the image file "_s + odOpenImage.FileName);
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
    // that is no FLOORS file is not taken at all, so the pointer says so.
    if (FDrag.Kind == TDropKind::None || FDrag.Kind == TDropKind::NotFloors || (Picture && Slot < 0)) {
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
            DropPicture(Slot, Path, ReadPictureCorner(Path, QSize(TileSide, TileSide)));
        };
        break;
    case TDropKind::PictureData:
        Command = [this, Slot, Picture = DroppedPicture(*Event->mimeData())] { DropPicture(Slot, {}, Picture); };
        break;
    case TDropKind::Palette:
        Command = [this, Path = Drop.Path] { OpenPalette(Path); };
        break;
    case TDropKind::Floors:
        Command = [this, Path = Drop.Path] { LoadFloors(Path); };
        break;
    case TDropKind::NotFloors:
        // Only when the file changed after the drag was refused, or the
        // platform dropped it anyway: it is never opened, and the box says why.
        Command = [this, Reason = Drop.Reason] { ShowError(Reason); };
        break;
    case TDropKind::None:
        break;
    }
    QTimer::singleShot(0, this, Command);
}

void TMain::DropPicture(int Slot, const QString &Path, const QImage &Picture)
{
    SelectTexture(Slot);
    if (Picture.isNull()) {
        // As Open… and Paste say it: a file by its path, data from another program as a paste.
        ShowError(Path.isEmpty() ? u"Failed to paste the image"_s : u"Failed to open the image file "_s + Path);
        return;
    }
    RecordEdit(TSlotEdit::DropPicture, [&] { ImportTexture(Picture); });
}
