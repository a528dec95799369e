/*
 * Checks how tween instruction sets are read from cooked bytes, prepared after loading and played.
 * The tween tests build bytes with the QANTest helpers, read them into a
 * TweenInterpreter_Template, then inspect its fields or run its steps on a TweenCoordinates value,
 * which carries position, angles and scale from one step to the next. Player tests point a
 * TweenInterpreter at a set inside that template, so the template has to outlive the player. Tests
 * that need musical time first install their own metronome in the engine singletons.
 */
#include "TweenTestSupport.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/Mathf32.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"
#include "gameplay/Components/Tweening/TimeSmoother.h"
#include "gameplay/Components/Tweening/TweenInterpreter.h"
#include "gameplay/Components/Tweening/TweenLine.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"
#include "gameplay/Components/Tweening/TweenWait_Template.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;
using QANTest::CookedBytes;
using QANTest::line;
using QANTest::wait;

namespace
{

// The one step of a set read from cooked bytes.
const TweenInstruction_Template& onlyStep(const TweenInterpreter_Template& t)
{
    // Nothing checks the indices, so the load must have succeeded and left a step. A set refused
    // while loading has none and cannot be used here.
    return *t.m_instructionSets[0].m_instructions[0];
}

// True says that the bytes loaded, not that the set can be played: a refused set also loads with
// true, but is left without steps.
bool loadOne(TweenInterpreter_Template& t, const CookedBytes& step)
{
    return QANTest::loadTweens(t, QANTest::sets({QANTest::set("s", {step})}));
}

// The engine's metronomes for the length of a test.
struct MetronomeScope
{
    MetronomeManager metronomes;
    // Read by the member initializer, before the constructor body installs the new manager.
    // Reading it after that would save this object's own manager and lose the engine's.
    MetronomeManager* previous = Singletons::get()->m_MetronomeManager;
    MetronomeScope() { Singletons::setMetronomeManager(&metronomes); }
    // The destructor body runs before the members are destroyed, so the singleton stops pointing
    // at metronomes while it still exists.
    ~MetronomeScope() { Singletons::setMetronomeManager(previous); }
};

} // namespace

TEST(TweenLine, ReadsItsRecordInOrder)
{
    // The float fields of this step all hold different values, so two of them read in the wrong
    // order fail the test. The values are exact in binary, which lets the checks below use
    // equality.
    QANTest::LineStep s = line(1, 2, 3, 4);
    s.ts = 0.5f;
    s.te = 0.25f;
    s.vs = 1.5f;
    s.ve = 2.5f;
    s.rotateTrajectory = 1;
    s.autoRotate = 1;
    s.angle = 0.75f;
    s.angleOffset = -0.5f;
    s.scale[0] = 0.125f;
    s.scale[1] = 0.375f;
    s.speed = 8.0f;
    TweenInterpreter_Template t;
    // Only reads the record, without the load step. Loading would use the speed: the movement (1,
    // 2, 3) is about 3.74 long, and at speed 8 the duration would become about 0.47 instead of the
    // stored 4.
    ASSERT_TRUE(QANTest::readCooked(t, QANTest::sets({QANTest::set("s", {s.cook(), wait(0.5f)})}).bytes));
    ASSERT_EQ(t.m_instructionSets.size(), 1u);
    const TweenInstructionSet_Template& set = t.m_instructionSets[0];
    EXPECT_EQ(set.m_name, StringID("s"));
    EXPECT_EQ(set.m_iterationCount, 1u);
    ASSERT_EQ(set.m_instructions.size(), 2u);
    const auto* l = DynamicCast<TweenLine_Template>(set.m_instructions[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_duration, 4.0f);
    EXPECT_EQ(l->m_name, StringID("line"));
    EXPECT_EQ(l->m_timeSmoother.ts, 0.5f);
    EXPECT_EQ(l->m_timeSmoother.te, 0.25f);
    EXPECT_EQ(l->m_timeSmoother.vs, 1.5f);
    EXPECT_EQ(l->m_timeSmoother.ve, 2.5f);
    EXPECT_EQ(l->m_rotateTrajectory, 1);
    EXPECT_EQ(l->m_autoRotate, 1);
    EXPECT_EQ(l->m_angle.m_value, 0.75f);
    EXPECT_EQ(l->m_angleOffset.m_value, -0.5f);
    EXPECT_EQ(l->m_scaleMultiplier, Vec2d(0.125f, 0.375f));
    EXPECT_EQ(l->m_speed, 8.0f);
    EXPECT_EQ(l->m_movement, Vec3d(1, 2, 3));
    const auto* w = DynamicCast<TweenWait_Template>(set.m_instructions[1]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_duration, 0.5f);

    // The run-time object of a step points back at it.
    TweenInstruction* made = l->createTweenInstruction();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), l->getInstructionClassCRC());
    EXPECT_TRUE(made->IsClassCRC(0x7B3BA3C4u)); // its translation base
    EXPECT_EQ(made->m_template, l);
    EXPECT_EQ(made->getDuration(), 4.0f);
    // The caller owns the created object. The checks above that use it are EXPECTs, so a failing
    // one still gets here, and the ASSERT returns early only when there is nothing to free.
    deleteCategory(made);
}

