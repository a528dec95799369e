/*
 * Checks which shader group, entries and defines the Wii back end picks for a draw, and which
 * shader constants it sends. A test fills in the draw record and the adapter's pass, light and fog
 * settings, then either runs a whole draw through the fixture or calls a single rule directly. The
 * fixture's draw empties the shader key caches first and reads back the keys the draw left there,
 * while a derived adapter records the constants. Settings stay on the adapter between draws, so
 * table loops must restore them. The last test uses the plain adapter and compares the graphics
 * state before and after.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/memory/Memory.h"
#include "platform/gx/GxState.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

using namespace QAN;

namespace
{

// The back end with the shader constants it sends recorded, slot by slot
// (the last values sent win).
class ConstantProbe : public GFXAdapter_WII
{
public:
    // Four floats per register, keyed by first slot. Entries stay until a test clears them, so
    // clear the map before checking that something was not sent. Look for absence with find or
    // count, because operator[] would insert an empty entry.
    std::map<u32, std::vector<f32>> vsConstants;
    std::map<u32, std::vector<f32>> psConstants;

protected:
    // The count is in registers of four floats, so a 4x4 matrix arrives with count 4 and is stored
    // as 16 floats. Nothing is passed on to the base class.
    void setVertexShaderConstantF(ShaderConstant slot, const f32* values, u32 count) override
    {
        vsConstants[slot].assign(values, values + 4 * count);
    }
    void setPixelShaderConstantF(ShaderConstant slot, const f32* values, u32 count) override
    {
        psConstants[slot].assign(values, values + 4 * count);
    }
};

// Every entry and group its own value and every define its own bit, so a
// mix-up between any two shows.
namespace def
{
// All bits must stay below 56, where the entry id begins in a cache key. Extra belongs to no
// define of the adapter: it stands for something only the record asks for, and at bit 40 it would
// be lost if a key were cut to 32 bits.
constexpr u64 Color = 1ull << 0, Texture = 1ull << 1, UV1 = 1ull << 2, UV2 = 1ull << 3, TextureUv2 = 1ull << 4,
              Skin = 1ull << 5, Tangent = 1ull << 6, Light = 1ull << 7, SelfIllum = 1ull << 8,
              FrontLightConstant = 1ull << 9, BackLightConstant = 1ull << 10, UseBackLight = 1ull << 11,
              StaticFog = 1ull << 12, FogBox1 = 1ull << 13, FogBox2 = 1ull << 14, FullFogBox = 1ull << 15,
              SeparateAlpha = 1ull << 16, BlendTexture = 1ull << 17, ZInject = 1ull << 18, Light3D = 1ull << 19,
              Reflection = 1ull << 20, fluidGlow = 1ull << 21, MultiTextureDebug = 1ull << 22,
              MumoEqualiser = 1ull << 23, FontZInject = 1ull << 24, Extra = 1ull << 40;
}
namespace entry
{
// Ids start at 1, so a resolved entry cannot be mistaken for the 0 that Resolved starts with. They
// also stay clear of 255, which the tests pass to mean that the record names no entry.
constexpr u8 VS_Default = 1, VS_PTAmb = 2, VS_PNC3T = 3, VS_QuadInstancing = 4, VS_Overlay = 5, VS_MumoMat = 6,
             VS_QuadUV = 7, VS_Fluid = 8, PS_Default = 20, PS_Refraction = 21, PS_Fluid = 22, PS_MultiTexture = 23,
             PS_MumoMat = 24, PS_Icon = 25, font_VS = 26, font_PS = 27;
}
namespace group
{
// These are indices into the manager's shader list, so they must run from 0 without gaps. Count is
// both the number of groups to create and the first index that no group has.
constexpr u8 Main = 0, Font = 1, MultiTexture = 2, MumoMat = 3, Conversions = 4, Count = 5;
}

// Must run before the first draw, since the expected keys are written in terms of these ids. A new
// entry or define needs a value above and an assignment here.
void giveDistinctIds(GFXAdapter_WII& a)
{
    a.mc_entry_main_VS_Default = entry::VS_Default;
    a.mc_entry_main_VS_PTAmb = entry::VS_PTAmb;
    a.mc_entry_main_VS_PNC3T = entry::VS_PNC3T;
    a.mc_entry_main_VS_QuadInstancing = entry::VS_QuadInstancing;
    a.mc_entry_main_VS_Overlay = entry::VS_Overlay;
    a.mc_entry_main_VS_MumoMat = entry::VS_MumoMat;
    a.mc_entry_main_VS_Conversion_QuadUV = entry::VS_QuadUV;
    a.mc_entry_main_VS_Fluid = entry::VS_Fluid;
    a.mc_entry_main_PS_Default = entry::PS_Default;
    a.mc_entry_main_PS_Refraction = entry::PS_Refraction;
    a.mc_entry_main_PS_Fluid = entry::PS_Fluid;
    a.mc_entry_main_PS_MultiTexture = entry::PS_MultiTexture;
    a.mc_entry_main_PS_MumoMat = entry::PS_MumoMat;
    a.mc_entry_main_PS_Conversion_Icon = entry::PS_Icon;
    a.mc_entry_font_VS = entry::font_VS;
    a.mc_entry_font_PS = entry::font_PS;
    a.mc_define_Color = def::Color;
    a.mc_define_Texture = def::Texture;
    a.mc_define_UV1 = def::UV1;
    a.mc_define_UV2 = def::UV2;
    a.mc_define_TextureUv2 = def::TextureUv2;
    a.mc_define_Skin = def::Skin;
    a.mc_define_Tangent = def::Tangent;
    a.mc_define_Light = def::Light;
    a.mc_define_SelfIllum = def::SelfIllum;
    a.mc_define_FrontLightConstant = def::FrontLightConstant;
    a.mc_define_BackLightConstant = def::BackLightConstant;
    a.mc_define_UseBackLight = def::UseBackLight;
    a.mc_define_StaticFog = def::StaticFog;
    a.mc_define_FogBox1 = def::FogBox1;
    a.mc_define_FogBox2 = def::FogBox2;
    a.mc_define_FullFogBox = def::FullFogBox;
    a.mc_define_SeparateAlpha = def::SeparateAlpha;
    a.mc_define_BlendTexture = def::BlendTexture;
    a.mc_define_ZInject = def::ZInject;
    a.mc_define_Light3D = def::Light3D;
    a.mc_define_Reflection = def::Reflection;
    a.mc_define_fluidGlow = def::fluidGlow;
    a.mc_define_MultiTexture_Debug = def::MultiTextureDebug;
    a.mc_define_MumoMat_Equaliser = def::MumoEqualiser;
    a.mc_define_font_ZInject = def::FontZInject;
    a.mc_shader_Main = group::Main;
    a.mc_shader_Font = group::Font;
    a.mc_shader_MultiTexture = group::MultiTexture;
    a.mc_shader_MumoMat = group::MumoMat;
    a.mc_shader_ConversionsUtils = group::Conversions;
    // Records that name no group are resolved by the rules of this one, which is how most rows of
    // the first table reach Main without setting a group.
    a.m_defaultShaderGroup = group::Main;
}

// What a draw resolved: the group whose caches were asked, and the keys.
struct Resolved
{
    // Stays -1 when no group's cache was touched, which is the expected result for a group id that
    // the manager does not hold.
    int group = -1;
    u8 vsEntry = 0;
    u64 vs = 0;
    u8 psEntry = 0;
    u64 ps = 0;
};

// A cache key holds the entry id in its top 8 bits and the defines in the 56 below. Entry 3 with
// Skin and Extra is 3 << 56 | 1 << 40 | 1 << 5.
constexpr u64 DefineMask = (1ull << 56) - 1;

// GoogleTest builds a new fixture for each test, so settings do not pass from one test to the
// next. Within a test the one adapter is shared by every row and every draw.
class ShaderDrawCall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gx::init();
        giveDistinctIds(adapter);
        // One shader object per group id, pushed in order so that list position and id agree: ids
        // 0 to 4 for a Count of 5.
        for (u8 g = 0; g < group::Count; ++g)
            adapter.m_ShaderManager.mp_shaderList.push_back(new (MemoryId::mId_Misc) QAN_shader());
        // Plain conditions; each case switches on what it is about.
        adapter.m_curPassType = GFX_ZLIST_PASS_2D;
        adapter.m_LightingEnable = 0;
        adapter.m_useFog = 0;
        adapter.m_useStaticFog = 0;
        adapter.m_fogManager.m_useFog = 0;
        adapter.m_light3DManager.m_useLight3D = 0;
        adapter.m_frontLightUseClearConstant = 0;
        adapter.m_backLightUseClearConstant = 0;
    }

    // Runs one draw with the adapter's present settings and reports what it resolved. Constants
    // recorded by earlier draws are kept; only the key caches are reset.
    Resolved draw()
    {
        // Without this reset, a key left by an earlier draw in another group would look like a
        // second group asked by this one.
        for (QAN_shader* shader : adapter.m_ShaderManager.mp_shaderList)
            shader->m_vsCachedKey = shader->m_psCachedKey = ShaderKeyCache{};
        adapter.beginDrawCall();
        Resolved r;
        for (u32 g = 0; g < adapter.m_ShaderManager.getShaderGroupCount(); ++g)
        {
            const QAN_shader* shader = adapter.m_ShaderManager.getShaderGroup(u8(g));
            // The vertex key alone decides whether a group was asked; the pixel key is then read
            // from the same group.
            if (shader->m_vsCachedKey.key == ShaderKeyCache{}.key)
                continue;
            // An expectation rather than an assertion, so the loop goes on and the last group
            // asked is the one returned.
            EXPECT_EQ(r.group, -1) << "two groups asked";
            r.group = int(g);
            // The shift by 56 leaves only the entry: a key of 3 << 56 | 1 << 40 gives 3 here, and
            // the mask on the next line gives 1 << 40.
            r.vsEntry = u8(shader->m_vsCachedKey.key >> 56);
            r.vs = shader->m_vsCachedKey.key & DefineMask;
            r.psEntry = u8(shader->m_psCachedKey.key >> 56);
            r.ps = shader->m_psCachedKey.key & DefineMask;
        }
        return r;
    }

    // A fog box from (x0, y0) to (x1, y1) with a band of 1 on both axes.
    void addFogBox(f32 x0, f32 y0, f32 x1, f32 y1)
    {
        // With a band of 1, a box from 0 to 10 has its core from 1 to 9. An object starting at 0.5
        // is therefore in the band, and one from 2 to 3 is in the core.
        FogParam box;
        box.position = AABB(Vec2d(x0, y0), Vec2d(x1, y1));
        box.attenuation = Vec2d(1.0f, 1.0f);
        // Alpha is the first argument, so red is 0.25, the value looked for in the pixel
        // constants. Near and far colours are equal.
        box.nearColor = Color(1.0f, 0.25f, 0.5f, 0.75f);
        box.farColor = Color(1.0f, 0.25f, 0.5f, 0.75f);
        adapter.m_fogManager.addFogBox(box);
    }

    ConstantProbe adapter;
};

// A macro, so a failure is reported at the line of the test that used it. It evaluates r five
// times: store the result of draw() in a variable first, or each check would run its own draw.
#define EXPECT_RESOLVED(r, g, ve, vd, pe, pd)                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        EXPECT_EQ((r).group, (g));                                                                                     \
        EXPECT_EQ((r).vsEntry, (ve));                                                                                  \
        EXPECT_EQ((r).vs, (vd));                                                                                       \
        EXPECT_EQ((r).psEntry, (pe));                                                                                  \
        EXPECT_EQ((r).ps, (pd));                                                                                       \
    } while (0)

// Each row changes only what it is about, runs a full draw and compares group, entries and
// defines. Rows come in pairs where a rule has a condition, so that both outcomes are seen.
TEST_F(ShaderDrawCall, DefaultGroupVariantByMaterialAndRecord)
{
    using namespace def;
    struct Case
    {
        const char* name;
        // Runs after the loop has restored the plain settings and before the draw.
        std::function<void(ConstantProbe&)> setUp;
        int group;
        u8 vsEntry;
        u64 vs;
        u8 psEntry;
        u64 ps;
    };
    // With no vertex format set, the Main group's default entries carry Color, Texture and UV1 on
    // the vertex side and Color and Texture on the pixel side. Anything beyond that in a row comes
    // from the rule or the record under test.
    const Case cases[] = {
        {"0x8187, no record entry: its defines join the format's",
         [](ConstantProbe& a) {
             // This format picks the VS_PNC3T entry and adds no vertex define beyond the record's,
             // while the pixel side still gets Color and Texture. The 255 leaves the choice of
             // entry to the format.
             a.m_drawCallStates.vertexFormat = 0x8187;
             a.setVertexShaderVariants(255, Skin | Extra);
             a.setPixelShaderVariants(255, Extra);
         },
         group::Main, entry::VS_PNC3T, Skin | Extra, entry::PS_Default, Color | Texture | Extra},
        {"a record entry replaces the side, defines included",
         [](ConstantProbe& a) {
             // The same format as the row above, but both sides now name an entry, so neither
             // VS_PNC3T nor the format's Color and Texture may appear.
             a.m_drawCallStates.vertexFormat = 0x8187;
             a.setVertexShaderVariants(entry::VS_Fluid, UV2);
             a.setPixelShaderVariants(entry::PS_Fluid, Extra);
         },
         group::Main, entry::VS_Fluid, UV2, entry::PS_Fluid, Extra},
        {"frieze overlay: its own vertex entry, format defines dropped",
         [](ConstantProbe& a) { a.m_drawCallStates.renderingMaterialType = GFX_MAT_FRIEZEOVERLAY; }, group::Main,
         entry::VS_Overlay, 0, entry::PS_Default, Color | Texture},
        {"reflection material, reflections on",
         [](ConstantProbe& a) {
             // The material alone is not enough: the next row has the same material without the
             // flag and expects no Reflection define.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_REFLECTION;
             a.m_useReflection = 1;
         },
         group::Main, entry::VS_Default, Color | Texture | UV1, entry::PS_Default, Color | Texture | Reflection},
        {"reflection material, reflections off",
         [](ConstantProbe& a) { a.m_drawCallStates.renderingMaterialType = GFX_MAT_REFLECTION; }, group::Main,
         entry::VS_Default, Color | Texture | UV1, entry::PS_Default, Color | Texture},
        {"fluid with glow outside the fluid pass",
         [](ConstantProbe& a) {
             // The pass is 2D here. Reflection is expected along with the glow although
             // m_useReflection is 0, so it comes from the fluid rule and not from the reflection
             // setting.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_FLUID;
             a.m_fluidSimuInfo.m_useGlow = 1;
         },
         group::Main, entry::VS_Default, Color | Texture | UV1, entry::PS_Fluid,
         Color | Texture | fluidGlow | Reflection},
        {"fluid in the fluid pass keeps the default pixel entry",
         [](ConstantProbe& a) {
             // Leaving the 2D pass also turns on depth injection, hence the ZInject on the vertex
             // side.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_FLUID;
             a.m_curPassType = GFX_ZLIST_PASS_FLUID;
         },
         group::Main, entry::VS_Default, Color | Texture | UV1 | ZInject, entry::PS_Default, Color | Texture},
        {"multi-texture: the record's defines, its own group, debug view 3",
         [](ConstantProbe& a) {
             // Color, Texture and UV1 from the format must not appear in this group. View 3 adds
             // the debug define to the pixel side only; the next row shows that view 1 does not.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_MULTI_TEXTURE;
             a.setVertexShaderVariants(255, Extra);
             a.setPixelShaderVariants(255, Skin);
             a.m_debugDisplay.m_mode = e_DebugDisplayMode(3);
         },
         group::MultiTexture, entry::VS_Default, Extra, entry::PS_MultiTexture, Skin | MultiTextureDebug},
        {"multi-texture, debug view 1",
         [](ConstantProbe& a) {
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_MULTI_TEXTURE;
             a.m_debugDisplay.m_mode = e_DebugDisplayMode(1);
         },
         group::MultiTexture, entry::VS_Default, 0, entry::PS_MultiTexture, 0},
        {"mumo",
         [](ConstantProbe& a) {
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_MUMO;
             a.setPixelShaderVariants(255, Extra);
         },
         group::MumoMat, entry::VS_MumoMat, 0, entry::PS_MumoMat, Extra},
        {"mumo bars add the equaliser",
         [](ConstantProbe& a) { a.m_drawCallStates.renderingMaterialType = GFX_MAT_MUMO_BARS; }, group::MumoMat,
         entry::VS_MumoMat, 0, entry::PS_MumoMat, MumoEqualiser},
        {"camera feed",
         [](ConstantProbe& a) {
             // The record's Extra is set so that its absence from the expected vertex defines
             // proves that this material drops it.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_CAM_FEED;
             a.setVertexShaderVariants(255, Extra);
         },
         group::Conversions, entry::VS_QuadUV, 0, entry::PS_Icon, 0},
        {"refraction never carries static fog",
         [](ConstantProbe& a) {
             // Both fog flags are on, as in the row after it. The material is the only difference,
             // so a missing StaticFog can only come from refraction.
             a.m_drawCallStates.renderingMaterialType = GFX_MAT_REFRACTION;
             a.m_useFog = 1;
             a.m_useStaticFog = 1;
         },
         group::Main, entry::VS_Default, Color | Texture | UV1, entry::PS_Refraction, Color | Texture},
        {"the same draw without refraction is fogged",
         [](ConstantProbe& a) {
             a.m_useFog = 1;
             a.m_useStaticFog = 1;
         },
         group::Main, entry::VS_Default, Color | Texture | UV1, entry::PS_Default, Color | Texture | StaticFog},
    };
    // Every setting that some row's setUp changes must be restored here, or it would leak into the
    // rows after it. Extend these resets when a new row touches another adapter member.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        adapter.m_drawCallStates = DrawCallState{};
        adapter.m_curPassType = GFX_ZLIST_PASS_2D;
        adapter.m_useReflection = 0;
        adapter.m_useFog = adapter.m_useStaticFog = 0;
        adapter.m_fluidSimuInfo.m_useGlow = 0;
        adapter.m_debugDisplay.m_mode = e_DebugDisplayMode(0);
        c.setUp(adapter);
        // Copied after the setup and before the draw. If the rules wrote their defines into the
        // record instead of working on a copy, a second draw with the same record would start from
        // the first one's result.
        const DrawCallState before = adapter.m_drawCallStates;
        const Resolved r = draw();
        EXPECT_RESOLVED(r, c.group, c.vsEntry, c.vs, c.psEntry, c.ps);
        // The record stays as the caller left it.
        EXPECT_EQ(adapter.m_drawCallStates.vsDefineVariant, before.vsDefineVariant);
        EXPECT_EQ(adapter.m_drawCallStates.psEntryVariant, before.psEntryVariant);
    }
}

// Calls the lighting rule directly instead of drawing, so no define from the vertex format mixes
// with the result and the starting defines can be chosen.
TEST_F(ShaderDrawCall, LightingModelsAndTheZPrePass)
{
    using namespace def;
    adapter.m_curPassType = GFX_ZLIST_PASS_REGULAR;
    adapter.m_LightingEnable = 1;
    // Must be qualified: the using directive above makes def::Color, the define bit, hide the
    // colour class here.
    adapter.m_frontLightClearColor = QAN::Color(1.0f, 0.1f, 0.2f, 0.3f);
    adapter.m_backLightClearColor = QAN::Color(1.0f, 0.4f, 0.5f, 0.6f);
    struct Case
    {
        const char* name;
        GFXMaterialLightingShader model;
        // The constants value drives both the front and the back clear-constant flags.
        int lighting, constants, selfIllum;
        GFX_ZLIST_PASS_TYPE pass;
        u64 vs, ps;
        f32 frontRed; // red of the front-light constant sent, -1 for none
    };
    // ZInject is in every vertex expectation because both passes used here inject depth. A front
    // red of 0.1 comes from the clear colour set above, while the default front light sends 0.5
    // with the clear constants off. The default back light differs by having no UseBackLight.
    const Case cases[] = {
        {"layered, both clear constants, self-illuminated", GFX_MAT_SHADER_LIGHT_LAYERED, 1, 1, 1,
         GFX_ZLIST_PASS_REGULAR, ZInject,
         Light | SelfIllum | FrontLightConstant | BackLightConstant | UseBackLight, 0.1f},
        {"layered with the default back light", GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_BACK, 1, 0, 0,
         GFX_ZLIST_PASS_REGULAR, ZInject, Light, -1.0f},
        {"layered with the default front light", GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_FRONT, 1, 0, 0,
         GFX_ZLIST_PASS_REGULAR, ZInject, Light | FrontLightConstant | UseBackLight, 0.5f},
        {"tangent light keeps the tangent frame", GFX_MAT_SHADER_LIGHT_LAYERED_TANGENTLIGHT, 1, 0, 0,
         GFX_ZLIST_PASS_REGULAR, ZInject | Tangent, Tangent | Light | UseBackLight, -1.0f},
        {"not layered: no light, no tangent", GFX_MAT_SHADER_DEFAULT, 1, 1, 1, GFX_ZLIST_PASS_REGULAR, ZInject, 0,
         -1.0f},
        {"no lighting model (no material set)", GFX_MAT_SHADER_INVALID, 1, 1, 1, GFX_ZLIST_PASS_REGULAR, ZInject, 0,
         -1.0f},
        {"lighting off leaves the tangent frame", GFX_MAT_SHADER_LIGHT_LAYERED, 0, 1, 1, GFX_ZLIST_PASS_REGULAR,
         ZInject | Tangent, Tangent, -1.0f},
        {"Z pre-pass: no tangent, no light, no fog", GFX_MAT_SHADER_LIGHT_LAYERED_TANGENTLIGHT, 1, 1, 1,
         GFX_ZLIST_PASS_ZPREPASS, ZInject, 0, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first row sends a front-light constant; left in place, it would fail the second row,
        // which expects none.
        adapter.psConstants.clear();
        adapter.m_drawCallStates.lightingShader = c.model;
        adapter.m_drawCallStates.useSelfIllum = c.selfIllum;
        adapter.m_LightingEnable = c.lighting;
        adapter.m_frontLightUseClearConstant = adapter.m_backLightUseClearConstant = c.constants;
        adapter.m_curPassType = c.pass;
        // Static fog on throughout: only the pre-pass may leave it out.
        adapter.m_useFog = adapter.m_useStaticFog = 1;
        // Both sides start with Tangent so that a row shows whether the rule removes it. With
        // lighting off it must survive; for a model that is not layered it must go.
        u64 vs = Tangent, ps = Tangent;
        adapter.adjustLightingDefaultShaderVariant(vs, ps);
        // Kept out of the table so that its rows list lighting defines only.
        const u64 fog = c.pass == GFX_ZLIST_PASS_ZPREPASS ? 0 : StaticFog;
        EXPECT_EQ(vs, c.vs);
        EXPECT_EQ(ps, c.ps | fog);
        const auto front = adapter.psConstants.find(ConstantProbe::SHCONST_FRONTLIGHT);
        if (c.frontRed < 0.0f)
            EXPECT_EQ(front, adapter.psConstants.end());
        else
        {
            ASSERT_NE(front, adapter.psConstants.end());
            EXPECT_FLOAT_EQ(front->second[0], c.frontRed);
        }
    }

    // Separate alpha and texture blending are added before the pre-pass stops.
    adapter.m_drawCallStates.useUV2 = 1;
    adapter.m_drawCallStates.useTextureBlend = 1;
    // The pass is still the Z pre-pass left by the last row, which is why neither light nor fog is
    // expected below. Keep that row last, or set the pass here. Starting from 0 shows that every
    // define checked was added by the rule.
    u64 vs = 0, ps = 0;
    adapter.adjustLightingDefaultShaderVariant(vs, ps);
    EXPECT_EQ(vs, ZInject | Texture | UV2);
    EXPECT_EQ(ps, SeparateAlpha | BlendTexture);
}

// The 3D pass injects no depth, so the vertex defines here show fog and light rules alone. Fog
// boxes come first, then 3D lights on the same adapter.
TEST_F(ShaderDrawCall, FogBoxesAndThreeDLights)
{
    using namespace def;
    adapter.m_curPassType = GFX_ZLIST_PASS_3D;
    adapter.m_fogManager.m_useFog = 1;
    // The two boxes leave a gap from x = 10 to 20, where the object at 12 to 13 touches neither.
    addFogBox(0.0f, 0.0f, 10.0f, 10.0f);
    addFogBox(20.0f, 0.0f, 30.0f, 10.0f);
    struct Case
    {
        const char* name;
        AABB object;
        int staticFog;
        GFX_MATERIAL_TYPE type;
        u64 vs, ps;
        u32 boxes; // fog boxes whose constants were sent
    };
    // The core row adds FullFogBox on the pixel side only. From 5 to 25 the object reaches both
    // boxes, so both defines are set. Refraction removes the defines, but the constants of the two
    // boxes are still sent, hence 0, 0 and 2.
    const Case cases[] = {
        {"in the core of one box", AABB(Vec2d(2.0f, 2.0f), Vec2d(3.0f, 3.0f)), 0, GFX_MAT_DEFAULT, FogBox1,
         FogBox1 | FullFogBox, 1},
        {"in the band of one box", AABB(Vec2d(0.5f, 2.0f), Vec2d(3.0f, 3.0f)), 0, GFX_MAT_DEFAULT, FogBox1, FogBox1,
         1},
        {"across both boxes", AABB(Vec2d(5.0f, 2.0f), Vec2d(25.0f, 3.0f)), 0, GFX_MAT_DEFAULT, FogBox1 | FogBox2,
         FogBox1 | FogBox2, 2},
        {"outside every box", AABB(Vec2d(12.0f, 2.0f), Vec2d(13.0f, 3.0f)), 0, GFX_MAT_DEFAULT, 0, 0, 0},
        {"static fog wins over boxes", AABB(Vec2d(2.0f, 2.0f), Vec2d(3.0f, 3.0f)), 1, GFX_MAT_DEFAULT, 0, StaticFog, 0},
        {"refraction drops the boxes", AABB(Vec2d(5.0f, 2.0f), Vec2d(25.0f, 3.0f)), 0, GFX_MAT_REFRACTION, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        adapter.vsConstants.clear();
        adapter.psConstants.clear();
        // Has to come before the draw, which works with the boxes found here for the object.
        adapter.m_fogManager.computeBVVisibility(c.object);
        adapter.m_useFog = adapter.m_useStaticFog = c.staticFog;
        adapter.m_drawCallStates.renderingMaterialType = c.type;
        const Resolved r = draw();
        // Masks out the vertex format's own defines, so rows name only what the fog rules add. Any
        // other stray define still fails the comparison.
        EXPECT_EQ(r.vs & ~(Color | Texture | UV1), c.vs);
        EXPECT_EQ(r.ps & ~(Color | Texture), c.ps);
        const auto sent = adapter.psConstants.find(ConstantProbe::SHCONST_FOGBOX);
        // Each box takes two pixel registers, or 8 floats, so 16 floats mean two boxes. The colour
        // is the second register, which puts the first box's red at index 4.
        const u32 boxes = sent == adapter.psConstants.end() ? 0u : u32(sent->second.size() / 8);
        EXPECT_EQ(boxes, c.boxes);
        if (boxes > 0)
        {
            // The box colour, and the box centres in the vertex constants.
            EXPECT_FLOAT_EQ(sent->second[4], 0.25f);
            // Three vertex registers per box. Asserted, because the next check reads element 0,
            // which an empty entry would not have.
            ASSERT_EQ(adapter.vsConstants[ConstantProbe::SHCONST_FOGBOX].size(), 12u * boxes);
            // The centre of the first box sent: (0 + 10) / 2 = 5, or 25 for an object that reaches
            // only the second box. The rows that send boxes all start below x = 10.
            EXPECT_FLOAT_EQ(adapter.vsConstants[ConstantProbe::SHCONST_FOGBOX][0], c.object.m_Min.m_x < 10.0f ? 5.0f
                                                                                                            : 25.0f);
            // Fog boxes are in the world: the world matrix goes along.
            EXPECT_EQ(adapter.vsConstants.count(ConstantProbe::SHCONST_WORLD), 1u);
        }
    }

    // 3D lights in the 3D pass with lighting on: touching lights light the draw.
    adapter.m_fogManager.computeBVVisibility(AABB(Vec2d(12.0f, 2.0f), Vec2d(13.0f, 3.0f)));
    // Undoes what the last row left, since its refraction material would still apply to the draws
    // below.
    adapter.m_drawCallStates.renderingMaterialType = GFX_MAT_DEFAULT;
    adapter.m_useFog = adapter.m_useStaticFog = 0;
    adapter.m_light3DManager.m_useLight3D = 1;
    Light3DParam near, far;
    // The object spans -1 to 1, inside this light's reach of 5. The other light, at x = 100,
    // reaches only down to 95 and must not count.
    near.position = Vec3d(0.0f, 0.0f, 0.0f);
    near.farDist = 5.0f;
    far.position = Vec3d(100.0f, 0.0f, 0.0f);
    far.farDist = 5.0f;
    adapter.m_light3DManager.m_worldLight3D.push_back(&near);
    adapter.m_light3DManager.m_worldLight3D.push_back(&far);
    adapter.m_light3DManager.computeBVVisibility(Vec3d(-1.0f, -1.0f, -1.0f), Vec3d(1.0f, 1.0f, 1.0f));
    for (int lighting : {0, 1})
    {
        SCOPED_TRACE(lighting);
        adapter.psConstants.clear();
        adapter.m_LightingEnable = lighting;
        // A model that is not layered adds no light by itself, so Light and UseBackLight can only
        // come from the 3D light.
        adapter.m_drawCallStates.lightingShader = GFX_MAT_SHADER_DEFAULT;
        const Resolved r = draw();
        EXPECT_EQ((r.vs & Light3D) != 0, lighting == 1);
        EXPECT_EQ(r.ps & (Light3D | Light | UseBackLight), lighting ? Light3D | Light | UseBackLight : 0);
        // With lighting off, the lookup creates an empty entry, whose size of 0 is the expected
        // one.
        EXPECT_EQ(adapter.psConstants[ConstantProbe::SHCONST_LIGHT3D].size(), lighting ? 12u : 0u);
    }
    // Outside the 3D pass the lights are left out.
    adapter.m_curPassType = GFX_ZLIST_PASS_REGULAR;
    // Lighting is still 1 and the near light is still selected, so the pass is the only thing that
    // changed.
    EXPECT_EQ(draw().vs & Light3D, 0u);
    // Both lists hold pointers to the local lights, and the adapter outlives this function. They
    // are emptied before the lights go out of scope.
    adapter.m_light3DManager.m_worldLight3D.clear();
    adapter.m_light3DManager.m_objectLight3D.clear();
}

// Calls the depth rule directly with a chosen distance and projection, so each limit of the
// formula can be reached exactly.
TEST_F(ShaderDrawCall, InjectedDepthFromTheObjectsDistance)
{
    using namespace def;
    // 8388608 is 2 to the power 23, so this difference fits a float exactly and does not round up
    // to 1.
    const f32 justBelowOne = 1.0f - 1.0f / 8388608.0f;
    struct Case
    {
        GFX_ZLIST_PASS_TYPE pass;
        // The signed and the absolute distance are set separately, so a row can pair values that
        // isolate one of them.
        f32 zCam, zCamAbs, proj32;
        bool injected;
        f32 v;
    };
    // The value is 1 - 1 / (zCam * proj32), kept from 0 up to just below 1: 4 * 2 gives 0.875, and
    // 0.25 * 2 gives -1, raised to 0. In the fourth row the absolute distance is 0, and 0.5
    // results from a smallest distance of 0.00001, as 0.00001 * 200000 = 2.
    const Case cases[] = {
        {GFX_ZLIST_PASS_REGULAR, 4.0f, 4.0f, 2.0f, true, 0.875f},   // 1 - 1 / 8
        {GFX_ZLIST_PASS_REGULAR, 0.25f, 0.25f, 2.0f, true, 0.0f},   // 1 - 2, kept at 0
        {GFX_ZLIST_PASS_REGULAR, -4.0f, 4.0f, 2.0f, true, justBelowOne}, // 1 + 1 / 8, kept below 1
        // Nearer than the smallest distance: the smallest one is used.
        {GFX_ZLIST_PASS_REGULAR, 4.0f, 0.0f, 200000.0f, true, 0.5f},
        // A projection without the depth term: no division by zero.
        {GFX_ZLIST_PASS_ZPREPASS, 4.0f, 4.0f, 0.0f, true, 0.0f},
        {GFX_ZLIST_PASS_3D, 4.0f, 4.0f, 2.0f, false, 0.0f},
        {GFX_ZLIST_PASS_2D, 4.0f, 4.0f, 2.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zCam);
        SCOPED_TRACE(int(c.pass));
        adapter.vsConstants.clear();
        adapter.m_curPassType = c.pass;
        adapter.m_currentDrawZCam = c.zCam;
        adapter.m_currentDrawZCamAbs = c.zCamAbs;
        GFXAdapter::Matrix44 proj = GFXAdapter::Matrix44::identity();
        // The depth term of the projection. It is 0 in the identity matrix, so the row with 0
        // leaves the projection as it was.
        proj.m_lines[3].m_F[2] = c.proj32;
        adapter.m_worldViewProj.setProj(proj);
        // Extra must come through in every row: the rule may add its define but not replace what
        // is there.
        u64 vs = Extra;
        adapter.adjustZInjectShaderVariant(vs, ZInject);
        EXPECT_EQ(vs, c.injected ? Extra | ZInject : Extra);
        const auto sent = adapter.vsConstants.find(ConstantProbe::SHCONST_ZINJECT);
        // Checks both directions, a constant sent when expected and none otherwise. It is asserted
        // because the lines after it read through the iterator.
        ASSERT_EQ(sent != adapter.vsConstants.end(), c.injected);
        if (!c.injected)
            continue;
        ASSERT_EQ(sent->second.size(), 4u);
        // The same depth fills the first three components; the fourth is 1.
        for (u32 i = 0; i < 3; ++i)
            EXPECT_NEAR(sent->second[i], c.v, 1e-6f);
        EXPECT_EQ(sent->second[3], 1.0f);
    }
}

TEST_F(ShaderDrawCall, OtherGroupsTakeTheRecordAsItIs)
{
    using namespace def;
    adapter.m_curPassType = GFX_ZLIST_PASS_REGULAR;
    // In the regular pass this gives the font draw a depth to inject.
    adapter.m_currentDrawZCam = adapter.m_currentDrawZCamAbs = 4.0f;
    // The font group injects its depth through its own define.
    adapter.setShaderGroup(group::Font, entry::font_VS, entry::font_PS, Extra, Skin);
    Resolved r = draw();
    EXPECT_RESOLVED(r, group::Font, entry::font_VS, Extra | FontZInject, entry::font_PS, Skin);
    // The FontZInject seen in the key must not have been written back to the record.
    EXPECT_EQ(adapter.m_drawCallStates.vsDefineVariant, Extra);
    // Any other group: no rule applies, lighting and fog included.
    adapter.m_LightingEnable = 1;
    adapter.m_useFog = adapter.m_useStaticFog = 1;
    adapter.m_drawCallStates.lightingShader = GFX_MAT_SHADER_LIGHT_LAYERED;
    // The regular pass would inject depth in the Main and font groups. Here the vertex defines
    // must stay at Extra alone.
    adapter.setShaderGroup(group::MumoMat, entry::VS_MumoMat, entry::PS_MumoMat, Extra, Skin);
    r = draw();
    EXPECT_RESOLVED(r, group::MumoMat, entry::VS_MumoMat, Extra, entry::PS_MumoMat, Skin);
    // A group the manager does not hold resolves nothing.
    adapter.setShaderGroup(group::Count, entry::VS_MumoMat, entry::PS_MumoMat, Extra, Skin);
    // Count is 5, one past the last group, so no cache may be touched.
    EXPECT_EQ(draw().group, -1);
}

TEST_F(ShaderDrawCall, DrawConstants)
{
    adapter.m_curPassType = GFX_ZLIST_PASS_REGULAR;
    GFXAdapter::Matrix44 world = GFXAdapter::Matrix44::identity();
    // Matrices keep their translation in the last line, so 7 is the x translation.
    world.m_lines[3].m_F[0] = 7.0f;
    adapter.m_worldViewProj.setWorld(world);
    GFXPrimitiveParam param;
    // Four different values, so the comparison with the light constant also fixes their order:
    // front brightness, front contrast, back brightness, back contrast.
    param.m_frontLightBrigthness = 0.25f;
    param.m_frontLightContrast = 0.5f;
    param.m_backLightBrigthness = 0.75f;
    param.m_backLightContrast = 2.0f;
    adapter.m_currentPrimitiveParam = &param;

    draw();
    // World x view x projection transposed: the translation is the last column.
    const std::vector<f32>& wvp = adapter.vsConstants[ConstantProbe::SHCONST_WORLDVIEWPROJ];
    ASSERT_EQ(wvp.size(), 16u);
    // Index 3 ends the first register. Without the transposition the 7 would be at index 12, which
    // must hold 0.
    EXPECT_FLOAT_EQ(wvp[3], 7.0f);
    EXPECT_FLOAT_EQ(wvp[12], 0.0f);
    EXPECT_EQ(adapter.vsConstants.count(ConstantProbe::SHCONST_UVMATRIX0), 1u);
    EXPECT_EQ(adapter.vsConstants.count(ConstantProbe::SHCONST_UVMATRIX1), 0u);
    EXPECT_EQ(adapter.vsConstants.count(ConstantProbe::SHCONST_WORLD), 0u);
    EXPECT_EQ(adapter.psConstants[ConstantProbe::SHCONST_LIGHT], (std::vector<f32>{0.25f, 0.5f, 0.75f, 2.0f}));

    // A separate alpha image reads texture matrix 1; 3D lights need the world.
    adapter.m_drawCallStates.useUV2 = 1;
    adapter.m_light3DManager.m_useLight3D = 1;
    draw();
    EXPECT_EQ(adapter.vsConstants.count(ConstantProbe::SHCONST_UVMATRIX1), 1u);
    ASSERT_EQ(adapter.vsConstants[ConstantProbe::SHCONST_WORLD].size(), 16u);
    // Unlike the combined matrix, the world matrix is sent as it is, so its translation is found
    // at index 12 and not at 3.
    EXPECT_FLOAT_EQ(adapter.vsConstants[ConstantProbe::SHCONST_WORLD][12], 7.0f);
    // The adapter lives longer than param, so the pointer is dropped before the local goes away.
    adapter.m_currentPrimitiveParam = nullptr;
}

// Uses the real adapter, so constants take the normal path instead of being recorded. Blend, TEV,
// colours and matrix are given marked values first, so that a reset to defaults would show as well
// as a stray change.
TEST(ShaderDrawCallOnTheConsole, DefaultGroupLeavesTheGraphicsStateAlone)
{
    gx::init();
    GFXAdapter_WII adapter;
    adapter.setGlobalColor(Color(1.0f, 0.5f, 0.25f, 0.125f));
    adapter.setFogColor(Color(1.0f, 0.0f, 1.0f, 0.0f));
    adapter.setAlphaBlend(GFX_BLEND_ADD);
    adapter.setTev(GFXAdapter_WII::TEV_REFRACTION);
    GFXAdapter::Matrix44 world = GFXAdapter::Matrix44::identity();
    world.m_lines[3].m_F[1] = 3.0f;
    adapter.setObjectMatrix(world);
    // Every rule switched on that could reach the hardware if it leaked.
    adapter.m_curPassType = GFX_ZLIST_PASS_3D;
    adapter.m_useStaticFog = 1;
    adapter.m_drawCallStates.lightingShader = GFX_MAT_SHADER_LIGHT_LAYERED_DEFAULT_FRONT;
    adapter.m_drawCallStates.useUV2 = 1;
    adapter.m_drawCallStates.renderingMaterialType = GFX_MAT_REFRACTION;

    // The whole state is copied as raw bytes, so a change to any field is caught without naming
    // it. Copying with memcpy keeps the padding bytes too, which memcmp also compares.
    std::vector<u8> before(sizeof(gx::State));
    std::memcpy(before.data(), &gx::getState(), sizeof(gx::State));
    const Color global = adapter.getGFXGlobalColor();
    const Color fog = adapter.m_colorFog;
    const int useFog = adapter.m_useFog;
    // 255 stands for a record without a group. It and the default group named outright must both
    // leave the state alone, the second draw being compared with the same copy as the first.
    for (u8 g : {u8(255), adapter.m_defaultShaderGroup})
    {
        adapter.m_drawCallStates.shaderGroup = g;
        adapter.beginDrawCall();
        EXPECT_EQ(std::memcmp(before.data(), &gx::getState(), sizeof(gx::State)), 0);
        EXPECT_EQ(adapter.getGFXGlobalColor(), global);
        EXPECT_EQ(adapter.m_colorFog, fog);
        EXPECT_EQ(adapter.m_useFog, useFog);
        EXPECT_EQ(adapter.getCurrentTevType(), GFXAdapter_WII::TEV_REFRACTION);
        EXPECT_EQ(adapter.getCurrentBlendingMode(), GFX_BLEND_ADD);
        EXPECT_FLOAT_EQ(adapter.m_worldViewProj.getWorld().m_lines[3].m_F[1], 3.0f);
    }
}

} // namespace
