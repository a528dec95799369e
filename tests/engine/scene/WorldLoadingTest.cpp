// The world loader and the world manager on a real loader thread: maps of
// cooked scenes packed into a map bundle by the tools, spawns, deletions and
// the shutdown drain.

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
#include "core/system/Thread.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/file/CountingFiles.h"
#include "engine/file/FileTestSupport.h"
#include "engine/file/PackedBundles.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderInterface.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"
#include "platform/os/os.h"

#include "DataCook.h"
#include "FriezeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{

using namespace QAN;

// These are the paths as scenes and spawn requests name them; on disc the files lie under
// cookedName(). Both a template (.tpl) and an instance file (.act) can be spawned.
const char* const kMap = "world/map.isc";
const char* const kRoom = "world/room.isc";
const char* const kLamp = "world/lamp.tpl";
const char* const kChair = "world/chair.act";

// The path is appended straight to the cook path, which therefore has to end with its separator.
// The result also serves as the key for counting file opens.
std::string cookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// Turns source text into cooked bytes, as a scene or as a binary template. A failure is recorded
// but does not stop the caller, which goes on with whatever bytes there are.
std::vector<u8> cook(bool scene, const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    const bool ok = scene ? QANTools::cookScene(source, bytes, error)
                          : QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, bytes, error);
    EXPECT_TRUE(ok) << error;
    return bytes;
}

// An instance file: an actor of the lamp template whose data puts it at
// depth 5, written by the engine's own serializer.
std::vector<u8> chairInstance()
{
    Actor chair;
    chair.setTemplatePath(Path(kLamp));
    chair.setUserFriendly(String8("chair"));
    chair.setLocalInitialPos(Vec3d(1.f, 2.f, 5.f));
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    chair.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    // Copied out, because the archive is local and its buffer goes with it.
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// One data root: map_wii.ipk, packed by the bundle tool, holds the map (two
// sub-scene actors on the same room file), the room (one lamp) and the
// lamp's template; the chair's instance file lies loose on the disc.
class WorldData
{
public:
    // Cooking and packing happen once, on first use, and the result serves all the tests of the
    // program, which only read it.
    static const WorldData& get()
    {
        static WorldData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }
    // Stays false unless the bundle was packed. A constructor cannot return a result, so SetUp
    // asserts on this.
    bool ok = false;

private:
    WorldData()
    {
        // Holds only the input of the packing and goes at the end of the constructor; m_data is
        // what lives on.
        QANTest::TempDirectory work;
        const std::string cooked = FileServer::buildCookPath(Platform::current()).toString8().cStr();
        // Both sub-scene actors name the same room file, which lets a test see that two scenes
        // come from one read.
        work.write("pack/world/map.isc.ckd", cook(true, "subscene left world/room.isc world/lamp.tpl pos=-10,0\n"
                                                        "subscene right world/room.isc world/lamp.tpl pos=10,0\n"));
        work.write("pack/world/room.isc.ckd", cook(true, "actor lamp world/lamp.tpl pos=1,2,0.5\n"));
        work.write("pack/world/lamp.tpl.ckd", cook(false, "class Actor_Template\n"));
        m_data.write(cookedName(kChair), chairInstance());
        // The lamp's template is also written loose, for the maps below that are not in the
        // bundle.
        m_data.write(cookedName(kLamp), cook(false, "class Actor_Template\n"));
        // Maps that name themselves, directly or through another scene.
        m_data.write(cookedName("world/self.isc"), cook(true, "subscene me world/self.isc world/lamp.tpl\n"
                                                              "actor lamp world/lamp.tpl pos=1,2,3\n"));
        m_data.write(cookedName("world/ping.isc"), cook(true, "subscene pong world/pong.isc world/lamp.tpl\n"
                                                              "actor lamp world/lamp.tpl pos=1,2,3\n"));
        m_data.write(cookedName("world/pong.isc"), cook(true, "subscene ping world/ping.isc world/lamp.tpl\n"
                                                              "actor lamp world/lamp.tpl pos=4,5,6\n"));
        // The tool gets the cook path without its final separator, hence the shortened substring;
        // a result of 0 means success.
        ok = QANTest::runBundlePack({"pack", work.path() + "/pack", m_data.path() + "/map_wii.ipk",
                                     "--prefix=" + cooked.substr(0, cooked.size() - 1)}) == 0;
    }
    QANTest::TempDirectory m_data;
};

class WorldLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WorldData::get().ok);
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        // This thread acts as the main engine thread, index 0, for the length of the test;
        // TearDown puts the earlier index back.
        ThreadInfo::registerThreadEngineIndex(0);
        // Id tables for the two threads that take part: 0 is this one, and 8 is the index under
        // which the loader thread runs, as the template request test confirms.
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(WorldData::get().root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_manager = std::make_unique<WorldManager>();
        if (withLoaderThread())
        {
            // Starts the loader thread. Without this call the manager does the same work on the
            // calling thread.
            m_manager->init();
            ASSERT_TRUE(m_manager->isLoaderRunning());
        }
    }
    // Asked from SetUp and not from a constructor, so the override in a derived fixture takes
    // effect.
    virtual bool withLoaderThread() const { return true; }
    void TearDown() override
    {
        // Drains what a test left behind, so tests need not delete their worlds. The loader must
        // have stopped before the factory and the id server go, since it creates objects through
        // them.
        m_manager->prepareShutDown();
        EXPECT_FALSE(m_manager->isLoaderRunning());
        m_manager.reset();
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    // One world step, then the wait for the loader that a fixed-step run
    // makes before the next frame.
    void frame()
    {
        // Requests handed over in this frame are finished when flush() returns, and their reports
        // are taken in the next frame. Tests therefore count in frames: one to do the work, one to
        // see the result, with no dependence on thread timing.
        m_manager->update(0.1f);
        if (WorldLogicLoaderThread* loader = m_manager->getLoaderThread())
            loader->flush();
        m_manager->endFrame();
    }
    World* load(const char* map, u32 init = 1)
    {
        LoadWorldInfo info;
        info.m_mapPath = Path(map);
        info.m_init = init;
        return m_manager->createAndLoadWorld(info);
    }
    // A loaded, listed and active world of the map.
    World* loadedWorld()
    {
        // The first frame reads the map, the second finalises and lists the world. Activation is a
        // step of its own.
        World* world = load(kMap);
        frame();
        frame();
        EXPECT_TRUE(m_manager->isWorldListed(world));
        world->setActive(1);
        return world;
    }
    SpawnActorInfo spawnInfo(World* world, const char* path, bool async = true)
    {
        SpawnActorInfo info;
        info.m_luaPath = Path(path);
        // The scene is given as a reference, not a pointer, so a request that waits some frames
        // does not hold a raw address.
        info.m_sceneRef = world->getRootScene()->getRef();
        info.m_friendlyName = String8("spawned");
        info.m_async = async;
        return info;
    }
    // A reference yields null once its object is gone, so it can be asked after a deletion, when
    // the raw pointer may no longer be followed.
    static bool alive(ObjectRef ref) { return ref.getObject() != nullptr; }

    // Members are destroyed in reverse order, so the thread manager, declared first, outlives the
    // services after it.
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    QANTest::CountingFiles m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_manager;
    // Negative when the thread had no index before the test; TearDown then unregisters it instead
    // of restoring one.
    s32 m_previousIndex = -1;
};

