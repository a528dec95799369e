/*
 * Runs a WorldUpdate through whole frames and checks which objects are loaded, updated and drawn,
 * in which order and with which dt. Views carry hand-made frusta and objects carry boxes, so where
 * an object lies on the x axis mostly decides its range: 0 for out of reach, 1 for loaded, 2 for
 * updated. frame() drives one cycle, during which the recording objects append to a shared log
 * that updated() and dtOf() read back before the next frame wipes it. An object needs
 * requestElement() before its element can be configured, and registerElement() before a frame can
 * find it.
 */
#include "engine/scene/WorldUpdate.h"

#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"

#include "SceneTestSupport.h"
#include "WorldUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QAN;
using QANWorldUpdateTest::box;
using QANWorldUpdateTest::boxFrustum;

namespace
{

// One entry per update() call. Entries are appended as the calls happen, so the log's order is the
// update order.
struct UpdateRecord
{
    // An owned copy of the name, so a record does not depend on the object that wrote it.
    std::string name;
    // The step the object received, which differs from the step given to frame() when its layer is
    // paused.
    f32 dt;
};

// A placed object that records its updates and can run a hook while updated.
class RecordingPickable : public Pickable
{
public:
    // The log is borrowed and must outlive the object; the tests pass the fixture's m_log.
    RecordingPickable(const char* name, std::vector<UpdateRecord>* log) : m_log(log) { setUserFriendly(String8(name)); }
    void update(f32 dt) override
    {
        // Logged before the hook runs, so the object's own entry is there whatever the hook does
        // to the update lists.
        m_log->push_back({getUserFriendly().cStr(), dt});
        if (m_onUpdate)
            m_onUpdate();
    }
    // Counts the call and still forwards it, so the base class keeps its normal reaction.
    void onBecomeInactive() override
    {
        ++m_inactiveCalls;
        Pickable::onBecomeInactive();
    }

    std::vector<UpdateRecord>* m_log;
    // Empty by default, and an empty function tests false, so objects without a hook just record.
    std::function<void()> m_onUpdate;
    int m_inactiveCalls = 0;
};

class WorldUpdateTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The manager is read after the base SetUp() has run. The pointer is borrowed from it, so
        // TearDown() uses it before the base TearDown().
        m_update = &m_manager->getWorldUpdate();
    }
    void TearDown() override
    {
        for (RecordingPickable* pickable : m_pickables)
        {
            // Also reached by objects a test has already unregistered or released, so the call has
            // to cope with both.
            m_update->unregisterElement(pickable);
            deleteCategory(pickable);
        }
        m_pickables.clear();
        View::deleteAll();
        SceneFixture::TearDown();
    }

    // A registered object with the box [x, x+2] x [0, 2] x [0, 2].
    RecordingPickable* add(const char* name, f32 x, u32 layer = 0, u32 group = WorldUpdate::UpdateGroup_Default)
    {
        auto* pickable = new (MemoryId::mId_Scene) RecordingPickable(name, &m_log);
        // Remembered so that TearDown() unregisters and deletes it; tests must not delete these
        // objects themselves.
        m_pickables.push_back(pickable);
        pickable->setAABB3d(box(x, 0, 0, x + 2, 2, 2));
        // Gives the object its element. The pointer fetched on the next line is null without it.
        m_update->requestElement(pickable);
        WorldUpdateElement* element = pickable->getWorldUpdateElement();
        element->m_allowUpdate = 1; // no world: allow it here
        // Layer and group are filled in before registration, so registerElement() already sees
        // their final values.
        element->m_updateLayer = layer;
        element->m_updateGroup = group;
        // The 0 files the object on its own. The pieces of a sub scene pass 1 instead and stay out
        // of the tree.
        EXPECT_EQ(m_update->registerElement(pickable, 0), 1);
        return pickable;
    }
    // An active camera view whose frusta are x ranges (loading, update, view).
    static View* cameraView(const char* name, u32 mask, f32 lx0, f32 lx1, f32 ux0, f32 ux1, f32 vx0, f32 vx1)
    {
        // An element whose view mask shares no bit with this mask is neither updated nor seen
        // through the view.
        View* view = View::createView(name, static_cast<int>(mask), 0);
        // Has to come before the frusta below, which are stored in the camera.
        view->createCamera();
        view->m_isActive = 1;
        // y spans [-100, 100] and z starts at -100 with no far plane, so boxes made by add(), at 0
        // to 2 on both axes, are sorted by x alone.
        view->m_camera->m_loadingFrustum = boxFrustum(lx0, lx1, -100, 100, -100);
        view->m_camera->m_updateFrustum = boxFrustum(ux0, ux1, -100, 100, -100);
        view->m_camera->m_viewFrustum = boxFrustum(vx0, vx1, -100, 100, -100);
        return view;
    }
    // Plays one full frame. Unregistrations put off during the update have taken effect by the
    // time it returns.
    void frame(f32 dt)
    {
        // Each call gets a new frame number, starting at 1.
        ++m_frame;
        // The fixed logic step is given apart from dt, since objects entering a paused layer
        // receive it in place of dt.
        m_update->setFrameClock(m_frame, LogicDT);
        // Cleared before the update, so the log describes the latest frame alone.
        m_log.clear();
        m_update->update(dt);
        m_update->draw();
        m_update->endFrame();
    }
    // Names in update order. Tests that do not rely on the order inside a group sort the result
    // first.
    std::vector<std::string> updated() const
    {
        std::vector<std::string> names;
        for (const UpdateRecord& r : m_log)
            names.push_back(r.name);
        return names;
    }
    // Returns the step of the first record with this name.
    f32 dtOf(const char* name) const
    {
        for (const UpdateRecord& r : m_log)
            if (r.name == name)
                return r.dt;
        // Means not updated. It cannot be mistaken for 0, which a paused object really receives.
        return -1.0f;
    }
    // Looks the element up afresh on each use; it gives null once the element has been released.
    static WorldUpdateElement* el(Pickable* p) { return p->getWorldUpdateElement(); }

    static constexpr f32 LogicDT = 1.0f / 60.0f;
    WorldUpdate* m_update = nullptr;
    // Raw pointers owned by the fixture and deleted in TearDown().
    std::vector<RecordingPickable*> m_pickables;
    std::vector<UpdateRecord> m_log;
    u32 m_frame = 0;
};

