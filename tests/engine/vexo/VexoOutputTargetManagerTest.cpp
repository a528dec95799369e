// The display side of the video channels on real materials and texture
// resources: which component's material carries a channel's texture, how
// long a channel's target lives, alpha, and the framing of the picture with
// its cutout layer.

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/vexo/VexoOutputTargetManager.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

class VexoOutputTargetTest : public ::testing::Test
{
protected:
    void SetUp() override { Texture::registerResourceClass(); }
    void TearDown() override
    {
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    ResourceID texture(const char* path) { return m_resources.newResourceFromURI(ResourceType_Texture, URI(Path(path))); }
    static u32 clients(const ResourceID& id) { return id.getResource()->getLogicClients(); }

    // A component on `channel` whose material's layers 0 to 2 hold
    // `modifiers` UV modifiers each.
    static void prepare(VexoTextureGraphicComponent& component, const char* channel, u32 modifiers = 0)
    {
        component.m_channelID = channel;
        GFX_MATERIAL material;
        for (int layer = 0; layer < 3; ++layer)
            material.getLayer(layer).m_UVModifiers.resize(modifiers);
        component.setMaterial(material);
    }
    static const ResourceID& slot(const VexoTextureGraphicComponent& component, TextureSetSubID id)
    {
        return component.getMaterial()->getTextureResID(id);
    }
    // Whether the component shows `shown` in both video slots.
    static void expectShows(const VexoTextureGraphicComponent& component, const ResourceID& shown)
    {
        EXPECT_EQ(slot(component, TEXSET_ID_DIFFUSE), shown);
        EXPECT_EQ(slot(component, TEXSET_ID_DIFFUSE_2), shown);
    }

    ResourceManager m_resources;
};

TEST_F(VexoOutputTargetTest, TheActiveComponentShowsTheBoundTextureEvenWhenBoundBeforeItCame)
{
    VexoOutputTargetManager targets;
    const StringID main("MainChannel");
    const ResourceID video = texture("video/main.tga");
    const ResourceID other = texture("video/other.tga");
    const u32 baseClients = clients(video);

    // Bound before any component: the binding makes the target.
    targets.bindToOutputTarget(main, video);
    VexoOutputTargetManager::OutputTarget* target = targets.getOutputTarget(main);
    ASSERT_NE(target, nullptr);
    for (TextureSetSubID id : {TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE_2, TEXSET_ID_DIFFUSE_3, TEXSET_ID_DIFFUSE_4})
        EXPECT_EQ(target->m_activeEntry.m_boundTextures[id], video);
    EXPECT_FALSE(target->m_activeEntry.m_boundTextures[TEXSET_ID_NORMAL].isValid());
    EXPECT_EQ(clients(video), baseClients); // the binding holds no reference

    VexoTextureGraphicComponent first, second, elsewhere;
    prepare(first, "MainChannel");
    prepare(second, "MainChannel");
    prepare(elsewhere, "Preview0");
    for (VexoTextureGraphicComponent* component : {&first, &second, &elsewhere})
        targets.registerOutputTarget(component);
    targets.registerOutputTarget(&first); // joins once
    ASSERT_EQ(targets.getOutputTargets().size(), 2u);
    EXPECT_EQ(target->m_graphicComponents.size(), 2u);
    expectShows(first, ResourceID::Invalid); // registered is not shown

    targets.activateOutputTarget(&first);
    expectShows(first, video);
    expectShows(second, ResourceID::Invalid);
    EXPECT_EQ(clients(video), baseClients + 2); // one per filled slot

    // The second one takes the video from the first.
    targets.activateOutputTarget(&second);
    expectShows(first, ResourceID::Invalid);
    expectShows(second, video);
    targets.deactivateOutputTarget(&first); // not the active one: nothing
    expectShows(second, video);
    EXPECT_EQ(target->m_activeEntry.m_graphicComp, &second);

    // A new binding reaches the active component at once; unbinding empties it.
    targets.bindToOutputTarget(main, other);
    expectShows(second, other);
    EXPECT_EQ(clients(video), baseClients);
    targets.unbindOutputTarget(main);
    expectShows(second, ResourceID::Invalid);
    EXPECT_FALSE(target->m_activeEntry.m_boundTextures[TEXSET_ID_DIFFUSE_4].isValid());
    expectShows(elsewhere, ResourceID::Invalid); // other channels never see it

    targets.bindToOutputTarget(main, video);
    targets.deactivateOutputTarget(&second);
    expectShows(second, ResourceID::Invalid);
    EXPECT_EQ(target->m_activeEntry.m_graphicComp, nullptr);
    EXPECT_EQ(clients(video), baseClients);

    // A component outside the target cannot become active.
    VexoTextureGraphicComponent stray;
    prepare(stray, "MainChannel");
    targets.activateOutputTarget(&stray);
    EXPECT_EQ(target->m_activeEntry.m_graphicComp, nullptr);
    expectShows(stray, ResourceID::Invalid);
}

TEST_F(VexoOutputTargetTest, ATargetLivesWhileAComponentOrABoundTextureKeepsIt)
{
    VexoOutputTargetManager targets;
    const StringID main("MainChannel");
    const ResourceID video = texture("video/main.tga");
    const u32 baseClients = clients(video);
    VexoTextureGraphicComponent shown;
    prepare(shown, "MainChannel");

    // Calls on a channel without a target make none.
    targets.unbindOutputTarget(main);
    targets.deactivateOutputTarget(&shown);
    targets.activateOutputTarget(&shown);
    targets.unregisterOutputTarget(&shown);
    targets.setAlpha(main, 0.5f);
    targets.setOffsetAndScale(main, Vec2d(1.0f, 1.0f), 1.0f, 1.0f);
    EXPECT_EQ(targets.getOutputTarget(main), nullptr);
    EXPECT_FLOAT_EQ(shown.m_alpha, 1.0f);

    // Unregistering the last (active) component with the texture still
    // bound empties its material and keeps the target for the next one.
    targets.registerOutputTarget(&shown);
    targets.bindToOutputTarget(main, video);
    targets.activateOutputTarget(&shown);
    expectShows(shown, video);
    targets.unregisterOutputTarget(&shown);
    expectShows(shown, ResourceID::Invalid);
    EXPECT_EQ(clients(video), baseClients);
    VexoOutputTargetManager::OutputTarget* target = targets.getOutputTarget(main);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->m_graphicComponents.empty());
    EXPECT_EQ(target->m_activeEntry.m_graphicComp, nullptr);