TEST_F(WorldLoadingTest, AMapFromItsBundleIsListedTheFrameAfterTheReportAndReadsItsSubSceneOnce)
{
    // The counter runs on across tests, so the number in the root scene's name has to be read just
    // before the load.
    const u32 firstScene = WorldLogicLoaderInterface::getSceneCounter();
    World* world = load(kMap);
    EXPECT_TRUE(world->isSceneAsyncLoadRunning());
    EXPECT_FALSE(m_manager->isWorldListed(world));

    // This frame hands the request over; the thread loads and reports.
    frame();
    EXPECT_FALSE(m_manager->isWorldListed(world));
    EXPECT_TRUE(m_files.isBundleRegistered(Path("map")));
    // The next frame finalises it.
    frame();
    ASSERT_TRUE(m_manager->isWorldListed(world));
    EXPECT_FALSE(world->isSceneAsyncLoadRunning());
    EXPECT_TRUE(world->m_finalizedLoad);
    EXPECT_EQ(world->m_loadFailed, 0u);

    Scene* root = world->getRootScene();
    ASSERT_NE(root, nullptr);
    // The unique name is the file's base name, an underscore and the counter: with the counter at
    // 7 it would be map_7.
    EXPECT_EQ(root->getUniqueName(), String8(("map_" + std::to_string(firstScene)).c_str()));
    ASSERT_EQ(root->m_SubSceneActors.size(), 2u);
    Scene* left = root->m_SubSceneActors[0]->getSubScene();
    Scene* right = root->m_SubSceneActors[1]->getSubScene();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // One file, but two separate Scene objects, each with a lamp of its own.
    EXPECT_NE(left, right);
    for (Scene* room : {left, right})
    {
        EXPECT_EQ(room->getWorld(), world);
        EXPECT_EQ(room->getPath(), Path(kRoom));
        ASSERT_EQ(room->m_ActorsList.size(), 1u);
        EXPECT_EQ(room->m_ActorsList[0]->getUserFriendly(), String8("lamp"));
        // The depth comes from the room's source line, pos=1,2,0.5; 0.5 is exact in binary, so
        // plain equality is enough.
        EXPECT_EQ(room->m_ActorsList[0]->getLocalInitialPos().m_z, 0.5f);
        EXPECT_TRUE(room->isFinalizedLoad());
    }
    // Root and both rooms are the world's scenes; the shared file was read
    // once, the second room rebuilt from memory.
    EXPECT_EQ(world->getSceneCount(), 3u);
    EXPECT_EQ(m_files.opens(cookedName(kRoom)), 1u);
    EXPECT_EQ(m_files.opens(cookedName(kMap)), 1u);
    // The copy kept in memory for the second room is dropped once the load is over.
    EXPECT_EQ(WorldLogicLoaderInterface::getCachedSceneCount(), 0u);
    // Both rooms have a lamp of this name and the cache answers with one object, so only the
    // room's path is checked, which is the same for either.
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("lamp").getId())->getScene()->getPath(), Path(kRoom));

    // The bundle goes with the map's scene.
    m_manager->deleteWorld(world);
    EXPECT_FALSE(m_manager->isWorldListed(world));
    // The deletion runs on the loader, so the bundle is checked only after a frame.
    frame();
    EXPECT_FALSE(m_files.isBundleRegistered(Path("map")));
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("lamp").getId()), nullptr);
}

