// Components that put textures made at run time into a material: the
// texture patcher (a named texture into the layers' diffuse slots) and the
// camera surface (the camera adapter's image).

#include "engine/actors/ActorTestSupport.h"

#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/CamAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/CameraGraphicComponent.h"
#include "engine/actors/components/TexturePatcherComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// Adds a resource manager to the actor fixture and keeps track of the textures a test makes, so
// that test bodies need not release them.
class RunTimeTextures : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        QANTest::ActorFixture::SetUp();
        Texture::registerResourceClass();
    }
    void TearDown() override
    {
        // The textures are released first, while the creators are still registered and the base
        // fixture is still up. The creators are registered statically and would otherwise carry
        // over into later tests.
        for (Resource* made : m_made)
            m_resources.releaseEmptyResource(made);
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        QANTest::ActorFixture::TearDown();
    }
    // A texture made at run time under that name, as a video channel makes
    // its picture.
    ResourceID make(const char* name)
    {
        // The resource has a name but no file behind it. The pointer is kept for TearDown, and the
        // returned ID is what the tests compare with material slots.
        Resource* made = m_resources.newEmptyResource(ResourceType_Texture, URI(Path(name)));
        m_made.push_back(made);
        return ResourceID(made);
    }
    // Takes a plain number so that a test can loop over all the texture slots.
    static ResourceID slot(const MaterialGraphicComponent& component, u32 id)
    {
        return component.getMaterial()->getTextureResID(TextureSetSubID(id));
    }

    ResourceManager m_resources;
    std::vector<Resource*> m_made;
};

// The patcher looks its textures up by path during Update, so a texture may appear after the
// component was set up. Path n belongs to getPatched(n - 1).
TEST_F(RunTimeTextures, ThePatcherPutsANamedTextureOnceItExistsAndAgainAfterAnUnload)
{
    QANTest::ActorPtr actor = QANTest::newActor("patched");
    // A subclass of the material component counts as the actor's material.
    auto* surface = new (MemoryId::mId_Serialization) CameraGraphicComponent();
    actor->AddComponent(surface, 0);
    surface->setMaterial(GFX_MATERIAL());
    auto* patcher = new (MemoryId::mId_Serialization) TexturePatcherComponent();
    actor->AddComponent(patcher, 0);
    // Paths 1 and 3 name the same texture, path 2 stays unset, and path 4 names one that is never
    // made. Together they show that each slot is handled on its own.
    patcher->m_diffusePath1 = Path("VexoTextureDyn/Preview1");
    patcher->m_diffusePath3 = Path("VexoTextureDyn/Preview1");
    patcher->m_diffusePath4 = Path("VexoTextureDyn/Never");

    // Updating before the textures exist must leave the slots empty and must not stop later
    // updates from trying again.
    patcher->Update(0.0f);
    for (u32 id = 0; id < TEXSET_ID_COUNT; ++id)
        EXPECT_FALSE(slot(*surface, id).isValid()) << "nothing made yet, slot " << id;

    const ResourceID picture = make("VexoTextureDyn/Preview1");
    // With a second texture present, a correct slot shows that the path picked the texture, not
    // merely that one existed.
    const ResourceID other = make("VexoTextureDyn/Preview2");
    ASSERT_TRUE(picture.isValid());
    ASSERT_NE(picture, other);
    // Each pass: which slots hold the picture afterwards.
    struct Pass
    {
        const char* what;
        bool unload;
        bool patched;
    };
    // The order matters. The unload has to follow a successful patch, the next update must patch
    // again from nothing, and the last one checks that repeating it changes nothing.
    for (const Pass& pass : {Pass{"first update", false, true}, Pass{"unloaded", true, false},
                             Pass{"next update", false, true}, Pass{"again", false, true}})
    {
        SCOPED_TRACE(pass.what);
        if (pass.unload)
            patcher->onUnloadResources();
        else
            patcher->Update(0.0f);
        // After an unload both the material slot and the patcher's own record must be empty; a
        // record left behind would disagree with the material.
        const ResourceID expected = pass.patched ? picture : ResourceID::Invalid;
        EXPECT_EQ(slot(*surface, TEXSET_ID_DIFFUSE), expected);
        EXPECT_EQ(slot(*surface, TEXSET_ID_DIFFUSE_3), expected);
        EXPECT_EQ(patcher->getPatched(0), expected);
        EXPECT_EQ(patcher->getPatched(2), expected);
        EXPECT_FALSE(slot(*surface, TEXSET_ID_DIFFUSE_2).isValid()) << "no second path";
        EXPECT_FALSE(slot(*surface, TEXSET_ID_DIFFUSE_4).isValid()) << "its texture never exists";
        EXPECT_FALSE(patcher->getPatched(3).isValid());
    }

    // Without a material component the texture is found and nothing patched.
    QANTest::ActorPtr bare = QANTest::newActor("bare");
    auto* lone = new (MemoryId::mId_Serialization) TexturePatcherComponent();
    bare->AddComponent(lone, 0);
    lone->m_diffusePath2 = Path("VexoTextureDyn/Preview2");
    lone->Update(0.0f);
    EXPECT_EQ(lone->getPatched(1), other);
    // Unloading clears the patcher's record even with no material to restore.
    lone->onUnloadResources();
    EXPECT_FALSE(lone->getPatched(1).isValid());
}