TEST(TweenLine, LoadingDerivesDistanceRotationAndDuration)
{
    struct Case
    {
        const char* name;
        QANTest::LineStep step;
        f32 dist;
        f32 rotation;
        f32 duration;
    };
    // With no movement the turn angle serves as the distance, so speed is in radians per second:
    // PI/2 at PI/4 takes 2 s, which replaces the stored duration of 1.
    QANTest::LineStep turn = line(0, 0, 0, 1);
    turn.angle = MTH_PIBY2;
    turn.speed = MTH_PI / 4.0f;
    // The distance is sqrt(9 + 9) and the direction is that of (-3, -3), which is -135 degrees or
    // -0.75 PI. No speed is set, so the stored 2 s stay.
    QANTest::LineStep diagonal = line(-3, -3, 0, 2);
    const Case cases[] = {
        {"turn on the spot", turn, MTH_PIBY2, 0.0f, 2.0f},
        {"along z", line(0, 0, 5, 1), 5.0f, 0.0f, 1.0f},
        {"backwards and down", diagonal, std::sqrt(18.0f), -0.75f * MTH_PI, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TweenInterpreter_Template t;
        ASSERT_TRUE(loadOne(t, c.step.cook()));
        // The cast is unchecked. It holds because each case cooks its step from a LineStep.
        const auto& l = static_cast<const TweenLine_Template&>(onlyStep(t));
        EXPECT_NEAR(l.m_dist, c.dist, 1e-5f);
        EXPECT_NEAR(l.m_trajectoryRotation, c.rotation, 1e-6f);
        // Without an angle offset the actor rotation and the end tangent both equal the direction
        // of the movement.
        EXPECT_EQ(l.m_actorRotation, l.m_trajectoryRotation);
        EXPECT_EQ(l.m_endTangentAngle, l.m_trajectoryRotation);
        EXPECT_NEAR(l.getDuration(), c.duration, 1e-6f);
    }

    // The turn turns the object over its duration and moves nothing.
    TweenInterpreter_Template t;
    ASSERT_TRUE(loadOne(t, turn.cook()));
    TweenCoordinates c;
    // The argument is progress from 0 to 1, not seconds: 0.5 is half of the 2 s turn, so half of
    // PI/2 is reached.
    onlyStep(t).execute(0.5f, c);
    EXPECT_NEAR(c.m_actorAngle, MTH_PI / 4.0f, 1e-6f);
    EXPECT_EQ(c.m_pos, Vec3d::Zero);
    // Steps add to the coordinates they are given, so the end is measured from fresh ones.
    // Otherwise the PI/4 from the half turn would still be in the angle.
    c = TweenCoordinates();
    onlyStep(t).executeEnd(c);
    EXPECT_NEAR(c.m_actorAngle, MTH_PIBY2, 1e-6f);
}

TEST(TimeSmoother, EasesThroughTheTrapezoid)
{
    TimeSmoother eased;
    eased.ts = 0.5f;
    eased.te = 0.5f;
    // Duration 2, distance 3. Each ramp of 0.5 s from or to rest covers half of what full speed
    // would, so the distance is vm * (2 - 0.25 - 0.25) = 1.5 * vm, which makes vm 2.
    eased.init(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(eased.vm, 2.0f);
    TimeSmoother linear;
    linear.init(2.0f, 3.0f);
    struct Case
    {
        f32 t;
        f32 eased;
    };
    // Symmetric ramps: the second half mirrors the first.
    const Case cases[] = {{0.0f, 0.0f}, {0.125f, 1.0f / 24.0f}, {0.5f, 0.5f}, {0.875f, 23.0f / 24.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(eased.getSmoothedT(c.t), c.eased, 1e-6f);
        EXPECT_NEAR(linear.getSmoothedT(c.t), c.t, 1e-6f);
    }
}

TEST(TweenLine, StepsChainThroughTheirFrames)
{
    // A quarter-turned frame moves a step along y.
    QANTest::LineStep ahead = line(10, 0, 0, 1);
    ahead.scale[0] = 1.0f;
    ahead.angleOffset = 0.25f;
    QANTest::LineStep up = line(0, 10, 0, 1);
    up.rotateTrajectory = 1;
    up.autoRotate = 1;
    TweenInterpreter_Template t;
    ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("s", {ahead.cook(), up.cook()})})));
    const TweenInstruction_Template& a = *t.m_instructionSets[0].m_instructions[0];
    const TweenInstruction_Template& u = *t.m_instructionSets[0].m_instructions[1];

    TweenCoordinates c;
    c.m_trajectoryAngle = MTH_PIBY2;
    c.m_pos = Vec3d(1, 1, 1);
    // Half of the 10 units along x, turned by the frame to +y, takes y from 1 to 6. The scale
    // gains half of 1.0 and becomes 1.5, while the angle offset applies in full at once.
    a.execute(0.5f, c);
    EXPECT_TRUE(c.m_pos.IsEqual(Vec3d(1, 6, 1), 1e-5f));
    EXPECT_EQ(c.m_scaleMultiplier, Vec2d(1.5f, 1.0f));
    EXPECT_EQ(c.m_actorAngle, 0.25f);
    EXPECT_EQ(c.m_trajectoryAngle, MTH_PIBY2); // untouched while playing

    c = TweenCoordinates();
    c.m_trajectoryAngle = MTH_PIBY2;
    AABB box(Vec2d(0, 0));
    // Grows the box by the step's end in the given frame but leaves the coordinates alone. The
    // executeEnd calls below rely on that, as they count y from 0 up to 20.
    a.growAABB(c, box);
    EXPECT_TRUE(box.getMax().IsEqual(Vec2d(0, 10), 1e-5f));
    // Finishing without the rotation: the end tangent is the turned one and
    // the next step moves in the unturned frame again.
    a.executeEnd(c);
    EXPECT_NEAR(c.m_tangentAngle, MTH_PIBY2, 1e-6f);
    EXPECT_EQ(c.m_trajectoryAngle, 0.0f);
    // With it, the frame turns by the step's direction.
    u.executeEnd(c);
    EXPECT_TRUE(c.m_pos.IsEqual(Vec3d(0, 20, 0), 1e-4f));
    EXPECT_NEAR(c.m_trajectoryAngle, MTH_PIBY2, 1e-6f);
    EXPECT_NEAR(c.m_actorAngle, 0.25f + MTH_PIBY2, 1e-6f);
}

