/*
 * Exercises Pickable, the engine's positioned scene object, through a probe subclass that opens
 * its protected state and logs the hooks it receives. Test bodies drive the object by hand through
 * creation, load, scene activation and teardown, then compare fields, boxes and the hook log with
 * values worked out beforehand. Scenes, worlds and holder objects are wired directly through their
 * public members, so a parent transform can be set without loading anything. The fixture supplies
 * the global services that objects rely on, an id server and a world manager, and must have them
 * in place before the first object is built.
 */
#include "engine/picking/Pickable.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/CookedHex.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr f32 kHalfPi = 1.57079633f;
// The engine's sine and cosine are polynomial approximations.
constexpr f32 kTrigTolerance = 2e-4f;

// Exposes the state and records the change hooks.
class ProbePickable : public Pickable
{
public:
    using Pickable::m_absoluteAABB;
    using Pickable::m_absoluteAABB3D;
    using Pickable::m_active;
    using Pickable::m_initialAngle;
    using Pickable::m_initialPos;
    using Pickable::m_initialScale;
    using Pickable::m_initialZ;
    using Pickable::m_isEnabled;
    using Pickable::m_pos;
    using Pickable::m_refUnregistered;
    using Pickable::m_scale;
    using Pickable::m_templatePickable;

    // These five hooks only log and do not forward to Pickable, while the lifecycle overrides
    // below log first and then call the base. A hook fired from inside a base call therefore
    // appears after the name of the step that caused it.
    void onPosChanged(const Vec3d&) override { m_log += "pos;"; }
    void onDepthChanged(f32) override { m_log += "depth;"; }
    void onAngleChanged(f32) override { m_log += "angle;"; }
    void onScaleChanged(const Vec2d&) override { m_log += "scale;"; }
    void onFlipChanged() override { m_log += "flip;"; }
    void onSceneActive() override
    {
        m_log += "sceneActive;";
        Pickable::onSceneActive();
    }
    void onSceneInactive() override
    {
        m_log += "sceneInactive;";
        Pickable::onSceneInactive();
    }
    void onLoaded(HotReloadType type) override
    {
        m_log += "loaded;";
        Pickable::onLoaded(type);
    }
    void onFinalizeLoad(int hot) override
    {
        m_log += "finalize;";
        Pickable::onFinalizeLoad(hot);
    }
    void onStartDestroy(int hot) override
    {
        m_log += "startDestroy;";
        Pickable::onStartDestroy(hot);
    }
    void onDestroy(int hot) override
    {
        m_log += "destroy;";
        Pickable::onDestroy(hot);
    }
    // Stands in for a template lookup by path: the object gets whatever the test put in
    // m_templateToUse. Left null, the object has no template data, yet acquireTemplate still
    // counts as done, which UniqueNames relies on.
    void requestTemplateType() override { m_templatePickable = m_templateToUse; }

    const TemplatePickable* m_templateToUse = nullptr;
    std::string m_log;
};

// Logs the enable and disable events that WorldManager sends out, with the object's name in each
// entry. An unnamed object leaves the name blank, as in "enabled:;".
class SceneEvents : public IWorldEventInterface
{
public:
    void onWorldLoaded(Scene*) override {}
    void onSceneDelete(Scene*) override {}
    void onPickableSceneEnabled(Scene*, Pickable* p) override { m_log += "enabled:" + name(p) + ";"; }
    void onPickableSceneDisabled(Scene*, Pickable* p) override { m_log += "disabled:" + name(p) + ";"; }
    static std::string name(Pickable* p) { return p->getUserFriendly().cStr(); }
    std::string m_log;
};

class PickableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine index belongs to the thread and outlives the test, so the old value is kept
        // for TearDown. A negative value means that none was registered.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {64};
        // The id server has to exist before a test body constructs a Pickable, because a new
        // object is expected to hold a valid reference at once.
        m_ids = std::make_unique<IdServer>(table);
        m_worlds = std::make_unique<WorldManager>();
        m_worlds->addWorldEventListener(&m_events);
    }
    void TearDown() override
    {
        // Services go in the reverse order of their creation. Objects local to a test body are
        // already destroyed by now, so they had both services during their own destruction, and
        // the manager is gone before m_events, whose address it was given.
        m_worlds.reset();
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    SceneEvents m_events;
    s32 m_previousIndex = -1;
};

// A tolerance of 0 turns EXPECT_NEAR into an exact comparison; callers pass it where no rounding
// is expected.
void expectVec2(const Vec2d& v, f32 x, f32 y, f32 tolerance)
{
    EXPECT_NEAR(v.m_x, x, tolerance);
    EXPECT_NEAR(v.m_y, y, tolerance);
}