// Each box is placed to hit one combination of frusta. "both" covers x 97 to 99, inside A's
// loading range (up to 100) but past its update range (up to 50), while B's three frusta start at
// 95. The higher result, 2, has to win. "masked" matches B's mask but lies outside B's frusta, so
// it ends at 0.
TEST_F(WorldUpdateTest, TwoViewsGiveEachElementItsHighestRangeAndEveryViewThatSeesIt)
{
    View* a = cameraView("a", 1, -100, 100, -50, 50, -20, 20);
    View* b = cameraView("b", 2, 95, 300, 95, 300, 95, 300);
    RecordingPickable* seen = add("seen", 0);          // A's view frustum
    RecordingPickable* unseen = add("unseen", 30);     // A's update range, no view
    RecordingPickable* loading = add("loading", 80);   // A's loading range only
    RecordingPickable* both = add("both", 97);         // A loads it, B updates and sees it
    RecordingPickable* far = add("far", 500);          // nobody
    RecordingPickable* masked = add("masked", 0);      // only view B's mask
    el(masked)->setViewMask(2);

    frame(0.5f);
    const struct
    {
        Pickable* p;
        u32 range;
        std::vector<View*> views;
    } expected[] = {
        {seen, 2, {a}}, {unseen, 2, {}}, {loading, 1, {}}, {both, 2, {b}}, {far, 0, {}}, {masked, 0, {}},
    };
    for (const auto& e : expected)
    {
        EXPECT_EQ(el(e.p)->m_visibilityRange, e.range) << e.p->getUserFriendly().cStr();
        // Copied into a std::vector so that it can be compared with the expected list in one go.
        std::vector<View*> views(el(e.p)->m_views.begin(), el(e.p)->m_views.end());
        EXPECT_EQ(views, e.views) << e.p->getUserFriendly().cStr();
    }
    std::vector<std::string> names = updated();
    // Sorted because the order inside a group is not what this test checks.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"both", "seen", "unseen"}));
    // Drawn: updated and visible in a view.
    std::vector<Pickable*> drawn(m_update->getDrawElements().begin(), m_update->getDrawElements().end());
    // Both lists are sorted by address, so the comparison ignores the draw order.
    std::sort(drawn.begin(), drawn.end());
    // "unseen" is missing on purpose: it is updated at range 2, but no view frustum contains it.
    std::vector<Pickable*> wanted{seen, both};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(drawn, wanted);
    // Listed once each in the visible list of their layer and group.
    u32 listed = 0;
    // Follows the links stored in the elements themselves. "both" is reached by two views, so
    // linking it once per view would make the count 5.
    for (const WorldUpdateElement* e = m_update->getLayer(0).getFirstVisible(WorldUpdate::UpdateGroup_Default); e;
         e = e->m_nextVisible)
        ++listed;
    // seen, unseen, loading and both; the two elements at range 0 are not linked.
    EXPECT_EQ(listed, 4u);
    // Indexed by range: one element is only loaded and three are updated.
    u32 perRange[3];
    m_update->countVisible(0, perRange);
    EXPECT_EQ(perRange[1], 1u);
    EXPECT_EQ(perRange[2], 3u);
}

