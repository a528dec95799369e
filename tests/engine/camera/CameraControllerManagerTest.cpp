/*
 * These tests drive the camera controller manager with simple point controllers and check the
 * camera that results. Controllers are registered as records, one of them is made main at a given
 * rate, and each `frame()` moves the record weights and mixes the controllers' data into the
 * engine camera. Around that core the tests cover fallback when the main is removed, records that
 * fade after unregistering, pause gates and teleports. A derived fixture adds a shake catalogue
 * and checks shakes started directly and through engine events. Records are read by index, so the
 * order of registration matters throughout.
 */
#include "CameraTestSupport.h"
#include "engine/actors/components/Camera/CameraEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using QANTest::PointController;

class CameraControllerManagerTest : public QANTest::CameraFixture
{
protected:
    // The mask 3 reaches managers 1 and 2. The time step can be chosen because drift and shakes
    // depend on elapsed time.
    void frame(f32 dt = 1.0f / 60.0f) { CameraControllerManager::onEndUpdateProcess(3, dt); }
    // Indexes follow registration order and shift down when an earlier record is erased. The
    // reference points into the manager's list, so fetch it again after a change to that list.
    const CameraControllerData& record(u32 i) const { return m_manager->getControllerList()[i]; }
    Vec3d cameraPos() const { return camera()->getPos(); }
};

// Compares per component, since blended positions carry rounding error and exact equality would
// fail.
void expectNear(const Vec3d& a, const Vec3d& b, f32 eps = 1e-4f)
{
    EXPECT_NEAR(a.m_x, b.m_x, eps);
    EXPECT_NEAR(a.m_y, b.m_y, eps);
    EXPECT_NEAR(a.m_z, b.m_z, eps);
}

TEST_F(CameraControllerManagerTest, ManagersByIdAndMask)
{
    EXPECT_EQ(CameraControllerManager::getManagerFromId(1), m_manager);
    EXPECT_EQ(CameraControllerManager::getManagerFromId(2), nullptr);
    auto* remote = CameraControllerManager::create<QANTest::TestCameraManager>(2);
    EXPECT_EQ(CameraControllerManager::getManagerCount(), 2u);
    EXPECT_EQ(CameraControllerManager::create<QANTest::TestCameraManager>(4), nullptr); // room for two only
    // A second manager of id 1 replaces the first and keeps the other's place.
    auto* again = CameraControllerManager::create<QANTest::TestCameraManager>(1);
    EXPECT_EQ(CameraControllerManager::getManagerFromId(1), again);
    EXPECT_EQ(CameraControllerManager::getManagerFromId(2), remote);
    // The fixture's pointer still refers to the manager that was just replaced, so it has to be
    // moved to the new one before further use.
    m_manager = again;

    // The mask picks managers: pause only the remote one.
    PointController a(Vec3d(1.0f, 2.0f, 3.0f));
    PointController b(Vec3d(4.0f, 5.0f, 6.0f));
    again->registerCameraController(&a);
    remote->registerCameraController(&b);
    // Mask bits match manager ids, so 2 pauses the remote manager alone. The next frame runs with
    // mask 3, yet only `a` is updated.
    CameraControllerManager::pauseMode(2, 1);
    frame();
    EXPECT_EQ(a.m_updates, 1);
    EXPECT_EQ(b.m_updates, 0);
    CameraControllerManager::pauseMode(3, 0);
    // With the pause lifted, the update mask itself now leaves out manager 1: `a` stays at one
    // update while `b` gets its first.
    CameraControllerManager::onEndUpdateProcess(2, 0.1f);
    EXPECT_EQ(a.m_updates, 1);
    EXPECT_EQ(b.m_updates, 1);
    EXPECT_EQ(remote->getListenerName(), String8("CameraControllerManager"));
}