void expectVec3(const Vec3d& v, f32 x, f32 y, f32 z, f32 tolerance)
{
    EXPECT_NEAR(v.m_x, x, tolerance);
    EXPECT_NEAR(v.m_y, y, tolerance);
    EXPECT_NEAR(v.m_z, z, tolerance);
}

TEST_F(PickableTest, NewObjectCreateAndLoad)
{
    ProbePickable p;
    EXPECT_EQ(p.GetObjectClassCRC(), 0x2371CC09u);
    // The check accepts the object's own class CRC and also a second, different one, so it is
    // wider than comparing with GetObjectClassCRC.
    EXPECT_TRUE(p.IsClassCRC(0x2371CC09u));
    EXPECT_TRUE(p.IsClassCRC(0xBFC64EFBu));
    EXPECT_TRUE(p.getRef().isValid());
    EXPECT_EQ(p.getObjectType(), BaseObject::eInvalid);
    EXPECT_EQ(p.m_isEnabled, 1);
    EXPECT_EQ(p.getIsFlipped(), 0);
    expectVec2(p.getScale(), 1.f, 1.f, 0.f);
    EXPECT_TRUE(p.getUserFriendly().isEmpty());
    EXPECT_TRUE(p.isSerializable());
    EXPECT_EQ(p.getWantedWorldUpdateLayer(), WorldUpdateLayer_None);

    p.onCreate();
    // A created object starts with an inverted box, minimum above maximum, which stands for "no
    // extent yet". The minimum is the largest finite float, so whatever is merged in first
    // replaces it.
    EXPECT_GT(p.getAABB().m_Min.m_x, p.getAABB().m_Max.m_x);
    EXPECT_GT(p.getAABB3d().m_Min.m_z, p.getAABB3d().m_Max.m_z);
    EXPECT_EQ(p.getAABB().m_Min.m_x, 3.4028235e38f);
    ASSERT_NE(p.getWorldUpdateElement(), nullptr);
    EXPECT_EQ(p.getWorldUpdateElement()->m_obj, &p);
    EXPECT_EQ(p.getWorldUpdateElement()->m_updateGroup, u32(WorldUpdate::UpdateGroup_Default));

    // Cooked: negative scale, a disabled flag and a flip; load makes the
    // scale positive and enables the object, and the box is the position.
    p.m_initialPos.set(3.f, 4.f);
    p.m_initialZ = 2.f;
    p.m_initialScale.set(-2.f, -0.5f);
    p.setLocalInitialFlip(1);
    p.m_isEnabled = 0;
    p.onLoaded(HotReloadType_Default);
    // Only the sign of the scale is dropped: (-2, -0.5) becomes (2, 0.5) in both the initial and
    // the current value. The flip stays 1, so mirroring is carried by the flip flag alone.
    expectVec2(p.m_initialScale, 2.f, 0.5f, 0.f);
    expectVec2(p.getScale(), 2.f, 0.5f, 0.f);
    EXPECT_EQ(p.getIsFlipped(), 1);
    expectVec3(p.getPos(), 3.f, 4.f, 2.f, 0.f);
    EXPECT_EQ(p.getAABB().m_Min, Vec2d(3.f, 4.f));
    EXPECT_EQ(p.getAABB().m_Max, Vec2d(3.f, 4.f));
    EXPECT_EQ(p.getAABB3d().m_Min, Vec3d(3.f, 4.f, 2.f));
    EXPECT_EQ(p.m_isEnabled, 1);
    EXPECT_TRUE(p.isLoadedDone());

    // A second load is skipped.
    p.m_isEnabled = 0;
    // The cleared flag serves as a marker: the first load turned 0 into 1, so a 0 that survives
    // shows that the load body did not run again.
    p.onLoaded(HotReloadType_Default);
    EXPECT_EQ(p.m_isEnabled, 0);
}