// A camera adapter with a fixed image, counting its starts and stops.
class FixedImageCamera : public CamAdapter
{
public:
    ResourceID getCameraTexture() const override { return m_image; }

    ResourceID m_image;
    int m_starts = 0;
    int m_stops = 0;

protected:
    // These hooks are called by the base class and only count, so the test can tell one start from
    // two when a surface is activated twice.
    void startCamera() override { ++m_starts; }
    void stopCamera() override { ++m_stops; }
};

// Runs the same life cycle with and without an adapter. Without one, the surface keeps the texture
// it was given and never counts as a camera user.
TEST_F(RunTimeTextures, TheCameraSurfaceShowsTheCameraOnlyWhereThereIsOne)
{
    const ResourceID still = make("textures/still.tga");
    const ResourceID live = make("camera/live");
    FixedImageCamera camera;
    camera.m_image = live;
    // The adapter is a global pointer and the camera is a local object, so the old value must be
    // put back before the camera goes out of scope.
    CamAdapter* const saved = Singletons::get()->m_CamAdapter;
    // The round without a camera has to come first: both rounds share the counters, and the first
    // expects them still at zero.
    for (const bool withCamera : {false, true})
    {
        SCOPED_TRACE(withCamera ? "camera adapter" : "no camera adapter");
        Singletons::get()->m_CamAdapter = withCamera ? &camera : nullptr;
        QANTest::ActorPtr actor = QANTest::newActor("camera");
        auto* surface = new (MemoryId::mId_Serialization) CameraGraphicComponent();
        actor->AddComponent(surface, 0);
        surface->setMaterial(GFX_MATERIAL());
        // The still image gives the slot a known content, so the update either visibly replaces it
        // or visibly leaves it.
        surface->setTexture(still);
        EXPECT_STREQ(surface->getName(), "CameraGraphicComponent");

        surface->onBecomeActive();
        surface->onBecomeActive(); // counted once
        EXPECT_EQ(camera.getNumClients(), withCamera ? 1u : 0u);
        EXPECT_EQ(surface->isCameraUser(), withCamera);
        surface->Update(0.0f);
        EXPECT_EQ(slot(*surface, TEXSET_ID_DIFFUSE), withCamera ? live : still);

        // A single deactivation undoes both activations, which would fail if the surface had
        // registered twice.
        surface->onBecomeInactive();
        EXPECT_EQ(camera.getNumClients(), 0u);
        EXPECT_EQ(camera.m_starts, withCamera ? 1 : 0);
        EXPECT_EQ(camera.m_stops, withCamera ? 1 : 0);
        surface->onUnloadResources();
        EXPECT_FALSE(slot(*surface, TEXSET_ID_DIFFUSE).isValid());

        // Destroyed while in use: the camera is let go of.
        surface->onBecomeActive();
        // No deactivation comes first, so dropping the client is left to the destruction itself.
        // The start and stop counts were checked earlier because this second activation may change
        // them.
        actor.reset();
        EXPECT_EQ(camera.getNumClients(), 0u);
    }
    Singletons::get()->m_CamAdapter = saved;
}

} // namespace
