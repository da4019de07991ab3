#pragma once

#include "Dialogs.h"
#include "Drops.h"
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

protected:
    // A picture on a tile goes into that slot, a .pal file becomes the palette,
    // any other single file is opened as a FLOORS file.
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
    void DropPicture(int Slot, const QString &Path, const QImage &Picture);
    void UpdateAtlas();
    void UpdateTextureImage();
    QImage TextureToBitmap() const;
    void ImportTexture(const QImage &Picture);
    void SaveFloors(const QString &Path);
    void ShowError(const QString &Text);
    void ShowPlain(const QString &Text);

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
};
