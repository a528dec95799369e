/*
 * Checks how the adapter picks shaders: first the default entries and defines derived from a
 * vertex format, then the lookup of chosen variants in one shader group. The tests fill in the ids
 * and binaries themselves, so the expected results do not depend on real shaders.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/memory/Memory.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

// Distinct ids and one bit per define, so any mix-up between them shows.
void giveShaderIdsDistinctValues(GFXAdapter_WII& adapter)
{
    adapter.mc_entry_main_VS_Default = 1;
    adapter.mc_entry_main_VS_PTAmb = 2;
    adapter.mc_entry_main_VS_PNC3T = 3;
    adapter.mc_entry_main_VS_QuadInstancing = 4;
    adapter.mc_entry_main_PS_Default = 5;
    adapter.mc_define_Color = 1u << 0;
    adapter.mc_define_Texture = 1u << 1;
    adapter.mc_define_UV1 = 1u << 2;
    adapter.mc_define_UV2 = 1u << 3;
    adapter.mc_define_TextureUv2 = 1u << 4;
    adapter.mc_define_Skin = 1u << 5;
}

} // namespace

TEST(ShaderVariants, DefaultVariantByVertexFormat)
{
    gx::init();
    GFXAdapter_WII adapter;
    giveShaderIdsDistinctValues(adapter);
    // Same bits as the defines set above, so 0x30007 expects 1 + 2 + 4 + 32 = 39 for the vertex
    // shader and 1 + 2 = 3 for the pixel shader.
    const u64 C = 1, T = 2, U1 = 4, U2 = 8, TU2 = 16, SK = 32;
    struct Case
    {
        int format;
        u8 vsEntry;
        u64 vsDefines;
        u64 psDefines;
    };
    const Case cases[] = {
        {3, 1, C, C},
        {5, 1, T, T},
        {0x4005, 2, 0, T},
        {0x8007, 1, C | T | U1 | U2 | TU2, C | T},
        {0x8187, 3, 0, C | T},
        {0x30007, 1, C | T | U1 | SK, C | T},
        {0xC8002, 4, 0, C | T},
        {7, 1, C | T | U1, C | T},
        {0x17, 1, C | T | U1, C | T},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // None of these start values is an expected result, so an output the call leaves unwritten
        // fails the checks.
        u8 vsEntry = 255, psEntry = 255;
        u64 vsDefines = ~0ull, psDefines = ~0ull;
        adapter.getVertexFormatDefaultShaderDefines(c.format, vsEntry, vsDefines, psEntry, psDefines);
        EXPECT_EQ(vsEntry, c.vsEntry);
        EXPECT_EQ(vsDefines, c.vsDefines);
        EXPECT_EQ(psEntry, 5);
        EXPECT_EQ(psDefines, c.psDefines);
    }
}

TEST(ShaderVariants, ResolutionLooksVariantsUpInTheNamedGroupOnly)
{
    gx::init();
    GFXAdapter_WII adapter;
    QAN_shader* shader = new (MemoryId::mId_Misc) QAN_shader();
    u8 vsBytes = 0, psBytes = 0;
    (*shader->mp_hashVs)[QAN_shader::makeKey(2, 0x10)] = _shaderDesc{nullptr, 0, &vsBytes};
    (*shader->mp_hashPs)[QAN_shader::makeKey(4, 0x20)] = _shaderDesc{nullptr, 0, &psBytes};
    adapter.m_ShaderManager.mp_shaderList.push_back(shader);

    // The list holds just group 0, so group 1 is refused, and the attempt must not touch group 0's
    // cache even though its variants match.
    EXPECT_FALSE(adapter.setShadersForDrawCall(1, 2, 0x10, 4, 0x20));
    EXPECT_NE(shader->m_vsCachedKey.key, QAN_shader::makeKey(2, 0x10));

    EXPECT_TRUE(adapter.setShadersForDrawCall(0, 2, 0x10, 4, 0x20));
    EXPECT_EQ(shader->m_vsCachedKey.key, QAN_shader::makeKey(2, 0x10));
    // The cached pointers prove that both binaries were found, not merely that the keys were
    // noted.
    EXPECT_EQ(shader->m_vsCachedKey.shader, &vsBytes);
    EXPECT_EQ(shader->m_psCachedKey.key, QAN_shader::makeKey(4, 0x20));
    EXPECT_EQ(shader->m_psCachedKey.shader, &psBytes);
}