TEST_F(WorldLoadingTest, ScenesThatNameThemselvesLoadOnceAndTheCycleIsRefused)
{
    // self.isc gives the root and the refused second self, 2 scenes; ping.isc gives the root, pong
    // and the refused second ping, 3 scenes.
    const struct
    {
        const char* map;
        u32 scenes; // the root, the scenes read, the refused one left empty
    } cases[] = {
        {"world/self.isc", 2},
        {"world/ping.isc", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.map);
        World* world = nullptr;
        u32 errors = 0;
        {
            LogSilencer quiet;
            world = load(c.map);
            frame();
            frame();
            // The count has to be taken before the silencer goes out of scope.
            errors = quiet.count();
        }
        EXPECT_GE(errors, 1u) << "the cycle is logged";
        ASSERT_TRUE(m_manager->isWorldListed(world));
        // A refused cycle does not count as a failed load: the map itself was read.
        EXPECT_EQ(world->m_loadFailed, 0u);
        Scene* root = world->getRootScene();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->m_SubSceneActors.size(), 1u);
        Scene* sub = root->m_SubSceneActors[0]->getSubScene();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(world->getSceneCount(), c.scenes);
        // The rest of the map is there: the root's own actor and, on the
        // pair, the other scene's.
        bool rootLamp = false;
        // The root's list also holds the sub-scene actor, so the lamp is looked for by name and
        // not by index.
        for (Actor* actor : root->m_ActorsList)
            rootLamp = rootLamp || actor->getUserFriendly() == String8("lamp");
        EXPECT_TRUE(rootLamp);
        // With self.isc the sub-scene is the refused, empty one, so only the pair has a second
        // lamp to find. Pong's lamp is at x 4 and ping's at x 1, so 4 shows which file was read.
        if (c.scenes == 3)
        {
            bool subLamp = false;
            for (Actor* actor : sub->m_ActorsList)
                subLamp = subLamp || actor->getLocalInitialPos().m_x == 4.f;
            EXPECT_TRUE(subLamp);
        }
        // Removed in each round, so the next map loads with no world left over.
        m_manager->deleteWorld(world);
        frame();
    }
}

TEST_F(WorldLoadingTest, AMissingMapStillGivesAnEmptyRootSceneAndIsFlagged)
{
    const u32 number = WorldLogicLoaderInterface::getSceneCounter();
    World* world = nullptr;
    {
        LogSilencer quiet;
        world = load("world/missing.isc");
        frame();
        frame();
    }
    ASSERT_TRUE(m_manager->isWorldListed(world));
    // The world is listed like any other and has a root scene, so this flag is what tells a
    // missing map from an empty one.
    EXPECT_EQ(world->m_loadFailed, 1u);
    ASSERT_EQ(world->getSceneCount(), 1u);
    EXPECT_EQ(world->getRootScene()->getUniqueName(), String8(("missing_" + std::to_string(number)).c_str()));
    EXPECT_EQ(world->getRootScene()->m_ActorsList.size(), 0u);
    EXPECT_TRUE(world->m_onLoaded);
}

