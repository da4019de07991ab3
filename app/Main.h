#pragma once

#include "Dialogs.h"
#include "FloorSet.h"
#include "Palette.h"
#include "ui_Main.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

class QPainter;
class TPaletteWindow;
class TTiledPreviewWindow;

// The editor's one window. It owns the document, the atlas image and the
// palette; every command is a handler here that asks the user what it needs,
// calls the core and brings the views up to date.
class TMain final : public QMainWindow, public Ui_TMain {
    Q_OBJECT
public:
    // Dialogs and message boxes go through Dialogs; none given means the real ones.
    explicit TMain(std::unique_ptr<TDialogs> Dialogs = nullptr, QWidget *Parent = nullptr);
    ~TMain() override;

    TDialogs &Dialogs() { return *FDialogs; }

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

    void SelectTexture(int Index);
    void SetFileName(const QString &Path);
    void UpdateAtlas();
    void UpdateTextureImage();
    QImage TextureToBitmap() const;
    void ImportTexture(const QImage &Picture);
    void LoadFloors(const QString &Path);
    void SaveFloors(const QString &Path);

public slots:
    void pbAtlasPaint(QPainter &Painter);
    void pbAtlasMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, int X, int Y);
    void seFlagChange(int Value);

    void btCopyClick();
    void btPasteClick();
    void btOpenClick();
    void btSaveClick();
    void btReMipClick();
    void btMirrorClick();
    void btRevertClick();

    void mFileOpenClick();
    void mFileSaveClick();
    void mFileSaveAsClick();
    void mFileExportPNGClick();
    void mFileOpenPALFileClick();
    void mFileQuitClick();
    void mHelpAboutClick();
    void mViewTiledPreviewClick(bool Checked);
    void mViewPaletteClick(bool Checked);

private:
    void FormCreate();
    void ShowError(const QString &Text);
    void ShowPlain(const QString &Text);
    void UpdateToolWindows();
    void PlaceToolWindow(QWidget *Window, int Below);

    std::unique_ptr<TDialogs> FDialogs;
    // Made when first opened; children of the window, so they close with it.
    TTiledPreviewWindow *FTiledPreview = nullptr;
    TPaletteWindow *FPaletteWindow = nullptr;
};
