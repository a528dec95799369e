// Spawn pools and the spawner: shares and stock, the countdown of unused
// pools, spawns before and after the reference actor has loaded, placement
// and teardown of pending spawns. The world manager runs without its loader
// thread, so every load happens at a known point of a frame.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/file/CountingFiles.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/ActorSpawnPoolManager.h"
#include "gameplay/Tools/ActorSpawner.h"
#include "engine/display/FontTextArea.h"
#include "gameplay/Events/GameplayEvents.h"

#include "app/fonts/GridFont.h"

#include "DataCook.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Both are source paths. The chair is an instance file whose actor names the lamp as its template,
// so the fixture needs both files on disk before a chair can be loaded.
const char* const kLamp = "pool/lamp.tpl";
const char* const kChair = "pool/chair.act";

// Builds the cooked name as the current platform's cook folder, the source path and ".ckd".
// PoolData writes its files under this name and chairReads() counts opens by it, so the two must
// stay spelled alike or the read counts would stay at 0.
std::string poolCookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// The chair's instance file: an actor of the lamp template, written by the
// engine's own serializer.
std::vector<u8> poolChairInstance()
{
    Actor chair;
    chair.setTemplatePath(Path(kLamp));
    chair.setUserFriendly(String8("chair"));
    // The scale is neither the usual (1, 1) nor uniform, so the placement test can tell a scale
    // that came from this file from one that the spawner set.
    chair.setLocalInitialScale(Vec2d(2.f, 3.f));
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    chair.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    // The bytes are copied out because the archive is a local that goes away on return.
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// The cooked files shared by the tests of the fixture. They are made once and then only read,
// which is why each test can start its own engine objects and still point them at the same
// directory.
class PoolData
{
public:
    static const PoolData& get()
    {
        // A function-local static is built on the first call, so the cooking happens once per run
        // and the directory lives until the program ends.
        static PoolData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }
    // Stays false unless the lamp cooked; SetUp() asserts it before building anything on the data.
    bool ok = false;

private:
    PoolData()
    {
        std::vector<u8> lamp;
        std::string error;
        // The binary form has to match enableModeBinary() in SetUp(), which selects how templates
        // are read back.
        ok = QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, lamp, error);
        m_data.write(poolCookedName(kLamp), lamp);
        m_data.write(poolCookedName(kChair), poolChairInstance());
    }
    QANTest::TempDirectory m_data;
};

// A small engine built anew for each test: file server, templates, id server, world and actors
// managers. Tests register owners with the pool manager, then call frame() to move loading,
// countdowns and destruction forward. Because nothing loads between frames, a test can check the
// state before a load as well as after it.
class SpawnPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PoolData::get().ok);
        // Remembered so that TearDown() can give the thread its former index back; a negative
        // value there means that it had none.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        // Entry 0 belongs to the engine index registered just above, under which this thread
        // creates its objects. Entries left at zero get no ids of their own.
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(PoolData::get().root().c_str()));
        // The depot is rebuilt after the data root is set, as it has to describe the files below
        // that root.
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_manager = std::make_unique<WorldManager>();
        m_actors = std::make_unique<ActorsManager>();
        // The singleton holds a plain pointer while the fixture keeps ownership, so TearDown()
        // clears it before the manager is destroyed.
        Singletons::get()->m_ActorsManager = m_actors.get();
    }
    void TearDown() override
    {
        // Shutdown has to drop the pools by itself. Several tests end with a pool still loaded or
        // counting down, and the check on the next line covers what they leave behind.
        m_manager->prepareShutDown();
        EXPECT_EQ(pools().getPoolCount(), 0u);
        Singletons::get()->m_ActorsManager = nullptr;
        // Taken down in the reverse of the order in SetUp(): the managers go first, then the
        // factory, and last the id server that their objects draw ids from.
        m_actors.reset();
        m_manager.reset();
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    // One engine frame, update first and end of frame second. The time step is what the countdown
    // of an unused pool is measured in.
    void frame(f32 dt = 0.1f)
    {
        m_manager->update(dt);
        m_manager->endFrame();
    }
    ActorSpawnPoolManager& pools() { return m_actors->m_spawnPoolManager; }
    const ActorSpawnPoolManager::Pool* chairPool() { return pools().findPool(Path(kChair)); }
    // Frames until the chair pool has finished loading.
    void loadChairPool()
    {
        // The condition is tested before each frame, so a pool that is already loaded costs no
        // frame. The limit of four turns a load that never ends into a failed assertion instead of
        // a hang.
        for (int i = 0; i < 4 && !(chairPool() && chairPool()->m_doneLoad); ++i)
            frame();
        ASSERT_NE(chairPool(), nullptr);
        ASSERT_TRUE(chairPool()->m_doneLoad);
    }
    // Opens of the chair's cooked file since this test began. The counter is a fixture member, so
    // it starts again with each test and the tests can expect absolute numbers.
    u32 chairReads() { return m_files.opens(poolCookedName(kChair)); }
    // Asks through the reference instead of a kept pointer, since the actor in question may
    // already have been deleted.
    static bool alive(ObjectRef ref) { return ref.getObject() != nullptr; }

    // Members are constructed in this order and destroyed in reverse after TearDown(). The ones
    // held by unique_ptr are released earlier, in TearDown(), where their order is spelled out.
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    QANTest::CountingFiles m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_manager;
    std::unique_ptr<ActorsManager> m_actors;
    s32 m_previousIndex = -1;
};

