#include "DocumentManager.h"

#include "CompareMode.h"
#include "ExternalEdits.h"
#include "FloorDocument.h"
#include "Imaging.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

using TAnswer = TDocumentPrompts::TAnswer;

TDocumentManager::TDocumentManager(TDocumentPrompts &Prompts, QObject *Parent)
    : QObject(Parent)
    , FPrompts(Prompts)
    , FDocument(new TFloorDocument(this))
    , FExternal(new TExternalEdits(this))
    , FCompare(new TCompareMode(*FDocument, this))
{
    connect(FExternal, &TExternalEdits::pictureChanged, FDocument, &TFloorDocument::importExternal);
    connect(&FWatcher, &TFileWatcher::changed, this, &TDocumentManager::FileChanged);
    connect(FCompare, &TCompareMode::changed, this, &TDocumentManager::WatchComparedFile);
    // Any step done, undone or redone after a logout let edits go is asked about again.
    connect(FDocument->undoStack(), &QUndoStack::indexChanged, this, [this] { FLetGo = false; });
}

TDocumentManager::~TDocumentManager() = default;

QString TDocumentManager::displayName(const QString &Path)
{
    // By hand, not QFileInfo: "D:\x\FLOORS" and "C:FLOORS" must show FLOORS on every system.
    const qsizetype Cut = std::max({Path.lastIndexOf(u'\\'), Path.lastIndexOf(u'/'), Path.lastIndexOf(u':')});
    return Path.mid(Cut + 1);
}

// --- the FLOORS file ---

void TDocumentManager::open(const QString &Path)
{
    QString Reason;
    if (FDocument->open(Path, &Reason)) {
        // The files out belong to the document they came from.
        FExternal->stopAll();
        WatchDocumentFile(Path);
    } else {
        FPrompts.showError(tr("Error loading data from %1").arg(Path), Reason);
    }
}

void TDocumentManager::openChosen()
{
    if (!maybeSave())
        return;
    QString Path = FDocument->fileName();
    if (FPrompts.chooseOpenPath(Path))
        open(Path);
}

void TDocumentManager::openAsked(const QString &Path)
{
    if (maybeSave())
        open(Path);
}

bool TDocumentManager::saveTo(const QString &Path)
{
    // What another program wrote since the file was read or saved here is not
    // overwritten without a word.
    const QString &Own = FDocument->fileName();
    if (!Own.isEmpty() && TFileWatcher::normalPath(Path) == TFileWatcher::normalPath(Own)
        && FWatcher.hasChangedOnDisk(Path)) {
        const TAnswer Answer = FPrompts.ask(
            {tr("File Changed"),
             tr("%1 has been changed by another program since it was last read or saved here. Overwrite it?")
                 .arg(displayName(Path)),
             QString(),
             {TAnswer::Yes, TAnswer::No},
             TAnswer::No});
        if (Answer != TAnswer::Yes)
            return false;
    }
    QString Reason;
    if (!FDocument->save(Path, &Reason)) {
        FPrompts.showError(tr("Error saving data to %1").arg(Path), Reason);
        return false;
    }
    WatchDocumentFile(Path);
    return true;
}

bool TDocumentManager::save()
{
    if (FDocument->fileName().isEmpty())
        return saveAs();
    return saveTo(FDocument->fileName());
}

bool TDocumentManager::saveAs()
{
    QString Path = FDocument->fileName();
    if (!FPrompts.chooseSavePath(Path))
        return false;
    return saveTo(Path);
}

bool TDocumentManager::maybeSave()
{
    // A stroke under way is an edit like any other, asked about as one.
    FDocument->endStroke();
    if (!FDocument->isModified())
        return true;
    const QString Text = FDocument->fileName().isEmpty()
        ? tr("Save your changes?")
        : tr("Save changes to %1?").arg(displayName(FDocument->fileName()));
    const TAnswer Answer = FPrompts.ask(
        {tr("Unsaved Changes"), Text, QString(), {TAnswer::Save, TAnswer::Discard, TAnswer::Cancel}, TAnswer::Save});
    switch (Answer) {
    case TAnswer::Save:
        // A cancelled or failed save keeps the document, and what asked goes no further.
        return save();
    case TAnswer::Discard:
        return true;
    default:
        return false;
    }
}

bool TDocumentManager::mayEnd()
{
    // A stroke ended here is an edit made after the logout let the others go.
    FDocument->endStroke();
    return FLetGo || maybeSave();
}

bool TDocumentManager::answerLogout(bool AllowsInteraction)
{
    // Without leave to ask, nothing is asked and the logout goes on.
    if (!AllowsInteraction)
        return false;
    if (!maybeSave())
        return true;
    FLetGo = true;
    return false;
}

// --- watching the file ---

void TDocumentManager::WatchDocumentFile(const QString &Path)
{
    const QString Watched = TFileWatcher::normalPath(Path);
    if (Watched != FWatchedDocument) {
        FWatcher.addPath(Watched);
        if (!FWatchedDocument.isEmpty())
            FWatcher.removePath(FWatchedDocument);
        FWatchedDocument = Watched;
    }
    // Read or written here just now: what the file holds is the document's
    // own, even where it was watched already as the file compared with.
    FWatcher.ignoreChangesUntilNow(Watched);
    FReloadPending = false;
}

void TDocumentManager::WatchComparedFile()
{
    const QString Watched = FCompare->active() ? TFileWatcher::normalPath(FCompare->fileName()) : QString();
    if (Watched == FWatchedCompared)
        return;
    if (!Watched.isEmpty())
        FWatcher.addPath(Watched);
    if (!FWatchedCompared.isEmpty())
        FWatcher.removePath(FWatchedCompared);
    FWatchedCompared = Watched;
}

