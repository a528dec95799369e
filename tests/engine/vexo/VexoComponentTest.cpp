// The video components of a scene and the conductor: the parameters of the
// scene's video are published once per root scene, and only their owner takes
// them back.

#include "engine/actors/ActorTestSupport.h"
#include "engine/scene/SceneTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/vexo/VexoOutputTargetManager.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/musicband/LegacyBrick.h"
#include "engine/sound/SoundManager.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "DataCook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Builds a world whose root scene holds hand-made actors, each carrying one video component or one
// video surface, and drives their load, play and destroy calls directly. Components are never
// handed the conductor; the tests read from it, under the root scene's reference, what loading put
// there and destruction took away. Surface tests also bind a texture to a channel and read the
// material to see who shows it. Finalizing comes first, brick or play calls follow, and
// onStartDestroy must run before the objects are deleted if a test is to see them withdrawn.
class VexoComponentScene : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        QANSceneTest::SceneFixture::SetUp();
        m_world = makeWorld("maps/dance.isc");
    }
    // The components were given raw pointers to the actors, so they go first; the actors point
    // into the world's root scene, so they go before the base fixture is torn down.
    void TearDown() override
    {
        m_surfaces.clear();
        m_components.clear();
        m_actors.clear();
        QANSceneTest::SceneFixture::TearDown();
    }
    // Stops short of onFinalizeLoad, unlike addSurface, so that a test decides in which order its
    // components publish. The returned pointer belongs to m_components and is good until that
    // vector is cleared.
    VexoComponent* addComponent(const VexoComponent_Template& tpl)
    {
        m_actors.emplace_back(QANTest::newActor(("v" + std::to_string(m_actors.size())).c_str()));
        m_actors.back()->setScene(m_world->getRootScene());
        m_components.push_back(std::make_unique<VexoComponent>());
        VexoComponent* component = m_components.back().get();
        component->setActor(m_actors.back().get());
        component->setTemplate(&tpl);
        return component;
    }

    // The instance's channel has to be set before onFinalizeLoad, because loading offers the
    // surface to the conductor under the track of the channel it has at that moment. An empty
    // `channel` leaves the choice to the template.
    VexoTextureGraphicComponent* addSurface(const VexoTextureGraphicComponent_Template& tpl, const char* channel = "")
    {
        m_actors.emplace_back(QANTest::newActor(("s" + std::to_string(m_actors.size())).c_str()));
        m_actors.back()->setScene(m_world->getRootScene());
        m_surfaces.push_back(std::make_unique<VexoTextureGraphicComponent>());
        VexoTextureGraphicComponent* surface = m_surfaces.back().get();
        surface->setActor(m_actors.back().get());
        surface->setTemplate(&tpl);
        surface->m_channelID = channel;
        surface->onFinalizeLoad();
        return surface;
    }
    // The key under which the conductor files both scene data and brick providers in these tests.
    ObjectRef root() const { return m_world->getRootScene()->getUID(); }

    World* m_world = nullptr;
    Conductor m_conductor;
    // Declared after the conductor and before the components: members are destroyed in reverse
    // order, so even without TearDown the components would go before their actors, and the actors
    // before the conductor.
    std::vector<QANTest::ActorPtr> m_actors;
    std::vector<std::unique_ptr<VexoComponent>> m_components;
    std::vector<std::unique_ptr<VexoTextureGraphicComponent>> m_surfaces;
};

TEST_F(VexoComponentScene, TheFirstVideoOfARootSceneIsPublishedAndOnlyItsOwnerRemovesIt)
{
    VexoComponent_Template dance;
    dance.m_video = Path("world/songs/dance.webm");
    dance.m_autoPlay = 0;
    VexoComponent_Template preview;
    preview.m_channelID = "Preview2";
    VexoComponent* first = addComponent(dance);
    VexoComponent* second = addComponent(preview);
    const ObjectRef root = m_world->getRootScene()->getUID();
    ASSERT_TRUE(root.isValid());
    // The order decides the owner: `first` finds the root scene without parameters and publishes
    // its own, while `second` finds them present and leaves them alone.
    first->onFinalizeLoad();
    second->onFinalizeLoad();
    EXPECT_EQ(first->isPlayRequested(), 0);
    EXPECT_EQ(second->isPlayRequested(), 1);
    EXPECT_EQ(second->getParam().m_channelID, String8("Preview2"));
    const VexoPlayerParam* published = m_conductor.getSceneData<VexoPlayerParam>(root);
    // Comparing addresses shows that the conductor hands out the component's own parameters, not a
    // copy. That is why the owner has to withdraw them before it dies.
    ASSERT_EQ(published, &first->getParam());
    EXPECT_EQ(published->m_videoPath, Path("world/songs/dance.webm"));
    // The dance template sets no channel, so this is the default one.
    EXPECT_EQ(published->m_channelID, String8("MainChannel"));

    // The second one never published: its end leaves the dance video's.
    second->onStartDestroy();
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(root), &first->getParam());
    first->onStartDestroy(); // never prepared: returns at once
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(root), nullptr);
    EXPECT_EQ(first->getClock(), nullptr);
}