TEST_F(PickableTest, TwoDimensionalObjectsKeepTheReferenceSpace)
{
    // Comparing bit patterns pins the factors to the last bit, about 0.6333333 and its inverse
    // 1.5789473. A different rounding would shift every expected value below.
    EXPECT_EQ(std::bit_cast<u32>(Pickable::referenceToCurrentResolutionFactor()), 0x3F222222u);
    EXPECT_EQ(std::bit_cast<u32>(Pickable::currentResolutionToReferenceFactor()), 0x3FCA1AF2u);
    EXPECT_EQ(Pickable::s_screenSpaceReference, Vec2d(1280.f, 720.f));

    ProbePickable p;
    p.setIs2D(1);
    p.setPos(Vec3d(100.f, 200.f, 0.f));
    // For a 2D object the stored position is in reference space: setPos multiplies by 1.5789473,
    // so 100 is kept as 157.89473. Code that reads m_pos directly sees that number and not the one
    // passed in.
    EXPECT_FLOAT_EQ(p.m_pos.m_x, 157.89473f);
    EXPECT_FLOAT_EQ(p.m_pos.m_y, 315.78946f);
    // getPos multiplies back by 0.6333333. The two rounded factors are not exact inverses, so 100
    // returns as 99.999992 and a round trip must not be compared for equality.
    EXPECT_FLOAT_EQ(p.getPos().m_x, 99.999992f);
    EXPECT_FLOAT_EQ(p.getPos().m_y, 199.99998f);
    EXPECT_EQ(p.get2DPos(), Vec2d(p.getPos().m_x, p.getPos().m_y));

    p.setScale(Vec2d(2.f, 2.f));
    // Scale is converted on the way in just like position, so 2 is stored as about 3.1579.
    EXPECT_FLOAT_EQ(p.m_scale.m_x, 2.f * 1.5789473f);
    EXPECT_EQ(Pickable::referencePos2dToCurrentResolution(Vec2d(30.f, 60.f)),
              Vec2d(30.f * 0.6333333f, 60.f * 0.6333333f));
    EXPECT_EQ(Pickable::currentResolution2dPosToReference(Vec2d(19.f, 38.f)),
              Vec2d(19.f * 1.5789473f, 38.f * 1.5789473f));
}

TEST_F(PickableTest, SettersNotifyMoveBoxesAndRelocateOnlyOnChange)
{
    Scene scene;
    ProbePickable p;
    p.setScene(&scene);
    p.onCreate();
    // The box is given in world coordinates around the object at the origin. It must be set before
    // activation, because the inverted box from onCreate has no extent to file the update element
    // under.
    p.setAABB(AABB(Vec2d(-1.f, -1.f), Vec2d(1.f, 1.f)));
    p.onSceneActive();
    WorldUpdateElement* element = p.getWorldUpdateElement();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->m_isRegistered);
    // Activation has logged its own entry; clearing it lets the comparisons below see the setters
    // alone.
    p.m_log.clear();

    // Same position: nothing at all.
    p.setPos(Vec3d(0.f, 0.f, 0.f));
    EXPECT_EQ(p.m_log, "");

    // Depth only: the 2D box stays, the 3D box's Z moves, no position hook.
    p.setPos(Vec3d(0.f, 0.f, 5.f));
    EXPECT_EQ(p.m_log, "depth;");
    EXPECT_EQ(p.getAABB().m_Min, Vec2d(-1.f, -1.f));
    // The 3D box is flat, with both Z ends at the object's depth, so a move from 0 to 5 takes the
    // two ends along together.
    EXPECT_EQ(p.getAABB3d().m_Min.m_z, 5.f);
    EXPECT_EQ(p.getAABB3d().m_Max.m_z, 5.f);
    // The element was filed again under the new box.
    EXPECT_EQ(element->m_aabb.m_Min.m_z, 5.f);

    p.m_log.clear();
    p.setPos(Vec3d(2.f, 3.f, 5.f));
    EXPECT_EQ(p.m_log, "pos;");
    // The boxes move by the change in position, here (2, 3): the minimum goes from (-1, -1) to (1,
    // 2) and the maximum from (1, 1) to (3, 4).
    EXPECT_EQ(p.getAABB().m_Min, Vec2d(1.f, 2.f));
    EXPECT_EQ(p.getAABB3d().m_Max, Vec3d(3.f, 4.f, 5.f));
    EXPECT_EQ(element->m_aabb.m_Max, Vec3d(3.f, 4.f, 5.f));

    // Scale changes of at most 0.00001 are ignored; 0.00002 applies and
    // scales the boxes around the position.
    p.m_log.clear();
    p.setScale(Vec2d(1.000009f, 1.f));
    EXPECT_EQ(p.m_log, "");
    p.setScale(Vec2d(2.f, 1.00002f));
    EXPECT_EQ(p.m_log, "scale;");
    // The box minimum (1, 2) lies (-1, -1) from the position (2, 3). Scaled by (2, 1.00002) that
    // offset becomes (-2, -1.00002), which puts the corner at (0, 1.99998).
    expectVec2(p.getAABB().m_Min, 0.f, 3.f - 1.00002f, 1e-6f);

    // Boxes: a box inside (edges included) and a unit scale change nothing.
    const AABB before = p.getAABB();
    // growAABB forms a union, so passing the current box back must leave it bit for bit the same;
    // the EXPECT_EQ below allows no drift.
    p.growAABB(AABB(before.m_Min, before.m_Max));
    p.scaleBV(Vec2d(1.f, 1.f));
    EXPECT_EQ(p.getAABB(), before);
    p.growAABB(AABB(Vec2d(-10.f, 0.f), Vec2d(0.f, 0.f)));
    EXPECT_EQ(p.getAABB().m_Min, Vec2d(-10.f, 0.f));
    // Growing by a 2D box says nothing about depth, so the 3D box keeps its Z at 5 and is not
    // pulled towards 0.
    EXPECT_EQ(p.getAABB3d().m_Min.m_z, 5.f);

    // Angle and flip notify once per change.
    p.m_log.clear();
    p.setAngle(0.5f);
    p.setAngle(0.5f);
    p.setIsFlipped(1);
    p.setIsFlipped(1);
    EXPECT_EQ(p.m_log, "angle;flip;");

    // An object being updated itself is not refiled.
    p.onBecomeActive();
    p.setPos(Vec3d(50.f, 50.f, 5.f));
    // The object's box moved 48 to the right, from a maximum X of 4 to 52, while the element still
    // holds an older box. While an object is active, the element's box can therefore lag behind
    // getAABB3d.
    EXPECT_NE(element->m_aabb.m_Max.m_x, p.getAABB3d().m_Max.m_x);

    p.onSceneInactive();
    EXPECT_FALSE(element->m_isRegistered);
    // This log was never cleared, so it covers the whole test: one enable and one disable, and
    // none of the moves in between.
    EXPECT_EQ(m_events.m_log, "enabled:;disabled:;");
}

