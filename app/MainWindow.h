#pragma once

#include "Dialogs.h"
#include "FloorSet.h"
#include "Palette.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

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

private:
    void FormCreate();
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
};
