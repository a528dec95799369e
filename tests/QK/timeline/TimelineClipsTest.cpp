// The timeline clips while a song plays: the beat order, the pictogram
// actor's archive and spawn, and the move classifier requested through the
// actor that plays the timeline.

#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/components/picto/QK_PictoComponent.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/WorldManager.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderThread.h"

#include "DataCook.h"
#include "TimelineTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

using namespace QAN;

// The window includes its lower bound and excludes its upper one: for 10 to 12, a start of 10 is
// in and a start of 12 is out. The end has no say: an item from 11 to 40 counts, while one from
// 9.99 to 12 does not, although it overlaps the window.
TEST(TimelineItemOrder, IsInsideCountsOnlyTheStart)
{
    struct Case
    {
        f32 start, end;
        bool inside;
    } cases[] = {{10, 11, true}, {12, 13, false}, {11, 40, true}, {9.99f, 12, false}, {-1, -1, false}};
    for (const Case& c : cases)
    {
        TimelineItem item;
        item.m_startPosition = c.start;
        item.m_endPosition = c.end;
        EXPECT_EQ(item.IsInside(10, 12), c.inside) << c.start;
    }
}

// Checks the comparison on pairs first, then through a real sort. Between equal starts the end
// decides, also when both starts are NaN: (NaN, 1) comes before (NaN, 2).
TEST(TimelineItemOrder, ByStartThenEndAndNaNLast)
{
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        f32 aStart, aEnd, bStart, bEnd;
        bool aFirst, bFirst;
    } cases[] = {
        {4, 5, 4, 6, true, false},  {3, 9, 4, 5, true, false},  {4, 5, 4, 5, false, false},
        {1, 2, nan, 0, true, false}, {nan, 1, nan, 2, true, false},
    };
    for (const Case& c : cases)
    {
        TimelineItem a, b;
        a.m_startPosition = c.aStart;
        a.m_endPosition = c.aEnd;
        b.m_startPosition = c.bStart;
        b.m_endPosition = c.bEnd;
        // Each pair is asked both ways round. Equal items must give false twice, since a sort
        // needs a strict order and may run out of its range when two items each claim to come
        // first.
        EXPECT_EQ(TimelineItem::CompareTimelineItem(&a, &b), c.aFirst) << c.aStart << " " << c.aEnd;
        EXPECT_EQ(TimelineItem::CompareTimelineItem(&b, &a), c.bFirst) << c.aStart << " " << c.aEnd;
    }
    // A song with NaN beats sorts without leaving its range: numbers first, in
    // order.
    QK_Timeline_Template t;
    for (u32 i = 0; i < 64; ++i)
    {
        MoveClip* clip = new (MemoryId::mId_Serialization) MoveClip();
        // 37 and 64 share no factor, so i * 37 % 64 gives a different number for each i, in
        // scrambled order: 0, 37, 10, 47 and so on. Every third clip, from i = 0, gets NaN
        // instead.
        clip->m_startPosition = i % 3 == 0 ? nan : f32((i * 37) % 64);
        t.m_moves.push_back(clip);
    }
    t.sortContent();
    u32 numbers = 0;
    while (numbers < 64 && !std::isnan(t.m_moves[numbers]->m_startPosition))
        ++numbers;
    // The multiples of three from 0 to 63 are 22, which leaves 64 - 22 = 42 numbers. A smaller
    // count would mean that a NaN was sorted in among them.
    EXPECT_EQ(numbers, 42u);
    for (u32 i = 1; i < numbers; ++i)
        EXPECT_LE(t.m_moves[i - 1]->m_startPosition, t.m_moves[i]->m_startPosition);
    for (u32 i = numbers; i < 64; ++i)
        EXPECT_TRUE(std::isnan(t.m_moves[i]->m_startPosition));
}

// Publishes a components factory with the pictogram actor's two classes.
class PictoClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The published factory is shared by the whole process and m_factory dies with the
        // fixture, so the earlier pointer is kept here and put back in TearDown.
        m_previous = ActorComponent::getComponentsFactory();
        m_factory.RegisterObject<QK_PictoComponent>();
        m_factory.RegisterObject<TextureGraphicComponent>();
        ActorComponent::setComponentsFactory(&m_factory);
    }
    void TearDown() override { ActorComponent::setComponentsFactory(m_previous); }

    ObjectFactory m_factory{"PictoComponents"};
    ObjectFactory* m_previous = nullptr;
};

