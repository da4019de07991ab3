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
