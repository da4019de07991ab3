#pragma once

#include "Dialogs.h"
#include "DocumentManager.h"
#include "Drops.h"
#include "FloorDocument.h"
#include "FloorSet.h"
#include "Palette.h"
#include "UndoSteps.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

class QAction;
class QMimeData;
class QUndoStack;

namespace Ui {
class TMain;
}
class TCompareMode;
class TFloorViewWindow;
class TPaintBrush;
class TPaletteWindow;
class TStatusBar;
class TTiledPreviewWindow;

// The editor's one window. The document (TFloorDocument) holds the slots,
// the palette and the history, and its manager (TDocumentManager) the life of
// its file; the window asks the user what a command needs, calls one of the
// two, and its views (the atlas, the preview, the flag editor, the caption,
// the tool windows) follow the document's signals. Its controls are its own:
// others read its state through the const accessors.
class TMain final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMain)
public:
    // Dialogs and message boxes go through Dialogs; none given means the real ones.
    explicit TMain(std::unique_ptr<TDialogs> Dialogs = nullptr, QWidget *Parent = nullptr);
    ~TMain() override;

    const TFloorDocument &document() const { return *FDocument; }
    const QImage &atlas() const;
    // Not palette(): that is QWidget's colour scheme.
    const TPalette &gamePalette() const { return FDocument->palette(); }
    const QImage &preview() const { return Preview; }
    // Every change to the document since it was opened; Edit ▸ Undo and Redo walk it.
    const QUndoStack &undoStack() const { return *FDocument->undoStack(); }
    // File ▸ Compare With…: the file compared with and the slots that differ from it.
    const TCompareMode &compareMode() const { return *FCompare; }

    // The file dialogs' descriptions, each with the name chosen in it last.
    const TFileDialog &openFloorsDialog() const { return odOpenFloors; }
    const TFileDialog &saveFloorsDialog() const { return sdSaveFloors; }
    const TFileDialog &savePngDialog() const { return sdSavePNG; }
    const TFileDialog &openImageDialog() const { return odOpenImage; }
    const TFileDialog &openPalDialog() const { return odOpenPAL; }

    // The FLOORS file the program was started with, opened as File ▸ Open
    // opens it: one that cannot be read is said so and the editor stays as it was.
    void openAtStart(const QString &Path);

private slots:
    void btOpenClick();
    void btSaveClick();
    void mFileOpenClick();
    void mFileSaveAsClick();
    void mFileExportPNGClick();
    void mFileOpenPALFileClick();
    void pbAtlasMouseDown(int Slot);
    void seFlagChange(int Value);

    void btCopyClick();
    void btPasteClick();
    void btReMipClick();
    void btMirrorClick();
    void btRevertClick();

    void mFileSaveClick();
    void mFileQuitClick();
    void mHelpAboutClick();
    void mViewTiledPreviewClick(bool Checked);
    void mViewPaletteClick(bool Checked);
    void mViewFloorViewClick(bool Checked);

    void mEditExternalClick();
    void mEditStopExternalClick();
    void mFileExportFolderClick();
    void mFileImportFolderClick();
    void mFileCompareWithClick();
    void mFileCompareWithSavedClick();
    void mFileStopComparingClick();

