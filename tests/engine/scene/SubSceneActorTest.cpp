/*
 * Checks how a SubSceneActor carries the content of its sub-scene: changes to the holder's
 * position, angle, scale and flip, its events and its view settings have to reach the objects
 * inside. The fixture fills the scene lists by hand and then starts the world, so test bodies
 * begin with live, placed objects. Content has local placements, and the expected world positions
 * are these composed with the holder's. The last test takes the holder down again and checks that
 * its scene and content go with it.
 */
#include "engine/scene/SubSceneActor.h"

#include "engine/events/EngineEvents.h"
#include "engine/scene/WorldUpdate.h"

#include "SceneTestSupport.h"

#include <cmath>

namespace
{

using namespace QAN;
using QANSceneTest::TestActor;
using QANSceneTest::TestFrieze;

// Positions here are some tens of units, where neighbouring f32 values lie about 4e-6 apart, so
// this admits rounding from turns and scales but not a wrong transform.
constexpr f32 kTolerance = 1e-4f;

// Failures are reported at these lines rather than at the caller's, so the object's name is
// printed to tell which one was off.
void expectPos(const Pickable* p, f32 x, f32 y, f32 z)
{
    EXPECT_NEAR(p->getPos().m_x, x, kTolerance) << p->getUserFriendly().cStr();
    EXPECT_NEAR(p->getPos().m_y, y, kTolerance) << p->getUserFriendly().cStr();
    EXPECT_NEAR(p->getPos().m_z, z, kTolerance) << p->getUserFriendly().cStr();
}

// A loaded, active world whose root holds one sub-scene actor at (10, 20)
// with an actor at local (2, 0), a frieze at local (0, 3) and an actor bound
// to the first with the parent's scale.
class SubSceneActorTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: makeWorld uses the world manager that the base creates.
        SceneFixture::SetUp();
        m_world = makeWorld("maps/root.isc");
        m_holder = makeHolder("room", "maps/room.isc");
        m_holder->setLocalInitialPos(Vec3d(10.f, 20.f, 0.f));
        m_actor = new (MemoryId::mId_Scene) TestActor("actor");
        m_actor->setLocalInitialPos(Vec3d(2.f, 0.f, 0.f));
        m_frieze = new (MemoryId::mId_Scene) TestFrieze("frieze");
        m_frieze->setLocalInitialPos(Vec3d(0.f, 3.f, 0.f));
        Scene* sub = m_holder->getSubScene();
        // Filled directly rather than registered, so the content is met by the load step in
        // start(), like objects that came with the scene.
        sub->m_ActorsList.push_back(m_actor);
        sub->m_FriseList.push_back(m_frieze);
        m_world->getRootScene()->m_ActorsList.push_back(m_holder);
        start(m_world);
    }

    // Plain pointers into the world, which the fixture's TearDown frees. m_actor dangles once the
    // sub-scene is destroyed.
    World* m_world = nullptr;
    SubSceneActor* m_holder = nullptr;
    TestActor* m_actor = nullptr;
    TestFrieze* m_frieze = nullptr;
};

TEST_F(SubSceneActorTest, TheContentStartsInTheHoldersFrame)
{
    EXPECT_EQ(m_world->getSceneCount(), 2u);
    EXPECT_TRUE(m_holder->getSubScene()->isActive());
    // Holder plus local place: (10 + 2, 20 + 0) for the actor and (10 + 0, 20 + 3) for the frieze.
    expectPos(m_actor, 12.f, 20.f, 0.f);
    expectPos(m_frieze, 10.f, 23.f, 0.f);
}