TEST(TweenWait, LeavesEveryCoordinate)
{
    TweenInterpreter_Template t;
    ASSERT_TRUE(loadOne(t, wait(2.0f)));
    TweenCoordinates c;
    // Every field starts away from its neutral value, so a step that reset one of them would show
    // up as well as one that added to it.
    c.m_pos = Vec3d(1, 2, 3);
    c.m_trajectoryAngle = 0.5f;
    c.m_actorAngle = 0.25f;
    c.m_scaleMultiplier = Vec2d(2, 3);
    c.m_tangentAngle = 1.0f;
    TweenCoordinates after = c;
    onlyStep(t).execute(0.5f, after);
    onlyStep(t).executeEnd(after);
    AABB box(Vec2d(0, 0));
    onlyStep(t).growAABB(after, box);
    EXPECT_EQ(after.m_pos, c.m_pos);
    EXPECT_EQ(after.m_trajectoryAngle, c.m_trajectoryAngle);
    EXPECT_EQ(after.m_actorAngle, c.m_actorAngle);
    EXPECT_EQ(after.m_scaleMultiplier, c.m_scaleMultiplier);
    EXPECT_EQ(after.m_tangentAngle, c.m_tangentAngle);
    EXPECT_EQ(box.getMax(), Vec2d(0, 0));
    EXPECT_EQ(t.m_instructionSets[0].getDuration(), 2.0f);
}

