/*
 * Checks that each slot edit changes exactly what its own building blocks would and nothing else,
 * plus two edge cases of mirroring and importing. A varied floor set is copied fresh for every
 * run, the edit under test is applied to one copy and a hand-spelled equivalent to another, and
 * the two copies are compared whole. Because every slot, loaded copy, trailer and flag starts out
 * different, an edit that touches a neighbouring slot or the loaded copy breaks the equality.
 */
#include "TextureEdits.h"
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

// A document whose every slot, loaded copy, trailer and flag differs, so an
// edit that strays into another slot or into the wrong copy shows. Levels 1-3
// hold noise, not what level 0 gives, as in a file from elsewhere.
std::unique_ptr<TFloorSet> VariedSet()
{
    auto Set = std::make_unique<TFloorSet>();
    for (int i = 0; i < SlotCount; ++i) {
        TFloorTexture &Texture = Set->Textures[i];
        // Each field gets its own seed range offset by the slot index, so no two buffers anywhere
        // in the set share contents.
        FillRandom(Texture.Pixels.data(), SlotPixelBytes, 1000 + static_cast<unsigned>(i));
        FillRandom(Texture.LoadedPixels.data(), SlotPixelBytes, 2000 + static_cast<unsigned>(i));
        FillRandom(Texture.Trailer.data(), TrailerBytes, 3000 + static_cast<unsigned>(i));
        FillRandom(Texture.LoadedTrailer.data(), TrailerBytes, 4000 + static_cast<unsigned>(i));
        // Flag and loaded flag differ in every slot, since i*3+1 = i*5+2 would need 2i to be odd;
        // for slot 37 they are 112 and 187, so Revert always changes the flag.
        Set->Flags[i] = static_cast<std::uint8_t>(i * 3 + 1);
        Set->LoadedFlags[i] = static_cast<std::uint8_t>(i * 5 + 2);
    }
    return Set;
}

// A picture larger than a tile with no two neighbouring pixels alike.
QImage Picture()
{
    QImage Image(80, 70, QImage::Format_RGB32);
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            Image.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
    return Image;
}

using TEdit = std::function<void(TFloorSet &, int Slot)>;

struct TEditCase {
    const char *Name;
    TEdit Edit;
    // The same change, spelled out from the steps an edit is made of.
    TEdit Expected;
};

