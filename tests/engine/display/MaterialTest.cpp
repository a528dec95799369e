/*
 * Checks texture client counts, material comparison and copying, template sharing through the
 * template database, the cooked byte layout of path sets, layers and shader templates, and the UV
 * matrix arithmetic. Tests that need resources or template files run in a fixture that holds the
 * file server, resource manager and template database over a temporary folder; the others work on
 * plain objects and byte vectors. The layout tests cook an object, read words at computed offsets,
 * load the bytes again and, for templates, patch single words to see what reading makes of them.
 * In the counting tests the ids made at the start hold a client of their own, so an unused texture
 * reads as 1 and not 0.
 */
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"

#include "CookedTestSupport.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/misc/Platform.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/display/Texture.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace QAN;
using SIMDSoftware::simd::Matrix44;

namespace MaterialTestSupport
{

// Texture resources and shader templates from a data root.
class MaterialFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data root has to be known before the cook depot is rebuilt, since both belong to the
        // same file server and the depot serves the files written under that root.
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        // The tests store templates in cooked binary form, so the database has to read that form.
        m_templates.enableModeBinary();
        Texture::registerResourceClass();
    }
    void TearDown() override
    {
        // The creators are registered through static calls and would outlive the fixture; they are
        // set to null here so that later tests in the same process do not inherit them.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    // The returned id already counts as one client, which is why a slot filled once brings
    // clients() to 2.
    ResourceID texture(const char* path) { return m_resources.newResourceFromURI(ResourceType_Texture, URI(Path(path))); }
    // Dereferences the resource without a check, so the id has to be valid.
    static u32 clients(const ResourceID& id) { return id.getResource()->getLogicClients(); }

    // Writes the template as the cooked file of a data path.
    void writeTemplateFile(const char* path, GFXMaterialShader_Template& tpl)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which would then go on
        // without the file.
        vector<u8> bytes;
        ASSERT_TRUE(TemplateDatabase::writeTemplate(tpl, false, bytes));
        // The file is stored under the cooked name the server derives from the path, so the tests
        // can go on using the plain data path to load it.
        m_data.write(m_server.getCookedName(Path(path)).toString8().cStr(),
                     std::vector<u8>(bytes.data(), bytes.data() + bytes.size()));
    }
    // Gives 0 both for a template nobody references and for one the database does not know, so a
    // test that has to tell them apart also asks findTemplate().
    u32 templateRefs(const char* path)
    {
        TemplateObj* t = m_templates.findTemplate(Path(path));
        return t ? t->getRefCount() : 0;
    }

    // Members are destroyed in reverse order: the template database and resource manager go first,
    // then the file manager and file server, and the temporary folder last. Moving a member
    // changes what is still alive when another one is destroyed.
    QANTest::TempDirectory m_data;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    ResourceManager m_resources;
    TemplateDatabase m_templates;
};

std::vector<u8> writeTemplate(GFXMaterialShader_Template& tpl)
{
    vector<u8> bytes;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void; after a
    // failed write the function still returns whatever bytes there are.
    EXPECT_TRUE(TemplateDatabase::writeTemplate(tpl, false, bytes));
    return std::vector<u8>(bytes.data(), bytes.data() + bytes.size());
}

// (u, v) through a UV matrix: the row (u, v, 0, 1) times the matrix.
Vec2d apply(const Matrix44& m, f32 u, f32 v)
{
    // I, J and T act as the rows for u, v and the translation; the third row drops out because its
    // factor is 0. With unit axes and T = (0.5, 0.5), the point (0, 0) goes to (0.5, 0.5).
    return Vec2d(u * m.I().m_x + v * m.J().m_x + m.T().m_x, u * m.I().m_y + v * m.J().m_y + m.T().m_y);
}

} // namespace MaterialTestSupport

using namespace MaterialTestSupport;

// ------------------------------------------------------------ texture sets

