/*
 * Checks that post-process parameter blocks survive being cooked to bytes and read back, and that
 * whole records reset and merge by their fade factor. One filled record feeds the round trips:
 * each block is cooked, measured, read into a default block and compared by the sameCooked
 * overload for its type. The record tests then start from that filled record or from reset ones,
 * and the last test covers the texture slots of AFTERFX. The textures are made-up pointers that
 * serve only as identities.
 */
#include "core/Log.h"
#include "engine/display/AFTERFX.h"
#include "engine/display/AFX_Params.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "tests/engine/display/CookedTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using namespace DisplayTest;

// Gives a distinct, 16-byte aligned pointer for each small n. There is no object behind it, so it
// may be compared but not dereferenced. Pass n from 1 up, because 0 would give a null pointer.
Resource* fakeResource(uPtr n)
{
    return reinterpret_cast<Resource*>(n * 16);
}

// Every stored field set away from its default, and a fade that must never
// reach the data.
AFXPostProcess filledRecord()
{
    AFXPostProcess r;
    // Brace lists fill the members in declaration order, use flag first and fade second, so
    // reordering the members of a block would change what these numbers set.
    r.m_blur = {1, 0.7f, 4, 3};
    r.m_glow.m_use = 1;
    r.m_glow.m_fade = 0.7f;
    r.m_glow.m_factor = 2.5f;
    r.m_glow.m_pixelSize = 16;
    r.m_glow.m_quality = 2;
    r.m_glow.m_useTonemap = 1;
    r.m_glow.m_threshold = 0.3f;
    r.m_glow.m_thresholdScale = 4.0f;
    r.m_colorSetting.m_use = 1;
    r.m_colorSetting.m_fade = 0.7f;
    r.m_colorSetting.m_saturation = 0.5f;
    r.m_colorSetting.m_contrast = 0.25f;
    r.m_colorSetting.m_contrastScale = 1.5f;
    r.m_colorSetting.m_bright = 0.125f;
    // The constructor takes alpha first: alpha 0.9, red 0.1, green 0.2, blue 0.3. Four different
    // values make a swapped channel show up in the cooked bytes.
    r.m_colorSetting.m_colorCorrection = Color(0.9f, 0.1f, 0.2f, 0.3f);
    r.m_refraction = {1, 0.7f};
    r.m_tile = {1, 0.7f, 5.0f};
    r.m_mosaic = {1, 0.7f, 7.0f};
    r.m_negatif = {1, 0.7f};
    r.m_kalei.m_use = 1;
    r.m_kalei.m_fade = 0.7f;
    r.m_kalei.m_size = 3.0f;
    r.m_kalei.m_uv1 = Vec2d(0.1f, 0.2f);
    r.m_kalei.m_uv2 = Vec2d(0.3f, 0.4f);
    r.m_kalei.m_uv3 = Vec2d(0.5f, 0.6f);
    r.m_eyeFish = {1, 0.7f, 3.5f, 0.5f};
    r.m_mirror = {1, 0.7f, 0.25f, -0.25f};
    r.m_oldTV.m_use = 1;
    r.m_oldTV.m_fade = 0.7f;
    r.m_oldTV.m_lineFade = 0.9f;
    r.m_oldTV.m_useScanLine = 1;
    r.m_oldTV.m_scanLineFade = 0.1f;
    r.m_oldTV.m_scanLineSpeed = 8.0f;
    r.m_oldTV.m_scanLineSize = 0.6f;
    r.m_oldTV.m_customTexture = ResourceID(fakeResource(1));
    r.m_noise = {1, 0.7f, 0.8f};
    r.m_fadeFactor = 0.7f;
    return r;
}