// Two separate setups in one test: a view that has just a target frustum, then a camera view whose
// update frustum holds the objects while its view frustum does not.
TEST_F(WorldUpdateTest, ViewsWithoutACameraOnlyLoadAndLowUpdateObjectsNeedAView)
{
    View* frustumView = View::createView("target", 4, 0);
    frustumView->setTargetFrustum(boxFrustum(-10, 10, -100, 100, -100));
    frustumView->m_isActive = 1;
    RecordingPickable* anyMask = add("anyMask", 0);
    el(anyMask)->setViewMask(1); // shares no bit with the view: still loaded
    frame(0.5f);
    EXPECT_EQ(el(anyMask)->m_visibilityRange, 1u);
    EXPECT_TRUE(updated().empty());

    // Removes the target view, so the results below come from the camera view alone.
    View::deleteAll();
    // Updates x -100 to 100 but sees just 50 to 60, so boxes at 0 to 2 are in update range and out
    // of sight.
    cameraView("cam", 1, -100, 100, -100, 100, 50, 60);
    RecordingPickable* low = add("low", 0);
    el(low)->m_isLowUpdate = 1;
    frame(0.5f);
    EXPECT_EQ(el(low)->m_visibilityRange, 1u); // in the update frustum, seen by no view
    // Same box and same view as "low" but without the flag, so being in the update frustum is
    // enough.
    EXPECT_EQ(el(anyMask)->m_visibilityRange, 2u);
    EXPECT_EQ(updated(), std::vector<std::string>{"anyMask"});
}

// Objects are added in an order that differs from the expected one: "menu" first though it runs in
// the last layer, and "child" before "parent". The result therefore cannot come from registration
// order.
TEST_F(WorldUpdateTest, LayersRunInOrderEnvironmentFirstAndBoundChildrenRightAfterTheirParent)
{
    cameraView("cam", 1, -1000, 1000, -1000, 1000, -1000, 1000);
    add("menu", 0, WorldUpdateLayer_Menu);
    RecordingPickable* child = add("child", 10);
    RecordingPickable* other = add("other", 20);
    RecordingPickable* parent = add("parent", 30);
    add("env", 40, 0, WorldUpdate::UpdateGroup_Environment);
    RecordingPickable* stranger = add("stranger", 50, WorldUpdateLayer_Menu);
    // The parent is the first argument and the child the second.
    m_update->bindElement(el(parent), el(child));
    m_update->bindElement(el(stranger), el(other)); // another layer: refused
    EXPECT_EQ(el(child)->m_bindParent, el(parent));
    EXPECT_EQ(el(other)->m_bindParent, nullptr);

    // The first frame covers objects entering the range and the second covers objects already in
    // it; the order must hold in both.
    for (int i = 0; i < 2; ++i)
    {
        frame(0.5f);
        const std::vector<std::string> names = updated();
        // Stops the test here if the count is off, because the fixed positions below would run
        // past the end.
        ASSERT_EQ(names.size(), 6u);
        // Layer 0: the Environment group, then the Default group (the bound
        // child right after its parent); then layer 2.
        EXPECT_EQ(names[0], "env");
        // Positions 1 to 3 hold the Default group: parent, child and other, with only the parent
        // and child pair in a fixed order.
        std::vector<std::string> defaults(names.begin() + 1, names.begin() + 4);
        const auto parentAt = std::find(defaults.begin(), defaults.end(), "parent");
        ASSERT_NE(parentAt, defaults.end());
        // Guards the dereference below in case the parent comes last.
        ASSERT_NE(parentAt + 1, defaults.end());
        EXPECT_EQ(*(parentAt + 1), "child");
        EXPECT_NE(std::find(defaults.begin(), defaults.end(), "other"), defaults.end());
        std::vector<std::string> menus(names.begin() + 4, names.end());
        std::sort(menus.begin(), menus.end());
        EXPECT_EQ(menus, (std::vector<std::string>{"menu", "stranger"}));
    }
}