TEST_F(MaterialFixture, TextureSetsHoldOneReferencePerFilledSlot)
{
    const ResourceID a = texture("world/a.tga");
    const ResourceID b = texture("world/b.tga");
    const ResourceID anim = texture("world/anim.tga");
    ASSERT_TRUE(a.isValid() && b.isValid());
    {
        // The scopes end the life of the sets inside the test, so the counts after each closing
        // brace show what the destructors gave back.
        GFXMaterialTextureSet filled;
        filled.setTextureResID(TEXSET_ID_DIFFUSE, a);
        filled.setTextureResID(TEXSET_ID_DIFFUSE_2, b);
        // Assigned directly and not through a slot, so it adds no client: the count of anim is
        // still 1 below, with two sets holding the id.
        filled.m_animResID = anim;
        EXPECT_EQ(clients(a), 2u);
        EXPECT_EQ(clients(b), 2u);
        // Refilling a slot with its own id keeps one reference.
        filled.setTextureResID(TEXSET_ID_DIFFUSE, a);
        EXPECT_EQ(clients(a), 2u);
        {
            GFXMaterialTextureSet copy;
            // Assignment adds one client for each filled slot: one for the test, one for filled
            // and one for copy make 3.
            copy = filled;
            EXPECT_EQ(clients(a), 3u);
            EXPECT_EQ(clients(b), 3u);
            EXPECT_EQ(clients(anim), 1u);
            EXPECT_EQ(copy.m_animResID, anim);
            EXPECT_EQ(copy.getTexture(TEXSET_ID_DIFFUSE), a.getResource());
            EXPECT_EQ(copy.getTexture(TEXSET_ID_NORMAL), nullptr);
        }
        EXPECT_EQ(clients(a), 2u);
        EXPECT_EQ(clients(b), 2u);
        // Empties the slots and gives their clients back, but leaves the animated id in place.
        filled.clean();
        EXPECT_EQ(clients(a), 1u);
        EXPECT_EQ(filled.m_animResID, anim);
    }
    // Still 1 after the destructor has run as well: slots already emptied by clean() are not
    // released a second time.
    EXPECT_EQ(clients(b), 1u);

    GFXMaterialTexturePathSet paths;
    paths.m_animPath.set(Path("world/anim.tga"));
    GFXMaterialTextureSet built;
    // An animated path alone fills no slot, so the loop below expects each id to be invalid.
    built.buildFromPathSet(paths);
    for (const ResourceID& id : built.m_textureResID)
        EXPECT_FALSE(id.isValid());
    paths.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/a.tga"));
    paths.m_texturePath[TEXSET_ID_DIFFUSE_4].set(Path("world/new.tga"));
    // Builds again over the same set. A path that already has a resource yields the same id and
    // one more client, 1 + 1 = 2 for a, while world/new.tga gets a valid id of its own. Slots
    // without a path stay invalid, and the animated path still produces no id.
    built.buildFromPathSet(paths);
    EXPECT_EQ(built.getTextureResID(TEXSET_ID_DIFFUSE), a);
    EXPECT_EQ(clients(a), 2u);
    ASSERT_TRUE(built.getTextureResID(TEXSET_ID_DIFFUSE_4).isValid());
    EXPECT_FALSE(built.getTextureResID(TEXSET_ID_NORMAL).isValid());
    EXPECT_FALSE(built.m_animResID.isValid());
    // Gives back the clients taken by texture(). The set built keeps its own until the end of the
    // test body, which comes before the fixture and its resource manager are destroyed.
    for (const ResourceID& id : {a, b, anim})
        m_resources.releaseResource(id);
}

TEST_F(MaterialFixture, AMaterialGraphicComponentTakesATextureIntoOneSlot)
{
    const ResourceID a = texture("world/a.tga");
    const ResourceID b = texture("world/b.tga");
    ASSERT_TRUE(a.isValid() && b.isValid());
    {
        MaterialGraphicComponent picture;
        ASSERT_EQ(picture.getMaterial(), nullptr);
        // Without a material one is made; the slot holds its own reference.
        picture.setTexture(TEXSET_ID_DIFFUSE, a);
        ASSERT_NE(picture.getMaterial(), nullptr);
        EXPECT_EQ(picture.getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE), a);
        EXPECT_EQ(clients(a), 2u);
        // Another texture in the same slot gives the first one back.
        picture.setTexture(TEXSET_ID_DIFFUSE, b);
        EXPECT_EQ(clients(a), 1u);
        EXPECT_EQ(clients(b), 2u);
        // TEXSET_ID_COUNT is one past the last slot. Such an index has to be refused before a
        // client is added, or the count of a would rise to 2 with no slot to give it back.
        picture.setTexture(TextureSetSubID(TEXSET_ID_COUNT), a);
        EXPECT_EQ(clients(a), 1u) << "no slot of that number";
    }
    // Destroying the component also gives back what the material it made was holding.
    EXPECT_EQ(clients(b), 1u);
}