TEST_F(WorldLoadingTest, WorldsWithoutDataOrWithoutInit)
{
    LoadWorldInfo empty;
    // Without data there is nothing to read, so no path is given and no frame is needed.
    empty.m_bNodata = true;
    World* now = m_manager->createAndLoadWorld(empty);
    // Listed, loaded and finalised within the call.
    EXPECT_TRUE(m_manager->isWorldListed(now));
    EXPECT_TRUE(now->m_onLoaded);
    EXPECT_TRUE(now->m_finalizedLoad);
    EXPECT_EQ(now->getSceneCount(), 1u);

    World* quiet = load(kMap, 0);
    frame();
    frame();
    // Read and reported, but never listed: its load step never ran.
    EXPECT_FALSE(m_manager->isWorldListed(quiet));
    EXPECT_FALSE(quiet->isSceneAsyncLoadRunning());
    // Just the root, where the initialised map has 3 scenes: the rooms are not added to the world,
    // as the load step did not run.
    EXPECT_EQ(quiet->getSceneCount(), 1u);
    m_manager->deleteWorld(quiet);
    frame();
    // Unregistered though the world never went through its destroy step.
    EXPECT_FALSE(m_files.isBundleRegistered(Path("map")));
}

TEST_F(WorldLoadingTest, DeletingAWorldWhileItLoadsWaitsForItsReport)
{
    World* world = load(kMap);
    // Taken while the world is alive; the pointer cannot be followed after the deletion.
    const ObjectRef ref = world->getRef();
    frame();
    // The map has been read, but its report is only taken in the next frame, so the deletion has
    // to wait in the pending list.
    m_manager->deleteWorld(world);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 1u);
    frame();
    EXPECT_FALSE(m_manager->isWorldListed(world));
    // The report came in and the deletion was passed on, so nothing waits any more.
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 0u);
    frame();
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(m_manager->getWorldCount(), 0u);
}

TEST_F(WorldLoadingTest, ADeletedWorldGivesItsUpdateElementsBackOnTheMainThread)
{
    World* world = loadedWorld();
    frame();
    // Gathered beforehand, because the checks after deleteWorld need the objects without walking
    // the scenes of a world that is being deleted.
    std::vector<Pickable*> placed;
    for (u32 s = 0; s < world->getSceneCount(); ++s)
        for (Pickable* pickable : world->getSceneAt(s)->m_PickableList)
        {
            EXPECT_NE(pickable->getWorldUpdateElement(), nullptr);
            placed.push_back(pickable);
        }
    ASSERT_EQ(placed.size(), 4u); // two sub-scene actors, a lamp in each room

    // The deletion is only queued for the loader thread (the objects live
    // until it runs): the world update's lists, which this thread walks every
    // frame, are already free of the world's objects, so the loader never
    // edits them while they are walked.
    m_manager->deleteWorld(world);
    for (const Pickable* pickable : placed)
        EXPECT_EQ(pickable->getWorldUpdateElement(), nullptr);
    frame();
    EXPECT_EQ(m_manager->getWorldCount(), 0u);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 0u);
}

TEST_F(WorldLoadingTest, AnAsynchronousSpawnJoinsItsSceneInALaterFrame)
{
    World* world = loadedWorld();
    SpawnActorInfo info = spawnInfo(world, kLamp);
    info.m_pos = Vec3d(3.f, 4.f, 0.f);
    // The actor object is returned at once, but it has no loaded data or scene until the loader
    // has reported.
    Actor* actor = m_manager->spawnActor(info);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(m_manager->isSpawning(actor));
    EXPECT_TRUE(actor->isAsyncLoading());
    frame();
    frame();
    EXPECT_FALSE(m_manager->isSpawning(actor));
    EXPECT_FALSE(actor->isAsyncLoading());
    EXPECT_EQ(actor->getScene(), world->getRootScene());
    EXPECT_TRUE(actor->isOnFinalizeLoadedDone());
    EXPECT_NE(actor->getTemplate(), nullptr);
    EXPECT_EQ(actor->getUserFriendly(), String8("spawned"));
    // The requested friendly name, not one from the template, is the key in the cache.
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("spawned").getId()), actor);
}

TEST_F(WorldLoadingTest, ASpawnDeletedInItsOwnFrameIsBuiltButNeverJoinsItsScene)
{
    World* world = loadedWorld();
    SpawnActorInfo info = spawnInfo(world, kLamp);
    Actor* actor = m_manager->spawnActor(info);
    // Taken before the deletion, since this is what can still be asked at the end.
    const ObjectRef ref = actor->getRef();
    m_manager->deletePickable(actor);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 1u);
    // Built and reported; finalised without joining; deleted the frame after.
    frame();
    frame();
    // find() answers -1 for an entry that is not in the list.
    EXPECT_EQ(world->getRootScene()->m_ActorsList.find(actor), -1);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 0u);
    frame();
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("spawned").getId()), nullptr);
}