// A paused layer still has its objects called, but with a step of 0. The one exception is the
// frame in which an object enters the update range.
TEST_F(WorldUpdateTest, PauseLevelTwoStopsTheLowLayersButGivesEnteringObjectsOneLogicStep)
{
    cameraView("cam", 1, -1000, 1000, -1000, 1000, -1000, 1000);
    add("gameplay", 0, WorldUpdateLayer_Gameplay);
    add("cutscene", 10, WorldUpdateLayer_CutScene);
    add("menu", 20, WorldUpdateLayer_Menu);
    add("bink", 30, WorldUpdateLayer_BINK);
    m_update->activateAllLayers(1);
    // 2 - 1 names the last layer to stop, so Gameplay and CutScene are switched off while Menu and
    // BINK keep running.
    m_update->activateLayersUpTo(static_cast<WorldUpdateLayer>(2 - 1), 0);

    frame(0.25f); // everything enters the update range
    EXPECT_EQ(updated(), (std::vector<std::string>{"gameplay", "cutscene", "menu", "bink"}));
    // 1/60 instead of the frame's 0.25, so an entering object gets one logic step even while
    // paused.
    EXPECT_EQ(dtOf("gameplay"), LogicDT);
    EXPECT_EQ(dtOf("cutscene"), LogicDT);
    EXPECT_EQ(dtOf("menu"), 0.25f);
    frame(0.25f); // still in range, still paused
    // Still called, since dtOf() would return -1 for an object that was skipped.
    EXPECT_EQ(dtOf("gameplay"), 0.0f);
    EXPECT_EQ(dtOf("cutscene"), 0.0f);
    EXPECT_EQ(dtOf("bink"), 0.25f);
    m_update->activateAllLayers(1);
    frame(0.25f);
    EXPECT_EQ(dtOf("gameplay"), 0.25f);
}

// The parent starts at range 0, so in the first frame the dependent is held at 1. In the second
// frame the parent's earlier range is 2 and the dependent may follow.
TEST_F(WorldUpdateTest, DependenciesAreMetWithTheParentsRangeOfThePreviousFrame)
{
    cameraView("cam", 1, -1000, 1000, -1000, 1000, -1000, 1000);
    RecordingPickable* dependent = add("dependent", 0);
    RecordingPickable* parent = add("parent", 10);
    // The test fills in both directions of the link by hand; the release below has to clear the
    // dependent's side.
    el(dependent)->m_updateDependencyParentList.push_back(el(parent));
    el(parent)->m_updateDependencyChildList.push_back(el(dependent));

    frame(0.5f);
    EXPECT_EQ(updated(), std::vector<std::string>{"parent"});
    EXPECT_EQ(el(dependent)->m_visibilityRange, 1u);
    frame(0.5f);
    // The dependent runs before its parent, so the link holds back the range without reordering
    // the updates.
    EXPECT_EQ(updated(), (std::vector<std::string>{"dependent", "parent"}));

    // Releasing the parent drops the link both ways.
    m_update->unregisterElement(parent);
    m_update->releaseElement(parent);
    // A link left here would point at an element that has gone back to its pool.
    EXPECT_TRUE(el(dependent)->m_updateDependencyParentList.empty());
}

