#pragma once

#include "Dialogs.h"
#include "Drops.h"
#include "FileWatcher.h"
#include "FloorSet.h"
#include "Palette.h"
#include "UndoSteps.h"

#include <QImage>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QUndoStack;

namespace Ui {
class TMain;
}
class TPaletteWindow;
class TTiledPreviewWindow;

// The editor's one window. It owns the document, the atlas image and the
// palette; every command is a handler here that asks the user what it needs,
// calls the core and brings the views up to date. Its controls are its own:
// others read its state through the const accessors below.
class TMain final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMain)
public:
    // Dialogs and message boxes go through Dialogs; none given means the real ones.
    explicit TMain(std::unique_ptr<TDialogs> Dialogs = nullptr, QWidget *Parent = nullptr);
    ~TMain() override;

    const TFloorSet &document() const { return Document; }
    const QImage &atlas() const { return Atlas; }
    // Not palette(): that is QWidget's colour scheme.
    const TPalette &gamePalette() const { return Palette; }
    const QImage &preview() const { return Preview; }
    // Every change to the document since it was opened; Edit ▸ Undo and Redo walk it.
    const QUndoStack &undoStack() const { return *FHistory; }
    // Empties the history and keeps at most Steps steps from now on.
    void setUndoLimit(int Steps);

    // The file dialogs' descriptions, each with the name chosen in it last.
    const TFileDialog &openFloorsDialog() const { return odOpenFloors; }
    const TFileDialog &saveFloorsDialog() const { return sdSaveFloors; }
    const TFileDialog &savePngDialog() const { return sdSavePNG; }
    const TFileDialog &openImageDialog() const { return odOpenImage; }
    const TFileDialog &openPalDialog() const { return odOpenPAL; }

    void SelectTexture(int Index);
    void SetFileName(const QString &Path);
    void LoadFloors(const QString &Path);

public slots:
    // The commands that the robustness tests run straight, without a click.
    void btOpenClick();
    void btSaveClick();
    void mFileOpenClick();
    void mFileSaveAsClick();
    void mFileExportPNGClick();
    void mFileOpenPALFileClick();

private slots:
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
    void ReMipCurrent();
    void OpenPalette(const QString &Path);
    // Runs Edit, which may change the current slot, and keeps the change as one step.
    void RecordEdit(TSlotEdit Kind, const std::function<void()> &Edit);
    // After undo or redo: the slot becomes current and the views show it.
    void ShowHistorySlot(int Slot, TSlotEdit Kind);
    // The slot whose tile lies under a point of the window, -1 off the atlas.
    int SlotUnder(QPointF Position) const;
    void DragOver(QDragMoveEvent *Event);
    void DropPicture(int Slot, const QString &Path, const QImage &Picture, const QString &Reason);
    void UpdateAtlas();
    void UpdateTextureImage();
    QImage TextureToBitmap() const;
    void ImportTexture(const QImage &Picture);
    bool SaveFloors(const QString &Path);
    void ShowError(const QString &Text, const QString &Reason = QString());
    // Before the document is closed or replaced: true when nothing unsaved
    // would be lost, because there is none, it was saved, or the user let it go.
    bool MaybeSave();
    // File ▸ Save: to the document's file, or through Save As… without one.
    bool SaveDocument();
    bool SaveDocumentAs();
    // Watches Path as the document's file, as it is now: read or written by us.
    void WatchDocumentFile(const QString &Path);
    void DocumentFileChanged(const QString &Path);
    // Asks whether to reload the document's file that another program changed.
    void AskToReload();
    // The file's name as the caption shows it.
    static QString DisplayName(const QString &Path);
    void ShowPlain(const QString &Text);
    void UpdateToolWindows();
    void PlaceToolWindow(QWidget *Window, int Below);

    std::unique_ptr<Ui::TMain> ui;
    std::unique_ptr<TDialogs> FDialogs;

    // The document: file name, current slot, flags, slots and their loaded copies.
    TFloorSet Document;
    // All 64 level-0 textures as the view shows them, never with the frame.
    QImage Atlas;
    TPalette Palette;
    // What imgTexture shows: the four levels of the current slot.
    QImage Preview;

    TFileDialog odOpenFloors;
    TFileDialog sdSaveFloors;
    TFileDialog sdSavePNG;
    TFileDialog odOpenImage;
    TFileDialog odOpenPAL;

    QUndoStack *FHistory;
    QAction *mEditUndo;
    QAction *mEditRedo;
    // What the drag in progress carries, decided when it entered.
    TDrop FDrag;
    // Set while an edit is being recorded or undone, so that the flag editor
    // catching up with the document records nothing of its own.
    bool FRecording = false;

    // The document's file, for changes by other programs.
    TFileWatcher FWatcher;
    // Another program changed the document's file and the user was not asked yet.
    bool FReloadPending = false;
    // A question about reloading is on the screen.
    bool FAskingToReload = false;

    // Made when first opened; children of the window, so they close with it.
    TTiledPreviewWindow *FTiledPreview = nullptr;
    TPaletteWindow *FPaletteWindow = nullptr;
};