// A holder at (10, 20, 5), a quarter turn, flipped, scale (2, 3): the
// child's values are worked out by hand in the comments.
TEST_F(PickableTest, TransformsUnderAFlippedScaledTurnedHolder)
{
    ProbePickable holder;
    holder.setLocalInitialPos(Vec3d(10.f, 20.f, 5.f));
    holder.setLocalInitialRot(kHalfPi);
    holder.setLocalInitialFlip(1);
    holder.setLocalInitialScale(Vec2d(2.f, 3.f));
    // Loading copies the initial transform into the current one. The holder has no scene, so its
    // local and world values are equal, and its children read the current values.
    holder.onLoaded(HotReloadType_Default);
    expectVec3(holder.getPos(), 10.f, 20.f, 5.f, 0.f);

    Scene scene;
    // Setting the scene's holder makes that object the parent transform of whatever is placed in
    // the scene.
    scene.m_SubSceneActorHolder = &holder;
    ProbePickable child;
    child.setScene(&scene);
    child.setLocalInitialPos(Vec3d(1.f, 2.f, 1.f));
    child.setLocalInitialRot(0.25f);

    // Flip (-1, 2), scale (-2, 6), turn (-6, -2), move (4, 18); Z 1 + 5.
    expectVec3(child.getWorldInitialPos(), 4.f, 18.f, 6.f, 1e-3f);
    EXPECT_FLOAT_EQ(child.getWorldInitialZ(), 6.f);
    // The angle is mirrored by the flip: -0.25 + pi/2.
    EXPECT_NEAR(child.getWorldInitialRot(), kHalfPi - 0.25f, 1e-6f);
    // Flips combine as an exclusive or: the child's 0 with the holder's 1 gives 1. Scales multiply
    // per axis, (1, 1) by (2, 3).
    EXPECT_EQ(child.getWorldInitialFlip(), 1);
    expectVec2(child.getWorldInitialScale(), 2.f, 3.f, 0.f);

    child.onLoaded(HotReloadType_Default);
    expectVec3(child.getPos(), 4.f, 18.f, 6.f, 1e-3f);
    EXPECT_NEAR(child.getAngle(), kHalfPi - 0.25f, 1e-6f);
    EXPECT_EQ(child.getIsFlipped(), 1);
    expectVec2(child.getScale(), 2.f, 3.f, 0.f);

    // Back into the holder's space; the parent's flip plays no part in the
    // local angle.
    expectVec3(child.getLocalPos(), 1.f, 2.f, 1.f, 1e-3f);
    // getLocalAngle only subtracts the holder's angle, (pi/2 - 0.25) - pi/2 = -0.25, although the
    // child's initial rotation was 0.25. Under a flipped holder the two values differ in sign and
    // cannot be swapped for each other.
    EXPECT_NEAR(child.getLocalAngle(), -0.25f, 1e-6f);

    // (3, -1, 2): flip (-3, -1), scale (-6, -3), turn (3, -6), move (13, 14).
    child.setLocalPos(Vec3d(3.f, -1.f, 2.f));
    expectVec3(child.getPos(), 13.f, 14.f, 7.f, 1e-3f);
    child.setLocalAngle(0.5f);
    EXPECT_NEAR(child.getAngle(), kHalfPi + 0.5f, 1e-6f);

    // The current transform becomes the initial one.
    child.storeCurrentTransformationToInitial();
    expectVec2(child.m_initialPos, 3.f, -1.f, 1e-3f);
    EXPECT_NEAR(child.m_initialZ, 2.f, 1e-6f);
    // Unlike getLocalAngle, the stored initial rotation takes the holder's flip into account. The
    // current offset of 0.5 is saved as -0.5, so that mirroring it again on load gives pi/2 + 0.5.
    EXPECT_NEAR(child.getLocalInitialRot(), -0.5f, 1e-6f);
    // The child's flip of 1 against the holder's 1 leaves 0 locally, and the world scale (2, 3)
    // divided by the holder's (2, 3) leaves (1, 1).
    EXPECT_EQ(child.getLocalInitialFlip(), 0);
    expectVec2(child.m_initialScale, 1.f, 1.f, 1e-6f);

    // The world pose of a destination scene back to local initial values.
    child.setInitialTransformFromWorldAndScene(Vec3d(4.f, 18.f, 9.f), kHalfPi - 0.25f, 1, 1, &scene);
    expectVec2(child.m_initialPos, 1.f, 2.f, 1e-3f);
    // The 9 passed as world Z is not used here; the 2 stored by the previous step remains. That
    // depth explains the Z of 7, 2 + 5, after the reset below.
    EXPECT_NEAR(child.m_initialZ, 2.f, 1e-6f); // depth kept
    EXPECT_NEAR(child.getLocalInitialRot(), 0.25f, 1e-6f);
    EXPECT_EQ(child.getLocalInitialFlip(), 0);

    // resetTransformationToInitial goes through the setters, which notify
    // only what changed.
    child.m_log.clear();
    child.resetTransformationToInitial();
    expectVec3(child.getPos(), 4.f, 18.f, 7.f, 1e-3f);
    EXPECT_NEAR(child.getAngle(), kHalfPi - 0.25f, 1e-6f);
    // Depth is already 7, and flip and scale match their initial values, so those setters stay
    // silent. Only the position, from (13, 14) to (4, 18), and the angle differ.
    EXPECT_EQ(child.m_log, "pos;angle;");

    // A holder with a zero scale component gives 0 there, not infinity.
    holder.m_scale.set(0.f, 3.f);
    // The child is (-6, -2) from the holder. Turning back a quarter gives (-2, 6); dividing by (0,
    // 3) yields 0 for X by rule and 2 for Y, so one flat axis does not spoil the other.
    const Vec3d local = child.getLocalPos();
    EXPECT_EQ(local.m_x, 0.f);
    EXPECT_NEAR(local.m_y, 2.f, 1e-3f);
}