TEST_F(CameraControllerManagerTest, TwoStageBlendTowardsTheNewMain)
{
    PointController a(Vec3d(10.0f, 0.0f, 0.0f));
    PointController b(Vec3d(0.0f, 20.0f, 0.0f));
    m_manager->registerCameraController(&a);
    m_manager->registerCameraController(&b);
    // At rate 1 both blend stages finish within a single frame, which gives a clean start with `a`
    // at weight 1.
    m_manager->setMainCameraController(&a, 1.0f);
    frame();
    expectNear(cameraPos(), a.m_pos);
    EXPECT_TRUE(m_manager->isMainCameraController(&a));

    m_manager->setMainCameraController(&b, 0.1f);
    // The main role changes at once; only the weights lag behind.
    EXPECT_EQ(m_manager->getMainCameraController(), &b);
    // Each frame the destination weight closes a tenth of its gap to the target, then the weight
    // closes a tenth of its gap to the destination. For `a`, the destination goes from 1 to 0.9
    // and the weight to 1 - 0.1 * 0.1 = 0.99. Next the destination is 0.81 and the weight 0.99 -
    // 0.1 * 0.18 = 0.972. Swapping the two stages would change these tables.
    const f32 aDest[] = {0.9f, 0.81f, 0.729f};
    const f32 aWeight[] = {0.99f, 0.972f, 0.9477f};
    const f32 bDest[] = {0.1f, 0.19f, 0.271f};
    const f32 bWeight[] = {0.01f, 0.028f, 0.0523f};
    for (int i = 0; i < 3; ++i)
    {
        frame();
        EXPECT_NEAR(record(0).m_destinationWeight, aDest[i], 1e-5f) << i;
        EXPECT_NEAR(record(0).m_weight, aWeight[i], 1e-5f) << i;
        EXPECT_NEAR(record(1).m_destinationWeight, bDest[i], 1e-5f) << i;
        EXPECT_NEAR(record(1).m_weight, bWeight[i], 1e-5f) << i;
        // The weights always sum to 1 here, so the camera is their mix.
        expectNear(cameraPos(), a.m_pos * aWeight[i] + b.m_pos * bWeight[i]);
    }
}

TEST_F(CameraControllerManagerTest, NoMainGivesTheDefaultCameraThenAnyRateShowsTheMainExactly)
{
    PointController a(Vec3d(3.0f, 3.0f, 3.0f));
    PointController b(Vec3d(-7.0f, 1.0f, 2.0f));
    m_manager->registerCameraController(&a);
    m_manager->registerCameraController(&b);
    // With records but no main, the weights stay at 0, so there is nothing to mix and the manager
    // has to fall back to default camera data.
    frame();
    const CameraData defaults;
    expectNear(cameraPos(), defaults.m_pos);
    EXPECT_EQ(camera()->m_focale, defaults.m_focale);
    EXPECT_EQ(record(0).m_weight, 0.0f);
    EXPECT_EQ(record(1).m_weight, 0.0f);

    m_manager->setMainCameraController(&b, 0.02f);
    frame();
    // One frame at rate 0.02 gives a destination of 0.02 and a weight of 0.02 * 0.02 = 0.0004. The
    // camera still sits exactly on `b`, because the mix is taken relative to the sum of the
    // weights and `b` is the only one that weighs.
    EXPECT_GT(record(1).m_weight, 0.0f);
    EXPECT_LT(record(1).m_weight, 0.001f);
    expectNear(cameraPos(), b.m_pos);
    // A controller of no record makes nothing main and leaves the rest.
    PointController stranger(Vec3d(0.0f, 0.0f, 0.0f));
    // `stranger` was not registered, so the call must leave the current main in place rather than
    // clear it.
    m_manager->setMainCameraController(&stranger, 0.5f);
    EXPECT_EQ(m_manager->getMainCameraController(), &b);
}