TEST_F(WorldLoadingTest, DeletingAWorldDeletesTheSpawnsOnTheirWayToIt)
{
    World* world = loadedWorld();
    SpawnActorInfo info = spawnInfo(world, kLamp);
    Actor* actor = m_manager->spawnActor(info);
    const ObjectRef actorRef = actor->getRef();
    const ObjectRef worldRef = world->getRef();
    m_manager->deleteWorld(world);
    // Several steps follow one another here: the spawn is built and reported before it can be
    // deleted, and the world goes as well. Four frames leave room for all of it.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_FALSE(alive(actorRef));
    EXPECT_FALSE(alive(worldRef));
    EXPECT_EQ(m_manager->getSpawningCount(), 0u);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 0u);
}

// A water frieze joining a loaded scene spawns its effect actor (the lamp
// here) at its own place in its own scene; once the actor has joined the
// scene, the frieze's next update binds it under the frieze in the world
// update, once. A configuration without an effect actor spawns nothing.
TEST_F(WorldLoadingTest, AWaterFriezeSpawnsItsEffectActorAndBindsItOnceItJoined)
{
    World* world = loadedWorld();
    Scene* root = world->getRootScene();
    // The friezes read their configuration until the world is gone.
    std::list<FriseConfig> configs;
    std::vector<ObjectRef> made;
    for (const char* fxPath : {kLamp, ""})
    {
        SCOPED_TRACE(fxPath);
        // The frieze keeps the address of its configuration, and a std::list leaves its elements
        // in place when more are added; a growing vector would move the first.
        FriseConfig& config = configs.emplace_back();
        config.m_methode = 4;
        config.m_height = 1.f;
        config.m_visualOffset = 0.5f;
        FriseTextureConfig tex;
        tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/cells.tga"));
        config.m_textureConfigs.push_back(tex);
        config.m_fluid.m_layers.resize(1);
        config.m_fluid.m_unityWidth = 1.f;
        config.m_fluid.m_fxActor = Path(fxPath);
        config.finalizeData();
        // Made as the loader makes scene objects.
        auto* water = new (MemoryId::mId_Frieze) QANSceneTest::FluidFrieze(&config);
        water->onCreate();
        water->setPoints({Vec2d(0, 0), Vec2d(10, 0)}, false);
        water->setPos(Vec3d(6.f, 7.f, 0.f));
        // Counted before the frieze joins, so that an effect actor appearing in the scene would
        // show up as a difference.
        const u32 actorsBefore = root->m_ActorsList.size();
        // Joining the loaded scene builds the surface.
        root->registerPickable(water);
        ASSERT_TRUE(water->hasFluid());
        // The spawn was requested while the frieze was registered, so the reference is already
        // valid although the actor is still being loaded.
        const ObjectRef fxRef = water->data().m_fxActor;
        made.push_back(water->getRef());
        if (!*fxPath)
        {
            EXPECT_FALSE(fxRef.isValid());
            // Two frames are what a spawn needs to join, so an unwanted actor would be in the list
            // by now.
            frame();
            frame();
            EXPECT_EQ(root->m_ActorsList.size(), actorsBefore);
            continue;
        }
        made.push_back(fxRef);
        auto* fx = DynamicCast<Actor>(fxRef.getObject());
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(m_manager->isSpawning(fx));
        EXPECT_EQ(fx->getPos(), water->getPos());
        // Not in its scene yet: nothing to bind.
        water->update(0.1f);
        EXPECT_EQ(fx->getWorldUpdateElement(), nullptr);
        frame();
        frame();
        ASSERT_EQ(fx->getScene(), root);
        ASSERT_NE(fx->getWorldUpdateElement(), nullptr);
        ASSERT_NE(water->getWorldUpdateElement(), nullptr);
        // Joining the scene binds nothing by itself; that is left to the frieze's own update
        // below.
        EXPECT_EQ(fx->getWorldUpdateElement()->m_bindParent, nullptr);
        water->update(0.1f);
        EXPECT_EQ(fx->getWorldUpdateElement()->m_bindParent, water->getWorldUpdateElement());
        // Bound once: taken off again, later updates leave it alone.
        m_manager->getWorldUpdate().unbindElementFromParent(fx->getWorldUpdateElement());
        water->update(0.1f);
        EXPECT_EQ(fx->getWorldUpdateElement()->m_bindParent, nullptr);
    }
    // Deleted here and not left to TearDown: `configs` ends with this function, and the friezes
    // still point into it.
    m_manager->deleteWorld(world);
    for (int i = 0; i < 4; ++i)
        frame();
    for (const ObjectRef& ref : made)
        EXPECT_FALSE(alive(ref));
}