// A video surface is the conductor's brick provider for its world's root
// scene under its channel's consumer track.
TEST_F(VexoComponentScene, SurfacesAreOfferedToTheConductorUnderTheirChannelsTrack)
{
    struct Case
    {
        const char* tplChannel;
        const char* instance;
        TrackType track;
    };
    // Each case gives the template's channel, the instance's channel and the expected track. The
    // instance's wins when it isn't empty: template Preview1 with instance MainChannel lands on
    // the main consumer track. SideChannel shares that track with MainChannel.
    for (const Case& c : {Case{"Preview0", "", TrackType_VideoPreviewConsumer0},
                          Case{"Preview2", "", TrackType_VideoPreviewConsumer2},
                          Case{"Preview3", "", TrackType_VideoPreviewConsumer3},
                          Case{"MainChannel", "", TrackType_VideoConsumer}, Case{"SideChannel", "", TrackType_VideoConsumer},
                          Case{"MainChannel", "Preview1", TrackType_VideoPreviewConsumer1},
                          Case{"Preview1", "MainChannel", TrackType_VideoConsumer}})
    {
        SCOPED_TRACE(std::string(c.tplChannel) + "/" + c.instance);
        VexoTextureGraphicComponent_Template tpl;
        tpl.m_channelID = c.tplChannel;
        VexoTextureGraphicComponent* surface = addSurface(tpl, c.instance);
        EXPECT_EQ(surface->getConductorTrack(), c.track);
        // The cast selects the BrickProvider part of the surface, whose address can differ from
        // that of the whole object.
        EXPECT_EQ(m_conductor.getBrickProvider(root(), c.track), static_cast<BrickProvider*>(surface));
        // Several cases use TrackType_VideoConsumer, so each surface must withdraw before the next
        // case asks for that track.
        surface->onStartDestroy();
        EXPECT_EQ(m_conductor.getBrickProvider(root(), c.track), nullptr);
    }
    m_surfaces.clear();

    // Left to its actor (menu previews): no provider at all.
    VexoTextureGraphicComponent_Template own;
    own.m_useConductor = 0;
    addSurface(own);
    EXPECT_EQ(m_conductor.getBrickProvider(root(), TrackType_VideoConsumer), nullptr);
    m_surfaces.clear();
    EXPECT_EQ(m_conductor.getBrickProvider(root(), TrackType_VideoConsumer), nullptr);
}