TEST_F(WorldUpdateTest, AnObjectLeavingEveryRangeIsDroppedInTheNextFrame)
{
    cameraView("cam", 1, -100, 100, -100, 100, -100, 100);
    RecordingPickable* mover = add("mover", 0);
    frame(0.5f);
    ASSERT_EQ(el(mover)->m_visibilityRange, 2u);
    EXPECT_TRUE(mover->isActive());
    EXPECT_TRUE(mover->isRequestedLoading());

    // Changes the box of the object; the element's own copy follows in checkRelocate().
    mover->setAABB3d(box(500, 0, 0, 502, 2, 2));
    m_update->checkRelocate(mover);
    EXPECT_EQ(el(mover)->m_aabb.m_Min.m_x, 500.0f);
    frame(0.5f);
    EXPECT_TRUE(updated().empty());
    EXPECT_EQ(el(mover)->m_visibilityRange, 0u);
    EXPECT_FALSE(mover->isActive());
    EXPECT_FALSE(mover->isRequestedLoading());
    // Range 0 also means that the element is no longer linked in its group's visible list.
    EXPECT_EQ(m_update->getLayer(0).getFirstVisible(WorldUpdate::UpdateGroup_Default), nullptr);

    // Moved back in range: found again through the tree.
    mover->setAABB3d(box(0, 0, 0, 2, 2, 2));
    m_update->checkRelocate(mover);
    frame(0.5f);
    EXPECT_EQ(updated(), std::vector<std::string>{"mover"});
}

// The first frame brings all three objects to range 2 and into the draw list. The hook then
// changes registrations while the second frame is walking those lists.
TEST_F(WorldUpdateTest, UnregistrationsDuringTheUpdateWaitForTheEndOfTheFrameAndCanBeCancelled)
{
    cameraView("cam", 1, -100, 100, -100, 100, -100, 100);
    RecordingPickable* actor = add("actor", 0);
    RecordingPickable* kept = add("kept", 10);
    RecordingPickable* gone = add("gone", 20);
    frame(0.5f);
    ASSERT_EQ(m_update->getDrawElements().size(), 3u);

    actor->m_onUpdate = [&] {
        // Unregistering and registering again inside one update must cancel out, with no inactive
        // call in between.
        m_update->unregisterElement(kept);
        m_update->registerElement(kept, 0);
        m_update->unregisterElement(gone);
        // Nothing leaves the lists being walked.
        EXPECT_TRUE(el(gone)->m_isRegistered);
    };
    frame(0.5f);
    // "gone" is still updated in the frame that unregisters it.
    EXPECT_EQ(updated(), (std::vector<std::string>{"actor", "kept", "gone"}));
    // Re-registered within the update: nothing changed for it.
    EXPECT_TRUE(el(kept)->m_isRegistered);
    EXPECT_EQ(el(kept)->m_visibilityRange, 2u);
    EXPECT_EQ(kept->m_inactiveCalls, 0);
    EXPECT_NE(el(kept)->m_treeElement.m_owner, nullptr);
    // Unregistered: out at the end of the frame, and out of the draw list.
    EXPECT_FALSE(el(gone)->m_isRegistered);
    EXPECT_EQ(el(gone)->m_treeElement.m_owner, nullptr);
    // Told once that it became inactive, while "kept" was not told at all.
    EXPECT_EQ(gone->m_inactiveCalls, 1);
    std::vector<Pickable*> drawn(m_update->getDrawElements().begin(), m_update->getDrawElements().end());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), gone), 0);
    EXPECT_EQ(drawn.size(), 2u);

    // Without this the hook would run again and its check that "gone" is still registered would
    // fail.
    actor->m_onUpdate = nullptr;
    frame(0.5f);
    EXPECT_EQ(updated(), (std::vector<std::string>{"actor", "kept"}));
}

// The object sits at x 5000, outside all three frusta, so an update can only come from the flag.
TEST_F(WorldUpdateTest, AlwaysActiveElementsLeaveTheTreeAndAreAlwaysUpdated)
{
    cameraView("cam", 1, -100, 100, -100, 100, -10, 10);
    RecordingPickable* far = add("far", 5000);
    m_update->setAlwaysActive(far, 1);
    EXPECT_EQ(el(far)->m_treeElement.m_owner, nullptr);
    ASSERT_EQ(m_update->getAlwaysActiveObjects().size(), 1u);
    frame(0.5f);
    EXPECT_EQ(updated(), std::vector<std::string>{"far"});
    // Being updated this way does not make it visible: no view is listed for it.
    EXPECT_TRUE(el(far)->m_views.empty());

    m_update->setAlwaysActive(far, 0);
    // Clearing the flag files the element in the tree again, where its distance keeps it from
    // being updated.
    EXPECT_NE(el(far)->m_treeElement.m_owner, nullptr);
    EXPECT_TRUE(m_update->getAlwaysActiveObjects().empty());
    frame(0.5f);
    EXPECT_TRUE(updated().empty());
}