// Each user asks for a number of stocked actors and names a maximum; the pool works with the
// largest maximum. In the first case 2 and 3 are asked under 4, so the second user gets 4 - 2 = 2
// and the stock is 4. In the third the maximum rises from 1 to 5, so both get what they ask and
// the stock is 1 + 2 = 3.
TEST_F(SpawnPoolTest, SharesAreClippedToTheLargestMaximumAndStockFillsOnceLoaded)
{
    struct Share
    {
        u32 num;
        u32 max;
    };
    struct Case
    {
        std::vector<Share> users;
        u32 max;
        std::vector<u32> shares;
        u32 stock;
    };
    const Case cases[] = {
        {{{2, 4}, {3, 4}}, 4, {2, 2}, 4},
        {{{3, 0}}, 0, {0}, 0},
        {{{1, 1}, {2, 5}}, 5, {1, 2}, 3},
    };
    // Owner numbers run on across the cases, so no case can match a request of an earlier one.
    // They are bare ids with no actor behind them.
    u32 owner = 1;
    for (const Case& c : cases)
    {
        std::vector<u32> owners;
        // The open count adds up over the three cases, so each is measured from its own start.
        const u32 readsBefore = chairReads();
        for (const Share& s : c.users)
        {
            owners.push_back(owner);
            pools().registerForRequest(ObjectRef(owner++), nullptr, Path(kChair), s.num, s.max);
        }
        // Nothing is stocked before the reference actor has loaded.
        EXPECT_EQ(chairPool()->m_preAllocatedActors.size(), 0u);
        loadChairPool();
        // The reference is used until the flush at the end of the case; the pool must not be
        // removed before that.
        const ActorSpawnPoolManager::Pool& pool = *chairPool();
        EXPECT_EQ(pool.m_preAllocationMax, c.max);
        ASSERT_EQ(pool.m_requests.size(), c.shares.size());
        for (u32 i = 0; i < c.shares.size(); ++i)
            EXPECT_EQ(pool.m_requests[i].m_preAllocations, c.shares[i]) << "user " << i;
        EXPECT_EQ(pool.m_preAllocatedActors.size(), c.stock);
        ASSERT_NE(pool.m_actorData, nullptr);
        EXPECT_GT(pool.m_actorData->getSize(), 0u);
        // Two further frames give a stray file read the chance to show up before the opens are
        // counted.
        frame();
        frame();
        // The copies come from the archive: the file was read for the
        // reference actor only.
        EXPECT_EQ(chairReads(), readsBefore + 1);
        // A copy is complete at once, and its friendly name shows that it carries the data of the
        // instance file and not just the template's.
        for (Actor* copy : pool.m_preAllocatedActors)
        {
            EXPECT_FALSE(copy->isAsyncLoading());
            EXPECT_EQ(copy->getUserFriendly(), String8("chair"));
        }
        for (u32 o : owners)
            pools().unregisterForRequest(ObjectRef(o), Path(kChair));
        // Without the flush the pool would stay warm and the next case would reuse its reference
        // actor, so the expected one read per case would not happen.
        pools().flushPools();
        for (int i = 0; i < 2; ++i)
            frame();
    }
}

