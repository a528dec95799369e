/*
 * Checks the parameters shared by display primitives: how the occlusion hint changes a primitive's
 * pass filter, how the two static defaults differ, and how the parameters are cooked to bytes and
 * read back.
 */
#include "engine/display/Primitives/GFXPrimitive.h"
#include "tests/engine/display/CookedTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using namespace DisplayTest;

// The least a primitive needs to be created; drawing plays no part in these tests.
class PlainPrimitive : public GFXPrimitive
{
public:
    void directDraw(const RenderPassContext&, GFXAdapter*) override {}
};

// Bit 0 of the filter is the z-prepass. A small or transparent hint clears it, a big opaque one
// sets it, and the default hint leaves it alone, so going back to the default does not restore a
// cleared bit.
TEST(GFXPrimitive, FilterStartsWithThePlainPassesAndFollowsTheOcclusionHint)
{
    PlainPrimitive prim;
    EXPECT_EQ(prim.getPrimType(), GFXPrimitive::TYPE_REGULAR);
    EXPECT_EQ(prim.getPassFilterFlag(), 0x11Fu);
    EXPECT_EQ(prim.getCommonParam(), GFXPrimitiveParam::ms_default);

    const struct
    {
        u32 before;
        GFXOccludeInfo hint;
        u32 after;
    } cases[] = {
        {0x11F, GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT, 0x11E},
        {0x11E, GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT, 0x11E},
        {0x204, GFX_OCCLUDE_INFO_BIG_OPAQUE, 0x205},
        {0x205, GFX_OCCLUDE_INFO_BIG_OPAQUE, 0x205},
        {0x204, GFX_OCCLUDE_INFO_DEFAULT, 0x204},
        {0x205, GFX_OCCLUDE_INFO_DEFAULT, 0x205},
    };
    for (const auto& c : cases)
    {
        // Set directly, so that no row depends on the one before.
        prim.m_filterFlag = c.before;
        GFXPrimitiveParam param;
        param.m_gfxOccludeInfo = c.hint;
        // Differs from the default, so the comparison below shows that the whole parameter set is
        // stored and not just the hint.
        param.m_fogFactor = 0.25f;
        prim.setCommonParam(param);
        EXPECT_EQ(prim.getPassFilterFlag(), c.after) << std::hex << c.before << " hint " << c.hint;
        EXPECT_EQ(prim.getCommonParam(), param);
    }
    prim.cleanPassFilterFlag();
    EXPECT_EQ(prim.getPassFilterFlag(), 0u);
}

TEST(GFXPrimitiveParam, NoFogDefaultDiffersOnlyInStaticFog)
{
    GFXPrimitiveParam noFog = GFXPrimitiveParam::ms_defaultNoFog;
    EXPECT_EQ(noFog.m_useStaticFog, 1);
    EXPECT_EQ(GFXPrimitiveParam::ms_default.m_useStaticFog, 0);
    // With the one differing field made equal, the comparison covers all the others at once.
    noFog.m_useStaticFog = 0;
    EXPECT_EQ(noFog, GFXPrimitiveParam::ms_default);
    EXPECT_EQ(GFXPrimitiveParam::ms_default.m_colorFactor, Color::white());
    EXPECT_EQ(GFXPrimitiveParam::ms_default.m_renderInReflection, 1);
}

TEST(GFXPrimitiveParam, CookedFormReadsBackWithoutTheBox)
{
    GFXPrimitiveParam param;
    param.m_colorFactor = Color(0.25f, 0.5f, 0.75f, 1.0f); // a, r, g, b
    param.m_colorFog = Color(1.0f, 0.1f, 0.2f, 0.3f);
    param.m_frontLightBrigthness = 0.5f;
    param.m_frontLightContrast = 2.0f;
    param.m_backLightBrigthness = 0.125f;
    param.m_backLightContrast = 3.0f;
    param.m_fogFactor = 0.75f;
    param.m_useStaticFog = 1;
    param.m_renderInReflection = 0;
    param.m_gfxOccludeInfo = GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT;
    // The box is given distinct values so that leaking into the bytes would show up in the size or
    // the contents.
    param.m_BV = AABB(Vec2d(-1.0f, -2.0f), Vec2d(3.0f, 4.0f));

    const std::vector<u8> bytes = cook(param);
    // 13 floats of 4 bytes make 52; two flags and the hint, also 4 bytes each, make 64.
    ASSERT_EQ(bytes.size(), 64u);
    // Colour factor blue, green, red, alpha; then the four light values; the
    // fog colour; the fog factor; two flags; the hint.
    const f32 floats[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.5f, 2.0f, 0.125f, 3.0f, 0.3f, 0.2f, 0.1f, 1.0f, 0.75f};
    for (size_t i = 0; i < sizeof(floats) / sizeof(floats[0]); ++i)
        EXPECT_EQ(cookedFloat(bytes, 4 * i), floats[i]) << "float " << i;
    // Big-endian words: static fog 1, reflection 0, hint 2.
    EXPECT_EQ(std::vector<u8>(bytes.begin() + 52, bytes.end()), (std::vector<u8>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));

    GFXPrimitiveParam read;
    // Filled before reading, to show that reading leaves the existing box untouched.
    read.m_BV = AABB(Vec2d(5.0f, 5.0f), Vec2d(6.0f, 6.0f));
    ASSERT_TRUE(uncook(bytes, read));
    GFXPrimitiveParam expected = param;
    expected.m_BV = AABB(Vec2d(5.0f, 5.0f), Vec2d(6.0f, 6.0f));
    EXPECT_EQ(read, expected) << "every field but the box, which is never cooked";
    GFXPrimitiveParam fresh;
    ASSERT_TRUE(uncook(bytes, fresh));
    EXPECT_EQ(fresh.m_BV.m_Min, Vec2d(0.0f, 0.0f));
    EXPECT_EQ(fresh.m_BV.m_Max, Vec2d(0.0f, 0.0f));

    // All 64 shorter lengths are tried, including no bytes at all.
    EXPECT_TRUE(everyCutFails<GFXPrimitiveParam>(bytes));
}

} // namespace