// Field-by-field comparison of two blocks, m_fade and the old-TV texture
// aside (neither is cooked).
bool sameCooked(const AFX_BlurParam& a, const AFX_BlurParam& b)
{
    // The floats are compared exactly, here and in the other overloads, because cooking has to
    // bring back the same value and not a close one.
    return a.m_use == b.m_use && a.m_pixelSize == b.m_pixelSize && a.m_quality == b.m_quality;
}
bool sameCooked(const AFX_GlowParam& a, const AFX_GlowParam& b)
{
    return a.m_use == b.m_use && a.m_factor == b.m_factor && a.m_pixelSize == b.m_pixelSize && a.m_quality == b.m_quality &&
           a.m_useTonemap == b.m_useTonemap && a.m_threshold == b.m_threshold && a.m_thresholdScale == b.m_thresholdScale;
}
bool sameCooked(const AFX_ColorSettingParam& a, const AFX_ColorSettingParam& b)
{
    return a.m_use == b.m_use && a.m_saturation == b.m_saturation && a.m_contrast == b.m_contrast && a.m_contrastScale == b.m_contrastScale &&
           a.m_bright == b.m_bright && a.m_colorCorrection == b.m_colorCorrection;
}
bool sameCooked(const AFX_RefractionParam& a, const AFX_RefractionParam& b)
{
    // The use flag is the only field compared, which agrees with the 4 bytes expected for this
    // block.
    return a.m_use == b.m_use;
}
bool sameCooked(const AFX_TileParam& a, const AFX_TileParam& b)
{
    return a.m_use == b.m_use && a.m_repetition == b.m_repetition;
}
bool sameCooked(const AFX_MosaicParam& a, const AFX_MosaicParam& b)
{
    return a.m_use == b.m_use && a.m_pixelSize == b.m_pixelSize;
}
bool sameCooked(const AFX_NegatifParam& a, const AFX_NegatifParam& b)
{
    return a.m_use == b.m_use;
}
bool sameCooked(const AFX_KaleiParam& a, const AFX_KaleiParam& b)
{
    return a.m_use == b.m_use && a.m_size == b.m_size && a.m_uv1 == b.m_uv1 && a.m_uv2 == b.m_uv2 && a.m_uv3 == b.m_uv3;
}
bool sameCooked(const AFX_EyeFishParam& a, const AFX_EyeFishParam& b)
{
    return a.m_use == b.m_use && a.m_height == b.m_height && a.m_scale == b.m_scale;
}
bool sameCooked(const AFX_MirrorParam& a, const AFX_MirrorParam& b)
{
    return a.m_use == b.m_use && a.m_offsetX == b.m_offsetX && a.m_offsetY == b.m_offsetY;
}
bool sameCooked(const AFX_OldTVParam& a, const AFX_OldTVParam& b)
{
    return a.m_use == b.m_use && a.m_lineFade == b.m_lineFade && a.m_useScanLine == b.m_useScanLine && a.m_scanLineFade == b.m_scanLineFade &&
           a.m_scanLineSpeed == b.m_scanLineSpeed && a.m_scanLineSize == b.m_scanLineSize;
}
bool sameCooked(const AFX_NoiseParam& a, const AFX_NoiseParam& b)
{
    return a.m_use == b.m_use && a.m_blend == b.m_blend;
}

// Cooks a block, checks its size, reads it into a default block and checks
// every cooked field came back, the fade stayed 0 and every cut fails.
template <typename Block>
void checkCookedBlock(const char* name, Block block, size_t size)
{
    // The helper runs once per block type, so the trace adds the block's name to a failure that
    // would otherwise point at the same shared line.
    SCOPED_TRACE(name);
    const std::vector<u8> bytes = cook(block);
    EXPECT_EQ(bytes.size(), size);
    Block read;
    // A failed ASSERT returns from this helper only; the calling test goes on with its next block.
    ASSERT_TRUE(uncook(bytes, read));
    EXPECT_TRUE(sameCooked(read, block));
    // The block passed in carries a fade of 0.7, so a 0 here shows that the fade was neither
    // written nor read.
    EXPECT_EQ(read.m_fade, 0.0f);
    EXPECT_TRUE(everyCutFails<Block>(bytes));
}