// The countdown starts when the last user leaves and is set back to 0 when a new one arrives.
// Steps of 0.5 s are exact in binary, so three frames make 1.5 s and the pool survives, while the
// fourth makes 2.0 s and removes it.
TEST_F(SpawnPoolTest, AnUnusedPoolStaysWarmForTwoSecondsOfFrameTime)
{
    pools().registerForRequest(ObjectRef(1), nullptr, Path(kChair), 1, 1);
    loadChairPool();
    // References are kept, not pointers, because both actors are looked up again after they may
    // have been destroyed.
    const ObjectRef reference = chairPool()->m_actor->getRef();
    const ObjectRef stocked = chairPool()->m_preAllocatedActors[0]->getRef();

    pools().unregisterForRequest(ObjectRef(1), Path(kChair));
    EXPECT_EQ(chairPool()->m_timeOut, ActorSpawnPoolManager::UnusedPoolLifetime);
    for (int i = 0; i < 3; ++i)
        frame(0.5f);
    // Back after 1.5 s: the same pool and reference actor, nothing reloaded.
    pools().registerForRequest(ObjectRef(2), nullptr, Path(kChair), 1, 1);
    ASSERT_NE(chairPool(), nullptr);
    EXPECT_EQ(chairPool()->m_actor->getRef(), reference);
    EXPECT_EQ(chairPool()->m_timeOut, 0.0f);
    frame(0.5f);
    // The one read is the first load of the reference actor; the second user cost none.
    EXPECT_EQ(chairReads(), 1u);
    EXPECT_FALSE(alive(stocked)); // the stock went down to 0 and came back from the archive
    ASSERT_EQ(chairPool()->m_preAllocatedActors.size(), 1u);

    // The second countdown begins at the full lifetime again: the 1.5 s spent earlier do not count
    // towards it.
    pools().unregisterForRequest(ObjectRef(2), Path(kChair));
    for (int i = 0; i < 3; ++i)
        frame(0.5f);
    ASSERT_NE(chairPool(), nullptr);
    frame(0.5f);
    EXPECT_EQ(chairPool(), nullptr);
    EXPECT_EQ(pools().getPoolCount(), 0u);
    // The pool is gone one frame before its reference actor is checked, which leaves a frame for
    // the actor's destruction to finish.
    frame();
    EXPECT_FALSE(alive(reference));
}

TEST_F(SpawnPoolTest, SpawnsBeforeTheLoadComeFromTheFileAndLaterOnesFromTheStock)
{
    // The requests without a pool and with an empty path are refused on purpose; this keeps their
    // messages out of the test output.
    LogSilencer quiet;
    EXPECT_EQ(pools().requestSpawn(Path(kChair)), nullptr); // no pool
    EXPECT_EQ(pools().requestSpawn(Path()), nullptr);
    // An empty path is turned away without creating a pool, as the count of 0 shows.
    pools().registerForRequest(ObjectRef(1), nullptr, Path(), 1, 1);
    EXPECT_EQ(pools().getPoolCount(), 0u);

    pools().registerForRequest(ObjectRef(1), nullptr, Path(kChair), 1, 1);
    // The pool exists but its reference actor has not loaded, so there is neither stock nor
    // archive to serve from. The caller still gets an actor, which loads from the file by itself.
    Actor* early = pools().requestSpawn(Path(kChair));
    ASSERT_NE(early, nullptr);
    frame();
    // Two opens: one for the pool's reference actor and one for the early spawn.
    EXPECT_EQ(chairReads(), 2u);
    EXPECT_EQ(chairPool()->m_preAllocatedActors.size(), 0u);

    loadChairPool();
    frame();
    ASSERT_EQ(chairPool()->m_preAllocatedActors.size(), 1u);
    Actor* stocked = chairPool()->m_preAllocatedActors[0];
    // The stocked actor itself is handed over, not a copy of it, and the pool makes a replacement
    // within the same call.
    EXPECT_EQ(pools().requestSpawn(Path(kChair)), stocked);
    // Topped up again from the archive.
    ASSERT_EQ(chairPool()->m_preAllocatedActors.size(), 1u);
    EXPECT_NE(chairPool()->m_preAllocatedActors[0], stocked);
    frame();
    // Still the two opens from before, so neither the stock nor its replacement went back to the
    // file.
    EXPECT_EQ(chairReads(), 2u);
    // Spawned actors are no longer in the stock, so the test that asked for them has to delete
    // them.
    ActorSpawnPoolManager::deleteActor(early);
    ActorSpawnPoolManager::deleteActor(stocked);
    pools().unregisterForRequest(ObjectRef(1), Path(kChair));
}

