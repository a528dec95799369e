#include "CameraTestSupport.h"
#include "engine/actors/components/Camera/CameraEvents.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "gameplay/Components/Common/LinkComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;

class CameraPlacementTest : public QANTest::CameraFixture
{
protected:
    // A registered zone; the default is 32.4 by 18.225 centred on `pos`,
    // depth 13, 45 degrees, every side constraining.
    CameraModifierComponent* addZone(const char* name, const Vec3d& pos = Vec3d(0.0f, 0.0f, 0.0f), s32 priority = 0)
    {
        auto* t = new (MemoryId::mId_Serialization) CameraModifierComponent_Template();
        Actor* actor = addActor(name, {t}, pos);
        auto* zone = actor->GetComponent<CameraModifierComponent>();
        zone->m_CM.m_cameraModifierPriority = priority;
        zone->onSceneActive();
        return zone;
    }
    const Vec3d& camPos() const { return m_manager->getCameraData().m_pos; }
};

TEST_F(CameraPlacementTest, TeleportWithoutZoneLooksFromTheDefaultDepth)
{
    CameraControllerManager::teleport(3, Vec3d(4.0f, -2.0f, 1.0f));
    const CameraData& d = m_manager->getCameraData();
    EXPECT_EQ(d.m_pos, Vec3d(4.0f, -2.0f, 14.0f));
    EXPECT_EQ(d.m_lookAtDir, Vec3d(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(d.m_focale, 25.0f * 3.14159265f / 180.0f, 1e-5f);
    // Applied to the camera at once.
    EXPECT_EQ(camera()->getPos(), Vec3d(4.0f, -2.0f, 14.0f));
}

TEST_F(CameraPlacementTest, TeleportKeepsTheViewInsideTheZone)
{
    CameraModifierComponent* zone = addZone("zone");
    const AABB box = zone->getModifierAABBCur();
    EXPECT_NEAR(box.getMin().m_x, -16.2f, 1e-4f);
    EXPECT_NEAR(box.getMax().m_y, 9.1125f, 1e-4f);

    CameraControllerManager::teleport(3, Vec3d(-15.0f, 0.0f, 0.0f));
    EXPECT_NEAR(camPos().m_x, -6.6271f, 1e-3f);
    EXPECT_NEAR(camPos().m_y, 0.0f, 1e-5f);
    EXPECT_NEAR(camPos().m_z, 13.0f, 1e-5f);
    EXPECT_NEAR(m_manager->getCameraData().m_focale, 0.785398f, 1e-6f);
    AABB view;
    m_manager->getAABBFromDepth(view, 13.0f);
    EXPECT_NEAR(view.getWidth(), 19.146f, 1e-3f);
    EXPECT_NEAR(view.getHeight(), 10.770f, 1e-3f);
    EXPECT_NEAR(view.getMin().m_x, -16.2f, 1e-3f); // on the zone's left edge

    // Inside the zone nothing moves sideways.
    CameraControllerManager::teleport(3, Vec3d(2.0f, 1.0f, 0.0f));
    EXPECT_NEAR(camPos().m_x, 2.0f, 1e-5f);
    EXPECT_NEAR(camPos().m_y, 1.0f, 1e-5f);

    // Narrowed to 10 wide, the camera centres and comes closer until the
    // view is exactly as wide as the zone.
    zone->GetActor()->setScale(Vec2d(10.0f, 18.225f));
    EXPECT_NEAR(zone->getModifierAABBCur().getWidth(), 10.0f, 1e-5f);
    CameraControllerManager::teleport(3, Vec3d(-4.0f, 0.0f, 0.0f));
    EXPECT_NEAR(camPos().m_x, 0.0f, 1e-5f);
    EXPECT_NEAR(camPos().m_z, 6.79f, 1e-3f);
    m_manager->getAABBFromDepth(view, camPos().m_z);
    EXPECT_NEAR(view.getWidth(), 10.0f, 1e-3f);

    // A clear side does not hold the view: with the left one off the camera
    // may go as far left as it likes.
    zone->GetActor()->setScale(Vec2d(32.4f, 18.225f));
    zone->m_CM.m_constraintLeftIsActive = false;
    CameraControllerManager::teleport(3, Vec3d(-15.0f, 0.0f, 0.0f));
    EXPECT_NEAR(camPos().m_x, -15.0f, 1e-5f);
    // With no side constraining, nothing moves the view at all.
    zone->m_CM.m_constraintRightIsActive = zone->m_CM.m_constraintTopIsActive = false;
    zone->m_CM.m_constraintBottomIsActive = false;
    CameraControllerManager::teleport(3, Vec3d(15.5f, 8.0f, 0.0f));
    EXPECT_EQ(camPos(), Vec3d(15.5f, 8.0f, 13.0f));
}

TEST_F(CameraPlacementTest, ZoneChoiceByPriorityThenNearestDepth)
{
    CameraModifierComponent* back = addZone("back", Vec3d(0.0f, 0.0f, -5.0f));
    CameraModifierComponent* front = addZone("front", Vec3d(0.0f, 0.0f, 2.0f));
    CameraModifierComponent* same = addZone("same", Vec3d(0.0f, 0.0f, 2.0f));
    CameraModifierComponent* far = addZone("far", Vec3d(100.0f, 0.0f, 0.0f), 5);
    CameraControllerManager::onEndUpdateProcess(3, 0.0f); // builds the active list
    ASSERT_EQ(m_manager->getActiveModifiers().size(), 4u);
    const AABB origin{Vec2d(0.0f, 0.0f)};
    // Equal priorities: the nearer z; on a tie the first listed stays.
    EXPECT_EQ(m_manager->getCameraModifierComponent(origin, 0.0f), front);
    EXPECT_EQ(m_manager->getCameraModifierComponent(origin, -4.0f), back);
    // The priority-5 zone wins where it covers; a touching edge covers.
    EXPECT_EQ(m_manager->getCameraModifierComponent(AABB(Vec2d(83.8f, 0.0f)), 0.0f), far);
    EXPECT_EQ(m_manager->getCameraModifierComponent(AABB(Vec2d(83.7f, 0.0f)), 0.0f), nullptr);
    // Ignoring its box it wins everywhere.
    far->m_ignoreAABB = 1;
    EXPECT_EQ(m_manager->getCameraModifierComponent(origin, 0.0f), far);
    EXPECT_EQ(m_manager->getCameraModifierComponent(AABB(Vec2d(-900.0f, 900.0f)), 0.0f), far);
    // Unregistered zones leave both lists.
    far->unregisterCameraModifier();
    front->unregisterCameraModifier();
    EXPECT_EQ(m_manager->getActiveModifiers().size(), 2u);
    EXPECT_EQ(m_manager->getCameraModifierComponent(origin, 0.0f), same);
}

TEST_F(CameraPlacementTest, SubjectsTeleportOnlyWhenFirstAndLeaveWithTheLastPlayer)
{
    Actor* p1 = addActor("p1", {}, Vec3d(5.0f, 0.0f, 0.0f));
    Actor* p2 = addActor("p2", {}, Vec3d(50.0f, 0.0f, 0.0f));
    Actor* prop = addActor("prop", {}, Vec3d(-50.0f, 0.0f, 0.0f));
    m_manager->registerSubject(p1->getRef(), 0.0f, 1, 1, 0);
    EXPECT_EQ(camPos(), Vec3d(5.0f, 0.0f, 13.0f));
    EXPECT_EQ(camera()->getPos(), Vec3d(5.0f, 0.0f, 13.0f));
    m_manager->registerSubject(p2->getRef(), 0.0f, 1, 1, 0);
    m_manager->registerSubject(prop->getRef(), 0.5f, 0, 1, 1);
    m_manager->registerSubject(prop->getRef(), 0.5f, 0, 1, 1); // once only
    EXPECT_EQ(camPos(), Vec3d(5.0f, 0.0f, 13.0f));
    ASSERT_EQ(m_manager->getSubjects().size(), 3u);
    EXPECT_EQ(m_manager->getSubjectPlayerListCount(), 2u);
    EXPECT_EQ(m_manager->getSubjects()[2].m_leadCamera, 1);
    EXPECT_EQ(m_manager->getSubjects()[2].m_delayToRegister, 0.5f);

    // One of two players leaves alone; the last one takes everyone along.
    m_manager->unregisterSubject(p1->getRef());
    EXPECT_EQ(m_manager->getSubjects().size(), 2u);
    CameraControllerManager::unregisterSubject(3, p2->getRef());
    EXPECT_EQ(m_manager->getSubjects().size(), 0u);

    // Subjects whose object is gone are dropped on the next registration;
    // the active list counts players and those in an active world.
    m_manager->registerSubject(prop->getRef(), 0.0f, 0, 0, 0);
    m_manager->registerSubject(p1->getRef(), 0.0f, 1, 0, 0);
    CameraControllerManager::onEndUpdateProcess(3, 0.0f);
    EXPECT_EQ(m_manager->getActiveSubjects().size(), 2u);
    m_world.m_bActive = 0;
    m_manager->registerSubject(p2->getRef(), 0.0f, 0, 0, 0);
    CameraControllerManager::onEndUpdateProcess(3, 0.0f);
    EXPECT_EQ(m_manager->getActiveSubjects().size(), 1u); // only the player
    m_actors[2].reset();
    m_scene.m_PickableList.pop_back();
    m_manager->registerSubject(p1->getRef(), 0.0f, 1, 0, 0);
    EXPECT_EQ(m_manager->getSubjects().size(), 2u);
    CameraControllerManager::unregisterAllSubjects(3);
    EXPECT_EQ(m_manager->getSubjects().size(), 0u);
}

TEST_F(CameraPlacementTest, SubjectEventRegistersTheActivator)
{
    Actor* dancer = addActor("dancer", {}, Vec3d(1.0f, 0.0f, 0.0f));
    EventRegisterCameraSubject event;
    event.m_activator = dancer->getRef();
    EXPECT_EQ(event.getActivator(), dancer->getRef());
    event.m_delay = 0.25f;
    event.m_actionActivator = EventRegisterCameraSubject::ACTION_REGISTER;
    m_manager->onEvent(&event);
    ASSERT_EQ(m_manager->getSubjects().size(), 1u);
    const CameraControllerSubject& s = m_manager->getSubjects()[0];
    EXPECT_EQ(s.m_ref, dancer->getRef());
    EXPECT_EQ(s.m_isPlayer, 0);
    EXPECT_EQ(s.m_leadCamera, 1);
    EXPECT_EQ(s.m_delayToRegister, 0.25f);
    EXPECT_EQ(camPos(), CameraData().m_pos); // no teleport

    // A sender without a link component has no children to add.
    event.m_actionActivator = EventRegisterCameraSubject::ACTION_NONE;
    event.m_actionChildren = EventRegisterCameraSubject::ACTION_REGISTER;
    event.m_sender = dancer->getRef();
    m_manager->onEvent(&event);
    EXPECT_EQ(m_manager->getSubjects().size(), 1u);

    // A sender's linked children, in link order; paths that name nothing
    // are skipped.
    Actor* kidA = addActor("kidA");
    Actor* kidB = addActor("kidB");
    Actor* group = addActor("group", {new (MemoryId::mId_Serialization) LinkComponent_Template()});
    LinkComponent* link = group->GetComponent<LinkComponent>();
    for (const char* path : {"kidB", "ghost", "kidA"})
    {
        ChildEntry child;
        child.m_childPath = ObjectPath(String8(path));
        link->m_children.push_back(child);
    }
    event.m_sender = group->getRef();
    m_manager->onEvent(&event);
    ASSERT_EQ(m_manager->getSubjects().size(), 3u);
    EXPECT_EQ(m_manager->getSubjects()[1].m_ref, kidB->getRef());
    EXPECT_EQ(m_manager->getSubjects()[2].m_ref, kidA->getRef());
    event.m_actionChildren = EventRegisterCameraSubject::ACTION_UNREGISTER;
    m_manager->onEvent(&event);
    EXPECT_EQ(m_manager->getSubjects().size(), 1u);

    event.m_actionChildren = EventRegisterCameraSubject::ACTION_NONE;
    event.m_actionActivator = EventRegisterCameraSubject::ACTION_UNREGISTER;
    m_manager->onEvent(&event);
    EXPECT_EQ(m_manager->getSubjects().size(), 0u);
    event.m_activator = ObjectRef();
    event.m_actionActivator = EventRegisterCameraSubject::ACTION_REGISTER;
    m_manager->onEvent(&event);
    EXPECT_EQ(m_manager->getSubjects().size(), 0u);
}

TEST_F(CameraPlacementTest, ImmediatePositionTouchesNothingElse)
{
    QANTest::PointController c(Vec3d(1.0f, 1.0f, 1.0f));
    m_manager->registerCameraController(&c);
    m_manager->setMainCameraController(&c, 0.2f);
    CameraControllerManager::preApplyCameraPos(3, Vec3d(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(camera()->getPos(), Vec3d(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(m_manager->getRampUpCoeff(), 0.2f);
    EXPECT_EQ(m_manager->getControllerList()[0].m_weight, 0.0f);
    EXPECT_FALSE(m_manager->isJustTeleported());
}

} // namespace