TEST(AFXParams, CookedBlocksReadBackFieldForField)
{
    const AFXPostProcess r = filledRecord();
    // The sizes come to four bytes per cooked field, with the fade left out. Blur has three
    // fields, so 12. The colour setting has a flag, four floats and four colour channels, so 4 +
    // 16 + 16 = 36. Adding a cooked field means changing its size here and its sameCooked
    // overload.
    checkCookedBlock("blur", r.m_blur, 12);
    checkCookedBlock("glow", r.m_glow, 28);
    checkCookedBlock("colour setting", r.m_colorSetting, 36);
    checkCookedBlock("refraction", r.m_refraction, 4);
    checkCookedBlock("tile", r.m_tile, 8);
    checkCookedBlock("mosaic", r.m_mosaic, 8);
    checkCookedBlock("negative", r.m_negatif, 4);
    checkCookedBlock("kaleidoscope", r.m_kalei, 32);
    checkCookedBlock("fish-eye", r.m_eyeFish, 12);
    checkCookedBlock("mirror", r.m_mirror, 12);
    checkCookedBlock("old TV", r.m_oldTV, 24);
    checkCookedBlock("noise", r.m_noise, 8);
}

TEST(AFXParams, CookedFormsInDetail)
{
    AFXPostProcess r = filledRecord();
    // Colour correction is blue, green, red, alpha after the four floats.
    const std::vector<u8> colour = cook(r.m_colorSetting);
    // Offset 20 is the 4-byte flag plus four floats, where blue (0.3) starts; alpha (0.9) is three
    // channels further on, at 20 + 12 = 32.
    EXPECT_EQ(cookedFloat(colour, 20), 0.3f);
    EXPECT_EQ(cookedFloat(colour, 32), 0.9f);
    // Kaleidoscope: use, size, then three x, y pairs.
    const std::vector<u8> kalei = cook(r.m_kalei);
    // The flag is stored big-endian, so the 1 sits in the last of its four bytes.
    EXPECT_EQ(std::vector<u8>(kalei.begin(), kalei.begin() + 4), (std::vector<u8>{0, 0, 0, 1}));
    const f32 kaleiFloats[] = {3.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // The floats follow the 4-byte flag: index 0 is read at offset 4 and index 6 at 28, which ends
    // exactly at the block's 32 bytes.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(cookedFloat(kalei, 4 + 4 * i), kaleiFloats[i]);

    // Reading an old-TV block leaves the texture it already had.
    AFX_OldTVParam oldTV;
    // Texture 9 differs from texture 1 in the cooked record, so the check below would notice the
    // texture being replaced as well as cleared.
    oldTV.m_customTexture = ResourceID(fakeResource(9));
    ASSERT_TRUE(uncook(cook(r.m_oldTV), oldTV));
    EXPECT_EQ(oldTV.m_customTexture, ResourceID(fakeResource(9)));
    // Proves that the read did fill the block, and that the texture was not kept merely because
    // nothing happened.
    EXPECT_EQ(oldTV.m_scanLineSpeed, 8.0f);
}

TEST(AFXPostProcess, ResetRestoresEveryDefaultButTheTextures)
{
    AFXPostProcess r = filledRecord();
    // The record's own texture slots live through a reset, whereas the texture inside the old-TV
    // block is cleared with the rest of that block.
    r.m_customTextureID[1] = ResourceID(fakeResource(3));
    r.reset();
    EXPECT_EQ(r.m_fadeFactor, 0.0f);
    EXPECT_EQ(r.m_customTextureID[1], ResourceID(fakeResource(3)));
    EXPECT_EQ(r.m_blur.m_use, 0);
    EXPECT_EQ(r.m_blur.m_pixelSize, 8u);
    EXPECT_EQ(r.m_glow.m_thresholdScale, 1.0f);
    EXPECT_EQ(r.m_colorSetting.m_saturation, 1.0f);
    EXPECT_EQ(r.m_colorSetting.m_colorCorrection, Color::white());
    EXPECT_EQ(r.m_tile.m_repetition, 2.0f);
    EXPECT_EQ(r.m_mosaic.m_pixelSize, 2.0f);
    EXPECT_EQ(r.m_kalei.m_uv1, Vec2d(0.0f, 1.0f));
    EXPECT_EQ(r.m_kalei.m_uv2, Vec2d(1.0f, 1.0f));
    EXPECT_EQ(r.m_kalei.m_uv3, Vec2d(1.0f, 0.0f));
    EXPECT_EQ(r.m_eyeFish.m_height, 2.0f);
    EXPECT_EQ(r.m_oldTV.m_scanLineSize, 0.2f);
    EXPECT_FALSE(r.m_oldTV.m_customTexture.isValid());
    EXPECT_EQ(r.m_noise.m_blend, 0.5f);
    // Blur's flag was checked above; these are the other eleven, all set to 1 by filledRecord.
    for (int use : {r.m_glow.m_use, r.m_colorSetting.m_use, r.m_refraction.m_use, r.m_tile.m_use, r.m_mosaic.m_use, r.m_negatif.m_use,
                    r.m_kalei.m_use, r.m_eyeFish.m_use, r.m_mirror.m_use, r.m_oldTV.m_use, r.m_noise.m_use})
        EXPECT_EQ(use, 0);
}

TEST(AFXPostProcess, MergeTakesTheFreeBlocksOfAFadingRecord)
{
    AFXPostProcess acc;
    acc.reset();
    AFXPostProcess other;
    other.reset();
    other.m_blur.m_use = 1;
    other.m_blur.m_pixelSize = 3;
    other.m_glow.m_factor = 9.0f; // glow unused: not taken
    other.m_tile.m_repetition = 6.0f; // tile unused: taken all the same
    other.m_customTextureID[0] = ResourceID(fakeResource(5));

    // A record that is not fading in changes nothing.
    other.m_fadeFactor = 0.0f;
    // With a fade factor of 0 the whole record is skipped, even the blur that is in use.
    acc.mergePostProcess(other);
    EXPECT_EQ(acc.m_blur.m_use, 0);
    EXPECT_EQ(acc.m_tile.m_repetition, 2.0f);

    other.m_fadeFactor = 0.4f;
    acc.mergePostProcess(other);
    EXPECT_EQ(acc.m_blur.m_use, 1);
    EXPECT_EQ(acc.m_blur.m_pixelSize, 3u);
    // A block that is taken over receives the fade factor of its record, 0.4 here, as its own
    // fade.
    EXPECT_EQ(acc.m_blur.m_fade, 0.4f);
    EXPECT_EQ(acc.m_glow.m_factor, 1.0f);
    EXPECT_EQ(acc.m_glow.m_fade, 0.0f);
    EXPECT_EQ(acc.m_tile.m_repetition, 6.0f);
    EXPECT_EQ(acc.m_tile.m_fade, 0.4f);
    EXPECT_EQ(acc.m_fadeFactor, 0.4f);
    // Slot 0 of the other record holds a texture, yet merging does not carry it over.
    EXPECT_FALSE(acc.m_customTextureID[0].isValid());

    // A block already in use is kept.
    AFXPostProcess third;
    third.reset();
    third.m_blur.m_use = 1;
    third.m_blur.m_pixelSize = 12;
    third.m_fadeFactor = 0.9f;
    acc.mergePostProcess(third);
    // The first merge claimed the blur, so the third record's pixel size of 12 is ignored and the
    // fade stays 0.4. The fade factor of the whole record still moves on to 0.9, so it can differ
    // from the fade of a block.
    EXPECT_EQ(acc.m_blur.m_pixelSize, 3u);
    EXPECT_EQ(acc.m_blur.m_fade, 0.4f);
    EXPECT_EQ(acc.m_fadeFactor, 0.9f);
}

TEST(AFTERFX, CustomTexturesStayInTheirFourSlots)
{
    AFTERFX fx;
    fx.setTexture(3, ResourceID(fakeResource(7)));
    EXPECT_EQ(fx.getTexture(3), ResourceID(fakeResource(7)));
    LogSilencer silence;
    fx.setTexture(4, ResourceID(fakeResource(8)));
    // The largest u32 would be -1 if the index were compared as a signed number, and would then
    // slip past a plain "less than 4" test.
    fx.setTexture(0xFFFFFFFFu, ResourceID(fakeResource(8)));
    for (u32 i = 0; i < 3; ++i)
        EXPECT_FALSE(fx.getTexture(i).isValid());
    EXPECT_EQ(fx.getTexture(3), ResourceID(fakeResource(7)));
    // Reading past the last slot has to give an invalid ID, just as writing past it has to leave
    // the slots alone.
    EXPECT_FALSE(fx.getTexture(4).isValid());
}

} // namespace