// Requests are matched by owner and removed one at a time. Shares of 1 and 2 under a maximum of 3
// fill a stock of 3; the first unregistration takes the older request and leaves the share of 2.
TEST_F(SpawnPoolTest, AnOwnerRegisteredTwiceLosesOneRequestPerUnregistration)
{
    pools().registerForRequest(ObjectRef(7), nullptr, Path(kChair), 1, 3);
    pools().registerForRequest(ObjectRef(7), nullptr, Path(kChair), 2, 3);
    loadChairPool();
    EXPECT_EQ(chairPool()->m_preAllocatedActors.size(), 3u);
    pools().unregisterForRequest(ObjectRef(7), Path(kChair));
    ASSERT_EQ(chairPool()->m_requests.size(), 1u);
    EXPECT_EQ(chairPool()->m_requests[0].m_preAllocations, 2u);
    EXPECT_EQ(chairPool()->m_preAllocationTotal, 2u);
    // The stock shrinks inside the call, with no frame in between.
    EXPECT_EQ(chairPool()->m_preAllocatedActors.size(), 2u);
    // One request is left, so the countdown has not started.
    EXPECT_EQ(chairPool()->m_timeOut, 0.0f);
    // An owner without a request changes nothing.
    pools().unregisterForRequest(ObjectRef(9), Path(kChair));
    EXPECT_EQ(chairPool()->m_requests.size(), 1u);
    pools().unregisterForRequest(ObjectRef(7), Path(kChair));
    EXPECT_EQ(chairPool()->m_requests.size(), 0u);
    // The stock is emptied at once although the pool itself is still there, waiting out its
    // countdown.
    EXPECT_EQ(chairPool()->m_preAllocatedActors.size(), 0u);
}

// Records the actors the spawner hands back and the events they receive.
struct PlacedLog
{
    // In the order of placement. The pointers are not owned.
    std::vector<Actor*> actors;
};

// The owner pointer is the one given to setSpawnReadyCallback(), so it must be a PlacedLog that
// outlives the spawner's updates.
void onSpawnReady(void* owner, Actor* actor)
{
    static_cast<PlacedLog*>(owner)->actors.push_back(actor);
}

// Keeps the activation value of each trigger in order of arrival, so order can be checked as well
// as number. The cast is unchecked: register it for EventTrigger and nothing else.
class TriggerCounter : public IEventListener
{
public:
    void onEvent(Event* event) override { m_activated.push_back(static_cast<EventTrigger*>(event)->m_activated); }
    String8 getListenerName() const override { return String8("TriggerCounter"); }
    std::vector<int> m_activated;
};