TEST_F(PickableTest, WorldIsTheParentOfTopLevelObjects)
{
    ProbePickable alone;
    // The outputs start at 9 so that a value left unwritten would show. Without a scene, the
    // parent transform must come out as the identity: zero offset and angle, no flip, unit scale.
    Vec3d pos(9.f, 9.f, 9.f);
    f32 angle = 9.f;
    int flipped = 9;
    Vec2d scale(9.f, 9.f);
    alone.getParentWorldTransform(pos, angle, flipped, scale);
    EXPECT_EQ(pos, Vec3d(0.f, 0.f, 0.f));
    EXPECT_EQ(angle, 0.f);
    EXPECT_EQ(flipped, 0);
    EXPECT_EQ(scale, Vec2d(1.f, 1.f));
    alone.setPos(Vec3d(1.f, 2.f, 3.f));
    EXPECT_EQ(alone.getLocalPos(), alone.getPos());

    World world;
    // A flipped world mirrors before it moves: a local X of 5 becomes -5 and then 95, while Y
    // stays 1 and Z becomes 0 - 1.
    world.m_pos = Vec3d(100.f, 0.f, -1.f);
    world.m_isFlipped = 1;
    Scene scene;
    scene.m_world = &world;
    ProbePickable p;
    p.setScene(&scene);
    p.setLocalInitialPos(Vec3d(5.f, 1.f, 0.f));
    p.setLocalInitialFlip(1);
    // The cooked flip value is returned as stored when no parent flips, and
    // as 0 or 1 when one does.
    expectVec3(p.getWorldInitialPos(), 95.f, 1.f, -1.f, 1e-4f);
    // The object's flip and the world's cancel out, 1 with 1 giving 0.
    EXPECT_EQ(p.getWorldInitialFlip(), 0);
    world.m_isFlipped = 0;
    p.setLocalInitialFlip(7);
    EXPECT_EQ(p.getWorldInitialFlip(), 7);

    // The world sets the update element's allow-update bit when adopted.
    p.onCreate();
    // The element holds its own copy of the permission, so after this change the test calls
    // setScene again, with the same scene, to pass it on. Leaving the scene sets the bit back to
    // 1.
    world.m_bAllowUpdate = 0;
    p.setScene(&scene);
    EXPECT_EQ(p.getWorldUpdateElement()->m_allowUpdate, 0u);
    p.setScene(nullptr);
    EXPECT_EQ(p.getWorldUpdateElement()->m_allowUpdate, 1u);
}