TEST(TweenInstructionSet, LoadsDurationRatioAndLooping)
{
    struct Case
    {
        const char* name;
        std::vector<CookedBytes> steps;
        f32 duration;
        f32 ratio;
        bool looping;
    };
    // The stored duration of 100 must lose to the speed: 6 units at 2 per second take 3 s, and
    // with the 1 s wait the set lasts 4 s.
    QANTest::LineStep bySpeed = line(6, 0, 0, 100);
    bySpeed.speed = 2.0f;
    // The ratios here equal 2 s divided by the set's duration, so 4 s gives 0.5. Only the second
    // set ends where it began, and only that one counts as looping.
    const Case cases[] = {
        {"one line", {line(10, 0, 0, 2).cook()}, 2.0f, 1.0f, false},
        {"there and back", {line(10, 0, 0, 2).cook(), line(-10, 0, 0, 2).cook()}, 4.0f, 0.5f, true},
        {"speed sets the duration", {bySpeed.cook(), wait(1.0f)}, 4.0f, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TweenInterpreter_Template t;
        ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("s", c.steps)})));
        const TweenInstructionSet_Template& set = t.m_instructionSets[0];
        EXPECT_FLOAT_EQ(set.getDuration(), c.duration);
        EXPECT_FLOAT_EQ(set.m_syncRatio, c.ratio);
        EXPECT_EQ(set.m_isLooping, c.looping);
    }
}

