#include "TextureEdits.h"

#include "Imaging.h"

void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette)
{
    TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
    QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    RebuildMipLevels(Pixels, Palette);
}

void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette, TImportOptions Options)
{
    if (!Options.Fit && !Options.Dither) {
        ImportIntoSlot(Set, Slot, Picture, Palette);
        return;
    }
    TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
    ImportPictureIntoLevel0(Pixels, Picture, Palette, Options);
    RebuildMipLevels(Pixels, Palette);
}

void MirrorSlot(TFloorSet &Set, int Slot, const TPalette &Palette)
{
    TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
    MirrorLevel0(Pixels);
    // Rebuilt even when level 0 reads the same mirrored: the small levels of a
    // file need not be what level 0 gives, and after a mirror they always are.
    RebuildMipLevels(Pixels, Palette);
}

void ReMipSlot(TFloorSet &Set, int Slot, const TPalette &Palette)
{
    RebuildMipLevels(Set.Textures[Slot].Pixels, Palette);
}

void RevertSlot(TFloorSet &Set, int Slot)
{
    Set.RevertTexture(Slot);
}

void SetSlotFlag(TFloorSet &Set, int Slot, std::uint8_t Flag)
{
    Set.Flags[Slot] = Flag;
}