TEST(GFXMaterialTexturePathSet, CookedInSlotOrderWithTheAnimatedPathSeventh)
{
    GFXMaterialTexturePathSet paths;
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
        paths.m_texturePath[slot].set(Path(("t/s" + std::to_string(slot) + ".tga").c_str()));
    paths.m_animPath.set(Path("t/anim.tga"));
    const std::vector<u8> bytes = DisplayTest::cook(paths);
    const std::string text(bytes.begin(), bytes.end());
    // The animated path sits between slots 5 and 6, so the stream is not simply the slot array
    // followed by the animated path. Searching for names and requiring rising positions tests the
    // order without fixing how a path is encoded.
    const char* order[] = {"s0.", "s1.", "s2.", "s3.", "s4.", "s5.", "anim.", "s6.", "s7."};
    size_t previous = 0;
    for (const char* name : order)
    {
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, previous) << name;
        previous = at;
    }
    GFXMaterialTexturePathSet read;
    ASSERT_TRUE(DisplayTest::uncook(bytes, read));
    for (u32 slot = 0; slot < TEXSET_ID_COUNT; ++slot)
        EXPECT_EQ(read.m_texturePath[slot].get(), paths.m_texturePath[slot].get()) << slot;
    EXPECT_EQ(read.m_animPath.get(), Path("t/anim.tga"));
    // Cooking the loaded set again must give identical bytes, so reading neither loses nor changes
    // anything that is stored.
    EXPECT_EQ(DisplayTest::cook(read), bytes);
}

// ------------------------------------------------------------ materials