TEST_F(WorldLoadingTest, ASynchronousSpawnAnswersFinalisedOrNull)
{
    World* world = loadedWorld();
    SpawnActorInfo info = spawnInfo(world, kChair, false);
    info.m_pos = Vec3d(0.f, 0.f, 2.f);
    // With m_async false the call returns only when the actor is built, finalised and in its
    // scene, so no frame() is needed.
    Actor* chair = m_manager->spawnActor(info);
    ASSERT_NE(chair, nullptr);
    EXPECT_FALSE(chair->isAsyncLoading());
    EXPECT_EQ(chair->getScene(), world->getRootScene());
    EXPECT_TRUE(chair->isOnFinalizeLoadedDone());
    // The instance file's depth 5 plus the requested 2.
    EXPECT_EQ(chair->getLocalInitialPos().m_z, 7.f);

    SpawnActorInfo keep = spawnInfo(world, kChair, false);
    keep.m_pos = Vec3d(8.f, 9.f, 2.f);
    // Keeps the depth from the file, 5, and ignores the requested 2. The x still follows the
    // request: 8 and not the file's 1.
    keep.m_keepDepth = true;
    Actor* kept = m_manager->spawnActor(keep);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getLocalInitialPos().m_z, 5.f);
    EXPECT_EQ(kept->getLocalInitialPos().m_x, 8.f);

    // Data the loader cannot use: answered at once, nothing left behind.
    for (const char* path : {"world/lamp.png", ""})
    {
        LogSilencer quiet;
        SpawnActorInfo bad = spawnInfo(world, path, false);
        EXPECT_EQ(m_manager->spawnActor(bad), nullptr) << path;
    }
    // A refused request must not stay in the spawning list, where nothing would ever finish it.
    EXPECT_EQ(m_manager->getSpawningCount(), 0u);
}

TEST_F(WorldLoadingTest, TheLoaderRefusesSpawnsWithoutUsableDataAndLeavesTheActorUntouched)
{
    struct Case
    {
        const char* what;
        bool withActor;
        const char* path;
    };
    const Case cases[] = {
        {"no actor", false, "world/lamp.tpl"},
        {"no data", true, ""},
        {"neither template nor instance", true, "world/lamp.png"},
    };
    for (const Case& c : cases)
    {
        Actor actor;
        SpawnActorInfo info;
        info.m_luaPath = Path(c.path);
        info.m_friendlyName = String8("named");
        info.m_pos = Vec3d(5.f, 6.f, 7.f);
        info.m_actor = c.withActor ? &actor : nullptr;
        LogSilencer quiet;
        // Called directly on the loader interface, with no manager or thread in between.
        EXPECT_FALSE(WorldLogicLoaderInterface::spawnActor(info)) << c.what;
        // The request carries a name and a position, so an empty name and an x of 0 show that the
        // refusal came before anything was written to the actor.
        EXPECT_TRUE(actor.getUserFriendly().isEmpty()) << c.what;
        EXPECT_EQ(actor.getLocalInitialPos().m_x, 0.f) << c.what;
    }
}

TEST_F(WorldLoadingTest, ShutdownDrainsWorldsSpawnsAndDeletions)
{
    World* listed = loadedWorld();
    World* loading = load(kMap);
    SpawnActorInfo info = spawnInfo(listed, kLamp);
    Actor* pending = m_manager->spawnActor(info);
    SpawnActorInfo other = spawnInfo(listed, kLamp);
    Actor* deleted = m_manager->spawnActor(other);
    m_manager->deletePickable(deleted);
    // Four objects in four states: a listed world, one still loading, a spawn on its way and a
    // spawn whose deletion is already queued.
    const ObjectRef refs[] = {listed->getRef(), loading->getRef(), pending->getRef(), deleted->getRef()};

    // No frame has run since the requests, so the drain has to carry them all through by itself.
    // TearDown calls it a second time, which must do no harm on an empty manager.
    m_manager->prepareShutDown();
    EXPECT_FALSE(m_manager->isLoaderRunning());
    EXPECT_EQ(m_manager->getWorldCount(), 0u);
    EXPECT_EQ(m_manager->getSpawningCount(), 0u);
    EXPECT_EQ(m_manager->getPendingDeleteCount(), 0u);
    for (ObjectRef ref : refs)
        EXPECT_FALSE(alive(ref));
    EXPECT_FALSE(m_files.isBundleRegistered(Path("map")));
}