// 513 requests are one more than a pool of 512 holds, so index 511 takes the last place in pool 0
// and index 512 opens pool 1.
TEST_F(WorldUpdateTest, PoolsGrowBy512AndReleasedElementsGoBackToTheirPool)
{
    std::vector<RecordingPickable*> many;
    for (u32 i = 0; i < 513; ++i)
    {
        // Made without add(), so TearDown() does not know these objects and the test deletes them
        // itself.
        auto* p = new (MemoryId::mId_Scene) RecordingPickable("p", &m_log);
        m_update->requestElement(p);
        many.push_back(p);
    }
    EXPECT_EQ(m_update->getPoolCount(), 2u);
    EXPECT_EQ(el(many[511])->m_poolId, 0u);
    EXPECT_EQ(el(many[512])->m_poolId, 1u);
    // Kept because the object loses its link on release, while the element stays readable in its
    // pool.
    WorldUpdateElement* first = el(many[0]);
    m_update->releaseElement(many[0]);
    EXPECT_TRUE(first->m_isReleased);
    EXPECT_EQ(first->m_obj, nullptr);
    EXPECT_EQ(many[0]->getWorldUpdateElement(), nullptr);
    // Pool 0 has only that element free again: the next request takes it.
    auto* again = new (MemoryId::mId_Scene) RecordingPickable("again", &m_log);
    m_update->requestElement(again);
    EXPECT_EQ(el(again), first);
    EXPECT_EQ(first->m_obj, again);
    many.push_back(again);
    for (RecordingPickable* p : many)
        deleteCategory(p);
}

// The holder is in range and its pieces are thousands of units away, so any range a piece gets
// must come from the holder. The first frame loads the pieces and the second lets the enabled ones
// update.
TEST_F(WorldUpdateTest, ASinglePieceSubSceneFollowsItsHolderOnceEveryPieceIsLoaded)
{
    cameraView("cam", 1, -1000, 1000, -1000, 1000, -1000, 1000);
    SubSceneActor* holder = makeHolder("holder", "scenes/piece.isc");
    holder->m_isSinglePiece = 1;
    holder->setAABB3d(box(0, 0, 0, 2, 2, 2));
    holder->setPos(Vec3d(1.0f, 1.0f, 0.0f));
    m_update->requestElement(holder);
    el(holder)->m_allowUpdate = 1;
    // Requesting the element is enough for it to be marked as belonging to a sub scene actor.
    ASSERT_TRUE(el(holder)->m_isSubSceneActor);
    m_update->registerElement(holder, 0);
    Scene* scene = holder->getSubScene();
    // Pieces far from every view: only the holder brings them in.
    const struct
    {
        const char* name;
        f32 x;
        bool enabled;
    } pieces[] = {{"left", 5000, true}, {"right", 6000, true}, {"off", 7000, false}};
    std::vector<RecordingPickable*> made;
    for (const auto& piece : pieces)
    {
        auto* p = new (MemoryId::mId_Scene) RecordingPickable(piece.name, &m_log);
        m_pickables.push_back(p);
        p->setAABB3d(box(piece.x, 0, 0, piece.x + 2, 2, 2));
        // This 2D box is what the holder's refreshed box is built from; its y range of -3 to 4
        // differs from the 3D box so that the two can be told apart.
        p->setAABB(AABB(Vec2d(piece.x, -3.0f), Vec2d(piece.x + 2.0f, 4.0f)));
        if (!piece.enabled)
            p->disable();
        m_update->requestElement(p);
        el(p)->m_allowUpdate = 1;
        m_update->registerElement(p, 1);
        EXPECT_EQ(el(p)->m_treeElement.m_owner, nullptr); // never in the tree
        // Links the piece to the holder's scene, which is how the holder reaches it.
        scene->m_PickableList.push_back(p);
        made.push_back(p);
    }

    // The holder enters the update range; the pieces have never been
    // loaded, so they wait in the resource range.
    frame(0.5f);
    for (RecordingPickable* p : made)
        EXPECT_EQ(el(p)->m_visibilityRange, 1u) << p->getUserFriendly().cStr();
    EXPECT_TRUE(made[0]->isPhysicalReady());

    // Every piece is loaded: the enabled ones take the holder's range.
    frame(0.5f);
    EXPECT_EQ(el(made[0])->m_visibilityRange, 2u);
    EXPECT_EQ(el(made[1])->m_visibilityRange, 2u);
    // The disabled piece is loaded and does not hold the others back, but it stays at range 1.
    EXPECT_EQ(el(made[2])->m_visibilityRange, 1u);
    std::vector<std::string> names = updated();
    EXPECT_NE(std::find(names.begin(), names.end(), "left"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "right"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "off"), names.end());
    // The holder's box is refreshed from its position and its pieces' boxes.
    EXPECT_EQ(holder->getAABB().getMin().m_x, 1.0f);
    // 7000 + 2 from the disabled piece, which still counts for the box. The minimum x of 1 comes
    // from the holder's position, as the pieces start at 5000.
    EXPECT_EQ(holder->getAABB().getMax().m_x, 7002.0f);
    EXPECT_EQ(holder->getAABB().getMin().m_y, -3.0f);

    // The pieces belong to the fixture, so they are taken out of the scene before the holder goes
    // and TearDown() deletes them.
    scene->m_PickableList.clear();
    m_update->unregisterElement(holder);
    m_update->releaseElement(holder);
    deleteCategory(holder);
}