TEST(GFX_MATERIAL, NewMaterialsAreEqualAndReadTheDefaultTemplate)
{
    // Being const, a uses the reading overload of getLayer() in the checks below and so never
    // gains local parameters from them.
    const GFX_MATERIAL a;
    GFX_MATERIAL b;
    // The last animated frame and the position of a UV animation are left out of the comparison,
    // while its pivot, in the table further down, is part of it.
    b.m_uvAnim[0].m_lastAnimatedFrame = 1234;
    b.m_uvAnim[1].m_pos = Vec2d(3.0f, 4.0f);
    EXPECT_TRUE(a == b);
    // Without a template of its own a material points at the shared static default, so the getters
    // below have a template to read from.
    EXPECT_EQ(a.getShaderTemplate(), &GFXMaterialShader_Template::defaultTpl);
    EXPECT_EQ(a.m_blendMode, GFX_BLEND_ALPHA);
    EXPECT_EQ(a.m_materialType, GFX_MAT_DEFAULT);
    EXPECT_EQ(a.getAlphaTest(), 0u);
    EXPECT_EQ(a.getAlphaRef(), 128u);
    EXPECT_EQ(a.getRegularRender(), 1);
    EXPECT_EQ(a.getBlendLayer(2), GFX_BLEND_ALPHA);
    EXPECT_EQ(a.getLayer(3).m_TextureUsage, GFX_TEXTURE_USAGE_ENTIRE_TEXTURE);
    EXPECT_FALSE(a.hasLocalParams());

    // Fields outside the comparison do not count; those inside do.
    GFX_MATERIAL c;
    c.m_materialModifier = GFX_MAT_MOD_FRIEZEANIM;
    c.m_templateMatParams.m_fparams[0] = 3.0f;
    c.getLayer(0).m_color = Color(1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(a == c);
    GFX_MATERIAL d;
    // The non-const getLayer() creates local parameters as a side effect. As long as those hold
    // their starting values, the material must still equal one that has none.
    d.getLayer(1);
    EXPECT_TRUE(a == d);
    const struct
    {
        // Each row changes a fresh material in a single respect, so a failure names the field that
        // the comparison missed. The lambdas capture nothing, which lets them convert to plain
        // function pointers.
        const char* field;
        void (*change)(GFX_MATERIAL&);
    } differences[] = {
        {"atlas layer", [](GFX_MATERIAL& m) { m.m_AtlLayer = 1; }},
        {"elapsed time", [](GFX_MATERIAL& m) { m.m_elapsedTime = 0.5f; }},
        {"UV pivot", [](GFX_MATERIAL& m) { m.m_uvAnim[1].m_pivot = Vec2d(0.5f, 0.0f); }},
        {"local parameter", [](GFX_MATERIAL& m) {
             // Has to come first: a new material has no local parameters, so there is nothing
             // behind m_localParams to write to.
             m.initLocalParamsIfNeeded();
             m.m_localParams->m_matParams.m_vparams[4].w = 1.0f;
         }},
        {"alpha reference", [](GFX_MATERIAL& m) { m.m_useAlphaRef = 7; }},
        {"blend mode", [](GFX_MATERIAL& m) { m.m_blendMode = GFX_BLEND_ADD; }},
        {"sinus speed", [](GFX_MATERIAL& m) { m.m_sinusSpeed = 2.0f; }},
    };
    for (const auto& row : differences)
    {
        GFX_MATERIAL changed;
        row.change(changed);
        EXPECT_FALSE(a == changed) << row.field;
    }
}

TEST(GFX_MATERIAL, LocalLayersTouchNeitherTheTemplateNorOtherMaterials)
{
    // Declared before the materials so that it outlives them; they keep a pointer to it and not a
    // copy.
    GFXMaterialShader_Template tpl;
    tpl.m_blendMode = GFX_BLEND_ADD;
    tpl.m_matType = GFX_MAT_GLOW;
    tpl.m_useAlphaTest = 1;
    tpl.m_alphaRef = 40;
    GFX_MATERIAL mine;
    GFX_MATERIAL other;
    mine.setShaderTemplate(&tpl);
    other.setShaderTemplate(&tpl);
    // setShaderTemplate() copies the blend mode and the material type into fields of the material.
    // Layers and alpha settings are instead looked up in the template until the material has its
    // own.
    EXPECT_EQ(mine.m_blendMode, GFX_BLEND_ADD);
    EXPECT_EQ(mine.m_materialType, GFX_MAT_GLOW);

    // The second colour argument is the red value: the checks below read 0.25 back from m_r.
    mine.getLayer(0).m_color = Color(0.5f, 0.25f, 0.0f, 1.0f);
    EXPECT_EQ(tpl.m_layer[0].m_color.m_r, 1.0f);
    // The cast to const picks the overload that only reads. The other one would give the material
    // local layers of its own and so change the very state being checked.
    EXPECT_EQ(static_cast<const GFX_MATERIAL&>(other).getLayer(0).m_color.m_r, 1.0f);
    EXPECT_EQ(static_cast<const GFX_MATERIAL&>(mine).getLayer(0).m_color.m_r, 0.25f);

    // Copies take their own local parameters; a copy without any drops them.
    GFX_MATERIAL copy(mine);
    ASSERT_TRUE(copy.hasLocalParams());
    EXPECT_NE(copy.m_localParams, mine.m_localParams);
    EXPECT_EQ(static_cast<const GFX_MATERIAL&>(copy).getLayer(0).m_color.m_r, 0.25f);
    copy = other;
    EXPECT_FALSE(copy.hasLocalParams());
    EXPECT_EQ(static_cast<const GFX_MATERIAL&>(copy).getLayer(0).m_color.m_r, 1.0f);

    // All bits set in m_useAlphaTest means no override, so the template's flag decides. Other
    // values win over the template and come back as 0 or 1: 5 over 0 gives 1, and 0 over 1 gives
    // 0.
    const struct
    {
        u32 useAlphaTest;
        u32 templateTest;
        u32 expected;
    } alphaRows[] = {{5, 0, 1}, {0, 1, 0}, {0xFFFFFFFFu, 1, 1}, {0xFFFFFFFFu, 0, 0}};
    for (const auto& row : alphaRows)
    {
        // The template is changed while the material already points at it, so the last two rows
        // pass only if the flag is looked up at the time of the call.
        tpl.m_useAlphaTest = s32(row.templateTest);
        mine.m_useAlphaTest = row.useAlphaTest;
        EXPECT_EQ(mine.getAlphaTest(), row.expected) << row.useAlphaTest << " over " << row.templateTest;
    }
    // No alpha reference has been set on the material so far, so the template's 40 shows through.
    // The explicit 0 that follows replaces it, which means 0 is a real override and not a sign for
    // unset.
    EXPECT_EQ(mine.getAlphaRef(), 40u);
    mine.m_useAlphaRef = 0;
    EXPECT_EQ(mine.getAlphaRef(), 0u);

    mine.resetFromShaderTemplate();
    EXPECT_FALSE(mine.hasLocalParams());
    // Null selects the default template, and the copied blend mode follows it from additive back
    // to alpha.
    mine.setShaderTemplate(nullptr);
    EXPECT_EQ(mine.getShaderTemplate(), &GFXMaterialShader_Template::defaultTpl);
    EXPECT_EQ(mine.m_blendMode, GFX_BLEND_ALPHA);
}

TEST_F(MaterialFixture, SerializableMaterialsShareTheirTemplateAndCopiesKeepItAlive)
{
    GFXMaterialShader_Template glow;
    glow.m_blendMode = GFX_BLEND_ADD;
    glow.m_matType = GFX_MAT_GLOW;
    writeTemplateFile("materials/glow.msh", glow);

    GFXMaterialSerializable cooked;
    cooked.m_matShaderTplPath = Path("materials/glow.msh");
    cooked.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/a.tga"));
    cooked.m_AtlLayer = 3;
    cooked.m_useAlphaTest = 1;
    cooked.m_useAlphaRef = 77;
    cooked.m_templateMatParams.m_fparams[0] = 0.5f;
    const std::vector<u8> bytes = DisplayTest::cook(cooked);
    // The stored overrides close the cooked form: the first parameter, the
    // stencil flag and the two alpha overrides.
    ASSERT_GT(bytes.size(), 16u);
    // The last four words lie at 16, 12, 8 and 4 bytes before the end; 0x3F000000 is the bit
    // pattern of 0.5f. The size is unsigned, so the check above also keeps the subtractions from
    // wrapping.
    EXPECT_EQ(QANTest::getU32(bytes, bytes.size() - 16), 0x3F000000u);
    EXPECT_EQ(QANTest::getU32(bytes, bytes.size() - 12), 0u);
    EXPECT_EQ(QANTest::getU32(bytes, bytes.size() - 8), 1u);
    EXPECT_EQ(QANTest::getU32(bytes, bytes.size() - 4), 77u);
    GFXMaterialSerializable material;
    ASSERT_TRUE(DisplayTest::uncook(bytes, material));
    EXPECT_EQ(material.m_AtlLayer, 3u);
    EXPECT_EQ(material.m_useAlphaRef, 77u);
    EXPECT_EQ(material.m_templateMatParams.m_fparams[0], 0.5f);
    // Read, it still shows the default template.
    EXPECT_EQ(material.getShaderTemplate(), &GFXMaterialShader_Template::defaultTpl);
    EXPECT_FALSE(material.getTextureResID(TEXSET_ID_DIFFUSE).isValid());

    // Reading only fills in stored values and paths. This second step acquires the template by its
    // path, takes over its blend mode and type, and turns the texture paths into ids.
    material.onLoaded(nullptr);
    const auto* shared = material.getShaderTemplate();
    ASSERT_NE(shared, &GFXMaterialShader_Template::defaultTpl);
    EXPECT_EQ(material.m_blendMode, GFX_BLEND_ADD);
    EXPECT_EQ(material.m_materialType, GFX_MAT_GLOW);
    EXPECT_EQ(templateRefs("materials/glow.msh"), 1u);
    ASSERT_TRUE(material.getTextureResID(TEXSET_ID_DIFFUSE).isValid());
    {
        // The copy takes a reference of its own to the shared template, 1 + 1 = 2, so it does not
        // depend on how long the original stays loaded.
        GFX_MATERIAL copy = material;
        EXPECT_EQ(templateRefs("materials/glow.msh"), 2u);
        // Gives back the material's template reference and its textures and returns it to the
        // default template; the one reference left belongs to copy.
        material.onUnLoaded(nullptr);
        EXPECT_EQ(material.getShaderTemplate(), &GFXMaterialShader_Template::defaultTpl);
        EXPECT_FALSE(material.getTextureResID(TEXSET_ID_DIFFUSE).isValid());
        // The copy still holds the template: the database cannot free it.
        m_templates.cleanUnusedTemplates(1);
        EXPECT_EQ(m_templates.findTemplate(Path("materials/glow.msh")), shared);
        EXPECT_EQ(copy.m_blendMode, GFX_BLEND_ADD);
        EXPECT_EQ(copy.getShaderTemplate()->m_matType, GFX_MAT_GLOW);
    }
    // The material gave its reference back earlier, so reaching 0 here is the work of the copy's
    // destructor. Only now may the clean-up free the template.
    EXPECT_EQ(templateRefs("materials/glow.msh"), 0u);
    m_templates.cleanUnusedTemplates(1);
    EXPECT_EQ(m_templates.findTemplate(Path("materials/glow.msh")), nullptr);

    // No template path: the default one, and nothing to give back.
    GFXMaterialSerializable plain;
    plain.onLoaded(nullptr);
    EXPECT_EQ(plain.getShaderTemplate(), &GFXMaterialShader_Template::defaultTpl);
    plain.onUnLoaded(nullptr);
    EXPECT_EQ(m_templates.getTemplateCount(), 0u);
    // Callers may hand release() the default template or null without checking first. acquire()
    // gives null for an empty path; falling back to the default is left to the material.
    GFXMaterialShaderManager::instance().release(&GFXMaterialShader_Template::defaultTpl);
    GFXMaterialShaderManager::instance().release(nullptr);
    EXPECT_EQ(GFXMaterialShaderManager::instance().acquire(Path()), nullptr);
}

// ------------------------------------------------------------ shader templates

TEST(GFXMaterialShader_Template, CookedFieldsRoundTripAndBadEnumerationsBecomeDefaults)
{
    LogSilencer quiet;
    GFXMaterialShader_Template tpl;
    tpl.m_flags = 0x11;
    tpl.m_alphaRef = 99;
    tpl.m_matType = GFX_MAT_MULTI_TEXTURE;
    tpl.m_lightingShader = GFX_MAT_SHADER_LIGHT_LAYERED;
    tpl.m_blendMode = GFX_BLEND_SCREEN;
    tpl.m_blendLayer[2] = GFX_BLEND_MUL;
    tpl.m_matParams.m_fparams[3] = 2.5f;
    tpl.m_matParams.m_vparams[0].w = 4.0f;
    tpl.m_layer[1].m_enabled = 1;
    tpl.m_layer[1].m_texAdressingModeV = GFX_TEXADRESSMODE_CLAMP;
    tpl.m_layer[1].m_TextureUsage = GFX_TEXTURE_USAGE_RGB_ONLY;
    UVModifier spin;
    spin.m_rotation = 1.0f;
    spin.m_animRotation = 1;
    tpl.m_layer[1].m_UVModifiers.push_back(spin);
    GFXMatAnimImpostor frame;
    frame.m_AnimIndex = 6;
    frame.m_animAABB.m_Max = Vec2d(2.0f, 3.0f);
    tpl.m_animImpostor.push_back(frame);

    const std::vector<u8> bytes = writeTemplate(tpl);
    // Version word, class id, then m_flags and the seven render fields; one
    // 56-byte impostor after its count, then the material type.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(QANTest::getU32(bytes, 4), GFXMaterialShader_Template::GetClassCRCStatic());
    EXPECT_EQ(QANTest::getU32(bytes, 8), 0x11u);
    // Words are counted from m_flags at offset 8, so the alpha reference is word 5 at offset 28,
    // and the impostor count checked next is word 8 at offset 40.
    EXPECT_EQ(QANTest::getU32(bytes, 8 + 5 * 4), 99u);
    EXPECT_EQ(QANTest::getU32(bytes, 8 + 8 * 4), 1u);
    // Two header words, nine words up to and including the impostor count, and one impostor: 8 +
    // 36 + 56 = 100. A change in the size of an impostor moves this and each later offset.
    const size_t matType = 8 + 9 * 4 + 56;
    EXPECT_EQ(QANTest::getU32(bytes, matType), u32(GFX_MAT_MULTI_TEXTURE));
    // Lighting, 36 bytes of parameters, then the blend mode.
    const size_t blendMode = matType + 4 + 4 + 36;
    EXPECT_EQ(QANTest::getU32(bytes, blendMode), u32(GFX_BLEND_SCREEN));
    // Layer 0: enabled, addressing U and V, filtering, colour, usage, no modifiers.
    const size_t layer1 = blendMode + 4 + (4 * 4 + 16 + 4 + 4) + 4;
    // Blend mode at 144, plus its 4 bytes, 40 bytes of layer 0 and the 4 bytes of blend layer 0
    // put layer 1 at 192. Inside a layer, the V addressing is at 8, the usage at 32 and the
    // modifier count at 36.
    EXPECT_EQ(QANTest::getU32(bytes, layer1), 1u);
    EXPECT_EQ(QANTest::getU32(bytes, layer1 + 8), u32(GFX_TEXADRESSMODE_CLAMP));
    EXPECT_EQ(QANTest::getU32(bytes, layer1 + 32), u32(GFX_TEXTURE_USAGE_RGB_ONLY));
    EXPECT_EQ(QANTest::getU32(bytes, layer1 + 36), 1u);

    // The caller owns the object that comes back and has to end it with destroyTemplate(), as is
    // done after the checks.
    TemplateObj* read = TemplateDatabase::readTemplateBinary(
        bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<GFXMaterialShader_Template>());
    ASSERT_NE(read, nullptr);
    auto* copy = static_cast<GFXMaterialShader_Template*>(read);
    EXPECT_EQ(copy->m_blendMode, GFX_BLEND_SCREEN);
    // This field is not in the stream; it is filled from m_enabled during the load.
    EXPECT_EQ(copy->m_layer[1].m_initialEnabled, 1);
    EXPECT_EQ(copy->m_layer[1].m_UVModifiers.size(), 1u);
    EXPECT_EQ(copy->m_animImpostor[0].m_animAABB.m_Max.m_y, 3.0f);
    EXPECT_EQ(writeTemplate(*copy), bytes);
    TemplateDatabase::destroyTemplate(read);

    // Values outside their enumerations read as the defaults.
    const struct
    {
        // Each row breaks one word in a fresh copy of the bytes: the blend mode, the material
        // type, the V addressing and usage of layer 1, and blend layer 0, which starts right after
        // the 40 bytes of layer 0. The value 0x80000000 is negative when read as a signed number.
        size_t at;
        u32 value;
    } patches[] = {{blendMode, 99}, {matType, 42}, {layer1 + 8, 7}, {layer1 + 32, 12},
                   {blendMode + 4 + (4 * 4 + 16 + 4 + 4), 0x80000000u}};
    for (const auto& patch : patches)
    {
        std::vector<u8> bad = bytes;
        QANTest::putU32(bad, patch.at, patch.value);
        TemplateObj* t = TemplateDatabase::readTemplateBinary(
            bad.data(), u32(bad.size()), TemplateDatabase::classInfoOf<GFXMaterialShader_Template>());
        ASSERT_NE(t, nullptr) << patch.at;
        const auto* checked = static_cast<GFXMaterialShader_Template*>(t);
        // Casting to u32 turns a negative value into a very large one, so a single upper bound
        // covers both ends of the range.
        EXPECT_LT(u32(checked->m_blendMode), u32(GFX_BLEND_NUMBER));
        EXPECT_LE(u32(checked->m_matType), u32(GFX_MAT_CAM_FEED));
        EXPECT_LT(u32(checked->m_layer[1].m_texAdressingModeV), u32(GFX_TEXADRESSMODE_COUNT));
        EXPECT_LE(u32(checked->m_layer[1].m_TextureUsage), u32(GFX_TEXTURE_USAGE_RGB_ONLY));
        EXPECT_LT(u32(checked->m_blendLayer[0]), u32(GFX_BLEND_NUMBER));
        TemplateDatabase::destroyTemplate(t);
    }
    // The loop only shows that values end up in range; this pins the replacement itself, with 99
    // read as alpha blending.
    std::vector<u8> bad = bytes;
    QANTest::putU32(bad, blendMode, 99);
    TemplateObj* t = TemplateDatabase::readTemplateBinary(
        bad.data(), u32(bad.size()), TemplateDatabase::classInfoOf<GFXMaterialShader_Template>());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<GFXMaterialShader_Template*>(t)->m_blendMode, GFX_BLEND_ALPHA);
    TemplateDatabase::destroyTemplate(t);

    // Without impostors the material type follows their count directly.
    GFXMaterialShader_Template plain;
    plain.m_matType = GFX_MAT_PATCH;
    const std::vector<u8> plainBytes = writeTemplate(plain);
    // With a count of 0 at offset 40 no impostor bytes follow, so the type moves from offset 100
    // to 44.
    EXPECT_EQ(QANTest::getU32(plainBytes, 8 + 8 * 4), 0u);
    EXPECT_EQ(QANTest::getU32(plainBytes, 8 + 9 * 4), u32(GFX_MAT_PATCH));
}

