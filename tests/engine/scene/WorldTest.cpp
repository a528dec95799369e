/*
 * Drives World objects through loading, activation, updates, reload and teardown with GoogleTest,
 * and checks what reaches their scenes and the objects inside. Tests build worlds through fixture
 * helpers, fill scenes with heap-allocated actors and friezes, then call the world and read back
 * flags, positions and live-object counts. Activity notifications travel through a static observer
 * into one shared list, which is emptied before each test. Scenes taken out of a world are deleted
 * by the test itself.
 */
#include "engine/scene/World.h"

#include "engine/scene/WorldUpdate.h"

#include "SceneTestSupport.h"

namespace
{

using namespace QAN;
using QANSceneTest::TestActor;
using QANSceneTest::TestFrieze;

// File-level storage because the observer is a plain function that receives just the world and the
// flag, so it has no fixture to write to.
std::vector<std::pair<World*, int>> s_activity;

void recordActivity(World* world, int active)
{
    s_activity.emplace_back(world, active);
}

class WorldTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        s_activity.clear();
        World::setMapActivityObserver(&recordActivity);
    }
    void TearDown() override
    {
        // The observer is set on World itself, not on one instance, so it would outlive this test
        // if left in place. Removing it before the base teardown also keeps notifications from
        // that step out of s_activity.
        World::setMapActivityObserver(nullptr);
        SceneFixture::TearDown();
    }
};

TEST_F(WorldTest, AddingATopLevelSceneBringsItToTheWorldsState)
{
    World* live = makeWorld("maps/live.isc");
    start(live);
    auto* scene = new (MemoryId::mId_Scene) Scene();
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    // The actor goes in before addScene, so the single call on a started world has to carry both
    // scene and actor through to the active state.
    scene->m_ActorsList.push_back(actor);
    live->addScene(scene);
    EXPECT_TRUE(scene->isLoaded());
    EXPECT_TRUE(scene->isFinalizedLoad());
    EXPECT_TRUE(scene->isActive());
    EXPECT_TRUE(actor->isSceneActive());
    EXPECT_EQ(scene->getWorld(), live);

    // A sub-scene is only recorded.
    auto* sub = new (MemoryId::mId_Scene) Scene();
    TestActor placeholder("holder");
    // A non-null holder is what makes this a sub-scene. The holder lives on the stack, and sub is
    // deleted before it goes out of scope.
    sub->m_SubSceneActorHolder = &placeholder;
    sub->m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("inner"));
    live->addScene(sub);
    EXPECT_FALSE(sub->isLoaded());
    EXPECT_FALSE(sub->isActive());
    live->removeScene(sub);
    EXPECT_EQ(sub->getWorld(), nullptr);
    live->removeScene(sub); // not listed: nothing happens
    // The two left are the root scene and scene; sub is already out and its second removal changes
    // nothing.
    EXPECT_EQ(live->getSceneCount(), 2u);
    deleteCategory(sub);
    // Only the root scene belongs to the world.
    live->removeScene(scene);
    deleteCategory(scene);
}

TEST_F(WorldTest, AddingAnActiveSceneToAnInactiveWorldMakesItsContentInactive)
{
    World* idle = makeWorld("maps/idle.isc");
    idle->onLoaded();
    auto* scene = new (MemoryId::mId_Scene) Scene();
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    scene->registerPickable(actor);
    scene->onLoaded();
    // Scene and actor are activated by hand while the world is loaded but never activated, so
    // addScene has to switch them off rather than on.
    scene->onSceneActive();
    actor->onBecomeActive();
    idle->addScene(scene);
    EXPECT_FALSE(scene->isActive());
    EXPECT_FALSE(actor->isActive());
    EXPECT_FALSE(actor->isSceneActive());
    idle->removeScene(scene);
    deleteCategory(scene);
}

TEST_F(WorldTest, ActivationRunsOncePerChangeAndTellsTheGameLayer)
{
    World* world = makeWorld("maps/a.isc");
    world->onLoaded();
    world->finalizeLoad();
    world->setActive(1);
    // The repeated call must add no entry: the list still has size 1 here and reaches 2 only after
    // setActive(0).
    world->setActive(1);
    ASSERT_EQ(s_activity.size(), 1u);
    EXPECT_EQ(s_activity[0], std::make_pair(world, 1));
    EXPECT_TRUE(world->getRootScene()->isActive());
    world->setActive(0);
    ASSERT_EQ(s_activity.size(), 2u);
    EXPECT_EQ(s_activity[1].second, 0);
    EXPECT_FALSE(world->getRootScene()->isActive());
}