TEST(TweenInstructionSet, StepsThatCannotPlayRefuseTheSet)
{
    // The two ramps need 2 s in a step of 1 s. The cruise speed would be 10 / (1 - 0.5 - 0.5), a
    // division by zero.
    QANTest::LineStep noCruise = line(10, 0, 0, 1);
    noCruise.ts = 1.0f;
    noCruise.te = 1.0f;
    QANTest::LineStep standStill = line(0, 0, 0, 1);
    standStill.speed = 1.0f;
    QANTest::LineStep backwards = line(10, 0, 0, -1);
    // One bad step empties the whole set: in the second entry the valid first line is dropped
    // along with the backwards one.
    const std::vector<CookedBytes> refused[] = {
        {wait(0.0f)},
        {line(10, 0, 0, 2).cook(), backwards.cook()},
        {noCruise.cook()},
        {standStill.cook()}, // no distance and no turn: a speed gives it no time
        {},
    };
    for (const std::vector<CookedBytes>& steps : refused)
    {
        SCOPED_TRACE(steps.size());
        LogSilencer quiet;
        TweenInterpreter_Template t;
        // Loading still reports success for a refused set. Callers have to ask isPlayable to learn
        // that it cannot run.
        ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("s", steps)})));
        const TweenInstructionSet_Template& set = t.m_instructionSets[0];
        EXPECT_FALSE(set.isPlayable());
        EXPECT_EQ(set.m_instructions.size(), 0u);
        EXPECT_EQ(set.m_syncRatio, 0.0f);
        // A refused step logs one message. A set that had no steps to begin with is also not
        // playable but logs nothing.
        EXPECT_EQ(quiet.count(), steps.empty() ? 0u : 1u);

        // Played anyway, it stays at rest instead of dividing by zero.
        MetronomeScope music;
        music.metronomes.resume(METRONOME_TYPE_DEFAULT);
        music.metronomes.update(0.3f, METRONOME_TYPE_DEFAULT);
        TweenInterpreter player;
        player.m_instructionSet = &set;
        player.m_syncOffset = 0.5f;
        player.update(0.0f);
        player.initSync();
        player.computeSyncOffset();
        EXPECT_EQ(player.m_currentCoordinates.m_pos, Vec3d::Zero);
        EXPECT_TRUE(std::isfinite(player.m_syncOffset));
    }
}

TEST(TweenInstructionSet, MovesItsStepsWithoutFreeingThemTwice)
{
    TweenInterpreter_Template t;
    ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("a", {line(1, 0, 0, 1).cook()})})));
    // Growing to 40 sets reallocates the vector several times, and each set holds its steps by raw
    // pointer. If relocation left the old set with its pointers, both sets would free the same
    // steps.
    vector<TweenInstructionSet_Template> grown;
    for (int i = 0; i < 40; ++i)
    {
        // This reference is valid only until the next emplace_back, which may move the storage, so
        // it is used within this pass only.
        TweenInstructionSet_Template& s = grown.emplace_back();
        s.m_instructions.push_back(new (MemoryId::mId_Serialization) TweenWait_Template());
        // These sets are built by hand, not loaded, so the load step that works out their
        // durations has to be called here.
        s.onTemplateLoaded();
    }
    for (u32 i = 0; i < grown.size(); ++i)
        ASSERT_EQ(grown[i].m_instructions[0]->getDuration(), 1.0f);
    TweenInstructionSet_Template moved(std::move(t.m_instructionSets[0]));
    EXPECT_EQ(t.m_instructionSets[0].m_instructions.size(), 0u);
    EXPECT_EQ(moved.m_instructions.size(), 1u);
    EXPECT_EQ(moved.getDuration(), 1.0f);
}