protected:
    // Unsaved edits are asked about before the window closes.
    void closeEvent(QCloseEvent *Event) override;
    // A change of the open file by another program is asked about when the window is active.
    void changeEvent(QEvent *Event) override;
    // A picture on a tile goes into that slot, a .pal file becomes the palette,
    // a FLOORS file is opened.
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    void FormCreate();
    // Every menu and its items, in order (Menus.cpp).
    void BuildMenus();
    // The slot whose tile lies under a point of the window, -1 off the atlas.
    int SlotUnder(QPointF Position) const;
    void DragOver(QDragMoveEvent *Event);
    QImage TextureToBitmap() const;
    void ShowPlain(const QString &Text);
    void PlaceToolWindow(QWidget *Window, int Below);

    // The views, following the document.
    void DocumentReplaced();
    void CurrentChanged(int Slot);
    void SlotPixelsChanged(int Slot, bool Level0);
    void SlotFlagChanged(int Slot);
    void PaletteChanged();
    void FileNameChanged(const QString &Path);
    // Slot: the one slot whose level 0 changed, so that the view takes only
    // its tile; -1 when any may have.
    void UpdateAtlas(int Slot = -1);
    void UpdateTextureImage();
    void UpdateToolWindows();
    void UpdateFlagEditor();
    void UpdateSlotStatus();
    void ShowPointer(int Slot, QPoint Pixel);
    // Says again what lies under a pointer that has not moved, after its pixel or the palette changed.
    void RefreshPointer();
    void AddModderCommands();
    void AddCompareCommands();
    // Open..., Paste and drops import as the Edit menu's two options say.
    TImportOptions PictureOptions() const;

    // Touch-ups in the window (TouchUps.cpp): painting in the Tiled Preview
    // with entries chosen there or in the Palette window, Remap Colours, and
    // arranging floors in the atlas.
    void AddTouchUpCommands();
    void AttachTouchUps(TTiledPreviewWindow *Window);
    void AttachTouchUps(TPaletteWindow *Window);
    void mEditRemapColoursClick();

    // Floors between files (FloorsBetween.cpp): the whole floor beside
    // Copy's picture, Paste Floor, tiles dropped from another editor's
    // window, New Window and Take From Compared.
    void AddFloorExchangeCommands();
    void mEditPasteFloorClick();
    void mEditTakeFromComparedClick();
    void mFileNewWindowClick();
    // Slot becomes Floor whole; when Floor was drawn in another palette the
    // user says first whether its colours or its indices are kept.
    void PlaceFloor(int Slot, const TWholeFloor &Floor);
    void DropFloor(int Slot, const QByteArray &Bytes);
    // Slot as a whole floor beside whatever else Data carries.
    void PutFloor(int Slot, QMimeData &Data) const;
    void UpdateFloorExchangeCommands();
    QAction *mEditPasteFloor = nullptr;
    QAction *mEditTakeFromCompared = nullptr;

    void ShowTiledPointer(int Level, QPoint Pixel);
    TPaintBrush *FBrush = nullptr;
    // Remap Colours' text as last left, offered when it next opens.
    QString FRemapText;
    // The level under the pointer over the Tiled Preview; -1 off it.
    int FTiledPointerLevel = -1;

    std::unique_ptr<Ui::TMain> ui;
    std::unique_ptr<TDialogs> FDialogs;
    // The document manager's questions, as this window's boxes.
    std::unique_ptr<TDocumentPrompts> FPrompts;
    TDocumentManager *FManager;
    TFloorDocument *FDocument;
    // All 64 level-0 textures as the view shows them, never with the frame;
    // null while the atlas is still blank, which the first paint shows without it.
    QImage Atlas;
    // What imgTexture shows: the four levels of the current slot.
    QImage Preview;

    TFileDialog odOpenFloors;
    TFileDialog sdSaveFloors;
    TFileDialog sdSavePNG;
    TFileDialog odOpenImage;
    TFileDialog odOpenPAL;
    TFileDialog odExportFolder;
    TFileDialog odImportFolder;
    TFileDialog odCompareWith;

    // The menu items whose state the window changes or reads; BuildMenus makes them all.
    QAction *mEditStopExternal = nullptr;
    QAction *mEditFitPictures = nullptr;
    QAction *mEditDitherPictures = nullptr;
    QAction *mFileCompareWithSaved = nullptr;
    QAction *mFileStopComparing = nullptr;
    QAction *mViewTiledPreview = nullptr;
    QAction *mViewPalette = nullptr;
    QAction *mViewFloorView = nullptr;
    // Another FLOORS file held beside the document for comparison only.
    TCompareMode *FCompare = nullptr;
    TStatusBar *FStatus = nullptr;
    // Where the pointer was last over the atlas; slot -1 off it.
    int FPointerSlot = -1;
    QPoint FPointerPixel;
    // What the drag in progress carries, decided when it entered.
    TDrop FDrag;

    // Made when first opened; children of the window, so they close with it.
    TTiledPreviewWindow *FTiledPreview = nullptr;
    TPaletteWindow *FPaletteWindow = nullptr;
    TFloorViewWindow *FFloorView = nullptr;
};