void PrintTo(const TEditCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class SlotEdits : public ::testing::TestWithParam<TEditCase> {};

TEST_P(SlotEdits, ChangeTheirSlotAsTheirStepsWouldAndNothingElse)
{
    const TEditCase &Case = GetParam();
    const auto Before = VariedSet();
    for (int Slot : {37, 63}) {
        SCOPED_TRACE(Slot);
        // Edit and Expected each start from their own copy of Before, so neither run sees the
        // other's changes and Before stays as the baseline.
        auto Edited = std::make_unique<TFloorSet>(*Before);
        Case.Edit(*Edited, Slot);
        auto Expected = std::make_unique<TFloorSet>(*Before);
        Case.Expected(*Expected, Slot);

        // Without this check an edit and an expectation that both did nothing would pass; for
        // ReMip, whose two sides are identical, it is the only real check.
        EXPECT_FALSE(*Edited == *Before) << "the edit changed nothing";
        EXPECT_TRUE(*Edited == *Expected);
    }
}

const TPalette &Palette()
{
    // Built on first use and then shared by every case and test.
    static const TPalette Default = DefaultTestPalette();
    return Default;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SlotEdits,
    ::testing::Values(
        TEditCase{"Import",
                  [](TFloorSet &Set, int Slot) { ImportIntoPixels(Set.Textures[Slot].Pixels, Picture(), Palette()); },
                  [](TFloorSet &Set, int Slot) {
                      QuantizePictureIntoLevel0(Set.Textures[Slot].Pixels, Picture(), Palette());
                      RebuildMipLevels(Set.Textures[Slot].Pixels, Palette());
                  }},
        TEditCase{"Mirror", [](TFloorSet &Set, int Slot) { MirrorPixels(Set.Textures[Slot].Pixels, Palette()); },
                  [](TFloorSet &Set, int Slot) {
                      TSlotPixels &Pixels = Set.Textures[Slot].Pixels;
                      // Mirroring in place would read pixels already overwritten: at x = 40 it
                      // would read x = 23, which was just filled from x = 40.
                      const TSlotPixels Original = Pixels;
                      for (int y = 0; y < 64; ++y)
                          for (int x = 0; x < 64; ++x)
                              Pixels[PixelAddress(0, x, y)] = Original[PixelAddress(0, 63 - x, y)];
                      RebuildMipLevels(Pixels, Palette());
                  }},
        TEditCase{"ReMip", [](TFloorSet &Set, int Slot) { RebuildMipLevels(Set.Textures[Slot].Pixels, Palette()); },
                  [](TFloorSet &Set, int Slot) { RebuildMipLevels(Set.Textures[Slot].Pixels, Palette()); }},
        TEditCase{"Revert", [](TFloorSet &Set, int Slot) { Set.RevertTexture(Slot); },
                  [](TFloorSet &Set, int Slot) {
                      Set.Textures[Slot].Pixels = Set.Textures[Slot].LoadedPixels;
                      Set.Textures[Slot].Trailer = Set.Textures[Slot].LoadedTrailer;
                      Set.Flags[Slot] = Set.LoadedFlags[Slot];
                  }},
        TEditCase{"SetFlag", [](TFloorSet &Set, int Slot) { Set.Flags[Slot] = 0xA7; },
                  [](TFloorSet &Set, int Slot) { Set.Flags[Slot] = 0xA7; }}),
    [](const ::testing::TestParamInfo<TEditCase> &Info) { return std::string(Info.param.Name); });

TEST(MirrorPixels, RebuildsTheSmallLevelsEvenWhenLevel0IsSymmetric)
{
    auto Set = VariedSet();
    TSlotPixels &Pixels = Set->Textures[20].Pixels;
    // Copying the right half onto the left (x = 5 takes x = 58) makes level 0 mirror-symmetric, so
    // only the mip rebuild can change anything.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            Pixels[PixelAddress(0, x, y)] = Pixels[PixelAddress(0, 63 - x, y)];
    const TSlotPixels Before = Pixels;
    TSlotPixels Rebuilt = Before;
    RebuildMipLevels(Rebuilt, Palette());
    // Without this precondition, passing the final check would not prove that MirrorPixels rebuilt
    // levels 1-3.
    ASSERT_NE(Rebuilt, Before) << "the noise in levels 1-3 must differ from a rebuild";

    MirrorPixels(Set->Textures[20].Pixels, Palette());

    // The first 4096 bytes, 64 by 64, are compared as level 0.
    EXPECT_TRUE(std::equal(Pixels.begin(), Pixels.begin() + 4096, Before.begin())) << "level 0 reads the same";
    EXPECT_EQ(Pixels, Rebuilt);
}

TEST(ImportIntoPixels, ASmallPictureFillsTheRestOfLevel0WithWhite)
{
    auto Set = VariedSet();
    QImage Small(3, 2, QImage::Format_RGB32);
    Small.fill(qRgb(0, 0, 0));
    ImportIntoPixels(Set->Textures[9].Pixels, Small, Palette());

    // Expected entries come from the palette's closest match rather than fixed indices.
    const std::uint8_t White = FindClosestColor(Palette(), 255, 255, 255);
    const std::uint8_t Black = FindClosestColor(Palette(), 0, 0, 0);
    const TSlotPixels &Pixels = Set->Textures[9].Pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Pixels[PixelAddress(0, x, y)], (x < 3 && y < 2) ? Black : White) << x << "," << y;
    TSlotPixels Rebuilt = Pixels;
    RebuildMipLevels(Rebuilt, Palette());
    EXPECT_EQ(Pixels, Rebuilt) << "levels 1-3 come from the new level 0";
}

} // namespace