TEST_F(SubSceneActorTest, MovingTheHolderMovesItsContent)
{
    struct Case
    {
        Vec3d move;
    };
    // Moving the initial placement (holder in place) moves the content's.
    m_holder->offsetSubScene(Vec3d(1.f, 1.f, 0.f), 1);
    // The frieze's initial place was (10, 23); the offset (1, 1) makes it (11, 24).
    EXPECT_NEAR(m_frieze->getWorldInitialPos().m_x, 11.f, kTolerance);
    EXPECT_NEAR(m_frieze->getWorldInitialPos().m_y, 24.f, kTolerance);
    // The opposite offset restores the initial placement before the moves below.
    m_holder->offsetSubScene(Vec3d(-1.f, -1.f, 0.f), 1);

    // The moves add up, as the holder is not put back between cases; each is measured from the
    // positions just before it. Depth is covered, and the zero move must change nothing.
    const Case cases[] = {{Vec3d(5.f, -2.f, 0.f)}, {Vec3d(0.f, 0.f, 4.f)}, {Vec3d(-1.f, 1.f, -1.f)}, {Vec3d(0.f, 0.f, 0.f)}};
    for (const Case& c : cases)
    {
        const Vec3d actorBefore = m_actor->getPos();
        const Vec3d friezeBefore = m_frieze->getPos();
        m_holder->setPos(m_holder->getPos() + c.move);
        expectPos(m_actor, actorBefore.m_x + c.move.m_x, actorBefore.m_y + c.move.m_y, actorBefore.m_z + c.move.m_z);
        expectPos(m_frieze, friezeBefore.m_x + c.move.m_x, friezeBefore.m_y + c.move.m_y,
                  friezeBefore.m_z + c.move.m_z);
    }
}

TEST_F(SubSceneActorTest, TurningTheHolderTurnsTheContentAboutIt)
{
    const f32 quarter = 1.5707964f;
    m_holder->setAngle(quarter);
    // Actor: (2, 0) about (10, 20) becomes (0, 2); frieze: (0, 3) becomes (-3, 0).
    expectPos(m_actor, 10.f, 22.f, 0.f);
    expectPos(m_frieze, 7.f, 20.f, 0.f);
    EXPECT_NEAR(m_actor->getAngle(), quarter, kTolerance);
    EXPECT_NEAR(m_frieze->getAngle(), quarter, kTolerance);
    m_holder->rotateSubScene(0.f, 0, nullptr); // exactly zero: nothing
    expectPos(m_actor, 10.f, 22.f, 0.f);
}

TEST_F(SubSceneActorTest, ScalingTheHolderScalesPositionsInItsFrame)
{
    auto* bound = new (MemoryId::mId_Scene) TestActor("bound");
    bound->setLocalInitialPos(Vec3d(4.f, 4.f, 0.f));
    // The scene is already live, so registering runs the object's load steps at once and it can be
    // bound right after.
    m_holder->getSubScene()->registerPickable(bound);
    bound->createParentBind(0, m_actor, Bind::Root, 0xFFFFFFFFu, 0, Bind::PropInherit_UseParent, 0, 1);
    // Read after the bind, so the comparison covers only what scaling the holder does.
    const Vec3d boundBefore = bound->getPos();
    // A scale that the holder's scaling has to discard: the check below expects 1, not 5 or a
    // multiple of it.
    m_frieze->setScale(Vec2d(5.f, 5.f));

    m_holder->setScale(Vec2d(2.f, 3.f));
    // Local (2, 0) times (2, 3) is (4, 0), giving (14, 20); local (0, 3) becomes (0, 9), giving
    // (10, 29).
    expectPos(m_actor, 14.f, 20.f, 0.f);
    expectPos(m_frieze, 10.f, 29.f, 0.f);
    // Back to its world initial scale: the holder's initial one times its own.
    EXPECT_NEAR(m_frieze->getScale().m_x, 1.f, kTolerance);
    EXPECT_NEAR(m_frieze->getScale().m_y, 1.f, kTolerance);
    // A child following its parent's scale is left to its bind.
    EXPECT_NEAR(bound->getPos().m_x, boundBefore.m_x, kTolerance);
}