    // Once nothing is bound, the last component leaving ends the target.
    targets.registerOutputTarget(&shown);
    targets.unbindOutputTarget(main);
    EXPECT_EQ(targets.getOutputTarget(main), target); // unbinding alone keeps it
    targets.unregisterOutputTarget(&shown);
    EXPECT_EQ(targets.getOutputTarget(main), nullptr);
    VexoOutputTargetManager::OutputTarget* made = targets.getOrCreateOutputTarget(main);
    EXPECT_EQ(targets.getOutputTarget(main), made);
    EXPECT_EQ(targets.getOrCreateOutputTarget(main), made);
    EXPECT_EQ(targets.getOutputTargets().size(), 1u);
}

TEST_F(VexoOutputTargetTest, AlphaReachesEveryComponentOfTheChannelOnly)
{
    VexoOutputTargetManager targets;
    VexoTextureGraphicComponent active, idle, elsewhere;
    prepare(active, "Preview1");
    prepare(idle, "Preview1");
    prepare(elsewhere, "Preview2");
    for (VexoTextureGraphicComponent* component : {&active, &idle, &elsewhere})
        targets.registerOutputTarget(component);
    targets.activateOutputTarget(&active);
    targets.setAlpha(StringID("Preview1"), 0.25f);
    EXPECT_FLOAT_EQ(active.m_alpha, 0.25f);
    EXPECT_FLOAT_EQ(idle.m_alpha, 0.25f);
    EXPECT_FLOAT_EQ(elsewhere.m_alpha, 1.0f);
}