TEST_F(WorldTest, UpdateAndAlwaysActiveFlagsReachEveryObject)
{
    World* world = makeWorld("maps/a.isc");
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    world->getRootScene()->registerPickable(actor);
    start(world);
    WorldUpdateElement* element = actor->getWorldUpdateElement();
    ASSERT_NE(element, nullptr);

    // Changing the element directly puts it out of step with the world, which reveals whether a
    // call with an unchanged flag still writes to the objects.
    element->m_allowUpdate = 0;
    world->setAllowUpdate(1); // unchanged flag: still applied
    EXPECT_EQ(element->m_allowUpdate, 1u);
    world->setAllowUpdate(0);
    EXPECT_EQ(element->m_allowUpdate, 0u);

    world->setAlwaysActiveContents(1);
    EXPECT_EQ(element->m_isAlwaysActive, 1u);
    element->m_isAlwaysActive = 0;
    world->setAlwaysActiveContents(1); // unchanged: nothing done
    EXPECT_EQ(element->m_isAlwaysActive, 0u);
}

TEST_F(WorldTest, PhysicalReadinessWaitsForLoadsAndResources)
{
    World* world = makeWorld("maps/a.isc");
    EXPECT_TRUE(world->isPhysicalReady());
    world->m_bSceneAsyncLoadRunning = 1;
    EXPECT_FALSE(world->isPhysicalReady());
    world->m_bSceneAsyncLoadRunning = 0;
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    world->getRootScene()->registerPickable(actor);
    EXPECT_FALSE(world->isPhysicalReady()); // its resources are not loaded
    // An actor awaiting destruction no longer holds up readiness, even though its resources never
    // loaded.
    actor->requestDestruction();
    EXPECT_TRUE(world->isPhysicalReady());
}

TEST_F(WorldTest, ReloadDeletesSpawnedActorsAndRestoresEveryTransform)
{
    World* world = makeWorld("maps/a.isc");
    Scene* root = world->getRootScene();
    auto* actor = new (MemoryId::mId_Scene) TestActor("a");
    actor->setLocalInitialPos(Vec3d(5.f, 6.f, 0.f));
    auto* frieze = new (MemoryId::mId_Scene) TestFrieze("f");
    frieze->setLocalInitialPos(Vec3d(-3.f, 2.f, 0.f));
    SubSceneActor* holder = makeHolder("room", "maps/room.isc");
    holder->setLocalInitialPos(Vec3d(100.f, 0.f, 0.f));
    auto* inner = new (MemoryId::mId_Scene) TestActor("inner");
    inner->setLocalInitialPos(Vec3d(1.f, 1.f, 0.f));
    holder->getSubScene()->m_ActorsList.push_back(inner);
    root->m_ActorsList.push_back(actor);
    root->m_ActorsList.push_back(holder);
    root->m_FriseList.push_back(frieze);
    start(world);
    ASSERT_EQ(world->getSceneCount(), 2u);
    // The holder's x of 100 plus the inner actor's local x of 1 gives 101.
    EXPECT_EQ(inner->getPos().m_x, 101.f);

    auto* spawned = new (MemoryId::mId_Scene) TestActor("spawned");
    // Unlike the other objects, this actor is non-serializable and registered after the start.
    spawned->m_isSerializable = 0;
    root->registerPickable(spawned);
    actor->setPos(Vec3d(50.f, 50.f, 0.f));
    actor->setAngle(1.f);
    frieze->setPos(Vec3d(9.f, 9.f, 0.f));
    inner->setPos(Vec3d(7.f, 7.f, 0.f));
    // Counted with the spawned actor included, so before - 1 means that exactly one actor went
    // away. The others must survive as the same objects, since their pointers are used again
    // below.
    const int before = TestActor::s_alive;

    world->reload(0);
    EXPECT_EQ(TestActor::s_alive, before - 1);
    EXPECT_EQ(root->getPickableFromUserFriendly(String8("spawned")), nullptr);
    EXPECT_EQ(actor->getPos().m_x, 5.f);
    EXPECT_EQ(actor->getPos().m_y, 6.f);
    EXPECT_EQ(actor->getAngle(), 0.f);
    EXPECT_EQ(frieze->getPos().m_x, -3.f);
    EXPECT_EQ(frieze->getPos().m_y, 2.f);
    EXPECT_EQ(inner->getPos().m_x, 101.f);
    EXPECT_EQ(inner->getPos().m_y, 1.f);
    EXPECT_TRUE(world->isActive());
    EXPECT_TRUE(actor->isSceneActive());
    EXPECT_TRUE(inner->isSceneActive());
    EXPECT_EQ(world->m_reloadPickableList.size(), 0u);
    EXPECT_EQ(world->m_reloadFriseDataList.size(), 1u);
}

TEST_F(WorldTest, TeardownStepsRunOnceAndFreeTheRootScene)
{
    World* world = makeWorld("maps/a.isc");
    // Taken before the actor exists, so returning to this count shows that onDestroy freed it
    // along with the root scene.
    const int before = TestActor::s_alive;
    world->getRootScene()->m_ActorsList.push_back(new (MemoryId::mId_Scene) TestActor("a"));
    start(world);
    world->onStartDestroy();
    world->onStartDestroy();
    EXPECT_TRUE(world->m_beingDestroyed);
    world->onDestroy();
    EXPECT_EQ(world->getRootScene(), nullptr);
    EXPECT_EQ(TestActor::s_alive, before);
    // The World object itself outlives onDestroy, which is why it can be called again with a null
    // root scene.
    world->onDestroy(); // nothing left to do
}

} // namespace