// The counts sit on both sides of each step: up to 1 coach takes the single template, 2 to 4 the
// multi one, and 5 or 6 the one for six.
TEST_F(PictoClipTest, TheActorArchiveNamesTheTemplateForTheCoachCount)
{
    struct Case
    {
        u32 coaches;
        const char* path;
    } cases[] = {
        {0, "World/QK5/_Common/Picto/PictoComponent.tpl"},      {1, "World/QK5/_Common/Picto/PictoComponent.tpl"},
        {2, "World/QK5/_Common/Picto/PictoComponentMulti.tpl"}, {4, "World/QK5/_Common/Picto/PictoComponentMulti.tpl"},
        {5, "World/QK5/_Common/Picto/PictoComponentSix.tpl"},   {6, "World/QK5/_Common/Picto/PictoComponentSix.tpl"},
    };
    PictoClip clip;
    clip.m_texturePath = Path("world/songs/sample/pictos/clap.png");
    for (const Case& c : cases)
    {
        // One clip serves all the cases, so each build has to replace the archive of the case
        // before. The archive must also be left in reading mode, ready for a loader.
        ASSERT_TRUE(clip.buildActorArchive(c.coaches)) << c.coaches;
        EXPECT_TRUE(clip.m_actorArchive.isReading());
        // Read back as the world loader reads a spawn's instance data.
        ArchiveMemory archive(clip.m_actorArchive);
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        Actor actor;
        actor.Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError()) << c.coaches;
        EXPECT_EQ(actor.getTemplatePath(), Path(c.path)) << c.coaches;
        // The order is part of the check: the pictogram component comes first and the texture
        // component second, and the casts below go by index.
        ASSERT_EQ(actor.getComponents().size(), 2u);
        EXPECT_NE(DynamicCast<QK_PictoComponent>(actor.getComponents()[0]), nullptr);
        auto* texture = DynamicCast<TextureGraphicComponent>(actor.getComponents()[1]);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getTextureFile(), clip.m_texturePath);
    }
}

TEST_F(PictoClipTest, SpawnNeedsAPictureAValidSceneAndAWorldManager)
{
    struct Case
    {
        const char* what;
        const char* texture;
        bool validScene;
    } cases[] = {
        {"no picture", "", true},
        {"no scene", "world/p.png", false},
        {"no world manager", "world/p.png", true},
    };
    // Pins down the third case: its picture and its scene reference are both accepted, so the
    // missing manager is what stops the spawn there.
    ASSERT_EQ(WorldManager::getptr(), nullptr);
    for (const Case& c : cases)
    {
        PictoClip clip;
        clip.m_texturePath = Path(c.texture);
        // A default reference is the invalid one. The value 1 passes as valid although no scene is
        // created here, which is enough because the spawn gives up without a world manager.
        const ObjectRef ref = c.validScene ? ObjectRef(1) : ObjectRef();
        clip.spawnActor(ref, Vec3d(0, 0, 0), 2);
        EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded) << c.what;
        EXPECT_EQ(clip.getActor(), nullptr) << c.what;
        // With no request pending there is nothing to wait for, so checkLoaded answers true while
        // the state stays unloaded. True therefore does not mean that an actor exists.
        EXPECT_TRUE(clip.checkLoaded()) << c.what;
    }
}

TEST_F(PictoClipTest, ARequestedPictoWithoutItsActorFallsBackToUnloaded)
{
    PictoClip clip;
    // Requested, but the spawn gave nothing (or its actor is gone).
    clip.m_currentState = TimelineClipState_ResourceLoadRequested;
    // The call that finds the actor missing answers false and also resets the state, so
    // checkLoaded is not a plain query. The unSpawnActor below then has nothing to release and
    // leaves the clip unloaded.
    EXPECT_FALSE(clip.checkLoaded());
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
    EXPECT_EQ(clip.getActor(), nullptr);
    clip.unSpawnActor();
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
}