TEST(TweenInterpreter, JumpsToTimesWithinTheSteps)
{
    // Up for 1 s, then right for 2 s: a finished step leaves its end tangent,
    // a step played at progress 1 does not.
    TweenInterpreter_Template t;
    ASSERT_TRUE(QANTest::loadTweens(
            t, QANTest::sets({QANTest::set("s", {line(0, 10, 0, 1).cook(), line(10, 0, 0, 2).cook()})})));
    TweenInterpreter player;
    player.m_instructionSet = &t.m_instructionSets[0];
    struct Case
    {
        f32 time;
        Vec3d pos;
        f32 tangent;
    };
    // At 1 s the first step is still playing at progress 1, so its tangent is not written. At 2 s
    // it has finished and left PI/2. At 9 s the second has finished too and left its own
    // direction, 0.
    const Case cases[] = {
        {0.0f, Vec3d(0, 0, 0), 0.0f},       {0.5f, Vec3d(0, 5, 0), 0.0f},   {1.0f, Vec3d(0, 10, 0), 0.0f},
        {2.0f, Vec3d(5, 10, 0), MTH_PIBY2}, {3.0f, Vec3d(10, 10, 0), MTH_PIBY2}, {9.0f, Vec3d(10, 10, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        player.jumpToTime(c.time);
        EXPECT_TRUE(player.m_currentCoordinates.m_pos.IsEqual(c.pos, 1e-4f));
        EXPECT_NEAR(player.m_currentCoordinates.m_tangentAngle, c.tangent, 1e-6f);
    }
    // At the offset: half of the 3 s play.
    player.m_syncOffset = 0.5f;
    // Goes to 1.5 s: the first step is done and the second is 0.5 s into its 2 s, a quarter of 10
    // units. The player was at 9 s before, so a jump plays from the start and does not continue
    // from where it stood.
    player.initSync();
    EXPECT_TRUE(player.m_currentCoordinates.m_pos.IsEqual(Vec3d(2.5f, 10, 0), 1e-4f));
}

TEST(TweenInterpreter, FollowsTheBarOfTheDefaultMetronome)
{
    // 10 units in 2 s: ratio 1, one play a bar, x = 10 x the phase.
    TweenInterpreter_Template t;
    ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("s", {line(10, 0, 0, 2).cook()})})));
    MetronomeScope music;
    TweenInterpreter early, late;
    early.m_instructionSet = late.m_instructionSet = &t.m_instructionSets[0];
    late.m_syncOffset = 0.5f;

    // No bar duration: time 0, not the offset.
    music.metronomes.setTimeSignature(0, 4, 4, METRONOME_TYPE_DEFAULT);
    late.update(0.0f);
    EXPECT_EQ(late.m_currentCoordinates.m_pos, Vec3d::Zero);

    // 120 bpm in 4/4: a bar lasts 2 s.
    music.metronomes.setTimeSignature(120, 4, 4, METRONOME_TYPE_DEFAULT);
    music.metronomes.resume(METRONOME_TYPE_DEFAULT);
    for (int frame = 0; frame < 200; ++frame)
    {
        // The metronome moves first because the players take their time from its bar. The 200
        // frames last about 3.3 s, longer than one 2 s bar, so the wrap to a new bar is covered.
        music.metronomes.update(1.0f / 60.0f, METRONOME_TYPE_DEFAULT);
        early.update(1.0f / 60.0f);
        late.update(1.0f / 60.0f);
        const f32 phase = music.metronomes.getBarPercentage(0, 1, 0, METRONOME_TYPE_DEFAULT);
        SCOPED_TRACE(frame);
        EXPECT_NEAR(early.m_currentCoordinates.m_pos.m_x, 10.0f * phase, 1e-3f);
        // Half a bar apart is 5 units, but the sign flips when one player wraps first. At phase
        // 0.25 it is 7.5 - 2.5 + 10 = 15, at phase 0.75 it is 2.5 - 7.5 + 10 = 5, and both leave 5
        // after the modulo.
        const f32 apart =
                std::fmod(late.m_currentCoordinates.m_pos.m_x - early.m_currentCoordinates.m_pos.m_x + 10.0f, 10.0f);
        EXPECT_NEAR(apart, 5.0f, 1e-3f);
    }

    // Starting re-bases the offset: the next update shows the old offset.
    late.m_syncOffset = 0.25f;
    late.computeSyncOffset();
    // The metronome has not moved since the offset was re-based, so the bar phase cancels out and
    // a quarter of the play remains: 0.25 * 10 = 2.5.
    late.update(0.0f);
    EXPECT_NEAR(late.m_currentCoordinates.m_pos.m_x, 2.5f, 1e-3f);
}