// Placement and events are stored in the spawn record while the actor loads. A later update()
// finds the actor loaded, puts it in the scene, applies the record, sends the events and calls
// back.
TEST_F(SpawnPoolTest, TheSpawnerPlacesLoadedActorsWithTheirPlacementAndEvents)
{
    Scene scene;
    PlacedLog placed;
    ActorSpawner spawner;
    spawner.setSpawnReadyCallback(&onSpawnReady, &placed);
    // A request for 0 of 0 makes the pool known without any stock, so both spawns below have to
    // load.
    spawner.registerInPool(ObjectRef(3), nullptr, Path(kChair), 0, 0);
    EXPECT_TRUE(spawner.isRegistered());

    struct Case
    {
        Vec3d pos;
        f32 angle;
        int flip;
        Vec2d scale;
        int activate;
        Vec2d expectedScale;
    };
    TriggerCounter counters[2];
    const Case cases[] = {
        {Vec3d(1.f, 2.f, 3.f), 0.5f, 1, Vec2d(4.f, 5.f), 1, Vec2d(4.f, 5.f)},
        // (0, 0) keeps the instance file's own scale.
        {Vec3d(-1.f, 0.f, 0.f), 0.f, 0, Vec2d(0.f, 0.f), 0, Vec2d(2.f, 3.f)},
    };
    for (u32 i = 0; i < 2; ++i)
    {
        const Case& c = cases[i];
        ActorSpawner::Spawn& spawn = spawner.spawnActor();
        ASSERT_NE(spawn.m_actor, nullptr);
        // The listener is attached while the actor still loads, otherwise it would miss the
        // triggers sent at placement.
        spawn.m_actor->registerEvent(EventTrigger::GetClassCRCStatic(), &counters[i]);
        spawn.m_initialPos = c.pos;
        spawn.m_initialAngle = c.angle;
        spawn.m_initialFlip = c.flip;
        spawn.m_initialScale = c.scale;
        spawn.m_initialActivate = c.activate;
        // The events are allocated on the gameplay heap and handed to the spawn's list, so the
        // test does not delete them. The first carries 1 and the second keeps its default 0, which
        // makes the order visible.
        EventTrigger* first = new (MemoryId::mId_Gameplay) EventTrigger();
        first->m_activated = 1;
        spawn.m_eventList.push_back(first);
        spawn.m_eventList.push_back(new (MemoryId::mId_Gameplay) EventTrigger());
    }
    // Still loading: nothing is placed.
    spawner.update(&scene);
    EXPECT_EQ(spawner.getPendingCount(), 2u);
    EXPECT_TRUE(placed.actors.empty());

    // Each turn loads first and then lets the spawner look, so an actor that finishes in a frame
    // is placed in the same turn.
    for (int i = 0; i < 3 && placed.actors.size() < 2; ++i)
    {
        frame();
        spawner.update(&scene);
    }
    ASSERT_EQ(placed.actors.size(), 2u);
    EXPECT_EQ(spawner.getPendingCount(), 0u);
    for (u32 i = 0; i < 2; ++i)
    {
        const Case& c = cases[i];
        Actor* actor = placed.actors[i];
        EXPECT_EQ(actor->getScene(), &scene);
        EXPECT_EQ(actor->getPos().m_x, c.pos.m_x);
        EXPECT_EQ(actor->getPos().m_y, c.pos.m_y);
        EXPECT_FLOAT_EQ(actor->getAngle(), c.angle);
        EXPECT_EQ(actor->getIsFlipped(), c.flip);
        EXPECT_EQ(actor->getScale().m_x, c.expectedScale.m_x);
        EXPECT_EQ(actor->getScale().m_y, c.expectedScale.m_y);
        if (c.activate)
        {
            EXPECT_TRUE(actor->isEnabled());
        }
        // Delivered once placed, in list order.
        EXPECT_EQ(counters[i].m_activated, (std::vector<int>{1, 0}));
        // The counters are locals, so they are detached before they go out of scope.
        actor->unregisterEvent(EventTrigger::GetClassCRCStatic(), &counters[i]);
    }
    // Once placed, the actors are no longer pending in the spawner, and clear() is not relied on
    // to remove them.
    for (Actor* actor : placed.actors)
        actor->requestDestruction();
    spawner.clear();
    EXPECT_FALSE(spawner.isRegistered());
    EXPECT_EQ(chairPool()->m_requests.size(), 0u);
}