TEST(MaterialLayer, LoadFlagCopiesTheEnabledFlag)
{
    MaterialLayer layer;
    layer.m_enabled = 1;
    // The size expected below, 16 + 16 + 4 + 4 = 40 bytes, is the layer size on which the template
    // offsets above are built.
    const std::vector<u8> bytes = DisplayTest::cook(layer);
    // Enabled, two addressing modes, filtering, a colour, the usage and an
    // empty modifier list.
    EXPECT_EQ(bytes.size(), 4u * 4 + 16 + 4 + 4);
    MaterialLayer loaded;
    ASSERT_TRUE(DisplayTest::uncook(bytes, loaded));
    EXPECT_EQ(loaded.m_initialEnabled, 1);

    std::vector<u8> stream = {0, 0, 0, 1};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    ArchiveMemory archive(stream.data(), u32(stream.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    MaterialLayer plain;
    // With flags of 0 the stored field is read but not copied, so m_initialEnabled keeps its 0
    // although the layer is enabled.
    plain.Serialize(&reader, 0);
    EXPECT_EQ(plain.m_enabled, 1);
    EXPECT_EQ(plain.m_initialEnabled, 0);
}

// ------------------------------------------------------------ UV modifiers

TEST(UVModifier, RotateThenScaleThenMove)
{
    const f32 pi = 3.14159265f;
    // Tried at 3 seconds, to show that time has no effect as long as no animation flag is set.
    UVModifier identity;
    UVModifier quarter;
    // The turn is about the texture centre (0.5, 0.5). The corner (0, 0) lies at (-0.5, -0.5) from
    // it, turns to (0.5, -0.5) and so ends at (1, 0).
    quarter.m_rotation = pi / 2.0f;
    UVModifier twice;
    // Scaling also works from the centre: (1, 1) lies 0.5 away on both axes, doubles to 1 and ends
    // at (1.5, 1.5), while the centre itself does not move.
    twice.m_scaleU = 2.0f;
    twice.m_scaleV = 2.0f;
    UVModifier sliding;
    sliding.m_translationU = 0.25f;
    sliding.m_translationV = 0.5f;
    sliding.m_animTranslationU = 1;
    const struct
    {
        const char* name;
        const UVModifier* modifier;
        f32 time;
        Vec2d in;
        Vec2d out;
    } rows[] = {
        {"identity", &identity, 3.0f, Vec2d(0.3f, 0.7f), Vec2d(0.3f, 0.7f)},
        {"quarter turn (0, 0)", &quarter, 0.0f, Vec2d(0.0f, 0.0f), Vec2d(1.0f, 0.0f)},
        {"quarter turn (1, 0)", &quarter, 0.0f, Vec2d(1.0f, 0.0f), Vec2d(1.0f, 1.0f)},
        {"scale centre", &twice, 0.0f, Vec2d(0.5f, 0.5f), Vec2d(0.5f, 0.5f)},
        {"scale (1, 1)", &twice, 0.0f, Vec2d(1.0f, 1.0f), Vec2d(1.5f, 1.5f)},
        // U moves 0.25 a second; V is not animated and moves its 0.5 once.
        {"slide at 2 s", &sliding, 2.0f, Vec2d(0.0f, 0.0f), Vec2d(0.5f, 0.5f)},
        {"slide at 0 s", &sliding, 0.0f, Vec2d(0.0f, 0.0f), Vec2d(0.0f, 0.5f)},
    };
    for (const auto& row : rows)
    {
        Matrix44 m;
        row.modifier->computeUVTransform(&m, row.time);
        const Vec2d got = apply(m, row.in.m_x, row.in.m_y);
        EXPECT_NEAR(got.m_x, row.out.m_x, 1e-5f) << row.name;
        EXPECT_NEAR(got.m_y, row.out.m_y, 1e-5f) << row.name;
    }

    // An animated rotation repeats every 2 pi seconds at one radian a second.
    UVModifier spin;
    spin.m_rotation = 1.0f;
    spin.m_animRotation = 1;
    Matrix44 at1;
    Matrix44 atLater;
    spin.computeUVTransform(&at1, 1.0f);
    spin.computeUVTransform(&atLater, 2.0f * pi + 1.0f);
    const Vec2d a = apply(at1, 0.9f, 0.2f);
    const Vec2d b = apply(atLater, 0.9f, 0.2f);
    // The tolerance is wider than above because an angle of 2 pi + 1, about 7.28, carries more
    // float rounding than an angle of 1.
    EXPECT_NEAR(a.m_x, b.m_x, 1e-4f);
    EXPECT_NEAR(a.m_y, b.m_y, 1e-4f);

    // A layer applies its modifiers in list order: turned, (0, 0) goes to
    // (1, 0) and moves on to (2, 0); moved first, it goes to (1, 0) and
    // turns to (1, 1).
    MaterialLayer layer;
    Matrix44 m;
    // A layer without modifiers must yield the identity and so leave the coordinates as they are.
    layer.computeUVTransform(&m, 0.0f);
    EXPECT_EQ(m, Matrix44::identity());
    UVModifier move;
    move.m_translationU = 1.0f;
    layer.m_UVModifiers.push_back(quarter);
    layer.m_UVModifiers.push_back(move);
    layer.computeUVTransform(&m, 0.0f);
    Vec2d got = apply(m, 0.0f, 0.0f);
    EXPECT_NEAR(got.m_x, 2.0f, 1e-5f);
    EXPECT_NEAR(got.m_y, 0.0f, 1e-5f);
    layer.m_UVModifiers.clear();
    layer.m_UVModifiers.push_back(move);
    layer.m_UVModifiers.push_back(quarter);
    layer.computeUVTransform(&m, 0.0f);
    got = apply(m, 0.0f, 0.0f);
    EXPECT_NEAR(got.m_x, 1.0f, 1e-5f);
    EXPECT_NEAR(got.m_y, 1.0f, 1e-5f);
}
