/*
 * Drives conductor bricks and checks what they cause outside themselves: events at a listener,
 * alpha values at a fake output target, and further bricks in the gameplay score. The fixture owns
 * a VexoAdapter and hooks its probe to the channel "main", which the fade and modifier tests
 * address. Those tests call the brick methods directly, while the looping test places its brick in
 * a score and lets the conductor run it beat by beat.
 */
#include "engine/musicband/MusicbandTestSupport.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoModifierBrick.h"
#include "engine/AdaptersInterfaces/VexoAdapter.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/Brick.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "engine/vexo/VexoOutputTargetManager.h"

#include <algorithm>

using namespace QAN;

namespace
{

constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// Keeps the pointers it receives, not copies, so a test can check which object was sent as well as
// how many.
class CountingListener : public IEventListener
{
public:
    void onEvent(Event* event) override { received.push_back(event); }
    String8 getListenerName() const override { return String8("CountingListener"); }
    std::vector<Event*> received;
};

// The alpha a channel's surface was last given.
class AlphaProbe : public IVexoOutputTarget
{
public:
    StringID getChannelID() const override { return StringID("main"); }
    GFX_MATERIAL* getOutputMaterial() const override { return nullptr; }
    void setOutputAlpha(f32 alpha) override
    {
        m_alpha = alpha;
        ++m_sets;
    }
    // Starts outside the 0 to 1 range the tests fade in, so a surface that was never given an
    // alpha cannot pass for one given 0.
    f32 m_alpha = -1.0f;
    u32 m_sets = 0;
};

BrickDescriptor span(s32 start, s32 duration)
{
    BrickDescriptor d;
    d.m_absoluteStartBeat = start;
    d.m_duration = duration;
    return d;
}

class GameBricks : public QANTest::ConductorFixture
{
protected:
    GameBricks()
    {
        m_video = new (MemoryId::mId_System) VexoAdapter();
        m_video->registerOutputTarget(&m_probe);
    }
    ~GameBricks() override
    {
        // The adapter was handed a pointer to m_probe, so the probe is taken off while both still
        // exist.
        m_video->unregisterOutputTarget(&m_probe);
        deleteCategory(m_video);
        // The random source is set on the class, not on a brick, so it would otherwise outlive
        // this fixture and reach the next test.
        QK_TapePlayBrick::setRandomSource(nullptr, nullptr);
    }

