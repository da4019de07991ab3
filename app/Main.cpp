/*
 * Runs the main window: a document of floor slots, each holding mip-level pixels and a flag, drawn
 * into an atlas image and into a preview of the current slot under the current palette. Buttons
 * and menu actions edit the current slot of Document, then redraw the atlas through UpdateAtlas
 * and the preview and visible tool windows through UpdateTextureImage. Every file dialog and
 * message box goes through FDialogs, so a scripted TDialogs can answer them. The file dialogs are
 * members, so each keeps the file name last accepted in it.
 */
#include "Main.h"

#include "Imaging.h"
#include "PaletteWindow.h"
#include "TiledPreviewWindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString AppCaption = u"Vorrel Floor Editor"_s;
const QString FloorsFilter = u"FLOORS files (FLOORS FLOORS.*);;All Files (*)"_s;

// The flags for existence and overwriting stay false, and the default suffix stays empty, until
// the caller sets them.
TFileDialog MakeDialog(const QString &Title, const QString &Filter, TFileDialog::TKind Kind)
{
    TFileDialog Dialog;
    Dialog.Title = Title;
    Dialog.Filter = Filter;
    Dialog.Kind = Kind;
    return Dialog;
}

} // namespace

// A null Dialogs means the real Qt boxes.
TMain::TMain(std::unique_ptr<TDialogs> Dialogs, QWidget *Parent)
    : QMainWindow(Parent)
    , FDialogs(Dialogs ? std::move(Dialogs) : std::make_unique<TQtDialogs>())
{
    setupUi(this);
    // The window is as large as its controls need, no more and no less.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Open dialogs need an existing file; the save dialogs below ask before overwriting and need
    // an existing folder.
    odOpenFloors = MakeDialog(u"Open FLOORS file"_s, FloorsFilter, TFileDialog::TKind::Open);
    odOpenFloors.FileMustExist = true;

    sdSaveFloors = MakeDialog(u"Save FLOORS file"_s, FloorsFilter, TFileDialog::TKind::Save);
    sdSaveFloors.OverwritePrompt = true;
    sdSaveFloors.PathMustExist = true;

    // A typed "tile" becomes "tile.png". Both Save Tile and Export PNG share this dialog, so each
    // offers the name last chosen in the other.
    sdSavePNG = MakeDialog(u"Export PNG"_s, u"PNG Images (*.png)"_s, TFileDialog::TKind::Save);
    sdSavePNG.DefaultSuffix = u"png"_s;
    sdSavePNG.OverwritePrompt = true;
    sdSavePNG.PathMustExist = true;

    odOpenImage = MakeDialog(u"Open image file"_s, u"Image files (*.png *.jpg *.jpeg *.bmp *.gif)"_s,
                             TFileDialog::TKind::Open);
    odOpenImage.FileMustExist = true;

    odOpenPAL = MakeDialog(u"Open PAL file"_s, u"Palette Files (*.pal)"_s, TFileDialog::TKind::Open);
    odOpenPAL.FileMustExist = true;

    // The atlas view paints and reports presses through its own signals rather than through the
    // window's events.
    connect(pbAtlas, &TAtlasView::Paint, this, &TMain::pbAtlasPaint);
    connect(pbAtlas, &TAtlasView::MouseDown, this, &TMain::pbAtlasMouseDown);
    connect(seFlag, &QSpinBox::valueChanged, this, &TMain::seFlagChange);

    connect(btCopy, &QPushButton::clicked, this, &TMain::btCopyClick);
    connect(btPaste, &QPushButton::clicked, this, &TMain::btPasteClick);
    connect(btOpen, &QPushButton::clicked, this, &TMain::btOpenClick);
    connect(btSave, &QPushButton::clicked, this, &TMain::btSaveClick);
    connect(btReMip, &QPushButton::clicked, this, &TMain::btReMipClick);
    connect(btMirror, &QPushButton::clicked, this, &TMain::btMirrorClick);
    connect(btRevert, &QPushButton::clicked, this, &TMain::btRevertClick);

    connect(mFileOpen, &QAction::triggered, this, &TMain::mFileOpenClick);
    connect(mFileSave, &QAction::triggered, this, &TMain::mFileSaveClick);
    connect(mFileSaveAs, &QAction::triggered, this, &TMain::mFileSaveAsClick);
    connect(mFileExportPNG, &QAction::triggered, this, &TMain::mFileExportPNGClick);
    connect(mFileOpenPALFile, &QAction::triggered, this, &TMain::mFileOpenPALFileClick);
    connect(mFileQuit, &QAction::triggered, this, &TMain::mFileQuitClick);
    connect(mHelpAbout, &QAction::triggered, this, &TMain::mHelpAboutClick);
    connect(mViewTiledPreview, &QAction::toggled, this, &TMain::mViewTiledPreviewClick);
    connect(mViewPalette, &QAction::toggled, this, &TMain::mViewPaletteClick);

    // Runs after every connection is made, so the first preview also reaches any tool window.
    FormCreate();
}