// The song's bricks switch the surface on the beat: it shows the channel
// from the first start to the stop that matches the last one, a stop too
// many changes nothing, and a second surface of the channel takes the
// picture away from the first.
TEST_F(VexoComponentScene, BrickStartsAndStopsSwitchTheSurface)
{
    // Registers creators that outlive this test's local ResourceManager; the null registrations at
    // the end undo it for the tests that follow.
    Texture::registerResourceClass();
    ResourceManager resources;
    VexoAdapter adapter; // the managers, without starting the library
    const ResourceID video = resources.newResourceFromURI(ResourceType_Texture, URI(Path("video/main.tga")));
    // Bound before any surface exists. The channel keeps the binding, so the first startBrick can
    // fill the material at once.
    adapter.getOutputTargetManager()->bindToOutputTarget(StringID("MainChannel"), video);
    // Expects both diffuse slots to agree, then reports whether they hold a texture. An empty slot
    // reads as an invalid ID, which means the surface is dark.
    const auto shows = [](const VexoTextureGraphicComponent* surface) {
        const ResourceID& diffuse = surface->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE);
        EXPECT_EQ(diffuse, surface->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE_2));
        return diffuse.isValid();
    };

    VexoTextureGraphicComponent_Template tpl;
    VexoTextureGraphicComponent* first = addSurface(tpl);
    VexoTextureGraphicComponent* second = addSurface(tpl);
    EXPECT_EQ(first->m_primitiveParam.m_gfxOccludeInfo, GFX_OCCLUDE_INFO_SMALL_OR_TRANSPARENT)
            << "a video surface is never a large opaque occluder";
    BrickProvider* brick = first;
    // The returned 0 is the brick index passed to the calls below. Preparing alone shows nothing:
    // the surface says it is ready straight away, yet stays dark until startBrick.
    EXPECT_EQ(brick->prepareBrick(MusicScoreType_Gameplay, root(), TrackType_VideoConsumer, 4, 16, nullptr), 0u);
    EXPECT_TRUE(brick->isBrickReady(0) && brick->isBrickSeekFinished(0) && brick->isBrickDiscarded(0));
    EXPECT_FALSE(shows(first));

    struct Step
    {
        bool start;
        u32 count;
        bool shown;
    };
    // The count runs 1, 2, 1, 0, 0, 1. It is unsigned, so the extra stop must hold it at 0 instead
    // of wrapping round; only then does the last start bring it to 1 and light the surface again.
    for (const Step& step : {Step{true, 1, true}, Step{true, 2, true}, Step{false, 1, true}, Step{false, 0, false},
                             Step{false, 0, false}, Step{true, 1, true}})
    {
        SCOPED_TRACE(testing::Message() << (step.start ? "start -> " : "stop -> ") << step.count);
        if (step.start)
            brick->startBrick(0);
        else
            brick->stopBrick(0);
        EXPECT_EQ(first->getStartCount(), step.count);
        EXPECT_EQ(shows(first), step.shown);
    }

    // The first surface still has a start count of 1 here. Losing the picture does not touch its
    // count, so its own stop below still takes it from 1 to 0.
    static_cast<BrickProvider*>(second)->startBrick(0);
    EXPECT_FALSE(shows(first)) << "the second surface took the channel";
    EXPECT_TRUE(shows(second));
    brick->stopBrick(0);
    EXPECT_EQ(first->getStartCount(), 0u);
    EXPECT_TRUE(shows(second)) << "the first one's stop leaves the active one alone";
    // The adapter and the resources are locals that end with this body, before TearDown runs. The
    // surfaces therefore have to leave their channel and be deleted here.
    for (auto& surface : m_surfaces)
        surface->onStartDestroy();
    m_surfaces.clear();
    ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
    ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
    ResourceLoader::registerEmptyImageCreator(nullptr);
}

// The song's block on the gameplay score, as the game mode adds it: its
// legacy brick on the coach's track finds the surface the scene offers and
// switches it on the score's beat, dark before the block's first beat,
// showing the channel to its last, dark again after.
class CoachSurfaceOnTheScore : public VexoComponentScene
{
protected:
    // The sound manager adopts the fake, so the fixture doesn't delete it; m_tracks stays as a
    // plain pointer through which the test sets the beat.
    CoachSurfaceOnTheScore()
    {
        m_tracks = new (MemoryId::mId_AudioEngine) QANTest::FakeMusicTrackManager();
        m_sound.adoptMusicTrackManager(m_tracks);
    }
    SoundManager m_sound;
    QANTest::FakeMusicTrackManager* m_tracks = nullptr;
};

