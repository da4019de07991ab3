#include "TextureEdits.h"

#include "Imaging.h"

void ImportIntoPixels(TSlotPixels &Pixels, const QImage &Picture, const TPalette &Palette, TImportOptions Options)
{
    // With no option asked for, exactly the plain import of the window.
    if (!Options.Fit && !Options.Dither)
        QuantizePictureIntoLevel0(Pixels, Picture, Palette);
    else
        ImportPictureIntoLevel0(Pixels, Picture, Palette, Options);
    RebuildMipLevels(Pixels, Palette);
}

void MirrorPixels(TSlotPixels &Pixels, const TPalette &Palette)
{
    MirrorLevel0(Pixels);
    // Rebuilt even when level 0 reads the same mirrored: the small levels of a
    // file need not be what level 0 gives, and after a mirror they always are.
    RebuildMipLevels(Pixels, Palette);
}

void ReMipPixels(TSlotPixels &Pixels, const TPalette &Palette)
{
    RebuildMipLevels(Pixels, Palette);
}

void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette)
{
    ImportIntoPixels(Set.Textures[Slot].Pixels, Picture, Palette, TImportOptions{});
}

void ImportIntoSlot(TFloorSet &Set, int Slot, const QImage &Picture, const TPalette &Palette, TImportOptions Options)
{
    ImportIntoPixels(Set.Textures[Slot].Pixels, Picture, Palette, Options);
}

void MirrorSlot(TFloorSet &Set, int Slot, const TPalette &Palette)
{
    MirrorPixels(Set.Textures[Slot].Pixels, Palette);
}

void ReMipSlot(TFloorSet &Set, int Slot, const TPalette &Palette)
{
    ReMipPixels(Set.Textures[Slot].Pixels, Palette);
}

void RevertSlot(TFloorSet &Set, int Slot)
{
    Set.RevertTexture(Slot);
}

void SetSlotFlag(TFloorSet &Set, int Slot, std::uint8_t Flag)
{
    Set.Flags[Slot] = Flag;
}