// Pending actors have not been handed to a caller, so the spawner has to destroy them when it is
// cleared, even in the middle of a load.
TEST_F(SpawnPoolTest, ClearingTheSpawnerDestroysPendingActorsAndTheirEvents)
{
    ActorSpawner spawner;
    spawner.registerInPool(ObjectRef(4), nullptr, Path(kChair), 0, 0);
    std::vector<ObjectRef> refs;
    for (int i = 0; i < 2; ++i)
    {
        ActorSpawner::Spawn& spawn = spawner.spawnActor();
        ASSERT_NE(spawn.m_actor, nullptr);
        refs.push_back(spawn.m_actor->getRef());
        spawn.m_eventList.push_back(new (MemoryId::mId_Gameplay) EventTrigger());
    }
    // A pending spawn whose pool is unknown never becomes ready.
    ActorSpawner stray;
    {
        LogSilencer quiet;
        stray.registerInPool(ObjectRef(5), nullptr, Path(), 0, 0);
    }
    // A spawn record is added even though no actor could be made, which is why it counts as
    // pending until clear().
    EXPECT_EQ(stray.spawnActor().m_actor, nullptr);
    stray.update(nullptr);
    EXPECT_EQ(stray.getPendingCount(), 1u);
    stray.clear();
    EXPECT_EQ(stray.getPendingCount(), 0u);

    spawner.clear();
    EXPECT_EQ(spawner.getPendingCount(), 0u);
    // Destruction of an actor that is still loading may take more than one frame, so the
    // references are checked after three.
    for (int i = 0; i < 3; ++i)
        frame();
    for (ObjectRef ref : refs)
        EXPECT_FALSE(alive(ref));
}

// The alphas of the show events an actor received, in order.
class ShowLog : public IEventListener
{
public:
    void onEvent(Event* event) override { m_alphas.push_back(static_cast<EventShow*>(event)->m_alpha); }
    String8 getListenerName() const override { return String8("show"); }
    std::vector<f32> m_alphas;
};