// Follows the whole chain: the metronome's beat is read in Conductor::update, which starts or
// stops the legacy brick, which passes that on to the surface, whose material then gains or loses
// the channel's texture.
TEST_F(CoachSurfaceOnTheScore, TheSongsBrickShowsTheSurfaceOnlyBetweenItsBeats)
{
    constexpr MusicScoreType GP = MusicScoreType_Gameplay;
    Texture::registerResourceClass();
    ResourceManager resources;
    VexoAdapter adapter;
    const ResourceID video = resources.newResourceFromURI(ResourceType_Texture, URI(Path("video/main.tga")));
    adapter.getOutputTargetManager()->bindToOutputTarget(StringID("MainChannel"), video);
    VexoTextureGraphicComponent_Template tpl;
    tpl.m_channelID = "MainChannel";
    const VexoTextureGraphicComponent* coach = addSurface(tpl);
    const auto shows = [&] { return coach->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE) == video; };

    // The score's time: a clock brick the track's metronome names.
    BrickDescriptor always;
    // Far longer than the beats tested, so the clock brick is still running at the last step, beat
    // 30.
    always.m_duration = 1000000;
    always.m_prefetchDuration = 1000000;
    QANTest::LoggingBrick* clock = m_conductor.addBrick<QANTest::LoggingBrick>(GP, m_conductor.addBlock(GP, BlockDescriptor()), always);
    m_conductor.update();
    m_tracks->m_metronome[GP].m_userData = clock->m_userData;

    BrickDescriptor song;
    // The block covers beats 8 to 8 + 16 = 24, and its prefetch opens at 8 - 4 = 4.
    song.m_absoluteStartBeat = 8;
    song.m_duration = 16;
    song.m_prefetchDuration = 4;
    LegacyBrick* consumer = m_conductor.addBrick<LegacyBrick>(GP, m_conductor.addBlock(GP, BlockDescriptor()), song);
    // The surface has to be loaded by now, since the provider is looked up by root scene and
    // track, and addSurface has registered it there.
    consumer->selectProvider(root(), TrackType_VideoConsumer);
    EXPECT_EQ(consumer->getProvider(), static_cast<const BrickProvider*>(coach));

    struct Step
    {
        f32 beat;
        bool shown;
    };
    // Beat 5 lies inside the prefetch window (4 to 8) and must still be dark. Beat 24 is the
    // block's end and still shows; the stop is seen at 24.5.
    for (const Step& step : {Step{0.0f, false}, Step{5.0f, false}, Step{7.9f, false}, Step{8.0f, true}, Step{16.0f, true},
                             Step{24.0f, true}, Step{24.5f, false}, Step{30.0f, false}})
    {
        m_tracks->m_metronome[GP].m_beat = step.beat;
        m_conductor.update();
        EXPECT_EQ(shows(), step.shown) << "beat " << step.beat;
    }
    m_surfaces.front()->onStartDestroy();
    m_surfaces.clear();
    ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
    ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
    ResourceLoader::registerEmptyImageCreator(nullptr);
}

// What the player may open: paths inside the data root, https addresses of
// allowed hosts. Anything else is refused before the player sees it.
TEST_F(VexoComponentScene, OnlyConfinedPathsAndAllowedHttpsAddressesReachThePlayer)
{
    ContentAccessPolicy::setAllowedHosts("videos.example 127.0.0.1:8443");
    VexoComponent_Template tpl;
    tpl.m_video = Path("world/songs/dance.webm");
    // With autoplay off, loading makes no play request, so the only one is the explicit call in
    // the loop.
    tpl.m_autoPlay = 0;
    struct Case
    {
        const char* path;
        const char* url;
        bool plays;
    };
    // The refused cases differ in one point each: plain http, a file address, an unlisted host, a
    // listed name that is only the user part before the @, credentials in front of a listed host,
    // an unlisted port, a path that climbs out of the root and an absolute path.
    for (const Case& c : {Case{"", "", true}, Case{"", "https://videos.example/coach.webm", true},
                          Case{"", "https://127.0.0.1:8443/coach.webm", true},
                          Case{"", "http://videos.example/coach.webm", false},
                          Case{"", "file:///etc/passwd", false}, Case{"", "https://elsewhere.example/coach.webm", false},
                          Case{"", "https://videos.example@elsewhere.example/coach.webm", false},
                          Case{"", "https://user:pw@videos.example/coach.webm", false},
                          Case{"", "https://127.0.0.1:9443/coach.webm", false},
                          Case{"../../../etc/secret.webm", "", false}, Case{"/etc/secret.webm", "", false}})
    {
        SCOPED_TRACE(std::string(c.path) + c.url);
        VexoComponent* video = addComponent(tpl);
        video->onFinalizeLoad();
        // An empty path keeps the template's valid one, so in the address cases the address alone
        // decides the result.
        if (*c.path)
            video->setVideoPath(Path(c.path));
        video->setVideoURL(URL(c.url));
        video->setPlayRequested(1);
        video->prepare(0.0, 0.0);
        // prepare is where the check takes effect: an accepted video moves on to Preparing, a
        // refused one remains Idle.
        EXPECT_EQ(video->m_state, c.plays ? VexoComponent::Preparing : VexoComponent::Idle);
        EXPECT_EQ(video->wasRefused(), !c.plays);
        if (!c.plays)
        {
            EXPECT_TRUE(video->hasError()) << "a refusal is reported as the video's error";
        }
        EXPECT_EQ(video->isPlayRequested(), c.plays ? 1 : 0) << "a refused request is dropped";
        // What the conductor's video brick would play from the parameters.
        EXPECT_EQ(video->getParam().m_videoURL, String8(c.plays ? c.url : ""));
        // A refusal clears the path as well as the address. In the address cases the template's
        // path was valid, yet it is not kept as a fallback.
        EXPECT_EQ(video->getParam().m_videoPath.isEmpty(), !c.plays);
        // The same closing sequence must end in the discarded state from Preparing and from Idle
        // alike; the check comes after an Update.
        video->stop();
        video->discard();
        video->Update(0.0f);
        EXPECT_TRUE(video->isDiscarded());
        // Takes back the parameters published for the root scene, so the next case's component can
        // publish its own.
        video->onStartDestroy();
    }
    ContentAccessPolicy::setAllowedHosts(nullptr);
}