TMain::~TMain() = default;

void TMain::FormCreate()
{
    // The atlas and palette start blank and default, so the first paint has an image before any
    // file is read.
    Atlas = MakeBlankAtlas();
    ResetPalette(Palette);
    UpdateTextureImage();
}

// --- atlas view and selection ---

void TMain::pbAtlasPaint(QPainter &Painter)
{
    Painter.drawImage(0, 0, Atlas);
    // Eight tiles a row: slot 10 is column 2, row 1.
    const int Column = Document.Current % 8;
    const int Row = Document.Current / 8;
    // A cosmetic one-pixel pen on the tile's outermost ring of pixels.
    QPen Pen(QColor(255, 0, 0));
    Pen.setWidth(1);
    Pen.setCosmetic(true);
    Painter.setPen(Pen);
    Painter.setBrush(Qt::NoBrush);
    // A width of TileSide - 1 puts the right and bottom edges on the tile's last pixel, not on the
    // neighbour's first.
    Painter.drawRect(Column * TileSide, Row * TileSide, TileSide - 1, TileSide - 1);
}

void TMain::pbAtlasMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button != Qt::LeftButton)
        return;
    // Only the atlas itself selects: a press beyond it must not name a slot past 63.
    if (X < 0 || Y < 0 || X >= AtlasSide || Y >= AtlasSide)
        return;
    // X = TileSide * 3 + 5 and Y = TileSide * 2 give slot 2 * 8 + 3 = 19.
    SelectTexture((Y / TileSide) * 8 + (X / TileSide) % 8);
}

void TMain::seFlagChange(int Value)
{
    // Writes into whichever slot is current, which is why SelectTexture moves Current before it
    // sets the editor.
    Document.Flags[Document.Current] = static_cast<std::uint8_t>(Value);
}

void TMain::SelectTexture(int Index)
{
    // A press on the tile already current redraws nothing.
    if (Index == Document.Current)
        return;
    // Current first: setting the editor below stores into Flags[Current].
    Document.Current = Index;
    pbAtlas->Invalidate();
    UpdateTextureImage();
    // setValue emits valueChanged only when the value differs, and then seFlagChange stores the
    // same flag back into the new slot.
    seFlag->setValue(Document.Flags[Document.Current]);
}