TEST_F(PickableTest, ObjectSpaceHelpers)
{
    ProbePickable p;
    // Position is set before scale and angle, which is harmless here because the helpers read the
    // final state: flip first, then scale, turn and move.
    p.setPos(Vec3d(10.f, 0.f, 2.f));
    p.setScale(Vec2d(2.f, 0.f));
    p.setAngle(kHalfPi);
    p.setIsFlipped(1);

    // (1, 1): flipped (-1, 1), scaled (-2, 0), turned (0, -2), moved (10, -2).
    Vec2d v(1.f, 1.f);
    p.transformLocalPosToWorld(v);
    expectVec2(v, 10.f, -2.f, kTrigTolerance);
    Vec3d v3(1.f, 1.f, 1.f);
    p.transformLocalPosToWorld(v3);
    expectVec3(v3, 10.f, -2.f, 3.f, kTrigTolerance);

    // Back: the zero scale component yields 0.
    Vec2d w(10.f, -2.f);
    p.transformWorldPosToLocal(w);
    // Undoing the move gives (0, -2), the turn (-2, 0), the scale (-1, 0) and the flip (1, 0). The
    // original Y of 1 was lost when it was multiplied by zero, so this is not a full round trip.
    expectVec2(w, 1.f, 0.f, kTrigTolerance);
}