TEST_F(VexoOutputTargetTest, OffsetAndScaleFrameTheVideoLayersAndTheCutoutMask)
{
    struct Case
    {
        Vec2d offset;
        f32 scale;
        f32 ratio;
        f32 scaleOffsetU, scaleUV, translationU, translationV;
    };
    const Case cases[] = {
        // Scale 1 on a quad of the picture's shape: only the negated offset.
        {Vec2d(0.25f, -0.125f), 1.0f, 1.0f, 0.0f, 1.0f, -0.25f, 0.125f},
        // Twice the zoom on a quad twice as wide.
        {Vec2d(0.5f, 0.25f), 2.0f, 2.0f, 0.25f, 0.5f, -0.125f, -0.125f},
        {Vec2d(0.0f, 0.0f), 0.5f, 0.75f, 0.5f - 0.5f / 0.75f, 2.0f, 0.0f, 0.0f},
    };
    const ResourceID mask = [&] {
        VexoOutputTargetManager first(Path("enginedata/textures/cutoutmask.tga"));
        const ResourceID id = VexoOutputTargetManager::getCutoutMaskResourceId();
        EXPECT_TRUE(id.isValid());
        // Later managers share the first one's mask.
        VexoOutputTargetManager second(Path("elsewhere/mask.tga"));
        EXPECT_EQ(VexoOutputTargetManager::getCutoutMaskResourceId(), id);
        EXPECT_EQ(clients(id), 1u);
        return id;
    }();
    EXPECT_NE(mask.getResource(), nullptr);
    EXPECT_FALSE(VexoOutputTargetManager::getCutoutMaskResourceId().isValid()); // the last one let it go

    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " ratio " << c.ratio);
        VexoOutputTargetManager targets(Path("enginedata/textures/cutoutmask.tga"));
        const ResourceID cutout = VexoOutputTargetManager::getCutoutMaskResourceId();
        VexoTextureGraphicComponent framed, plain;
        prepare(framed, "MainChannel", 3);
        prepare(plain, "MainChannel", 2);
        targets.registerOutputTarget(&framed);
        targets.registerOutputTarget(&plain);
        targets.setOffsetAndScale(StringID("MainChannel"), c.offset, c.scale, c.ratio);

        const GFX_MATERIAL& material = *framed.getMaterial();
        for (int index = 0; index < 3; ++index)
        {
            SCOPED_TRACE(testing::Message() << "layer " << index);
            const MaterialLayer& layer = material.getLayer(index);
            ASSERT_EQ(layer.m_UVModifiers.size(), 3u);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_scaleOffsetU, c.scaleOffsetU);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_scaleOffsetV, 0.0f);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_scaleU, c.scaleUV);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_scaleV, c.scaleUV);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[1].m_translationU, c.translationU);
            EXPECT_FLOAT_EQ(layer.m_UVModifiers[1].m_translationV, c.translationV);
        }
        // The cutout layer: the mask, multiplied in, red as alpha, clamped
        // to the border, unfiltered, white, its own scale on the third step.
        const MaterialLayer& layer = material.getLayer(2);
        EXPECT_EQ(material.getTextureResID(TEXSET_ID_DIFFUSE_3), cutout);
        EXPECT_EQ(material.getBlendLayer(1), GFX_BLEND_MUL);
        EXPECT_EQ(layer.m_enabled, 1);
        EXPECT_EQ(layer.m_texAdressingModeU, GFX_TEXADRESSMODE_BORDER);
        EXPECT_EQ(layer.m_texAdressingModeV, GFX_TEXADRESSMODE_BORDER);
        EXPECT_EQ(layer.m_filtering, 0);
        EXPECT_EQ(layer.m_TextureUsage, GFX_TEXTURE_USAGE_ALPHA_IS_RED);
        EXPECT_EQ(layer.m_color, Color(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[2].m_scaleU, 97.0f / 192.0f);
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[2].m_scaleV, 97.0f / 192.0f);
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[2].m_translationU, 0.0f);

        // Layers without framing modifiers keep their mapping; the cutout
        // layer is made whole (three modifiers) even so.
        const GFX_MATERIAL& other = *plain.getMaterial();
        EXPECT_FLOAT_EQ(other.getLayer(0).m_UVModifiers[0].m_scaleU, 1.0f);
        EXPECT_FLOAT_EQ(other.getLayer(1).m_UVModifiers[1].m_translationU, 0.0f);
        ASSERT_EQ(other.getLayer(2).m_UVModifiers.size(), 3u);
        EXPECT_FLOAT_EQ(other.getLayer(2).m_UVModifiers[1].m_translationV, c.translationV);
    }

    // Without a mask the cutout layer stays off.
    VexoOutputTargetManager unmasked;
    VexoTextureGraphicComponent framed;
    prepare(framed, "MainChannel", 3);
    unmasked.registerOutputTarget(&framed);
    unmasked.setOffsetAndScale(StringID("MainChannel"), Vec2d(0.5f, 0.5f), 1.0f, 1.0f);
    EXPECT_EQ(framed.getMaterial()->getLayer(2).m_enabled, 0);
    EXPECT_FALSE(framed.getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE_3).isValid());
    EXPECT_FLOAT_EQ(framed.getMaterial()->getLayer(0).m_UVModifiers[1].m_translationU, -0.5f);
}