    // Score beats of the tape-play bricks of the gameplay score, in order.
    std::vector<s32> tapePlayStarts() const
    {
        std::vector<s32> starts;
        for (const Block* block : m_conductor.getScore(GP)->getBlocks())
            for (const Brick* brick : block->getBricks())
                if (dynamic_cast<const QK_TapePlayBrick*>(brick->getImplementation()))
                    starts.push_back(brick->getDescriptor().m_absoluteStartBeat);
        // Blocks are walked in the order the score holds them; sorting makes the result
        // independent of which block a copy landed in.
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    VexoAdapter* m_video = nullptr;
    AlphaProbe m_probe;
};

} // namespace

TEST_F(GameBricks, EventLauncherSendsOnlyWhatItHasTheSameObjectEachTime)
{
    struct Case
    {
        bool broadcaster, startEvent, stopEvent;
        size_t afterStart, afterStop;
    };
    // The counts run on from start to stop: with both events the listener has 1 after the start
    // and 2 after the stop. Without a broadcaster it stays at 0.
    const Case cases[] = {
        {false, true, true, 0, 0},
        {true, true, false, 1, 1},
        {true, false, true, 0, 1},
        {true, true, true, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.broadcaster << c.startEvent << c.stopEvent);
        EventBroadcaster broadcaster(String8("test"));
        CountingListener listener;
        broadcaster.registerEvent(Event::GetClassCRCStatic(), &listener);
        QK_EventLauncherBrick brick;
        if (c.broadcaster)
            brick.m_broadcaster = &broadcaster;
        if (c.startEvent)
        {
            ASSERT_NE(brick.addEvent<Event>(OnStart), nullptr);
        }
        if (c.stopEvent)
        {
            ASSERT_NE(brick.addEvent<Event>(OnStop), nullptr);
        }
        brick.startBrick();
        EXPECT_EQ(listener.received.size(), c.afterStart);
        brick.stopBrick();
        EXPECT_EQ(listener.received.size(), c.afterStop);
        // The second start must send the stored event again. When there is a stop event too, the
        // last pointer received was that one, so the check below fails unless this start sends.
        brick.startBrick();
        if (c.broadcaster && c.startEvent)
        {
            EXPECT_EQ(listener.received.back(), brick.getEvent(OnStart));
        }
        // Locals are destroyed in reverse order, the listener before the broadcaster, so it has to
        // leave the broadcaster first.
        broadcaster.unregisterListener(&listener);
    }
    QK_EventLauncherBrick brick;
    // The type count itself is no valid slot, so nothing is created for it.
    EXPECT_EQ(brick.addEvent<Event>(EventLauncherTypeNumber), nullptr);
}

TEST_F(GameBricks, VideoFadeRampsLinearlyInsideItsClampedOffsets)
{
    struct Case
    {
        f32 startOffset, stopOffset;
        std::vector<std::pair<f32, f32>> beatAlpha; // after updating at the beat
    };
    // The brick spans beats 0 to 8. With offsets 2 and 2 the ramp is 4 beats long, so beat 3 gives
    // (3 - 2) / 4 = 0.25 and beat 5 gives 0.75.
    const Case cases[] = {
        // Ramps over beats 2 to 6; before beat 2 the start alpha stays.
        {2, 2, {{1, 0.0f}, {3, 0.25f}, {5, 0.75f}, {6, 1.0f}, {7, 1.0f}}},
        // The start offset is clamped to the brick: no ramp, the stop alpha at the end.
        {10, 0, {{3, 0.0f}, {5, 0.0f}, {7.9f, 0.0f}, {8, 1.0f}}},
    };
    // The fades below move only while this score runs; the paused case at the end shows the
    // opposite.
    m_conductor.resume(GP);
    for (const Case& c : cases)
    {
        QK_VideoFadeBrick fade;
        fade.setFade(String8("main"), 0.0f, 1.0f, c.startOffset, c.stopOffset);
        fade.prepareBrick(span(0, 8), GP, nullptr);
        fade.startBrick();
        // Starting alone must already apply the start alpha, before any update.
        EXPECT_FLOAT_EQ(m_probe.m_alpha, 0.0f);
        for (const auto& [beat, alpha] : c.beatAlpha)
        {
            fade.updateBrick(beat);
            EXPECT_FLOAT_EQ(m_probe.m_alpha, alpha) << "offsets " << c.startOffset << "," << c.stopOffset << " beat " << beat;
        }
        EXPECT_EQ(fade.getBrickInfos(), String8("FadeInmain"));
    }
    // A paused score moves no fade.
    QK_VideoFadeBrick fade;
    fade.setFade(String8("main"), 1.0f, 0.0f, 0, 0);
    fade.prepareBrick(span(0, 8), GP, nullptr);
    fade.startBrick();
    m_conductor.pause(GP);
    // With no offsets the ramp covers all 8 beats, so a running score would give 0.5 here; an
    // alpha still at 1 shows that the update was ignored.
    fade.updateBrick(4);
    EXPECT_FLOAT_EQ(m_probe.m_alpha, 1.0f);
    // Stopping applies the stop alpha even though the score is paused.
    fade.stopBrick();
    EXPECT_FLOAT_EQ(m_probe.m_alpha, 0.0f);
}

TEST_F(GameBricks, VideoModifierHoldsTheChannelOnlyWhileStarted)
{
    QK_VideoModifierBrick modifier;
    modifier.setVideoModifier(String8("main"), Vec2d(0.25f, -0.5f), 2.0f, 1.5f);
    // Only the difference matters, so alphas set before this point do not disturb the check.
    const u32 before = m_probe.m_sets;
    // An update before the start must not take the channel.
    modifier.updateBrick(1);
    EXPECT_EQ(modifier.m_started, 0);
    modifier.startBrick();
    modifier.updateBrick(2);
    EXPECT_EQ(modifier.m_started, 1);
    modifier.stopBrick();
    EXPECT_EQ(modifier.m_started, 0);
    EXPECT_EQ(m_probe.m_sets, before); // offsets touch no alpha
    EXPECT_EQ(modifier.getBrickInfos(),
              String8("OffsetX(0.250000, -0.500000) ; Scale 2.000000 : RenderQuadRatio 1.500000"));
}

TEST_F(GameBricks, LoopingTapePlayChainsCopiesBackToBack)
{
    TapeCase_Component tapes;
    addClock(GP, 0, 0);
    const u32 block = m_conductor.addBlock(GP, BlockDescriptor());
    QK_TapePlayBrick* brick = m_conductor.addBrick<QK_TapePlayBrick>(GP, block, span(0, 16));
    ASSERT_NE(brick, nullptr);
    brick->setup(&tapes, String8("DANCE"), 0, 1);
    for (f32 beat : {0.0f, 1.0f})
    {
        setBeat(GP, beat);
        m_conductor.update();
    }
    // The first brick covers beats 0 to 16, so its copy starts at 0 + 16 = 16.
    EXPECT_EQ(tapePlayStarts(), (std::vector<s32>{0, 16}));
    // The copy is prepared 8 beats ahead and chains the next one; being
    // prepared again chains nothing more.
    for (f32 beat : {9.0f, 10.0f, 11.0f})
    {
        setBeat(GP, beat);
        m_conductor.update();
    }
    EXPECT_EQ(tapePlayStarts(), (std::vector<s32>{0, 16, 32}));
    // Without a tape nothing is chained.
    QK_TapePlayBrick lone;
    lone.setup(nullptr, String8("DANCE"), 0, 1);
    // Prepared by hand and never placed in the score, so a count above 3 could only come from
    // chaining.
    lone.prepareBrick(span(0, 16), GP, nullptr);
    EXPECT_EQ(tapePlayStarts().size(), 3u);
}

TEST_F(GameBricks, CustomClockRatiosStayStrictlyInsideTheBrick)
{
    struct Case
    {
        f32 beat;
        s32 duration;
        bool given;
        f32 ratio;
    };
    // The ratio is beat / duration, so 4 / 16 gives 0.25. Both ends, 0 and 16, are refused along
    // with beats outside them, and a duration of zero or less is refused before it can serve as a
    // divisor.
    const Case cases[] = {
        {0.0f, 16, false, 0}, {16.0f, 16, false, 0}, {-1.0f, 16, false, 0}, {17.0f, 16, false, 0},
        {4.0f, 16, true, 0.25f}, {15.999f, 16, true, 15.999f / 16}, {0.001f, 16, true, 0.001f / 16},
        {1.0f, 0, false, 0}, {1.0f, -4, false, 0},
    };
    for (const Case& c : cases)
    {
        // The preset -1 fails the checks below if the call reports a ratio without writing one.
        f32 ratio = -1.0f;
        EXPECT_EQ(QK_TapePlayBrick::customRatio(c.beat, c.duration, ratio), c.given) << c.beat << "/" << c.duration;
        if (c.given)
        {
            EXPECT_FLOAT_EQ(ratio, c.ratio);
            EXPECT_GT(ratio, 0.0f);
            EXPECT_LT(ratio, 1.0f);
        }
    }
}