TEST_F(PickableTest, UniqueNames)
{
    Scene scene;
    ProbePickable door;
    ProbePickable door1;
    ProbePickable door7;
    door.setUserFriendly("door");
    door1.setUserFriendly("door@1");
    door7.setUserFriendly("Door@7");
    // getUniqueName looks at the names of the objects in this list, so the test fills it directly
    // instead of registering objects with the scene.
    scene.m_PickableList.push_back(&door);
    scene.m_PickableList.push_back(&door1);

    vector<String8> reserved;
    reserved.push_back("lamp");
    struct Case
    {
        const char* base;
        bool withReserved;
        const char* expected;
    } cases[] = {
        {"door", false, "door@2"},
        {"window", false, "window"},
        {"DOOR", false, "DOOR@2"}, // scene names compare without case
        {"lamp", true, "lamp@1"},
        {"lamp", false, "lamp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base);
        // With "door" and "door@1" taken, the first free number is 2. "lamp" is used by no object
        // and gets a number only when the reserved list, which may be null, contains it.
        EXPECT_STREQ(Pickable::getUniqueName(&scene, c.base, c.withReserved ? &reserved : nullptr).cStr(), c.expected);
    }
    EXPECT_STREQ(Pickable::getUniqueName(nullptr, "door", nullptr).cStr(), "door");

    // A numbered base that is taken restarts numbering from its stem.
    scene.m_PickableList.push_back(&door7);
    // "Door@7" matches without regard to case, so the name is taken. The search goes back to the
    // stem "door" and counts from 1, giving 2 and not 8.
    EXPECT_STREQ(Pickable::getUniqueName(&scene, "door@7", nullptr).cStr(), "door@2");
    // Index 1 is "door@1"; with it gone, the lowest free number is 1 again, so gaps are filled.
    scene.m_PickableList.removeAt(1);
    EXPECT_STREQ(Pickable::getUniqueName(&scene, "door@7", nullptr).cStr(), "door@1");

    // A template without a name names the object after its file.
    ProbePickable lamp;
    lamp.setScene(&scene);
    ProbePickable lampBase;
    lampBase.setUserFriendly("lamp");
    scene.m_PickableList.push_back(&lampBase);
    lamp.setTemplatePath(Path("world/props/lamp.tpl"));
    // The file name "lamp" is the proposed name, and lampBase already holds it in this scene, so
    // the object ends up as "lamp@1". The scene has to be set beforehand for that clash to be
    // noticed.
    lamp.acquireTemplate();
    EXPECT_TRUE(lamp.isTemplateAcquired());
    EXPECT_STREQ(lamp.getUserFriendly().cStr(), "lamp@1");
    // Named objects in a scene are found by the world manager's index.
    EXPECT_EQ(m_worlds->getPickableFromCache(StringID("lamp@1").getId()), &lamp);
    // Renaming must move the index entry: the old id stops resolving and the new one finds the
    // same object.
    lamp.setUserFriendly("lantern");
    EXPECT_EQ(m_worlds->getPickableFromCache(StringID("lamp@1").getId()), nullptr);
    EXPECT_EQ(m_worlds->getPickableFromCache(StringID("lantern").getId()), &lamp);
    m_worlds->unregisterPickableFromCache(&lamp);
    EXPECT_EQ(m_worlds->getPickableFromCache(StringID("lantern").getId()), nullptr);
}

TEST_F(PickableTest, TemplateLayerAndBindToHolder)
{
    TemplatePickable menuTemplate;
    menuTemplate.m_updateLayer = WorldUpdateLayer_Menu;
    menuTemplate.m_lowUpdate = 1;

    ProbePickable holder;
    holder.onCreate();
    // Binding compares layers, so the holder needs its element and its layer before the child
    // loads.
    holder.setUpdateLayer(WorldUpdateLayer_Menu);
    Scene scene;
    scene.m_SubSceneActorHolder = &holder;

    ProbePickable p;
    p.setScene(&scene);
    p.m_templateToUse = &menuTemplate;
    p.setTemplatePath(Path("menu/button.tpl"));
    p.onCreate();
    p.onLoaded(HotReloadType_Default);
    WorldUpdateElement* element = p.getWorldUpdateElement();
    EXPECT_EQ(element->getUpdateLayer(), WorldUpdateLayer_Menu);
    EXPECT_EQ(element->m_isLowUpdate, 1u);
    // Same layer as the holder: bound to it.
    EXPECT_EQ(element->m_bindParent, holder.getWorldUpdateElement());
    // The bind is recorded at both ends, a parent pointer in the child and a list entry in the
    // holder, and both have to be undone together.
    ASSERT_EQ(holder.getWorldUpdateElement()->m_bindChildren.size(), 1u);

    // A wanted layer wins over the template's; a different layer from the
    // holder's is not bound.
    ProbePickable q;
    q.setScene(&scene);
    q.m_templateToUse = &menuTemplate;
    q.setTemplatePath(Path("menu/button.tpl"));
    q.setWantedWorldUpdateLayer(WorldUpdateLayer_CutScene);
    q.onCreate();
    q.onLoaded(HotReloadType_Default);
    EXPECT_EQ(q.getWorldUpdateElement()->getUpdateLayer(), WorldUpdateLayer_CutScene);
    EXPECT_EQ(q.getWorldUpdateElement()->m_bindParent, nullptr);

    // Destruction unbinds and gives the element back.
    p.onStartDestroy(0);
    // Unbinding happens in onStartDestroy, while the element still exists. onDestroy then releases
    // the element, after which the local pointer must not be used.
    EXPECT_EQ(holder.getWorldUpdateElement()->m_bindChildren.size(), 0u);
    EXPECT_EQ(element->m_bindParent, nullptr);
    p.onDestroy(0);
    EXPECT_EQ(p.getWorldUpdateElement(), nullptr);
    EXPECT_FALSE(p.isTemplateAcquired());
}

TEST_F(PickableTest, DestructionHotReloadAndReferences)
{
    Scene scene;
    scene.m_active = 1;
    ProbePickable p;
    p.setObjectType(BaseObject::eActor);
    p.setScene(&scene);

    // Twice asked, queued once, with its delete flag.
    p.requestDestruction();
    p.requestDestruction();
    // The request disables the object at once, but removal is only queued in the scene. The object
    // stays in existence until that queue is handled.
    EXPECT_EQ(p.m_isEnabled, 0);
    ASSERT_EQ(scene.m_Pending_UnregisterActor.size(), 1u);
    EXPECT_EQ(scene.m_Pending_UnregisterActor[0].first, &p);
    EXPECT_EQ(scene.m_Pending_UnregisterActor[0].second, 1);
    EXPECT_TRUE(p.isPendingUnregister());

    // Hot reload undoes the steps in reverse and redoes them; a data change
    // sets the enabled flag from the state before the reload.
    ProbePickable r;
    r.setScene(&scene);
    r.onCreate();
    r.onLoaded(HotReloadType_Default);
    r.onFinalizeLoad(0);
    r.onSceneActive();
    r.onBecomeActive();
    r.m_log.clear();
    // The probe does not override onBecomeActive, so the log has no entry for the active state;
    // isActive below shows that it was undone as well.
    r.hotReloadReset(1);
    EXPECT_EQ(r.m_log, "sceneInactive;startDestroy;destroy;");
    EXPECT_FALSE(r.isActive());
    EXPECT_FALSE(r.isLoadedDone());
    // The hot-reload teardown keeps the reference and the element.
    EXPECT_FALSE(r.m_refUnregistered);
    EXPECT_NE(r.getWorldUpdateElement(), nullptr);
    r.m_log.clear();
    // The first argument is the enabled state from before the reload. It must be applied after
    // onLoaded, which sets the flag to 1; otherwise a disabled object would come back enabled.
    r.finalizeReload(0, HotReloadType_DataChanged);
    EXPECT_EQ(r.m_log, "loaded;finalize;sceneActive;");
    EXPECT_EQ(r.m_isEnabled, 0);
    r.finalizeReload(1, HotReloadType_DataChanged);
    EXPECT_EQ(r.m_isEnabled, 1);

    // The full teardown gives the reference back once.
    const ObjectRef ref = r.getRef();
    EXPECT_EQ(m_ids->getObject(ref), &r);
    // With a hot argument of 0 the same steps form the final teardown: onStartDestroy now gives up
    // the reference, so the id server no longer resolves it, even before onDestroy runs.
    r.onSceneInactive();
    r.onStartDestroy(0);
    EXPECT_TRUE(r.m_refUnregistered);
    EXPECT_EQ(m_ids->getObject(ref), nullptr);
    r.onDestroy(0);
}

// Returns what SerializeImpl writes for the given flags as hex text, one "XX " group per byte. The
// flags choose which parts of the object are written.
std::string cookedHex(Pickable& p, u32 flags)
{
    return QANTest::cookedHex([&](CSerializerObject* writer) { p.SerializeImpl(writer, flags); });
}

TEST_F(PickableTest, CookedForm)
{
    ProbePickable p;
    p.m_initialZ = 1.5f;
    p.m_initialScale.set(2.f, -1.f);
    p.setLocalInitialFlip(1);
    p.setUserFriendly("ab");
    p.m_initialPos.set(0.5f, 0.f);
    p.setLocalInitialRot(1.f);
    p.m_isEnabled = 0;

    // An empty path's own form closes the scene form.
    ProbePickable empty;
    // An unnamed object writes 36 bytes before its instance data path: depth 4, scale 8, flip 4,
    // name length 4, dependency count 4, position 8 and angle 4. At three characters a byte, the
    // path's own form starts at character 108.
    const std::string emptyPath = cookedHex(empty, 0x40).substr(3 * (4 + 8 + 4 + 4 + 4 + 8 + 4));

    struct Case
    {
        u32 flags;
        std::string hex;
    } cases[] = {
        {0x40, "3F C0 00 00 40 00 00 00 BF 80 00 00 00 00 00 01 00 00 00 02 61 62 00 00 00 00 "
               "3F 00 00 00 00 00 00 00 3F 80 00 00 " + emptyPath},
        {0x0C, "00 00 00 00"},
        {0x40 | 0x0800, "3F C0 00 00 40 00 00 00 BF 80 00 00 00 00 00 01 00 00 00 02 61 62 00 00 00 00"},
        {0x100, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Adding 0x0800 to 0x40 ends the form after the dependency count, leaving out position,
        // angle and instance path. The scale is written with its sign, since only loading makes it
        // positive.
        EXPECT_EQ(cookedHex(p, c.flags), c.hex);
    }

    // Read back with a dependency path and an instance data file.
    p.getUpdateDependencyList().push_back(ObjectPath(String8("lamp@2")));
    p.setInstanceDataFile(Path("world/props/lamp.isd"));
    ArchiveMemory out(false);
    CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    p.SerializeImpl(&writer, 0x40);
    ASSERT_FALSE(writer.hasError());

    ProbePickable back;
    ArchiveMemory in(out.getData(), out.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    back.SerializeImpl(&reader, 0x40);
    ASSERT_FALSE(reader.hasError());
    // Nothing left over means the reader consumed exactly what the writer produced, so the two
    // directions agree on field order and sizes.
    EXPECT_EQ(in.getBytesLeft(), 0u);
    EXPECT_EQ(back.m_initialZ, 1.5f);
    EXPECT_EQ(back.m_initialScale, Vec2d(2.f, -1.f));
    EXPECT_EQ(back.getLocalInitialFlip(), 1);
    EXPECT_STREQ(back.getUserFriendly().cStr(), "ab");
    ASSERT_EQ(back.getUpdateDependencyList().size(), 1u);
    EXPECT_EQ(back.getUpdateDependencyList()[0], ObjectPath(String8("lamp@2")));
    EXPECT_EQ(back.m_initialPos, Vec2d(0.5f, 0.f));
    EXPECT_EQ(back.getLocalInitialRot(), 1.f);
    EXPECT_EQ(back.getInstanceDataFile(), Path("world/props/lamp.isd"));
    EXPECT_EQ(back.m_isEnabled, 1); // not part of the scene form

    // A truncated form fails cleanly.
    LogSilencer quiet;
    // Dropping the last three bytes cuts into the instance data path, the final field, so the
    // earlier fields can still be read and the error has to come from the end of the form.
    ArchiveMemory cut(out.getData(), out.getSize() - 3);
    CSerializerObjectBinary cutReader;
    cutReader.Init(&cut, 0);
    ProbePickable damaged;
    damaged.SerializeImpl(&cutReader, 0x40);
    EXPECT_TRUE(cutReader.hasError());
}

} // namespace