// A resource manager of its own, with the move classifiers' type installed;
// nothing is loaded, requests are only counted.
class MoveClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The type has to be known to the resource manager before a clip asks for a resource of
        // it.
        MoveGestureResource::registerResourceClass();
        m_owner.onCreate();
    }
    // Counts the entries in the owner's resource container, which is where a clip's request shows
    // up and where unloading takes it away again.
    u32 requests() { return m_owner.getResourceContainer().getResources().size(); }

    // Declared before the actor, so it is destroyed after it: the actor's container can still
    // reach the manager while it goes.
    ResourceManager m_manager;
    Actor m_owner;
};

// An empty classifier path is a normal case: loadResource goes straight to loaded without passing
// through the requested state. A loaded move can thus have a null resource, and callers have to
// allow for that.
TEST_F(MoveClipTest, AMoveWithoutClassifierLoadsAndUnloadsWithoutRequest)
{
    MoveClip clip;
    clip.loadResource(m_owner);
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceLoaded);
    EXPECT_TRUE(clip.checkLoaded());
    EXPECT_EQ(clip.getResource(), nullptr);
    clip.unloadResource(m_owner);
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
    EXPECT_EQ(requests(), 0u);
}

// Follows one clip through its whole cycle: unloaded, requested, still requested because nothing
// is loaded here, then unloaded with the container's count back from 1 to 0.
TEST_F(MoveClipTest, TheClassifierIsRequestedOnceAsAMoveGesture)
{
    MoveClip clip;
    clip.m_classifierPath = Path("world/songs/sample/moves/clap.msm");
    clip.loadResource(m_owner);
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceLoadRequested);
    // Fatal on failure, because the next line reads the type through the handle.
    ASSERT_TRUE(clip.m_moveGestureResourceID.isValid());
    EXPECT_EQ(clip.m_moveGestureResourceID.getResource()->getType(), ResourceType_MoveGesture);
    // The resource object is there from the request on, before its data is. A non-null pointer is
    // no sign that the load is done; checkLoaded tells that.
    EXPECT_NE(clip.getResource(), nullptr);
    EXPECT_EQ(requests(), 1u);
    clip.loadResource(m_owner); // already requested: nothing more
    EXPECT_EQ(requests(), 1u);
    EXPECT_FALSE(clip.checkLoaded()); // nothing loads here
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceLoadRequested);
    clip.unloadResource(m_owner);
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(clip.getResource(), nullptr);
    EXPECT_TRUE(clip.checkLoaded());
}

} // namespace

namespace
{

using namespace QAN;

// A real world manager and loader thread over a data root holding an empty
// map and the pictogram actor templates, cooked by the project's tools.
class PictoSpawnTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and fixture address keep test runs that go on at the same time out of each
        // other's folders.
        m_root = std::filesystem::temp_directory_path() /
                 ("qk_picto_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookScene("", bytes, error)) << error;
        write("world/map.isc", bytes);
        ASSERT_TRUE(QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, bytes, error))
            << error;
        // Coach counts 1, 4 and 6 select the three different template paths, so one file is
        // written for each. The three hold the same bytes, as a spawn here needs just a template
        // that loads.
        for (u32 coaches : {1u, 4u, 6u})
            write(PictoClip::actorTemplatePathFor(coaches), bytes);