TEST_F(CameraControllerManagerTest, FieldsAController_LeavesPassOnFromTheRecordBefore)
{
    PointController::Full full;
    full.m_data.m_focale = 0.9f;
    full.m_data.m_depth = 7.0f;
    full.m_data.m_deltaFogZ = 2.0f;
    full.m_data.m_flagMirror = 1;
    PointController writesAll(Vec3d(1.0f, 0.0f, 0.0f));
    writesAll.m_full = &full;
    PointController positionOnly(Vec3d(5.0f, 0.0f, 0.0f));
    // Order is the point here: a record starts from the data of the one before it, so the
    // controller that writes the full data has to be registered first.
    m_manager->registerCameraController(&writesAll);
    m_manager->registerCameraController(&positionOnly);
    // At rate 1 the first record gets no weight, so its focale, depth and fog can reach the camera
    // only through the second record's data.
    m_manager->setMainCameraController(&positionOnly, 1.0f);
    frame();
    // Only the second one weighs, yet it shows the first one's other fields.
    EXPECT_EQ(camera()->m_focale, 0.9f);
    EXPECT_EQ(m_manager->getCameraData().m_depth, 7.0f);
    EXPECT_EQ(camera()->m_deltaFogZ, 2.0f);
    EXPECT_EQ(camera()->m_flag, 1u);
    expectNear(cameraPos(), positionOnly.m_pos);
}

TEST_F(CameraControllerManagerTest, RemovingTheMainRestoresTheLatestActiveOneAndArmsTheRampUp)
{
    PointController first(Vec3d(0.0f, 0.0f, 0.0f));
    PointController inactive(Vec3d(50.0f, 0.0f, 0.0f), false); // no actor, no world
    PointController last(Vec3d(100.0f, 0.0f, 0.0f));
    for (PointController* c : {&first, &inactive, &last})
        m_manager->registerCameraController(c);
    // No frame runs between these calls, so the fallback order comes from the order in which
    // controllers became main, not from how much they were shown.
    m_manager->setMainCameraController(&first, 1.0f);
    m_manager->setMainCameraController(&inactive, 1.0f);
    m_manager->setMainCameraController(&last, 1.0f);
    frame();
    expectNear(cameraPos(), last.m_pos);

    m_manager->removeMainCameraController(&last, 0.05f);
    EXPECT_EQ(m_manager->getMainCameraController(), &first); // the inactive one is passed over
    EXPECT_EQ(m_manager->getRampUpCoeff(), 0.05f);
    EXPECT_TRUE(m_manager->isAutoRampUpActive());
    // Priority 0 takes a record out of the main order while it stays registered, so it can still
    // fade out and be made main again later.
    EXPECT_EQ(record(2).m_mainPriority, 0u);

    // While the blend falls further behind, the rate grows 0.015 a frame.
    frame();
    // The ramp-up compares the current gap with the previous one, and after the first frame there
    // is no previous one yet, so the rate stays put.
    EXPECT_EQ(m_manager->getRampUpCoeff(), 0.05f); // first measure only
    // Moving the target far away makes the gap grow faster than the blend can close it. That
    // raises the rate by one step, 0.05 + 0.015 = 0.065, and the next move raises it to 0.08.
    first.m_pos = Vec3d(-400.0f, 0.0f, 0.0f);
    frame();
    EXPECT_NEAR(m_manager->getRampUpCoeff(), 0.065f, 1e-6f);
    first.m_pos = Vec3d(-1200.0f, 0.0f, 0.0f);
    frame();
    EXPECT_NEAR(m_manager->getRampUpCoeff(), 0.08f, 1e-6f);

    // Made main again at rate 1: a cut, and the ramp-up is off.
    m_manager->setMainCameraController(&last, 1.0f);
    EXPECT_FALSE(m_manager->isAutoRampUpActive());
    frame();
    expectNear(cameraPos(), last.m_pos);

    // Removed from the main order, a controller is never restored.
    m_manager->removeMainCameraController(&first, 1.0f);
    m_manager->removeMainCameraController(&last, 1.0f);
    EXPECT_EQ(m_manager->getMainCameraController(), nullptr);
    EXPECT_FALSE(m_manager->isAutoRampUpActive()); // rate 1 arms nothing
}