// The same manager with no loader thread: the work runs on the main thread
// where it would have been handed over.
class WorldLoadingWithoutThreadTest : public WorldLoadingTest
{
protected:
    // SetUp then skips init(), and frame() finds no loader thread to flush.
    bool withLoaderThread() const override { return false; }
};

TEST_F(WorldLoadingWithoutThreadTest, LoadsSpawnsAndDeletionsRunOnTheCallersThread)
{
    World* world = load(kMap);
    frame();
    // Read at the hand-over, listed the frame after, as with the thread.
    EXPECT_FALSE(m_manager->isWorldListed(world));
    frame();
    ASSERT_TRUE(m_manager->isWorldListed(world));
    EXPECT_EQ(world->getSceneCount(), 3u);
    EXPECT_EQ(m_files.opens(cookedName(kRoom)), 1u);

    SpawnActorInfo info = spawnInfo(world, kChair, false);
    Actor* chair = m_manager->spawnActor(info);
    ASSERT_NE(chair, nullptr);
    EXPECT_EQ(chair->getScene(), world->getRootScene());
    const ObjectRef ref = chair->getRef();
    // Out of its scene at the end of the frame, destroyed right there.
    chair->requestDestruction();
    // Only the end of the frame runs here, without an update, which shows that the removal and the
    // deletion both belong to it.
    m_manager->endFrame();
    EXPECT_FALSE(alive(ref));
    // The actor is gone, so its address is only compared with the entries and not followed.
    EXPECT_EQ(world->getRootScene()->m_ActorsList.find(chair), -1);

    const ObjectRef worldRef = world->getRef();
    m_manager->deleteWorld(world);
    // Without a thread the world is deleted inside deleteWorld itself, so no frame comes between
    // the call and this check.
    EXPECT_FALSE(alive(worldRef));
    EXPECT_FALSE(m_files.isBundleRegistered(Path("map")));
}

// A template request that records where it was loaded and when it went.
class RecordingTemplateRequest : public TemplateLoadRequestBase
{
public:
    // The counter lives outside the request, as it is read after the request is gone, and it is
    // atomic because two threads are involved.
    explicit RecordingTemplateRequest(std::atomic<int>& deleted) : m_deleted(deleted) {}
    ~RecordingTemplateRequest() override { ++m_deleted; }
    void load() override { m_thread = ThreadInfo::getThreadEngineIndex(); }
    s32 m_thread = -1;
    std::atomic<int>& m_deleted;
};

TEST_F(WorldLoadingTest, TemplateRequestsLoadOnTheLoaderThreadAndAreReleasedAfterTheirLoad)
{
    std::atomic<int> deleted{0};
    auto* request = new (MemoryId::mId_Temporary) RecordingTemplateRequest(deleted);
    m_manager->loadTemplate(request);
    EXPECT_EQ(request->m_asyncLoading, 1);
    // Released while it loads: kept until the report is taken.
    m_manager->releaseTemplateLoad(request);
    frame();
    EXPECT_EQ(deleted.load(), 0);
    // The request can still be read here because its deletion waits for the report, which the next
    // frame takes. 8 is the loader thread's index; this thread has 0.
    EXPECT_EQ(request->m_thread, 8);
    frame();
    EXPECT_EQ(deleted.load(), 1);
}

// ---------------------------------------------------------------- request lists and the thread

TEST(WorldLogicLoaderRequests, DeletionsAreListedOnceInASetButMergesKeepEverything)
{
    WorldLogicLoaderRequests first;
    EXPECT_FALSE(first.hasRequests());
    // Made-up addresses are enough, since the lists store and compare these pointers without
    // following them.
    auto* a = reinterpret_cast<Pickable*>(uPtr(0x10));
    auto* w = reinterpret_cast<World*>(uPtr(0x20));
    first.addPickableToDelete(a);
    first.addPickableToDelete(a);
    first.addWorldToDelete(w);
    first.addWorldToDelete(w);
    // Four additions leave two entries, one pickable and one world, because each repeated deletion
    // is dropped.
    EXPECT_EQ(first.getRequestCount(), 2u);
    EXPECT_TRUE(first.hasRequests());

    WorldLogicLoaderRequests second;
    second.addPickableToDelete(a);
    LoadWorldInfo load;
    load.m_mapPath = Path("x.isc");
    second.addWorldToLoad(load);
    // Merging appends without looking for duplicates, so the same pickable now stands in the list
    // twice.
    first += second;
    EXPECT_EQ(first.m_deletePickableRequestList.size(), 2u);
    EXPECT_EQ(first.m_loadWorldRequestList.size(), 1u);
    EXPECT_EQ(first.m_loadWorldRequestList[0].m_mapPath, Path("x.isc"));

    // Assignment takes the entries over and leaves the source empty.
    WorldLogicLoaderRequests taken;
    // Unlike an ordinary assignment this empties its source. The four entries are two pickable
    // deletions, one world deletion and one load.
    taken = first;
    EXPECT_EQ(taken.getRequestCount(), 4u);
    EXPECT_TRUE(taken.hasRequests());
    EXPECT_EQ(first.getRequestCount(), 0u);
    taken.clear();
    EXPECT_FALSE(taken.hasRequests());
    EXPECT_EQ(taken.getRequestCount(), 0u);

    // Merging nothing sets nothing.
    WorldLogicLoaderRequests none;
    // Merging an empty set must not raise the flag that hasRequests() reports, or the loader would
    // be given work that does not exist.
    taken += none;
    EXPECT_FALSE(taken.hasRequests());
}