        // Engine ids are handed out per thread, so the test thread takes index 0, whose table
        // entry is filled below. The index it had before is kept for TearDown.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8((m_root.string() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_previousComponents = ActorComponent::getComponentsFactory();
        m_components.RegisterObject<QK_PictoComponent>();
        m_components.RegisterObject<TextureGraphicComponent>();
        ActorComponent::setComponentsFactory(&m_components);
        // Made after the id server, the file services and both factories, since loading the world
        // and spawning into it rely on them.
        m_manager = std::make_unique<WorldManager>();
        m_manager->init();
        LoadWorldInfo info;
        info.m_mapPath = Path("world/map.isc");
        m_world = m_manager->createAndLoadWorld(info);
        // createAndLoadWorld just starts the load. Two frames are enough for the empty map to be
        // read and the world to be listed; the tests need that before they ask for its root scene.
        frame();
        frame();
        ASSERT_TRUE(m_manager->isWorldListed(m_world));
        m_world->setActive(1);
    }
    void TearDown() override
    {
        // Undoes SetUp from the top: the manager shuts down while the factories, the id server and
        // the thread index it works with are still in place. The folder goes last, when nothing
        // reads from it.
        m_manager->prepareShutDown();
        m_manager.reset();
        ActorComponent::setComponentsFactory(m_previousComponents);
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
        std::filesystem::remove_all(m_root);
    }
    void write(const char* path, const std::vector<u8>& bytes)
    {
        // The cooked file name is the platform's cook path, then the path, then .ckd:
        // world/map.isc ends up as world/map.isc.ckd below the cook folder.
        const std::string cooked = std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) +
                                   Path(path).toString8().cStr() + ".ckd";
        const std::filesystem::path file = m_root / cooked;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when write returns.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void frame()
    {
        // The loader is flushed between update and endFrame, so the tests can count frames rather
        // than wait for a thread to get its turn.
        m_manager->update(0.1f);
        m_manager->getLoaderThread()->flush();
        m_manager->endFrame();
    }

    std::filesystem::path m_root;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    ObjectFactory m_components{"PictoSpawnComponents"};
    ObjectFactory* m_previousComponents = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_manager;
    World* m_world = nullptr;
    // A negative value stands for a thread without an engine index; TearDown then unregisters the
    // thread instead of giving it an index back.
    s32 m_previousIndex = -1;
};

TEST_F(PictoSpawnTest, ASpawnedPictoIsRequestedThenLoadedThenReleased)
{
    PictoClip clip;
    clip.m_texturePath = Path("world/songs/sample/pictos/clap.png");
    clip.spawnActor(m_world->getRootScene()->getRef(), Vec3d(1, 2, 0), 4);
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceLoadRequested);
    // The actor can be reached at once, while its template is still on its way. It is the same
    // object that the clip returns after loading, as the check below the loop shows.
    Actor* actor = clip.getActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_FALSE(clip.checkLoaded());
    // Stops at the first frame that completes the load and gives up after four, so a load that
    // never ends fails the state check instead of hanging the test.
    for (int i = 0; i < 4 && !clip.checkLoaded(); ++i)
        frame();
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceLoaded);
    EXPECT_EQ(clip.getActor(), actor);
    EXPECT_EQ(actor->getScene(), m_world->getRootScene());
    // Read from the archive on the loader thread: four coaches pick the
    // template of the multi-coach layout.
    EXPECT_EQ(actor->getTemplatePath(), Path("World/QK5/_Common/Picto/PictoComponentMulti.tpl"));
    EXPECT_NE(actor->getTemplate(), nullptr);
    // Taken while the actor is alive. After unSpawnActor the raw pointer may dangle, but the
    // reference can still be asked and gives null once the actor is gone.
    const ObjectRef ref = actor->getRef();
    clip.unSpawnActor();
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
    EXPECT_EQ(clip.getActor(), nullptr);
    // The clip lets go of its actor immediately, but the world destroys it later, so some frames
    // have to pass before the reference is checked.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(ref.getObject(), nullptr);
}

// Here the actor goes behind the clip's back, so the clip is still in the requested state when the
// frames have run.
TEST_F(PictoSpawnTest, APictoWhoseActorWasDestroyedReadsAsUnloaded)
{
    PictoClip clip;
    clip.m_texturePath = Path("world/songs/sample/pictos/clap.png");
    clip.spawnActor(m_world->getRootScene()->getRef(), Vec3d(0, 0, 0), 1);
    Actor* actor = clip.getActor();
    ASSERT_NE(actor, nullptr);
    // Something else destroys the actor before it was ever finalised.
    m_manager->deletePickable(actor);
    for (int i = 0; i < 4; ++i)
        frame();
    // Asked before checkLoaded on purpose of order: the null comes from the lookup of the
    // destroyed actor, not from the state reset that checkLoaded does next.
    EXPECT_EQ(clip.getActor(), nullptr);
    EXPECT_FALSE(clip.checkLoaded());
    EXPECT_EQ(clip.m_currentState, TimelineClipState_ResourceUnloaded);
}

} // namespace