TEST_F(CameraControllerManagerTest, UnregisteredRecordsVanishOrDriftOut)
{
    PointController early(Vec3d(1.0f, 0.0f, 0.0f));
    m_manager->registerCameraController(&early);
    m_manager->registerCameraController(&early); // twice: one record
    EXPECT_EQ(m_manager->getControllerList().size(), 1u);
    // No frame has run, so the record holds no camera data to fade from and is erased immediately.
    m_manager->unregisterCameraController(&early);
    EXPECT_EQ(m_manager->getControllerList().size(), 0u);

    PointController leaving(Vec3d(0.0f, 0.0f, 0.0f));
    PointController staying(Vec3d(0.0f, 0.0f, 20.0f));
    m_manager->registerCameraController(&leaving);
    m_manager->registerCameraController(&staying);
    m_manager->setMainCameraController(&leaving, 1.0f);
    frame(0.5f);
    leaving.m_pos = Vec3d(2.0f, 0.0f, 0.0f); // 4 units a second
    // The second frame gives the record a speed: 2 units in half a second is 4 units a second.
    // After unregistering, the next half second carries it from x = 2 to x = 4.
    frame(0.5f);
    m_manager->unregisterCameraController(&leaving);
    m_manager->setMainCameraController(&staying, 0.5f);
    ASSERT_EQ(m_manager->getControllerList().size(), 2u);
    // The controller pointer is cleared at once, so the fading record lives on its stored camera
    // data and the controller may be destroyed.
    EXPECT_EQ(record(0).m_controller, nullptr);
    frame(0.5f);
    // Its last camera drifts on at its last speed.
    EXPECT_NEAR(record(0).m_prevCamData.m_pos.m_x, 4.0f, 1e-5f);
    int frames = 1;
    // The limit of 200 ends the loop if the record is not erased, so a failure shows up in the
    // assertion below instead of hanging the run.
    while (m_manager->getControllerList().size() == 2 && frames < 200)
    {
        frame(0.5f);
        ++frames;
    }
    ASSERT_EQ(m_manager->getControllerList().size(), 1u);
    EXPECT_EQ(record(0).m_controller, &staying);
    // At rate 0.5 the old weight falls slowly through two stages: 0.75, 0.5, 0.3125 and so on.
    // After ten frames it is still about 0.006, far above the removal limit.
    EXPECT_GT(frames, 10);
    // Gone once its weight fell to 0.00001 or below, not before.
    frame(0.5f);
    expectNear(cameraPos(), staying.m_pos, 1e-3f);
}