TEST_F(SubSceneActorTest, ScalingFromAZeroScaleLeavesTheContentFinite)
{
    m_holder->setScale(Vec2d(0.f, 1.f));
    // Going from 0 to 2 on x, a ratio of new to old scale would be 2 / 0, and the resulting
    // infinity or NaN would stay in the positions.
    m_holder->setScale(Vec2d(2.f, 1.f));
    for (const Pickable* p : m_holder->getSubScene()->m_PickableList)
    {
        EXPECT_TRUE(std::isfinite(p->getPos().m_x)) << p->getUserFriendly().cStr();
        EXPECT_TRUE(std::isfinite(p->getPos().m_y)) << p->getUserFriendly().cStr();
    }
}

TEST_F(SubSceneActorTest, FlippingTheHolderMirrorsTheContent)
{
    // A non-zero angle, since zero is its own negative and would not show the mirroring.
    m_actor->setLocalAngle(0.25f);
    m_holder->setIsFlipped(1);
    // Mirrored about the holder: each object's local x and local angle are
    // negated and its flip toggled.
    EXPECT_TRUE(m_actor->getIsFlipped());
    EXPECT_TRUE(m_frieze->getIsFlipped());
    EXPECT_NEAR(m_actor->getAngle(), -0.25f, kTolerance);
    // Local x 2 becomes -2, so 10 - 2 = 8. The frieze has local x 0 and stays where it is.
    expectPos(m_actor, 8.f, 20.f, 0.f);
    expectPos(m_frieze, 10.f, 23.f, 0.f);
    // Flipping back has to be the exact inverse: place, angle and flip all return.
    m_holder->setIsFlipped(0);
    EXPECT_FALSE(m_actor->getIsFlipped());
    EXPECT_NEAR(m_actor->getAngle(), 0.25f, kTolerance);
    expectPos(m_actor, 12.f, 20.f, 0.f);
}

TEST_F(SubSceneActorTest, EventsReachTheContentAndTeleportsAreRecomputedPerObject)
{
    // Move everything away from its initial place first.
    m_actor->setPos(Vec3d(-50.f, -50.f, 0.f));
    EventTeleport teleport(Vec3d(30.f, 40.f, 2.f), 0.f, 0);
    teleport.m_applyPosAndAngle = 1;
    Vec3d friezeTarget;
    // The position is copied during delivery because it is worked out for each object, and the one
    // wanted is what the frieze was given.
    m_frieze->m_onEvent = [&friezeTarget](Event* event) {
        friezeTarget = static_cast<EventTeleport*>(event)->m_pos;
    };
    m_holder->broadcastEvent(&teleport);
    expectPos(m_holder, 30.f, 40.f, 2.f);
    // The actor goes to its own initial place in the moved holder.
    expectPos(m_actor, 32.f, 40.f, 2.f);
    // The frieze is told its initial place composed with the holder's.
    EXPECT_NEAR(friezeTarget.m_x, 30.f, kTolerance);
    EXPECT_NEAR(friezeTarget.m_y, 43.f, kTolerance);
    EXPECT_NEAR(friezeTarget.m_z, 2.f, kTolerance);

    EventTrigger trigger;
    // The hook casts to EventTeleport, which a trigger is not, so it is removed before the next
    // broadcast. The recorded events are cleared too, so that only the trigger is counted.
    m_frieze->m_onEvent = nullptr;
    m_frieze->m_events.clear();
    m_holder->broadcastEvent(&trigger);
    ASSERT_EQ(m_frieze->m_events.size(), 1u);
    EXPECT_EQ(m_frieze->m_events[0], EventTrigger::GetClassCRCStatic());
}