// The data cooker writes a video component template as the game reads it
// (the first song's coach clip is made so), and refuses what it cannot be.
TEST(VexoComponentTemplate, CookedByTheDataCookerAndReadBack)
{
    // The first line names the template class; the component line gives a class and then key=value
    // pairs. Values such as autoPlay=0 and channel=SideChannel differ from the defaults, so a key
    // that was dropped would show up below.
    const std::string source = "class Actor_Template\n"
                               "component VexoComponent_Template video=world/song/coach.webm autoPlay=0 memory=1 "
                               "alpha=0 sound=0 channel=SideChannel loop=1 toTexture=1 url=https://videos.example/coach.webm\n";
    std::vector<u8> bytes;
    std::string error;
    // The form has to match the reader: readTemplateLoadInPlace takes the LoadInPlace layout, not
    // the Binary one used for the refusals.
    ASSERT_TRUE(QANTools::cookTemplate(source, QANTools::TemplateForm::LoadInPlace, bytes, error)) << error;
    // Reading creates components through the static factory, so a local one that knows just this
    // class stands in for it during the read.
    ObjectFactory templates("ActorComponent_Template");
    templates.RegisterObject<VexoComponent_Template>();
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&templates);
    TemplateObj* read = TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()),
                                                                  TemplateDatabase::classInfoOf<Actor_Template>());
    // Put back before the first ASSERT that follows, because a failing ASSERT leaves the test at
    // once and the static pointer would be left on a destroyed local.
    ActorComponent_Template::setTemplatesFactory(previous);
    ASSERT_NE(read, nullptr);
    auto* actor = static_cast<Actor_Template*>(read);
    ASSERT_EQ(actor->m_components.size(), 1u);
    const auto* video = DynamicCast<VexoComponent_Template>(actor->m_components[0]);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->m_video, Path("world/song/coach.webm"));
    EXPECT_EQ(video->m_autoPlay, 0);
    EXPECT_EQ(video->m_playFromMemory, 1);
    EXPECT_EQ(video->m_alpha, 0);
    EXPECT_EQ(video->m_sound, 0);
    EXPECT_EQ(video->m_channelID, String8("SideChannel"));
    EXPECT_EQ(video->m_loop, 1);
    EXPECT_EQ(video->m_playToTexture, 1);
    EXPECT_EQ(video->m_videoURL, String8("https://videos.example/coach.webm"));
    TemplateDatabase::destroyTemplate(read);

    // Empty values are refused for the path, channel and address, and the flags take neither 2 nor
    // a value that isn't a number.
    for (const char* bad : {"video=", "autoPlay=2", "channel=", "loop=2", "url=", "toTexture=x"})
    {
        SCOPED_TRACE(bad);
        const std::string refused = std::string("class Actor_Template\ncomponent VexoComponent_Template ") + bad + "\n";
        EXPECT_FALSE(QANTools::cookTemplate(refused, QANTools::TemplateForm::Binary, bytes, error));
    }
}

} // namespace