// A 2D object skips the frustum test. It is kept in a list of its own, outside the tree, and the
// type of the view decides whether it is gathered.
TEST_F(WorldUpdateTest, TwoDimensionalObjectsAreGatheredByCameraViewsOnly)
{
    View* ui = cameraView("ui", 1, -1, 1, -1, 1, -1, 1);
    ui->m_type = viewType_ViewportUI;
    auto* flat = new (MemoryId::mId_Scene) RecordingPickable("flat", &m_log);
    m_pickables.push_back(flat);
    // Set before registration, which is when the object goes to the 2D list instead of the tree.
    flat->setIs2D(1);
    flat->setAABB3d(box(90000, 0, 0, 90002, 2, 2)); // nowhere near any frustum
    m_update->requestElement(flat);
    el(flat)->m_allowUpdate = 1;
    m_update->registerElement(flat, 0);
    EXPECT_EQ(m_update->getFirstElement2d(), el(flat));
    EXPECT_EQ(el(flat)->m_treeElement.m_owner, nullptr);
    frame(0.5f);
    EXPECT_EQ(el(flat)->m_visibilityRange, 0u);

    View* cam = cameraView("cam", 1, -1, 1, -1, 1, -1, 1);
    cam->m_type = viewType_Camera;
    frame(0.5f);
    // Range 2 although the box is at x 90000 and the camera's frusta end at 1.
    EXPECT_EQ(el(flat)->m_visibilityRange, 2u);
    EXPECT_EQ(updated(), std::vector<std::string>{"flat"});

    m_update->unregisterElement(flat);
    // Outside an update the removal takes effect at once, with no frame needed.
    EXPECT_EQ(m_update->getFirstElement2d(), nullptr);
}

TEST_F(WorldUpdateTest, ReleasingAFiledElementTakesItOutOfTheTree)
{
    cameraView("cam", 1, -100, 100, -100, 100, -100, 100);
    RecordingPickable* p = add("p", 0);
    // Held in a local because the object no longer leads to its element after the release.
    WorldUpdateElement* element = el(p);
    N3dTree* node = element->m_treeElement.m_owner;
    ASSERT_NE(node, nullptr);
    m_update->releaseElement(p); // without unregistering first
    EXPECT_EQ(element->m_treeElement.m_owner, nullptr);
    // Walks the tree once more, so an entry left behind by the release would show up here.
    frame(0.5f);
    EXPECT_TRUE(updated().empty());
}

} // namespace