TEST_F(SubSceneActorTest, NamesViewMasksAndSinglePiece)
{
    EXPECT_EQ(m_holder->getNameForPath(), String8("room"));
    // It holds no sub-scene, so the user-friendly name answers, with its case kept.
    SubSceneActor unnamedPath;
    unnamedPath.setUserFriendly(String8("Lobby"));
    EXPECT_EQ(unnamedPath.getNameForPath(), String8("Lobby"));

    struct Case
    {
        SubSceneActor::ViewType type;
        u32 mask;
    };
    const Case cases[] = {{SubSceneActor::viewType_Camera, 1u},
                          {SubSceneActor::viewType_Frustum, 2u},
                          {SubSceneActor::viewType_Remote, 0u},
                          {SubSceneActor::viewType_ViewportUI, 0xFFFFFFFFu}};
    WorldUpdateElement* element = m_frieze->getWorldUpdateElement();
    ASSERT_NE(element, nullptr);
    for (const Case& c : cases)
    {
        // Reset for each case, because the mask is only written while it still has all its bits
        // set, as the check with 4 below shows. The 9 is there to make a reset to 0 visible.
        element->m_viewMask = 0xFFFFFFFFu;
        element->m_lastFrameInRange = 9;
        m_holder->setViewType(c.type);
        m_holder->setViewMaskForPickable(m_frieze);
        EXPECT_EQ(element->m_viewMask, c.mask);
        EXPECT_EQ(element->m_lastFrameInRange, c.mask == 0xFFFFFFFFu ? 9u : 0u);
    }
    element->m_viewMask = 4;
    m_holder->setViewType(SubSceneActor::viewType_Camera);
    m_holder->setViewMaskForPickable(m_frieze);
    EXPECT_EQ(element->m_viewMask, 4u); // set before: kept

    SubSceneActor* inner = makeHolder("inner", "maps/inner.isc");
    m_holder->getSubScene()->registerPickable(inner);
    EXPECT_FALSE(inner->isSinglePieceByHierarchy());
    // The question is asked of the holders above an actor, not of the actor itself: `inner` sees
    // the flag, while m_holder, in the root scene, has no holder above it.
    m_holder->m_isSinglePiece = 1;
    EXPECT_TRUE(inner->isSinglePieceByHierarchy());
    EXPECT_FALSE(m_holder->isSinglePieceByHierarchy());
}

TEST_F(SubSceneActorTest, ActivationPassesTheHoldersViewAndSinglePieceOn)
{
    // View and single-piece state are passed on during activation, so the world is switched off,
    // changed and switched on again.
    m_world->setActive(0);
    m_holder->setViewType(SubSceneActor::viewType_Camera);
    m_holder->m_isSinglePiece = 1;
    m_world->setActive(1);
    WorldUpdateElement* element = m_frieze->getWorldUpdateElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_viewMask, 1u);
    EXPECT_EQ(element->m_isSynchro, 1u);
    // The holder itself keeps every view.
    EXPECT_EQ(m_holder->getWorldUpdateElement()->m_viewMask, 0xFFFFFFFFu);
}

TEST_F(SubSceneActorTest, TheBoxEnclosesTheContentAndTeardownFreesTheScene)
{
    m_actor->setAABB3d(AABB3d(Vec3d(0.f, 0.f, -1.f), Vec3d(50.f, 60.f, 1.f)));
    m_holder->rebuildAABB();
    // Bounds rather than exact values, since the rest of the content may widen the box beyond the
    // actor's.
    EXPECT_LE(m_holder->getAABB3d().m_Min.m_x, 0.f);
    EXPECT_GE(m_holder->getAABB3d().m_Max.m_y, 60.f);
    EXPECT_EQ(m_holder->getInitialAABB3d().m_Max.m_x, m_holder->getAABB3d().m_Max.m_x);

    const int before = TestActor::s_alive;
    m_world->setActive(0);
    m_holder->onStartDestroy(0);
    // The destroy steps are called by hand and the holder itself is not deleted, so it can still
    // be asked for its sub-scene.
    m_holder->onDestroy(0);
    EXPECT_EQ(m_holder->getSubScene(), nullptr);
    // The room's one TestActor went with the scene, and only the root is left in the world.
    EXPECT_EQ(TestActor::s_alive, before - 1);
    EXPECT_EQ(m_world->getSceneCount(), 1u);
}

} // namespace
