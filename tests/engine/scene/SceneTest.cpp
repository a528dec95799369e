/*
 * Drives a Scene through registration, queued removal, loading, name lookup and destruction, and
 * checks the lists it keeps. Several cases use a bare Scene on the stack; those that need
 * activation or a scene count take a world from the fixture's makeWorld and start. Removal has two
 * phases: unregisterPickable only queues the object with a flag, and processUnregisterPending
 * later takes it off the lists and, with flag 1, deletes it. TestActor::s_alive, compared with a
 * value read earlier, shows whether an actor was really deleted.
 */
#include "engine/scene/Scene.h"

#include "engine/TemplateManager/TemplatePickable.h"

#include "SceneTestSupport.h"

namespace
{

using namespace QAN;
using QANSceneTest::TestActor;
using QANSceneTest::TestFrieze;

class SceneTest : public QANSceneTest::SceneFixture
{
};

TEST_F(SceneTest, RepeatedUnregistrationKeepsOneEntryWithTheFlagsOred)
{
    Scene scene;
    // Read before the actor exists, so coming back to this value proves the deletion. The counter
    // is static and is not reset between tests, hence a baseline rather than zero.
    const int before = TestActor::s_alive;
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    scene.registerPickable(actor);
    scene.unregisterPickable(actor, 0);
    // The second request upgrades the first: 0 | 1 = 1, so the single queued entry now also
    // deletes the actor.
    scene.unregisterPickable(actor, 1);
    ASSERT_EQ(scene.m_Pending_UnregisterActor.size(), 1u);
    EXPECT_EQ(scene.m_Pending_UnregisterActor[0].second, 1);

    scene.processUnregisterPending(0);
    EXPECT_EQ(TestActor::s_alive, before);
    EXPECT_EQ(scene.m_ActorsList.size(), 0u);
    EXPECT_EQ(scene.m_PickableList.size(), 0u);
}

TEST_F(SceneTest, RegisteringIntoALiveSceneRunsTheObjectsStepsAtOnce)
{
    World* world = makeWorld("maps/a.isc");
    start(world);
    auto* actor = new (MemoryId::mId_Scene) TestActor("late");
    world->getRootScene()->registerPickable(actor);
    EXPECT_TRUE(actor->isLoadedDone());
    EXPECT_TRUE(actor->isOnFinalizeLoadedDone());
    EXPECT_TRUE(actor->isSceneActive());
    EXPECT_EQ(actor->getScene(), world->getRootScene());
    // The manager's cache is keyed by the id of the user-friendly name, so joining a live scene
    // also makes the object findable by name.
    EXPECT_EQ(m_manager->getPickableFromCache(StringID("late").getId()), actor);

    // Into a scene not loaded yet: only recorded.
    Scene idle;
    auto* waiting = new (MemoryId::mId_Scene) TestActor("waiting");
    idle.registerPickable(waiting);
    EXPECT_FALSE(waiting->isLoadedDone());
    EXPECT_FALSE(waiting->isSceneActive());
}

TEST_F(SceneTest, LoadDropsNullEntriesAndListsObjectsByKind)
{
    Scene scene;
    auto* f1 = new (MemoryId::mId_Scene) TestFrieze("f1");
    auto* f2 = new (MemoryId::mId_Scene) TestFrieze("f2");
    auto* a1 = new (MemoryId::mId_Scene) TestActor("a1");
    SubSceneActor* holder = makeHolder("sub", "maps/sub.isc");
    scene.m_FriseList.push_back(f1);
    // A null between two valid entries checks that the list closes up (3 entries become 2) and is
    // not just cut at the end.
    scene.m_FriseList.push_back(nullptr);
    scene.m_FriseList.push_back(f2);
    scene.m_ActorsList.push_back(nullptr);
    scene.m_ActorsList.push_back(a1);
    scene.m_ActorsList.push_back(holder);
    auto* meta = new (MemoryId::mId_Scene) MetaFrieze();
    scene.m_MetaFriezeList.push_back(meta);

    scene.onLoaded();
    EXPECT_TRUE(scene.isLoaded());
    EXPECT_EQ(scene.m_FriseList.size(), 2u);
    EXPECT_EQ(scene.m_ActorsList.size(), 2u);
    // f1, f2, a1 and the holder make four; the meta-frieze would have been a fifth. Asserted
    // because the indexes below depend on it.
    ASSERT_EQ(scene.m_PickableList.size(), 4u);
    // Friezes first, then actors; meta-friezes take no part in this step.
    EXPECT_EQ(scene.m_PickableList[0]->getObjectType(), BaseObject::eFrise);
    EXPECT_EQ(scene.m_PickableList[1]->getObjectType(), BaseObject::eFrise);
    EXPECT_EQ(scene.m_PickableList[2]->getObjectType(), BaseObject::eActor);
    ASSERT_EQ(scene.m_SubSceneActors.size(), 1u);
    EXPECT_EQ(scene.m_SubSceneActors[0], holder);
    for (Pickable* pickable : scene.m_PickableList)
    {
        EXPECT_TRUE(pickable->isLoadedDone());
        EXPECT_EQ(pickable->getScene(), &scene);
    }
    // The holder brought its own scene along.
    EXPECT_TRUE(holder->getSubScene()->isLoaded());
}

TEST_F(SceneTest, RemovalKeepsActorAndPickableOrderButNotFriezeOrder)
{
    Scene scene;
    std::vector<TestActor*> actors;
    std::vector<TestFrieze*> friezes;
    for (const char* name : {"a0", "a1", "a2", "a3"})
    {
        actors.push_back(new (MemoryId::mId_Scene) TestActor(name));
        scene.registerPickable(actors.back());
    }
    for (const char* name : {"f0", "f1", "f2", "f3"})
    {
        friezes.push_back(new (MemoryId::mId_Scene) TestFrieze(name));
        scene.registerPickable(friezes.back());
    }
    // Index 1 of four leaves two later entries, enough to tell the two kinds of removal apart:
    // shifting gives 0, 2, 3 while moving the last into the gap gives 0, 3, 2.
    scene.unregisterPickable(actors[1], 1);
    scene.unregisterPickable(friezes[1], 1);
    // Flag 1 deletes both objects here, so actors[1] and friezes[1] dangle from now on and are not
    // used again.
    scene.processUnregisterPending(0);

    ASSERT_EQ(scene.m_ActorsList.size(), 3u);
    EXPECT_EQ(scene.m_ActorsList[0], actors[0]);
    EXPECT_EQ(scene.m_ActorsList[1], actors[2]);
    EXPECT_EQ(scene.m_ActorsList[2], actors[3]);
    ASSERT_EQ(scene.m_FriseList.size(), 3u);
    EXPECT_EQ(scene.m_FriseList[1], friezes[3]); // the last took the freed slot
    // The common list holds both kinds in registration order and shifts for both, so f2 still
    // comes before f3 here although m_FriseList now has them the other way round.
    const std::vector<Pickable*> expected = {actors[0], actors[2], actors[3], friezes[0], friezes[2], friezes[3]};
    ASSERT_EQ(scene.m_PickableList.size(), expected.size());
    for (u32 i = 0; i < expected.size(); ++i)
        EXPECT_EQ(scene.m_PickableList[i], expected[i]);

    // Leaving without deletion keeps the object alive, out of the scene.
    scene.unregisterPickable(actors[0], 0);
    scene.processUnregisterPending(0);
    EXPECT_EQ(actors[0]->getScene(), nullptr);
    EXPECT_FALSE(actors[0]->isPendingUnregister());
    // The scene has let go of the actor and nothing else owns it, so the test frees it.
    deleteCategory(actors[0]);
}

TEST_F(SceneTest, AnActorQueuedWhereItIsNotListedCanStillBeDestroyedLater)
{
    Scene other;
    Scene home;
    const int before = TestActor::s_alive;
    auto* actor = new (MemoryId::mId_Scene) TestActor("stray");
    home.registerPickable(actor);
    // `other` never listed this actor, yet the request marks it as pending. Processing has to
    // clear that mark even though there is nothing to take off a list, so that the actor's real
    // scene can queue it afterwards.
    other.unregisterPickable(actor, 0);
    other.processUnregisterPending(0);
    EXPECT_FALSE(actor->isPendingUnregister());

    home.unregisterPickable(actor, 1);
    home.processUnregisterPending(0);
    EXPECT_EQ(TestActor::s_alive, before);
}

TEST_F(SceneTest, UnregistrationsQueuedByADestroyedObjectAreHandledInTheSameCall)
{
    Scene scene;
    const int before = TestActor::s_alive;
    auto* first = new (MemoryId::mId_Scene) TestActor("first");
    auto* second = new (MemoryId::mId_Scene) TestActor("second");
    scene.registerPickable(first);
    scene.registerPickable(second);
    // The hook runs from TestActor::onDestroy, so the queue gains an entry while
    // processUnregisterPending is still working through it.
    first->m_onDestroy = [&scene, second]() { scene.unregisterPickable(second, 1); };
    scene.unregisterPickable(first, 1);
    scene.processUnregisterPending(0);
    // Both actors are gone after one call; an entry left for a next call would keep the count one
    // above the baseline.
    EXPECT_EQ(TestActor::s_alive, before);
    EXPECT_FALSE(scene.hasPending());
}

TEST_F(SceneTest, FriendlyNameLookup)
{
    Scene scene;
    auto* actor = new (MemoryId::mId_Scene) TestActor("Door");
    auto* frieze = new (MemoryId::mId_Scene) TestFrieze("Wall");
    // Writing to the kind lists directly skips registration and leaves m_PickableList empty, which
    // is the state the fallback search is for.
    scene.m_ActorsList.push_back(actor);
    scene.m_FriseList.push_back(frieze);
    // Nothing took part yet: the kind lists are searched, ignoring case.
    EXPECT_EQ(scene.getPickableFromUserFriendly(String8("door")), actor);
    EXPECT_EQ(scene.getPickableFromUserFriendly(String8("WALL")), frieze);
    EXPECT_EQ(scene.getPickableFromUserFriendly(String8("")), nullptr);

    // Once a pickable took part, objects only in the kind lists are not seen.
    auto* lamp = new (MemoryId::mId_Scene) TestActor("lamp");
    // Put in both lists, as registration would do; m_PickableList is then no longer empty and
    // becomes the only list searched.
    scene.m_PickableList.push_back(lamp);
    scene.m_ActorsList.push_back(lamp);
    EXPECT_EQ(scene.getPickableFromUserFriendly(String8("LAMP")), lamp);
    EXPECT_EQ(scene.getPickableFromUserFriendly(String8("door")), nullptr);
}

TEST_F(SceneTest, DestroyClearsTheSceneAndLeavesTheWorld)
{
    World* world = makeWorld("maps/root.isc");
    start(world);
    auto* scene = new (MemoryId::mId_Scene) Scene();
    world->addScene(scene);
    const int before = TestActor::s_alive;
    scene->registerPickable(new (MemoryId::mId_Scene) TestActor("x"));
    scene->registerPickable(new (MemoryId::mId_Scene) TestFrieze("y"));
    ASSERT_EQ(world->getSceneCount(), 2u);

    // The scene's content is deleted and its link to the world cut, but the Scene object itself
    // survives: its fields can still be read, and it is freed separately below.
    scene->destroy();
    EXPECT_EQ(TestActor::s_alive, before);
    EXPECT_EQ(scene->m_PickableList.size(), 0u);
    EXPECT_EQ(scene->m_FriseList.size(), 0u);
    EXPECT_FALSE(scene->isLoaded());
    EXPECT_EQ(scene->getWorld(), nullptr);
    EXPECT_EQ(world->getSceneCount(), 1u);
    deleteCategory(scene);
}

TEST_F(SceneTest, SpawnedActorsAreDeletedThroughTheWholeTree)
{
    World* world = makeWorld("maps/root.isc");
    Scene* root = world->getRootScene();
    SubSceneActor* holder = makeHolder("sub", "maps/sub.isc");
    root->registerPickable(holder);
    auto* kept = new (MemoryId::mId_Scene) TestActor("kept");
    auto* spawned = new (MemoryId::mId_Scene) TestActor("spawned");
    auto* nestedSpawn = new (MemoryId::mId_Scene) TestActor("nested");
    // A zero here is what deleteSpawnedActors goes by; `kept` stays at its default and must
    // survive.
    spawned->m_isSerializable = 0;
    nestedSpawn->m_isSerializable = 0;
    root->registerPickable(kept);
    root->registerPickable(spawned);
    // Placed one level down, so the deletion has to go through the holder into its sub-scene to
    // find it.
    holder->getSubScene()->registerPickable(nestedSpawn);
    start(world);
    // Read once all three actors exist, so `before - 2` means that exactly the two marked ones
    // went. No pending call follows: the deletion is complete on return.
    const int before = TestActor::s_alive;

    root->deleteSpawnedActors();
    EXPECT_EQ(TestActor::s_alive, before - 2);
    EXPECT_EQ(root->getPickableFromUserFriendly(String8("kept")), kept);
    EXPECT_EQ(root->getPickableFromUserFriendly(String8("spawned")), nullptr);
    EXPECT_EQ(holder->getSubScene()->getPickableFromUserFriendly(String8("nested")), nullptr);
}

// A placed object with a template of its own from the start.
class LayeredPickable : public Pickable
{
public:
    // Keeps the caller's pointer without copying the template, so the template must outlive the
    // object. Setting the fields directly puts the object in the state of one that already has its
    // template, with no template database involved.
    explicit LayeredPickable(const TemplatePickable* t)
    {
        m_templatePickable = t;
        m_templateAcquired = 1;
    }
};

TEST_F(SceneTest, TheScenesConfigurationImposesItsUpdateLayer)
{
    TemplatePickable t;
    t.m_updateLayer = WorldUpdateLayer_Gameplay;
    struct Case
    {
        WorldUpdateLayer pause;
        WorldUpdateLayer wanted;
        u32 expected;
    };
    // The cases give the order of precedence: the object's wanted layer wins over the
    // configuration's pause level, which wins over the template's layer. None means that the level
    // has no say, so the first case falls through to Gameplay.
    const Case cases[] = {
        {WorldUpdateLayer_None, WorldUpdateLayer_None, u32(WorldUpdateLayer_Gameplay)},
        {WorldUpdateLayer_Menu, WorldUpdateLayer_None, u32(WorldUpdateLayer_Menu)},
        {WorldUpdateLayer_Menu, WorldUpdateLayer_TRC, u32(WorldUpdateLayer_TRC)},
    };
    for (const Case& c : cases)
    {
        Scene scene;
        auto* config = new (MemoryId::mId_Serialization) SceneConfig();
        config->m_pauseLevel = c.pause;
        scene.m_sceneConfigs.m_sceneConfigs.push_back(config);
        LayeredPickable object(&t);
        object.setWantedWorldUpdateLayer(c.wanted);
        scene.registerPickable(&object);
        // The bare scene is not loaded, so registering only recorded the object and its steps are
        // run by hand. Scene and wanted layer are already set, as the layer is checked right after
        // onLoaded.
        object.onCreate();
        object.onLoaded(HotReloadType_Default);
        ASSERT_NE(object.getWorldUpdateElement(), nullptr);
        EXPECT_EQ(object.getWorldUpdateElement()->m_updateLayer, c.expected);
        object.setScene(nullptr);
    }
}

} // namespace
