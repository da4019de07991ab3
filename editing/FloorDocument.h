#pragma once

#include "FloorExchange.h"
#include "FloorSet.h"
#include "FolderForm.h"
#include "Palette.h"
#include "Remap.h"
#include "ScaleAndDither.h"
#include "UndoSteps.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QUndoStack;

// The document the editor works on: the 64 slots, the palette they are shown
// and edited in, the file they came from, the slot being worked on, and the
// history of every change. Each change is one method, and every change of a
// slot goes through the history, so undo and redo are the same changes run
// backwards. Views never ask what changed: they connect to the signals below,
// which undo and redo emit exactly as the change itself did.
class TFloorDocument final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFloorDocument)
public:
    explicit TFloorDocument(QObject *Parent = nullptr);
    ~TFloorDocument() override;

    const TFloorSet &floorSet() const { return *FSet; }
    const TPalette &palette() const { return FPalette; }
    // The file last opened or saved; empty before either.
    const QString &fileName() const { return FFileName; }
    // The slot that the slot commands work on.
    int current() const { return FCurrent; }
    const TSlotPixels &currentPixels() const { return FSet->Textures[FCurrent].Pixels; }
    std::uint8_t currentFlag() const { return FSet->Flags[FCurrent]; }

    // Every change since the document was opened; saving marks the clean point.
    QUndoStack *undoStack() const { return FHistory; }
    // The history is not at the point where the file was last opened or saved.
    bool isModified() const;
    // Empties the history and keeps at most Steps steps from now on.
    void setUndoLimit(int Steps);

    // Reads a FLOORS file as a new document with a new history. On failure
    // nothing changes and the reason goes to *ErrorString. Either way slot 0
    // becomes current and documentReplaced() tells the views.
    bool open(const QString &Path, QString *ErrorString = nullptr);
    // Writes the document to Path, which becomes its file name and the
    // history's clean point. On failure nothing changes.
    bool save(const QString &Path, QString *ErrorString = nullptr);

    // Puts Picture into the current slot; Kind names the step (Open…, Paste,
    // a drop). Without options it is the plain corner import.
    bool importPicture(const QImage &Picture, TImportOptions Options, TSlotEdit Kind);
    // A picture saved in the user's own program into Slot, current or not, as
    // one step "External Edit (slot N)": exact indices when its colour table
    // is the palette, the closest colours otherwise, the mips rebuilt.
    bool importExternal(int Slot, const QImage &Picture);
    bool mirror();
    bool reMip();
    // The current slot as last read: its four levels, flag and trailer, as one step.
    bool revert();
    bool setFlag(int Value);
    // Each returns whether the document changed; a change of nothing records nothing.

    // Reads a .pal file as the palette. On failure the palette becomes the
    // default one that LoadPalette leaves, but only once Failed has been
    // called with the reason, so that the colours do not change under the
    // user before they learn why. Only the views change: the palette is no
    // part of the document's history.
    bool loadPalette(const QString &Path, const std::function<void(const QString &Reason)> &Failed = {});

    // Writes the folder form of the document and its palette into Folder.
    TOutcome exportFolder(const QString &Folder) const;
    // Reads a folder form back in (its palette.pal, no options) as one step
    // that restores every slot it changed; *Changed says whether any did. On
    // failure nothing changes. The outcome's notices say what the user should
    // hear of a folder that was read (pictures matched by colour).
    TOutcome importFolder(const QString &Folder, bool *Changed = nullptr);

    // --- touch-ups: painting by palette index, remapping, arranging ---

    // A Pencil stroke on Level of the current slot. Points are in the level's
    // own pixels and wrap around its edges (Painting.h). Each change shows at
    // once through slotPixelsChanged; the stroke becomes one step "Paint
    // (slot N)" when it ends, and a stroke that changed nothing records
    // nothing. Painting level 0 rebuilds levels 1-3 as the stroke ends; a
    // smaller level changes alone.
    void beginStroke(int Level, QPoint At, std::uint8_t Entry);
    // Paints the line from the stroke's last point to To.
    void continueStroke(QPoint To);
    // Returns whether the document changed. This is the one place a stroke
    // ends: every other change of the document (an edit, undo, redo, open,
    // save) calls it first, so that the stroke is one step before the
    // change, and so does the window before any command or question.
    // Selecting another slot does not: the stroke belongs to the slot it
    // began on, and undo and redo select slots from inside a step, where
    // none may be pushed.
    bool endStroke();
    // The history's undo and redo, after the stroke under way has ended.
    void undo();
    void redo();
    // Edit ▸ Undo and Redo: the history's actions, named after its steps,
    // running undo() and redo() above.
    QAction *createUndoAction(QObject *Parent, const QString &Prefix);
    QAction *createRedoAction(QObject *Parent, const QString &Prefix);
    // The wrapping fill of the region under At, as one step "Fill (slot N)".
    bool fill(int Level, QPoint At, std::uint8_t Entry);
    // All four levels of the current slot or of every slot, entry for entry,
    // as one step; nothing is rebuilt, flags and trailers stay.
    bool remapColours(const TRemapTable &Table, bool AllSlots);
    // Exchanges two slots (levels, flag and trailer) as one step.
    bool swapSlots(int First, int Second);
    // Makes To an exact copy of From (levels, flag and trailer) as one step.
    bool copySlot(int From, int To);
    // A floor from another file (the clipboard, another editor's tile) into
    // Slot whole, as one step "Paste Floor (slot N)"; Colours says what
    // becomes of its indices where it was drawn in another palette.
    bool pasteFloor(int Slot, const TWholeFloor &Floor, TFloorColours Colours);
    // A slot of the file compared with (TCompareMode::otherSlot) into the
    // same slot whole and exactly, as one step "Take From Compared (slot N)".
    bool takeFromCompared(const TSlotRecord &Other);

    void setCurrent(int Slot);
    // Names the file the document belongs to without reading or writing it.
    void setFileName(const QString &Path);

signals:
    // The four levels of Slot changed; Level0 says whether level 0 was
    // rewritten too (always by Mirror, picture imports and Revert, never by
    // Re-Mip). Mirror, Revert and a picture import say so even when the slot
    // came out as it was.
    void slotPixelsChanged(int Slot, bool Level0);
    void slotFlagChanged(int Slot);
    // Every slot is to be drawn again in the new palette.
    void paletteChanged();
    void currentChanged(int Slot);
    void fileNameChanged(const QString &FileName);
    void modifiedChanged(bool Modified);
    // Open ran, read or not: every slot may differ and slot 0 is current.
    void documentReplaced();
    // The stroke under way ended, recorded or not: a view that feeds it
    // points lets go of the button it held, so that only a new press paints.
    void strokeEnded();

private:
    bool EditCurrent(TSlotEdit Kind, const TSlotSnapshot &After);
    bool ReplaceSlots(const TFloorSet &Target, const QString &Text);
    // Action, made by the history, runs Command instead of the history's own slot.
    QAction *RunningHere(QAction *Action, void (TFloorDocument::*Command)());

    // The stroke under way: the slot as it began, where it last painted.
    struct TStroke {
        int Slot = 0;
        int Level = 0;
        std::uint8_t Entry = 0;
        QPoint Last;
        bool Changed = false;
        TSlotSnapshot Before;
    };
    std::optional<TStroke> FStroke;
    void Applied(const TSlotChange &Change, bool SelectSlot);

    // On the heap: a set is 700 KB, too much for a stack frame holding a copy.
    TZeroFloorSetPtr FSet;
    TPalette FPalette;
    QString FFileName;
    int FCurrent = 0;
    QUndoStack *FHistory;
};
