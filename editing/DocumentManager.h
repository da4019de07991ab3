#pragma once

#include "FileWatcher.h"
#include "ScaleAndDither.h"
#include "UndoSteps.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class TCompareMode;
class TExternalEdits;
class TFloorDocument;

// The questions the document's file life puts to the user. The window
// answers them with its boxes and dialogs; tests answer them from a script.
class TDocumentPrompts {
public:
    enum class TAnswer { Yes, No, Save, Discard, Cancel };

    struct TQuestion {
        QString Caption;
        QString Text;
        // Below Text: what the answer costs, when it costs something.
        QString InformativeText;
        QList<TAnswer> Answers;
        // What Return gives.
        TAnswer Default = TAnswer::Yes;
    };

    virtual ~TDocumentPrompts() = default;

    // The answer chosen; a box closed with Escape or its close button gives
    // Cancel where it is offered, else No.
    virtual TAnswer ask(const TQuestion &Question) = 0;
    // An error box with Text, and Reason beneath it.
    virtual void showError(const QString &Text, const QString &Reason) = 0;
    // The Save As dialog, offering Path; on acceptance the chosen path is in Path.
    virtual bool chooseSavePath(QString &Path) = 0;
    // The Open dialog for a FLOORS file, offering Path; on acceptance the
    // chosen path is in Path.
    virtual bool chooseOpenPath(QString &Path) = 0;
    // The user is at the document's window and in none of its boxes, so a
    // question that can wait may come now.
    virtual bool canAskNow() const = 0;
};

// The life of the document's file around the document itself: opening and
// saving with their error boxes, the question before unsaved edits are lost,
// the watch on the file with its reload and overwrite questions, the palette
// file in use, and the slots out in the user's own paint program. The window
// gathers what the user chose and calls one method; the views follow the
// document's signals.
class TDocumentManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocumentManager)
public:
    TDocumentManager(TDocumentPrompts &Prompts, QObject *Parent = nullptr);
    ~TDocumentManager() override;

    TFloorDocument *document() const { return FDocument; }
    TExternalEdits *externalEdits() const { return FExternal; }
    // The file compared with, read again whenever it changes on disk.
    TCompareMode *compareMode() const { return FCompare; }
    // The .pal file in use; empty for the built-in palette.
    const QString &paletteFile() const { return FPaletteFile; }

    // Reads Path as the document, with slot 0 current; a failure is shown
    // and keeps the document. The file is watched from then on.
    void open(const QString &Path);
    // File ▸ Open: asks about unsaved edits, then for the file, and opens it.
    void openChosen();
    // Opens Path (a FLOORS file dropped on the window) once unsaved edits
    // were asked about; Cancel keeps the document.
    void openAsked(const QString &Path);
    // Writes the document to Path, asking first when another program changed
    // that file since it was read or saved here. False when cancelled or failed.
    bool saveTo(const QString &Path);
    // To the document's file, or through Save As without one.
    bool save();
    bool saveAs();
    // Before the document is closed or replaced: true when nothing unsaved
    // would be lost, because there is none, it was saved, or the user let it go.
    bool maybeSave();
    // Whether the window may close: as maybeSave, but edits let go at a
    // logout are not asked about again.
    bool mayEnd();
    // The session manager asks before a logout: with AllowsInteraction the
    // user is asked as maybeSave does. Returns whether the logout is to be
    // cancelled. Edits let go here are not asked about again as the session
    // closes the window, unless more follow.
    bool answerLogout(bool AllowsInteraction);

    // The palette from Path; a failure is shown before the default palette is.
    void loadPalette(const QString &Path);

    // Hands the current slot to the user's paint program; a failure is shown.
    void editExternally();
    void stopExternalEdits();

    // Open… and a picture file dropped on a tile: the picture at Path into
    // the current slot as Options say, as the step Kind; a failure is shown.
    void importPictureFile(const QString &Path, TImportOptions Options, TSlotEdit Kind);
    // Paste and picture data dropped from another program; a null Picture is
    // shown as a paste that failed.
    void importPictureData(const QImage &Picture, TImportOptions Options, TSlotEdit Kind);
    // Save…: level 0 of the current slot as a PNG at Path; a failure is shown.
    void exportTexture(const QString &Path);
    // Export PNG: Atlas, the picture of every slot as the window shows it, as
    // a PNG at Path; a failure is shown.
    void exportAtlas(const QImage &Atlas, const QString &Path);
    // The folder form of the document and its palette, written into Folder
    // or read back from it; a failure is shown.
    void exportFolder(const QString &Folder);
    void importFolder(const QString &Folder);

    // File ▸ Compare With…: compares with the FLOORS file at Path; a failure
    // is shown and the comparison goes on as it was.
    void compareWith(const QString &Path);
    // Compares with the document's own file, as Save would overwrite it.
    void compareWithSaved();

    // The window became active again: a change of the file that waited for
    // the user is asked about now.
    void windowActivated();

    // The display form of a file name: the part after the last separator.
    static QString displayName(const QString &Path);

signals:
    void paletteFileChanged(const QString &Path);
    // Something read, but not exactly as written: worth a word, not a box.
    void notice(const QString &Text);

private:
    // Watches Path as the document's file, as it is now: read or written here.
    void WatchDocumentFile(const QString &Path);
    // Watches the file compared with, when it is another than before.
    void WatchComparedFile();
    void FileChanged(const QString &Path);
    void DocumentFileChanged(const QString &Path);
    void StartComparing(const QString &Path, bool WithSaved);
    void AskToReload();

    TDocumentPrompts &FPrompts;
    TFloorDocument *FDocument;
    // Slots out in the user's paint program; their files go with the document.
    TExternalEdits *FExternal;
    QString FPaletteFile;
    TCompareMode *FCompare;
    // The document's file and the one compared with, for changes by other programs.
    TFileWatcher FWatcher;
    QString FWatchedDocument;
    QString FWatchedCompared;
    // Another program changed the document's file and the user was not asked yet.
    bool FReloadPending = false;
    // A question about reloading is on the screen.
    bool FAskingToReload = false;
    // The edits were let go when the session ended; closing asks no more.
    bool FLetGo = false;
};
