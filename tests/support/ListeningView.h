#pragma once

// A view that knows a document only through its signals: it keeps its own
// copy of what they said and a log of them. If a change forgets a signal, or
// names the wrong slot, the copy drifts from the document and the log shows it.
// Header only, for the tests that link vorrel_editing.

#include "FloorDocument.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class TListeningView final : public QObject {
public:
    enum class TWhat { Pixels, Level0, Flag, Palette, Current, FileName, Modified, Replaced };
    struct TEvent {
        TWhat What;
        int Slot; // the slot, for Pixels, Flag and Current; else -1

        friend bool operator==(const TEvent &, const TEvent &) = default;
    };

    std::vector<TEvent> Events;
    // What the signals said, slot by slot.
    std::unique_ptr<TFloorSet> Shown = std::make_unique<TFloorSet>();
    // Level 0 of each slot, taken only when a signal said level 0 changed: what an atlas shows.
    std::unique_ptr<TFloorSet> Atlas = std::make_unique<TFloorSet>();
    TPalette Palette;
    int Current = 0;
    QString FileName;
    bool Modified = false;

    explicit TListeningView(const TFloorDocument &Document)
        : FDocument(Document)
    {
        CatchUp();
        connect(&Document, &TFloorDocument::slotPixelsChanged, this, [this](int Slot, bool Level0) {
            // Level 0 is one event of its own, after the pixels that contain it.
            Events.push_back({TWhat::Pixels, Slot});
            if (Level0) {
                Events.push_back({TWhat::Level0, Slot});
                Atlas->Textures[Slot].Pixels = FDocument.floorSet().Textures[Slot].Pixels;
            }
            Shown->Textures[Slot].Pixels = FDocument.floorSet().Textures[Slot].Pixels;
        });
        connect(&Document, &TFloorDocument::slotFlagChanged, this, [this](int Slot) {
            Events.push_back({TWhat::Flag, Slot});
            Shown->Flags[Slot] = FDocument.floorSet().Flags[Slot];
        });
        connect(&Document, &TFloorDocument::paletteChanged, this, [this] {
            Events.push_back({TWhat::Palette, -1});
            Palette = FDocument.palette();
        });
        connect(&Document, &TFloorDocument::currentChanged, this, [this](int Slot) {
            Events.push_back({TWhat::Current, Slot});
            Current = Slot;
        });
        connect(&Document, &TFloorDocument::fileNameChanged, this, [this](const QString &Name) {
            Events.push_back({TWhat::FileName, -1});
            FileName = Name;
        });
        connect(&Document, &TFloorDocument::modifiedChanged, this, [this](bool Now) {
            Events.push_back({TWhat::Modified, -1});
            Modified = Now;
        });
        connect(&Document, &TFloorDocument::documentReplaced, this, [this] {
            Events.push_back({TWhat::Replaced, -1});
            CatchUp();
        });
    }

    // Everything a view shows agrees with the document: every slot's pixels
    // and flag, the palette, the current slot, the file name, the modified state.
    bool ShowsDocument() const
    {
        const TFloorSet &Set = FDocument.floorSet();
        if (Shown->Flags != Set.Flags || !(Palette == FDocument.palette()) || Current != FDocument.current()
            || FileName != FDocument.fileName() || Modified != FDocument.isModified())
            return false;
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            if (Shown->Textures[Slot].Pixels != Set.Textures[Slot].Pixels)
                return false;
            if (!std::ranges::equal(LevelBytes(Atlas->Textures[Slot].Pixels, 0),
                                    LevelBytes(Set.Textures[Slot].Pixels, 0)))
                return false;
        }
        return true;
    }

    std::vector<TEvent> TakeEvents() { return std::exchange(Events, {}); }

private:
    void CatchUp()
    {
        const TFloorSet &Set = FDocument.floorSet();
        Shown->Flags = Set.Flags;
        for (int Slot = 0; Slot < SlotCount; ++Slot) {
            Shown->Textures[Slot].Pixels = Set.Textures[Slot].Pixels;
            Atlas->Textures[Slot].Pixels = Set.Textures[Slot].Pixels;
        }
        Palette = FDocument.palette();
        Current = FDocument.current();
        FileName = FDocument.fileName();
        Modified = FDocument.isModified();
    }

    const TFloorDocument &FDocument;
};