void TMain::SetFileName(const QString &Path)
{
    // Unchanged names leave the title alone.
    if (Path == Document.FileName)
        return;
    Document.FileName = Path;
    if (Document.FileName.isEmpty()) {
        setWindowTitle(AppCaption);
        return;
    }
    // lastIndexOf gives -1 when a separator is absent, so Cut + 1 is 0 and the whole name shows.
    // For "C:\\games\\FLOORS" the title ends in " - FLOORS".
    const qsizetype Cut = std::max({Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/'), Path.lastIndexOf(u':')});
    setWindowTitle(AppCaption + u" - "_s + Path.mid(Cut + 1));
}

// --- drawing ---

void TMain::UpdateAtlas()
{
    // Redraws every tile from Document into the atlas image, then asks the view to repaint.
    DrawAtlas(Atlas, Document, Palette);
    pbAtlas->Invalidate();
}

void TMain::UpdateTextureImage()
{
    // The preview comes from the current slot's pixels, so any edit to them needs this call to
    // show.
    DrawPreview(Preview, Document.Textures[Document.Current].Pixels, Palette);
    imgTexture->setPixmap(QPixmap::fromImage(Preview));
    UpdateToolWindows();
}

// The tool windows show what the preview shows, the current slot in the
// current palette, so every command that refreshes the preview refreshes them.
void TMain::UpdateToolWindows()
{
    const TSlotPixels &Pixels = Document.Textures[Document.Current].Pixels;
    // Hidden tool windows are skipped; each one is handed the slot again when it is shown.
    if (FTiledPreview && FTiledPreview->isVisible())
        FTiledPreview->setSlot(Pixels, Palette);
    if (FPaletteWindow && FPaletteWindow->isVisible())
        FPaletteWindow->setSlot(Pixels, Palette);
}

QImage TMain::TextureToBitmap() const
{
    // One slot rendered in the current palette, for the clipboard and for Save Tile.
    return RenderTexture(Document.Textures[Document.Current].Pixels, Palette);
}

// --- boxes ---

void TMain::ShowError(const QString &Text)
{
    // Only an OK button, so the answer is not read.
    FDialogs->ShowMessage(this, QMessageBox::Critical, u"Error"_s, Text, QMessageBox::Ok, QMessageBox::Ok);
}

void TMain::ShowPlain(const QString &Text)
{
    // Captioned with the application's name rather than "Error".
    FDialogs->ShowMessage(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), Text, QMessageBox::Ok,
                          QMessageBox::Ok);
}

// --- texture edits ---

void TMain::btReMipClick()
{
    // The mip levels are rebuilt from the slot's level 0, so they follow any edit to it.
    RebuildMipLevels(Document.Textures[Document.Current].Pixels, Palette);
    UpdateTextureImage();
}

void TMain::btMirrorClick()
{
    // Level 0 is mirrored, then btReMipClick rebuilds the mip levels and refreshes the preview;
    // the atlas is redrawn after that.
    MirrorLevel0(Document.Textures[Document.Current].Pixels);
    btReMipClick();
    UpdateAtlas();
}

void TMain::ImportTexture(const QImage &Picture)
{
    // The picture is quantized into level 0 under the current palette, then mirroring's order of
    // steps follows: rebuild the levels, then redraw the atlas.
    QuantizePictureIntoLevel0(Document.Textures[Document.Current].Pixels, Picture, Palette);
    btReMipClick();
    UpdateAtlas();
}

void TMain::btRevertClick()
{
    const auto Answer = FDialogs->ShowMessage(this, QMessageBox::Question, u"Revert"_s,
                                              u"Revert to the last loaded data?"_s,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Escape and the close button return something other than Yes, so they leave the slot as it
    // is.
    if (Answer != QMessageBox::Yes)
        return;
    Document.RevertTexture(Document.Current);
    UpdateAtlas();
    UpdateTextureImage();
    // The flag editor shows the flag restored with the slot.
    seFlag->setValue(Document.Flags[Document.Current]);
}

// --- FLOORS file ---

void TMain::LoadFloors(const QString &Path)
{
    // A failed read leaves the whole document as it was, so the caption and
    // a following Save still belong to the previous file.
    if (Document.ReadFloors(Path))
        SetFileName(Path);
    else
        ShowError(u"Error loading data from "_s + Path);
    // SelectTexture does nothing for the slot already current, so going through slot 1 makes the
    // move to slot 0 refresh the preview and flag editor from the loaded data, even when slot 0
    // was current before.
    SelectTexture(1);
    SelectTexture(0);
    UpdateAtlas();
}

void TMain::SaveFloors(const QString &Path)
{
    // A failed write keeps the old name, so the caption and a later Save still point at the file
    // last read or written.
    if (Document.WriteFloors(Path))
        SetFileName(Path);
    else
        ShowError(u"Error saving data to "_s + Path);
}

void TMain::mFileOpenClick()
{
    // Offers the current file name; on acceptance the dialog holds the chosen path.
    odOpenFloors.FileName = Document.FileName;
    if (!FDialogs->RunFileDialog(this, odOpenFloors))
        return;
    LoadFloors(odOpenFloors.FileName);
}

void TMain::mFileSaveClick()
{
    if (Document.FileName.isEmpty()) {
        // Triggering the action runs mFileSaveAsClick through its connection.
        mFileSaveAs->trigger();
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
    // A palette that fails to load is replaced by the default one, and both the atlas and the
    // preview are redrawn either way.
    if (!LoadPalette(Palette, odOpenPAL.FileName)) {
        ShowError(u"Failed to load palette data"_s);
        ResetPalette(Palette);
    }
    UpdateAtlas();
    UpdateTextureImage();
}

void TMain::mFileQuitClick()
{
    // Closing goes through the window's close handling rather than ending the program directly.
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
    // Unchecking only hides the window; it is kept along with the position the user gave it.
    if (!Checked) {
        if (FTiledPreview)
            FTiledPreview->hide();
        return;
    }
    if (!FTiledPreview) {
        // Made on first use, parented to this window; it is placed only this once, so later shows
        // keep where the user moved it.
        FTiledPreview = new TTiledPreviewWindow(this);
        // Closing the window unchecks the action, which comes back here with false and hides a
        // window that is already hidden.
        connect(FTiledPreview, &TTiledPreviewWindow::closed, this, [this] { mViewTiledPreview->setChecked(false); });
        PlaceToolWindow(FTiledPreview, 0);
    }
    // Hidden windows are skipped by UpdateToolWindows, so the slot is handed over again on every
    // show.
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
        connect(FPaletteWindow, &TPaletteWindow::closed, this, [this] { mViewPalette->setChecked(false); });
        // Below where the tiled preview first opens, so the two do not cover each other.
        PlaceToolWindow(FPaletteWindow, 520);
    }
    // Hidden windows are skipped by UpdateToolWindows, so the slot is handed over again on every
    // show.
    FPaletteWindow->setSlot(Document.Textures[Document.Current].Pixels, Palette);
    FPaletteWindow->show();
}

// First opened beside the main window rather than over the atlas, kept on the screen.
void TMain::PlaceToolWindow(QWidget *Window, int Below)
{
    // Eight pixels right of the frame, Below pixels down from its top.
    QPoint Place = frameGeometry().topRight() + QPoint(8, Below);
    if (const QScreen *Screen = screen()) {
        const QRect Free = Screen->availableGeometry();
        // The outer max keeps the upper bound from dropping below the lower one on a screen
        // narrower than 420 pixels, which std::clamp requires.
        Place.setX(std::clamp(Place.x(), Free.left(), std::max(Free.left(), Free.right() - 420)));
        Place.setY(std::clamp(Place.y(), Free.top(), std::max(Free.top(), Free.bottom() - 420)));
    }
    Window->move(Place);
}

// --- image exchange ---

void TMain::btSaveClick()
{
    // Slot 7 offers "Tex7.png".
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
    // The whole atlas is written, under the name last chosen in the shared PNG dialog.
    if (!WritePngFile(Atlas, sdSavePNG.FileName))
        ShowError(u"Error saving "_s + sdSavePNG.FileName);
}

void TMain::btCopyClick()
{
    // The clipboard gets an image of the current slot, as rendered for Save Tile.
    QGuiApplication::clipboard()->setImage(TextureToBitmap());
}

void TMain::btOpenClick()
{
    if (!FDialogs->RunFileDialog(this, odOpenImage))
        return;
    // A file that cannot be read as an image gives a null picture.
    const QImage Picture = ReadPictureFile(odOpenImage.FileName);
    if (Picture.isNull()) {
        ShowError(u"Failed to open the image file "_s + odOpenImage.FileName);
        return;
    }
    ImportTexture(Picture);
}

void TMain::btPasteClick()
{
    const QMimeData *Mime = QGuiApplication::clipboard()->mimeData();
    // Without an image there is nothing to import; it is told plainly, not as an error.
    if (!Mime || !Mime->hasImage()) {
        ShowPlain(u"No image in the clipboard"_s);
        return;
    }
    // hasImage can be true and the conversion still give a null image.
    const QImage Picture = qvariant_cast<QImage>(Mime->imageData());
    if (Picture.isNull()) {
        ShowError(u"Failed to paste the image"_s);
        return;
    }
    ImportTexture(Picture);
}