TEST(TweenInterpreterTemplate, FindsSetsAndClearsOnRead)
{
    TweenInterpreter_Template t;
    ASSERT_TRUE(QANTest::loadTweens(t, QANTest::sets({QANTest::set("a", {wait(1)}), QANTest::set("b", {wait(2)}),
                                                       QANTest::set("a", {wait(3)})})));
    // Two sets are named "a", at 0 and 2, and the lookup returns the first.
    EXPECT_EQ(t.getSetIndex(StringID("a")), 0u);
    EXPECT_EQ(t.getSetIndex(StringID("b")), 1u);
    EXPECT_EQ(t.getSetIndex(StringID("c")), TweenInterpreter_Template::InvalidIndex);

    // A read with flag 0x1 starts from no sets; with the no-post-load
    // property it reads into the sets it has.
    const CookedBytes one = QANTest::sets({QANTest::set("z", {})});
    auto readWithFlag1 = [&](TweenInterpreter_Template& into, u32 properties) {
        ArchiveMemory archive(one.bytes.data(), u32(one.bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&archive, 0);
        reader.m_properties |= properties;
        into.Serialize(&reader, CSerializerObject::Flags_Template | 0x1);
        return !reader.hasError();
    };
    TweenInterpreter_Template reread;
    ASSERT_TRUE(QANTest::loadTweens(reread, QANTest::sets({QANTest::set("a", {wait(1)})})));
    ASSERT_TRUE(readWithFlag1(reread, CSerializerObject::Property_NoPostLoad));
    // The set just read has no steps, yet the duration from the earlier load is still there, which
    // shows that the existing set was reused and its derived values were not recomputed.
    EXPECT_EQ(reread.m_instructionSets[0].getDuration(), 1.0f);
    ASSERT_TRUE(readWithFlag1(reread, 0));
    EXPECT_EQ(reread.m_instructionSets[0].getDuration(), 0.0f);
    EXPECT_EQ(reread.m_instructionSets[0].m_name, StringID("z"));
}

TEST(TweenInstructionSet, BadCookedInput)
{
    const CookedBytes good = QANTest::sets({QANTest::set("s", {line(10, 0, 0, 2).cook(), wait(1)})});
    // Every cut of a good record fails the read cleanly.
    for (size_t cut = 0; cut < good.bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        LogSilencer quiet;
        TweenInterpreter_Template t;
        const std::vector<u8> bytes(good.bytes.begin(), good.bytes.begin() + cut);
        EXPECT_FALSE(QANTest::readCooked(t, bytes));
    }

    struct Case
    {
        const char* name;
        CookedBytes bytes;
        bool reads;
        u32 steps;
    };
    CookedBytes unknownLast = QANTest::stream();
    // Claims two steps: a valid wait, then a class id that has no known class. The read must
    // succeed and keep only the wait.
    unknownLast.u32be(1).u32be(StringID("s").getId()).u32be(2).append(wait(1)).u32be(0x12345678u).u32be(7);
    // Announces 0x7FFFFFFF sets with no bytes behind the count. The read has to fail on the count,
    // not try to make room for that many.
    CookedBytes hugeSets = QANTest::stream();
    hugeSets.u32be(0x7FFFFFFFu);
    CookedBytes hugeSteps = QANTest::stream();
    hugeSteps.u32be(1).u32be(StringID("s").getId()).u32be(0x10000000u);
    CookedBytes nullStep = QANTest::stream();
    nullStep.u32be(1).u32be(StringID("s").getId()).u32be(1).u32be(0xFFFFFFFFu).u32be(1);
    const Case cases[] = {
        {"unknown class dropped", unknownLast, true, 1},
        {"set count beyond the bytes", hugeSets, false, 0},
        {"step count beyond the bytes", hugeSteps, false, 0},
        {"null step dropped", nullStep, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSilencer quiet;
        TweenInterpreter_Template t;
        EXPECT_EQ(QANTest::readCooked(t, c.bytes.bytes), c.reads);
        if (c.reads)
        {
            ASSERT_EQ(t.m_instructionSets.size(), 1u);
            EXPECT_EQ(t.m_instructionSets[0].m_instructions.size(), c.steps);
        }
        // Also runs after the reads that failed, so a template left by a broken record must still
        // get through the load step.
        t.onTemplateLoaded();
    }
}