TEST(WorldLogicLoaderThread, FlushWithNothingPendingStillRunsOnePassAndStopEndsTheThread)
{
    QAN_ThreadManager threads;
    s32 previous = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    {
        // The inner scope destroys the loader before the thread index and the thread manager that
        // it depends on are taken away.
        WorldLogicLoaderThread loader;
        ASSERT_TRUE(loader.start());
        WorldLogicLoaderRequests empty;
        loader.syncRequests(empty);
        // Each flush makes the loader run one full pass, even with nothing to do: the batch count
        // goes to 1 here and to 2 with the next, which has no new requests before it.
        loader.flush();
        EXPECT_EQ(loader.getBatchCount(), 1u);
        loader.flush();
        EXPECT_EQ(loader.getBatchCount(), 2u);
        // 0 asks for a graceful stop and 1 for a fast one. Stopping again after the thread has
        // ended still answers true.
        EXPECT_TRUE(loader.stop(0));
        EXPECT_FALSE(loader.isRunning());
        // Stopped: nothing to wait for.
        loader.flush();
        EXPECT_TRUE(loader.stop(1));
    }
    if (previous >= 0)
        ThreadInfo::registerThreadEngineIndex(previous);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}

// Records its load; optionally holds the loader until the thread is asked
// to stop.
class HeldTemplateRequest : public TemplateLoadRequestBase
{
public:
    explicit HeldTemplateRequest(bool hold) : m_hold(hold) {}
    void load() override
    {
        m_started = true;
        // Spins until the running thread is asked to stop, so a held request is only usable on a
        // thread that someone will stop; elsewhere this loop would not end.
        while (m_hold && !Thread::isCurrentThreadStopRequested())
            os::yieldThread();
        m_loaded = true;
    }
    bool m_hold;
    // Atomic, because the loader thread writes these while the test thread reads them.
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_loaded{false};
};

TEST(WorldLogicLoaderThread, AGracefulStopRunsEverythingHandedOverAFastOneStopsAtTheNextRequest)
{
    QAN_ThreadManager threads;
    s32 previous = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    {
        // Declared before the loader, so they are destroyed after it and stay valid for as long as
        // its thread may use them.
        HeldTemplateRequest first(false), second(false);
        WorldLogicLoaderThread loader;
        ASSERT_TRUE(loader.start());
        WorldLogicLoaderRequests requests;
        requests.addTemplateToLoad(&first);
        loader.syncRequests(requests);
        // The hand-over takes the entries, which leaves the same object free to be filled for the
        // next batch.
        EXPECT_EQ(requests.getRequestCount(), 0u);
        requests.addTemplateToLoad(&second);
        loader.syncRequests(requests);
        // Both batches have to run before the thread ends, whether or not the first was already
        // under way when the second came.
        EXPECT_TRUE(loader.stop(0));
        EXPECT_TRUE(first.m_loaded);
        EXPECT_TRUE(second.m_loaded);
    }
    {
        HeldTemplateRequest held(true), next(false);
        WorldLogicLoaderThread loader;
        ASSERT_TRUE(loader.start());
        WorldLogicLoaderRequests requests;
        requests.addTemplateToLoad(&held);
        requests.addTemplateToLoad(&next);
        loader.syncRequests(requests);
        // Waits until the first load has begun. Otherwise the stop could arrive before the loader
        // takes any request, and `held` might never run.
        while (!held.m_started)
            os::yieldThread();
        // The stop request also ends the wait inside `held`, which then finishes its load; the
        // loader checks for the stop before `next` and does not start it.
        EXPECT_TRUE(loader.stop(1));
        EXPECT_TRUE(held.m_loaded);
        EXPECT_FALSE(next.m_started);
    }
    if (previous >= 0)
        ThreadInfo::registerThreadEngineIndex(previous);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}

} // namespace