void TDocumentManager::FileChanged(const QString &Path)
{
    // Read again before any question about the document's own file, so
    // whatever is answered, the comparison is with the file as it is.
    FCompare->fileChangedOnDisk(Path);
    DocumentFileChanged(Path);
}

void TDocumentManager::DocumentFileChanged(const QString &Path)
{
    const QString &Own = FDocument->fileName();
    if (Own.isEmpty() || TFileWatcher::normalPath(Own) != Path)
        return;
    FReloadPending = true;
    AskToReload();
}

void TDocumentManager::windowActivated()
{
    // Asked once the activation is over, not from inside it.
    if (FReloadPending)
        QTimer::singleShot(0, this, &TDocumentManager::AskToReload);
}

void TDocumentManager::AskToReload()
{
    // A user busy elsewhere, or in one of our boxes, is asked when back.
    if (!FReloadPending || FAskingToReload || !FPrompts.canAskNow())
        return;
    FReloadPending = false;
    const QString Path = FDocument->fileName();
    // Gone for now, or back as it was read: nothing to reload. A file that
    // comes back is reported again.
    if (!QFileInfo::exists(Path) || !FWatcher.hasChangedOnDisk(Path))
        return;
    const QScopedValueRollback Guard(FAskingToReload, true);
    // The question says whether edits would be lost; a stroke under way is one.
    FDocument->endStroke();
    const TAnswer Answer = FPrompts.ask(
        {tr("File Changed"),
         tr("%1 has been changed by another program. Reload it?").arg(displayName(Path)),
         FDocument->isModified() ? tr("Your unsaved changes will be lost.") : QString(),
         {TAnswer::Yes, TAnswer::No},
         // Return keeps the edits made here; only without any does it reload.
         FDocument->isModified() ? TAnswer::No : TAnswer::Yes});
    // No keeps the document as it is here; the next Save asks before overwriting.
    if (Answer == TAnswer::Yes)
        open(Path);
}

// --- pictures and folders ---

void TDocumentManager::importPictureFile(const QString &Path, TImportOptions Options, TSlotEdit Kind)
{
    // Only what becomes the floor is kept, whatever the picture's size: its corner, or its fitted tile.
    QImage Picture;
    QString Reason;
    if (!ReadPictureForImport(Path, Options, Picture, &Reason)) {
        FPrompts.showError(tr("Failed to open the image file %1").arg(Path), Reason);
        return;
    }
    FDocument->importPicture(Picture, Options, Kind);
}

void TDocumentManager::importPictureData(const QImage &Picture, TImportOptions Options, TSlotEdit Kind)
{
    if (Picture.isNull()) {
        FPrompts.showError(tr("Failed to paste the image"), QString());
        return;
    }
    FDocument->importPicture(Picture, Options, Kind);
}

void TDocumentManager::exportTexture(const QString &Path)
{
    QString Reason;
    if (!WritePngFile(RenderTexture(FDocument->currentPixels(), FDocument->palette()), Path, &Reason))
        FPrompts.showError(tr("Failed to save %1").arg(Path), Reason);
}

void TDocumentManager::exportAtlas(const QImage &Atlas, const QString &Path)
{
    QString Reason;
    if (!WritePngFile(Atlas, Path, &Reason))
        FPrompts.showError(tr("Error saving %1").arg(Path), Reason);
}

void TDocumentManager::exportFolder(const QString &Folder)
{
    const TOutcome Outcome = FDocument->exportFolder(Folder);
    if (!Outcome)
        FPrompts.showError(tr("Error exporting the folder %1: %2").arg(Folder, Outcome.reason()), QString());
}

void TDocumentManager::importFolder(const QString &Folder)
{
    const TOutcome Outcome = FDocument->importFolder(Folder);
    if (!Outcome)
        FPrompts.showError(tr("Error importing the folder %1: %2").arg(Folder, Outcome.reason()), QString());
    else if (!Outcome.notices().isEmpty())
        emit notice(Outcome.notices().join(u' '));
}

// --- comparing ---

void TDocumentManager::compareWith(const QString &Path)
{
    StartComparing(Path, false);
}

void TDocumentManager::compareWithSaved()
{
    StartComparing(FDocument->fileName(), true);
}

void TDocumentManager::StartComparing(const QString &Path, bool WithSaved)
{
    QString Reason;
    if (!FCompare->start(Path, WithSaved, &Reason))
        FPrompts.showError(tr("Error loading data from %1").arg(Path), Reason);
}

// --- palette and external editing ---

void TDocumentManager::loadPalette(const QString &Path)
{
    // The box comes first; the default palette is shown once it is answered.
    const bool Loaded = FDocument->loadPalette(
        Path, [this](const QString &Reason) { FPrompts.showError(tr("Failed to load palette data"), Reason); });
    FPaletteFile = Loaded ? Path : QString();
    emit paletteFileChanged(FPaletteFile);
}

void TDocumentManager::editExternally()
{
    // The picture handed out is the slot with its stroke whole and its levels rebuilt.
    FDocument->endStroke();
    QString Reason;
    const int Slot = FDocument->current();
    if (!FExternal->edit(Slot, FDocument->currentPixels(), FDocument->palette(), &Reason))
        FPrompts.showError(tr("Failed to edit slot %1 in another program: %2").arg(Slot).arg(Reason), QString());
}

void TDocumentManager::stopExternalEdits()
{
    FExternal->stopAll();
}