TEST_F(VexoOutputTargetTest, TheComponentJoinsAndShowsItsChannelThroughTheAdapter)
{
    VexoAdapter adapter; // the managers, without starting the library
    VexoOutputTargetManager& targets = *adapter.getOutputTargetManager();

    // The channel: the instance's, else the template's, else the main one.
    VexoTextureGraphicComponent_Template preview;
    preview.m_channelID = "Preview3";
    preview.m_autoActivate = 1;
    VexoTextureGraphicComponent_Template main;
    struct Case
    {
        const VexoTextureGraphicComponent_Template* tpl;
        const char* instance;
        const char* expected;
    };
    for (const Case& c : {Case{nullptr, "", "MainChannel"}, Case{&preview, "", "Preview3"},
                          Case{&preview, "Preview0", "Preview0"}, Case{&main, "", "MainChannel"}})
    {
        VexoTextureGraphicComponent component;
        component.setTemplate(c.tpl);
        component.m_channelID = c.instance;
        EXPECT_EQ(component.getChannelID(), StringID(c.expected)) << c.expected;
    }

    const ResourceID video = texture("video/preview.tga");
    VexoTextureGraphicComponent* menu = static_cast<VexoTextureGraphicComponent*>(preview.createComponent());
    ASSERT_NE(menu, nullptr);
    menu->setTemplate(&preview);
    menu->setMaterial(GFX_MATERIAL());
    menu->onFinalizeLoad();
    VexoOutputTargetManager::OutputTarget* target = targets.getOutputTarget(StringID("Preview3"));
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->m_graphicComponents.size(), 1u);
    EXPECT_EQ(target->m_graphicComponents[0], menu);

    // Auto-activation follows the actor.
    targets.bindToOutputTarget(StringID("Preview3"), video);
    menu->onBecomeActive();
    expectShows(*menu, video);
    menu->onBecomeInactive();
    expectShows(*menu, ResourceID::Invalid);
    menu->onBecomeActive();
    adapter.setOuptTargetAlpha(StringID("Preview3"), 0.5f);
    EXPECT_FLOAT_EQ(menu->m_alpha, 0.5f);

    // Destruction leaves the target; the bound texture keeps it.
    menu->onStartDestroy();
    expectShows(*menu, ResourceID::Invalid);
    EXPECT_TRUE(target->m_graphicComponents.empty());
    deleteCategory(menu);

    // Without auto-activation the actor's activity changes nothing.
    VexoTextureGraphicComponent manual;
    manual.setTemplate(&main);
    manual.setMaterial(GFX_MATERIAL());
    manual.onFinalizeLoad();
    targets.bindToOutputTarget(StringID("MainChannel"), video);
    manual.onBecomeActive();
    expectShows(manual, ResourceID::Invalid);
    adapter.activateOutputTarget(&manual);
    expectShows(manual, video);
    // Deleted while still registered: the target lets go of it.
    {
        VexoTextureGraphicComponent transient;
        transient.m_channelID = "MainChannel";
        transient.onFinalizeLoad();
    }
    EXPECT_EQ(targets.getOutputTarget(StringID("MainChannel"))->m_graphicComponents.size(), 1u);
    manual.onStartDestroy();
}

} // namespace
