#include "MainWindow.h"

#include "ui_MainWindow.h"

#include "Imaging.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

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

    odOpenImage = MakeDialog(u"Open image file"_s, u"Image files (*.png;*.jpg;*.jpeg;*.bmp;*.gif) (*.png *.jpg *.jpeg *.bmp *.gif)"_s,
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
    Document.Flags[Document.Current] = static_cast<std::uint8_t>(Value);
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

void TMain::btReMipClick()
{
    RebuildMipLevels(Document.Textures[Document.Current].Pixels, Palette);
    UpdateTextureImage();
}

void TMain::btMirrorClick()
{
    MirrorLevel0(Document.Textures[Document.Current].Pixels);
    btReMipClick();
    UpdateAtlas();
}

void TMain::ImportTexture(const QImage &Picture)
{
    QuantizePictureIntoLevel0(Document.Textures[Document.Current].Pixels, Picture, Palette);
    btReMipClick();
    UpdateAtlas();
}

void TMain::btRevertClick()
{
    const auto Answer = FDialogs->ShowMessage(this, QMessageBox::Question, u"Revert"_s,
                                              u"Revert to the last loaded data?"_s,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (Answer != QMessageBox::Yes)
        return;
    Document.RevertTexture(Document.Current);
    UpdateAtlas();
    UpdateTextureImage();
    ui->seFlag->setValue(Document.Flags[Document.Current]);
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
    // Via slot 1: selecting the current slot does nothing, yet slot 0's preview and flag must show the data read.
    SelectTexture(1);
    SelectTexture(0);
    UpdateAtlas();
}

void TMain::SaveFloors(const QString &Path)
{
    if (Document.WriteFloors(Path))
        SetFileName(Path);
    else
        ShowError(u"Error saving data to "_s + Path);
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
    if (!LoadPalette(Palette, odOpenPAL.FileName)) {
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
    ImportTexture(Picture);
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
    ImportTexture(Picture);
}