TEST_F(CameraControllerManagerTest, PauseGatesAndTheFrameAfterATeleport)
{
    PointController c(Vec3d(1.0f, 2.0f, 3.0f));
    m_manager->registerCameraController(&c);
    m_manager->setMainCameraController(&c, 1.0f);
    GameManager game;
    CheatManager cheats;
    struct Case
    {
        const char* what;
        s32 gamePause;
        int pauseMode;
        int cheatPause;
        int cheatStep;
        bool frozen;
    };
    const Case cases[] = {
        {"running", 0, 0, 0, 0, false},
        {"game paused", 1, 0, 0, 0, true},
        {"pause mode", 0, 1, 0, 0, true},
        {"cheat pause", 0, 0, 1, 0, true},
        {"cheat pause with a step", 0, 0, 1, 1, false},
    };
    // Each row writes all four pause settings, so nothing carries over from the row before.
    for (const Case& k : cases)
    {
        game.m_isInPause = k.gamePause;
        CameraControllerManager::pauseMode(3, k.pauseMode);
        cheats.m_pause = k.cheatPause;
        cheats.m_pauseStep = k.cheatStep;
        // A marker position the controller does not produce. A frozen frame leaves it in place,
        // while a running frame replaces it with (1, 2, 3).
        camera()->setPosition(Vec3d(-9.0f, -9.0f, -9.0f));
        const int updates = c.m_updates;
        frame();
        EXPECT_EQ(c.m_updates == updates, k.frozen) << k.what;
        EXPECT_EQ(camera()->getPos() == Vec3d(-9.0f, -9.0f, -9.0f), k.frozen) << k.what;

        // Right after a teleport the gates are skipped, once.
        m_manager->teleport(Vec3d(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(m_manager->isJustTeleported());
        frame();
        EXPECT_FALSE(m_manager->isJustTeleported());
        expectNear(cameraPos(), c.m_pos);
    }
    // One teleport per row over five rows, and each must be passed on to the registered
    // controller.
    EXPECT_EQ(c.m_teleports, 5);
}

// Adds a catalogue with one two-second shake and a motionless main controller, so a camera offset
// from (0, 0, 10) can be put down to the shake.
class CameraShakeOnManagerTest : public CameraControllerManagerTest
{
protected:
    void SetUp() override
    {
        CameraControllerManagerTest::SetUp();
        CameraShake shake;
        shake.m_name = StringID("rumble");
        shake.m_duration = 2.0f;
        shake.m_shakeX.m_frequency = 0.3f;
        shake.m_shakeX.m_offset = 0.4f;
        shake.m_shakeZ.m_amplitude = 0.5f;
        // `setup` has to come before the copy into the catalogue, because a shake that is not
        // marked as set up will not play.
        shake.setup();
        m_catalogue.m_shakes.push_back(shake);
        m_manager->setShakeConfig(&m_catalogue);
        m_manager->registerCameraController(&m_still);
        m_manager->setMainCameraController(&m_still, 1.0f);
    }

    CameraShakeConfig_Template m_catalogue;
    PointController m_still{Vec3d(0.0f, 0.0f, 10.0f)};
};

TEST_F(CameraShakeOnManagerTest, ShakeIsEvaluatedAtTheElapsedTimeUntilItsCountdownEnds)
{
    const CameraShake& shake = m_catalogue.m_shakes[0];
    struct Case
    {
        f32 dt;
        f32 times[4];
        bool resetInFourthFrame;
    };
    // A frame evaluates the shake first and then counts down, so the first sample is at time 0.
    // Four steps of 0.5 use up exactly 2 seconds. Four steps of 0.6 make 2.4, so the fourth frame
    // overruns, and the countdown is still expected to read 0 rather than -0.4.
    for (const Case& k : {Case{0.5f, {0.0f, 0.5f, 1.0f, 1.5f}, false}, Case{0.6f, {0.0f, 0.6f, 1.2f, 1.8f}, true}})
    {
        m_manager->addShake(StringID("rumble"));
        EXPECT_EQ(m_manager->getShakeCountdown(), 2.0f);
        for (f32 t : k.times)
        {
            frame(k.dt);
            EXPECT_NEAR(cameraPos().m_x, shake.m_shakeX.getValue(t), 1e-4f) << k.dt << " " << t;
            EXPECT_NEAR(cameraPos().m_z, 10.0f + shake.m_shakeZ.getValue(t), 1e-4f) << k.dt << " " << t;
        }
        EXPECT_EQ(m_manager->getShakeCountdown(), 0.0f);
        // Played out exactly, the shake stays; overrun, it is reset.
        EXPECT_EQ(m_manager->getShake().m_name.isValid(), !k.resetInFourthFrame) << k.dt;
        // One frame more than the shake lasts: the camera must be back on the controller with no
        // leftover offset, whether or not the shake was reset.
        frame(k.dt);
        expectNear(cameraPos(), m_still.m_pos);
    }
}

TEST_F(CameraShakeOnManagerTest, ShakeEventsThroughTheEngineEventManager)
{
    // The literal CRCs pin the class ids themselves, so renaming the class and its string together
    // would still be caught here.
    EXPECT_EQ(EventCameraShake::GetClassCRCStatic(), 458805059u);
    EXPECT_EQ(EventCameraIgnoreShake::GetClassCRCStatic(), 1831643083u);
    EXPECT_EQ(EventCameraShake::GetClassCRCStatic(), StringID::StrToCRC("EventCameraShake"));
    EXPECT_EQ(EventCameraIgnoreShake::GetClassCRCStatic(), StringID::StrToCRC("EventCameraIgnoreShake"));
    EXPECT_EQ(EventRegisterCameraSubject::GetClassCRCStatic(), StringID::StrToCRC("EventRegisterCameraSubject"));

    EventManager events;
    // The event manager has to be set before `create`, since that is when a manager registers as a
    // listener. The fixture's manager was made earlier, so a new one takes its place and needs the
    // catalogue again.
    CameraControllerManager::setEventManager(&events);
    auto* manager = CameraControllerManager::create<QANTest::TestCameraManager>(1);
    m_manager = manager;
    manager->setShakeConfig(&m_catalogue);
    EXPECT_TRUE(events.isEventRegistered(EventCameraShake::GetClassCRCStatic(), manager));
    EXPECT_TRUE(events.isEventRegistered(EventCameraIgnoreShake::GetClassCRCStatic(), manager));
    EXPECT_TRUE(events.isEventRegistered(EventRegisterCameraSubject::GetClassCRCStatic(), manager));

    EventCameraShake shake;
    EventCameraIgnoreShake ignore;
    struct Step
    {
        const char* what;
        s32 ignore;
        const char* name;
        bool plays;
    };
    const Step steps[] = {
        {"catalogued", 0, "rumble", true},
        {"unknown name", 0, "absent", false},
        {"ignored", 1, "rumble", false},
    };
    for (const Step& s : steps)
    {
        m_manager->teleport(Vec3d(0.0f, 0.0f, 0.0f)); // stops any shake
        // The ignore value is sent before the shake, because it decides whether the shake that
        // follows is accepted. Sending it in each step also clears what the previous step left.
        ignore.m_ignoreShakeValue = s.ignore;
        events.broadcastEvent(&ignore);
        shake.m_shakeName = StringID(s.name);
        events.broadcastEvent(&shake);
        EXPECT_EQ(m_manager->getShakeCountdown() > 0.0f, s.plays) << s.what;
    }
    // Destroying the managers must remove their listeners. Afterwards `manager` serves only as a
    // key for the lookup and must not be dereferenced.
    CameraControllerManager::destroy();
    EXPECT_FALSE(events.isEventRegistered(EventCameraShake::GetClassCRCStatic(), manager));
    // The event manager is a local of this test, so the static pointer to it is cleared before it
    // goes out of scope.
    CameraControllerManager::setEventManager(nullptr);
}

TEST_F(CameraShakeOnManagerTest, UnplayableOrMissingShakesLeaveTheCameraStill)
{
    m_catalogue.m_shakes.push_back(m_catalogue.m_shakes[0]);
    m_catalogue.m_shakes[1].m_name = StringID("unset");
    // A copy of the working shake with just the setup mark removed, so that mark is the reason it
    // does not play.
    m_catalogue.m_shakes[1].m_setup = 0;
    m_manager->addShake(StringID("unset"));
    m_manager->addShake(StringID());
    EXPECT_EQ(m_manager->getShakeCountdown(), 0.0f);
    // Without a catalogue no name can be found, and the request must be dropped without touching
    // the countdown.
    m_manager->setShakeConfig(nullptr);
    m_manager->addShake(StringID("rumble"));
    EXPECT_EQ(m_manager->getShakeCountdown(), 0.0f);
    // Without records the camera keeps its data and a shake still plays.
    m_manager->setShakeConfig(&m_catalogue);
    // This frame gives the controller's record camera data; otherwise unregistering would erase it
    // at once and there would be no fading record for the teleport to clear.
    frame();
    m_manager->unregisterCameraController(&m_still);
    frame();
    ASSERT_EQ(m_manager->getControllerList().size(), 1u); // drifting out
    m_manager->teleport(Vec3d(1.0f, 1.0f, 1.0f));
    frame();
    ASSERT_EQ(m_manager->getControllerList().size(), 0u);
    const Vec3d still = m_manager->getCameraData().m_pos;
    m_manager->addShake(StringID("rumble"));
    // The first frame samples the shake at time 0 and the second at 0.5. The expected position
    // adds only the 0.5 sample to the resting camera, so the offset of one frame must not be
    // stored and build up in the next.
    frame(0.5f);
    frame(0.5f);
    EXPECT_NEAR(cameraPos().m_x, still.m_x + m_catalogue.m_shakes[0].m_shakeX.getValue(0.5f), 1e-4f);
}

} // namespace