TEST_F(SpawnPoolTest, TextAreaInlineActorsWaitHiddenThenFollowTheText)
{
    Scene scene;
    FontTextArea area;
    area.setFont(&QANTest::gridFont());
    area.setSize(10.0f);
    area.setScene(&scene);
    area.setPosition(Vec3d(5.0f, 6.0f, 0.5f));
    area.setText(String8("ab [actor:pool/chair.act] cd"));
    // The first update parses the markup and spawns the actor; no time needs to pass for it.
    area.Update(0.0f);
    ASSERT_EQ(area.m_spawnedActors.size(), 1u);
    Actor* chair = area.m_spawnedActors[0].m_ref.getActor();
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(area.getFontTextCount(), 0u) << "the layout waits for its actor";

    ShowLog shows;
    // Attached while the actor loads, so the log also holds the events that keep it hidden.
    chair->registerEvent(EventShow::GetClassCRCStatic(), &shows);
    for (int i = 0; i < 4 && chair->isAsyncLoading(); ++i)
    {
        frame();
        area.Update(0.1f);
    }
    ASSERT_FALSE(chair->isAsyncLoading());
    area.Update(0.1f);
    EXPECT_EQ(area.getFontTextCount(), 0u) << "loaded but not active yet";
    ASSERT_FALSE(shows.m_alphas.empty());
    EXPECT_EQ(shows.m_alphas.back(), 0.0f) << "held hidden";
    EXPECT_TRUE(chair->isEnabled());
    EXPECT_EQ(chair->getScene(), &scene);

    // What the world does for an enabled actor: it becomes active with a box
    // 20 wide and 10 high around its position.
    const Vec2d at = chair->get2DPos();
    chair->setAABB(AABB(at, at + Vec2d(20.0f, 10.0f)));
    chair->onBecomeActive();
    area.Update(0.1f);
    // Two texts, "ab " and "cd"; the actor sits between them as block 1 and is not a text.
    ASSERT_EQ(area.getFontTextCount(), 2u);
    EXPECT_TRUE(area.m_spawnedActors[0].m_ready);
    EXPECT_EQ(shows.m_alphas.back(), 1.0f) << "shown once measured";
    area.Update(0.1f);
    // "ab " is 30 wide: the actor follows it, then "cd" follows the actor.
    const f32 actorWidth = area.m_textBlocks[1].m_bound.m_x;
    EXPECT_GT(actorWidth, 0.0f);
    // The area begins at x = 5 and "ab " takes 30, so the actor stands at 35.
    EXPECT_FLOAT_EQ(chair->getPos().m_x, 35.0f);
    EXPECT_FLOAT_EQ(area.getFontTextAt(1)->m_position.m_x, 35.0f + actorWidth);

    area.setIsVisible(false);
    EXPECT_FALSE(chair->isEnabled());
    // Visibility and activity are switched separately, and the actor is enabled only while both
    // are on.
    area.setIsActive(false);
    area.setIsVisible(true);
    EXPECT_FALSE(chair->isEnabled()) << "visible but inactive";
    area.setIsActive(true);
    EXPECT_TRUE(chair->isEnabled());
    // Drawing gives the actor the text's depth and enables it.
    chair->disable();
    area.Draw(vector<View*>(), ObjectRef());
    EXPECT_TRUE(chair->isEnabled());
    EXPECT_FLOAT_EQ(chair->getDepth(), 0.5f);

    // A picture riding a line that scrolls is clipped to the text's window at
    // the text's depth; once the line fits again it is drawn whole.
    auto* picture = new (MemoryId::mId_Serialization) MaterialGraphicComponent();
    chair->AddComponent(picture, 0);
    const auto clipsTo = [&](const AABB& box) {
        const AABB& clip = picture->getMesh().m_clippingAABB;
        return clip.m_Min == box.m_Min && clip.m_Max == box.m_Max && picture->getMesh().m_clippingZ == 0.5f;
    };
    EXPECT_FALSE(picture->getMesh().m_clippingAABB.isValid()) << "a new picture is drawn whole";
    // "ab " and "cd" alone need 30 + 20 = 50, more than the 40 allowed, so the line has to scroll.
    area.setMaxWidth(40.0f);
    area.Update(0.1f);
    ASSERT_GT(area.m_scrollXSize, 0.0f) << "the line is wider than its window";
    area.Draw(vector<View*>(), ObjectRef());
    EXPECT_TRUE(area.getAABB().isValid());
    EXPECT_TRUE(clipsTo(area.getAABB()));
    area.setMaxWidth(0.0f);
    area.Update(0.1f);
    area.Draw(vector<View*>(), ObjectRef());
    EXPECT_FALSE(picture->getMesh().m_clippingAABB.isValid()) << "no window, no clip";

    // Both times are saved: the parsing date to compare with, and the global clock because the
    // test moves it and must put it back.
    const f32 parsed = area.m_parsingDate;
    const f32 elapsed = Singletons::get()->m_elapsedTime;
    area.setText(String8("ab [actor:pool/chair.act] cd"));
    EXPECT_FALSE(area.m_needParsing) << "the same text is not parsed again";
    // The clock is set a second past the last parse, so a new parse gets a date that differs.
    Singletons::get()->m_elapsedTime = parsed + 1.0f;
    area.setText(String8("x [actor:pool/chair.act]"));
    area.Update(0.1f);
    EXPECT_NE(area.m_parsingDate, parsed);
    ASSERT_EQ(area.m_spawnedActors.size(), 1u);
    EXPECT_EQ(area.m_spawnedActors[0].m_ref.getActor(), chair) << "the actor of the same path is kept";
    // "x " is block 0 and the actor block 1, which points at entry 0 of the spawned actors.
    EXPECT_EQ(area.m_textBlocks[1].m_actorIndex, 0u);
    Singletons::get()->m_elapsedTime = elapsed;

    // The log is a local and the actor is still there, so it is detached before clear() asks for
    // the actor's destruction.
    chair->unregisterEvent(EventShow::GetClassCRCStatic(), &shows);
    area.clear();
    EXPECT_TRUE(area.m_spawnedActors.empty());
    EXPECT_TRUE(area.m_actorsSpawner.empty());
    EXPECT_TRUE(chair->isDestructionRequested());
}

} // namespace
