#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/math/vec3d.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecordingWriter.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// What remote 0 does during one frame of a recording; the other remotes stay away.
struct Step
{
    bool connected = true;
    u16 buttons = 0;
    u32 samples = 1;
    u8 battery = 4;
    remote::PointerState pointer = {};
};

// Runs the adapters on a recording made with the stand-in's writer and on a
// clock the test moves by hand.
class InputAdapterWII : public testing::Test
{
protected:
    static constexpr s64 BASE_TICKS = s64(os::TIMER_CLOCK) * 1000;

    void SetUp() override { sysconfig::resetToDefaults(); }

    void TearDown() override
    {
        m_input.reset();
        m_system.reset();
        remote::shutdown();
        sysconfig::resetToDefaults();
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }

    // Writes the steps as a recording, replays it, and creates the adapters.
    void start(const std::vector<Step>& steps)
    {
        m_recorded.clear();
        m_path = testing::TempDir() + "input_adapter_" + testing::UnitTest::GetInstance()->current_test_info()->name() +
                 ".qkrr";
        remote::RemoteRecordingWriter writer;
        ASSERT_TRUE(writer.open(m_path.c_str(), remote::DEFAULT_SAMPLE_RATE_HZ, remote::DEFAULT_FRAME_RATE_MILLIHZ))
            << writer.error();
        u64 time = 0;
        for (const Step& step : steps)
        {
            remote::RecordedFrame frame;
            remote::RemoteFrame& r = frame.remotes[0];
            std::vector<remote::AccelSample> recorded;
            if (step.connected)
            {
                r.connected = true;
                r.buttons = step.buttons;
                r.battery = step.battery;
                r.pointer = step.pointer;
                for (u32 i = 0; i < step.samples; ++i)
                {
                    const u32 n = u32(time / 1000);
                    remote::AccelSample s{time, 0.01f * f32(n % 1000), -0.5f + 0.001f * f32(n % 700), 1.0f};
                    r.samples.push_back(s);
                    recorded.push_back(s);
                    time += 5000;
                }
            }
            m_recorded.push_back(recorded);
            ASSERT_TRUE(writer.append(frame)) << writer.error();
        }
        ASSERT_TRUE(writer.finish()) << writer.error();

        remote::Config config;
        config.source = remote::Source_File;
        config.replayPath = m_path;
        std::string error;
        ASSERT_TRUE(remote::init(config, &error)) << error;

        m_ticks = BASE_TICKS;
        m_system = std::make_unique<SystemAdapter_WII>(&clock, &m_ticks);
        m_input = std::make_unique<InputAdapter_WII>();
        m_input->initialize();
    }

    void setTime(f64 seconds) { m_ticks = BASE_TICKS + s64(seconds * f64(os::TIMER_CLOCK)); }

    // One frame read at `seconds` on the game clock.
    void frameAt(f64 seconds)
    {
        setTime(seconds);
        m_input->updateAllInputState();
    }

    PressStatus button(u32 id)
    {
        PressStatus out[JOY_MAX_BUT];
        m_input->getGamePadButtons(3, 0, out, JOY_MAX_BUT);
        return out[id];
    }

    static s64 clock(void* context) { return *static_cast<s64*>(context); }

    s64 m_ticks = BASE_TICKS;
    std::string m_path;
    std::vector<std::vector<remote::AccelSample>> m_recorded; // per frame, oldest first
    std::unique_ptr<SystemAdapter_WII> m_system;
    std::unique_ptr<InputAdapter_WII> m_input;
};

TEST_F(InputAdapterWII, ReplayGivesPerFrameButtonStates)
{
    const u16 A = remote::RemoteButton_A, B = remote::RemoteButton_B;
    struct Row
    {
        Step step;
        PressStatus a, b;
    };
    // Frames 0 and 1 let the remote settle; B in frame 5 was pressed and
    // released between two frame reads (recorded as held in that frame only).
    const std::vector<Row> rows = {
        {{true, 0}, Released, Released},      {{true, 0}, Released, Released},
        {{true, A}, JustPressed, Released},   {{true, A}, Pressed, Released},
        {{true, 0}, JustReleased, Released},  {{true, B}, Released, JustPressed},
        {{true, 0}, Released, JustReleased},  {{true, A}, JustPressed, Released},
        {{false, 0, 0}, Released, Released}, // gone: Released whatever the pad's own states
    };
    std::vector<Step> steps;
    for (const Row& row : rows)
        steps.push_back(row.step);
    start(steps);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        frameAt(i == 0 ? 0.0 : 0.6 + f64(i) / 60.0);
        EXPECT_EQ(button(m_joyButton_A), rows[i].a) << "frame " << i;
        EXPECT_EQ(button(m_joyButton_B), rows[i].b) << "frame " << i;
    }
    EXPECT_EQ(m_input->getPad(0).m_buttons[m_joyButton_A], JustPressed); // stale, never reported
    EXPECT_FALSE(m_input->isPadConnected(0));
    EXPECT_EQ(m_input->getGamePadCount(), 0u);
}

TEST_F(InputAdapterWII, EveryRemoteButtonReachesItsEngineId)
{
    const struct
    {
        u16 bit;
        u32 id;
    } mapping[] = {
        {remote::RemoteButton_A, m_joyButton_A},        {remote::RemoteButton_B, m_joyButton_B},
        {remote::RemoteButton_Minus, m_joyButton_Back}, {remote::RemoteButton_Plus, m_joyButton_Start},
        {remote::RemoteButton_Left, m_joyButton_DPadL}, {remote::RemoteButton_Right, m_joyButton_DPadR},
        {remote::RemoteButton_Up, m_joyButton_DPadU},   {remote::RemoteButton_Down, m_joyButton_DPadD},
        {remote::RemoteButton_Home, m_joyButton_Home},  {remote::RemoteButton_One, m_joyButton_One},
        {remote::RemoteButton_Two, m_joyButton_Two},
    };
    std::vector<Step> steps = {{}, {}};
    for (const auto& m : mapping)
    {
        steps.push_back({true, m.bit});
        steps.push_back({});
    }
    start(steps);
    frameAt(0.0);
    f64 t = 0.6;
    frameAt(t);
    for (const auto& m : mapping)
    {
        frameAt(t += 0.02);
        PressStatus out[JOY_MAX_BUT];
        m_input->getGamePadButtons(3, 0, out, JOY_MAX_BUT);
        for (u32 id = 0; id < JOY_MAX_BUT; ++id)
            EXPECT_EQ(out[id], id == m.id ? JustPressed : Released) << "bit " << m.bit << " id " << id;
        frameAt(t += 0.02);
    }
}

TEST_F(InputAdapterWII, PointerSwitchedOnOnceConnected)
{
    const remote::PointerState seen{0.25f, -0.5f, 1.5f, 2};
    start({{true, 0, 1, 4, seen}, {true, 0, 1, 4, seen}, {true, 0, 1, 4, seen}});
    Vec3d pointer(9.0f, 9.0f, 9.0f);
    frameAt(0.0);
    frameAt(0.6); // connected: the pointer camera is switched on for later frames
    EXPECT_TRUE(remote::pointerActive(0));
    m_input->getPointer(0, &pointer);
    EXPECT_EQ(pointer.getX(), 0.0f);
    frameAt(0.62);
    m_input->getPointer(0, &pointer);
    EXPECT_EQ(pointer.getX(), seen.x);
    EXPECT_EQ(pointer.getY(), seen.y);
    EXPECT_EQ(pointer.getZ(), seen.distance);
    m_input->getPointer(InputAdapter_WII::PAD_COUNT, &pointer); // not a pad: untouched
    EXPECT_EQ(pointer.getX(), seen.x);
}

TEST_F(InputAdapterWII, ConnectsHalfASecondAfterTheAnnouncement)
{
    struct Scenario
    {
        const char* name;
        std::vector<bool> connected; // remote 0 per frame
        std::vector<f64> times;
        std::vector<bool> expected; // counts as connected after the frame
        bool homeMenuOpen = false;
        bool padDisabled = false;
    };
    const std::vector<Scenario> scenarios = {
        {"plain", {true, true, true, true}, {0.0, 0.25, 0.49, 0.51}, {false, false, false, true}},
        // Gone and back within the delay: the later deadline (0.4 + 0.5) holds.
        {"reconnect", {true, false, true, true, true, true}, {0.0, 0.3, 0.4, 0.6, 0.85, 0.95},
         {false, false, false, false, false, true}},
        {"home menu", {true, true}, {0.0, 0.01}, {true, true}, true},
        {"disabled", {true, true, true}, {0.0, 0.6, 1.2}, {false, false, false}, false, true},
    };
    for (const Scenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        std::vector<Step> steps;
        for (bool c : s.connected)
            steps.push_back({c, 0, c ? 1u : 0u});
        start(steps);
        InputAdapter_WII::Environment env;
        bool homeMenu = s.homeMenuOpen;
        env.isHomeMenuOpen = [](void* context) { return *static_cast<bool*>(context); };
        env.context = &homeMenu;
        m_input->setEnvironment(env);
        if (s.padDisabled)
            m_input->setIsPadEnable(0, false);

        for (size_t i = 0; i < s.times.size(); ++i)
        {
            frameAt(s.times[i]);
            EXPECT_EQ(m_input->isPadConnected(0), s.expected[i]) << "frame " << i;
            EXPECT_EQ(m_input->getGamePadCount(), s.expected[i] ? 1u : 0u) << "frame " << i;
        }
        if (s.expected.back())
        {
            EXPECT_EQ(m_input->getPadType(0), Pad_WiiSideWay);
        }
        if (s.padDisabled)
        {
            EXPECT_FALSE(remote::isConnected(0)); // the link was cut when it announced itself
        }
        TearDown();
    }
}

TEST_F(InputAdapterWII, AccelBatchesComeOldestFirstWithNoneLostAcrossFrames)
{
    // Frames 0 and 1: the remote settles (those samples predate its connection).
    const std::vector<u32> counts = {2, 2, 3, 0, 1, 5, 64, 2};
    std::vector<Step> steps;
    for (u32 c : counts)
        steps.push_back({true, 0, c});
    steps.push_back({false, 0, 0});
    start(steps);

    vector<Vec3d> batch;
    frameAt(0.0);
    frameAt(0.6);
    ASSERT_TRUE(m_input->isPadConnected(0));

    std::vector<remote::AccelSample> expected, got;
    f64 t = 0.6;
    for (size_t f = 2; f < counts.size(); ++f)
    {
        frameAt(t += 1.0 / 60.0);
        m_input->getInputAccelsBatch(0, batch);
        ASSERT_EQ(batch.size(), counts[f]) << "frame " << f;
        for (const Vec3d& v : batch)
            got.push_back({0, v.getX(), v.getY(), v.getZ()});
        for (const remote::AccelSample& s : m_recorded[f])
            expected.push_back({0, s.x, s.y, s.z});
        if (counts[f] > 0)
        {
            Vec3d acc(9.0f, 9.0f, 9.0f);
            m_input->getPadAcc(0, acc);
            EXPECT_EQ(acc.getX(), m_recorded[f].back().x) << "newest sample of frame " << f;
        }
    }
    EXPECT_EQ(got, expected);

    // Gone: no batch, and the caller's vector is left alone by getPadAcc.
    frameAt(t += 1.0 / 60.0);
    m_input->getInputAccelsBatch(0, batch);
    EXPECT_EQ(batch.size(), 0u);
    Vec3d untouched(7.0f, 8.0f, 9.0f);
    m_input->getPadAcc(0, untouched);
    EXPECT_EQ(untouched.getX(), 7.0f);
    m_input->getInputAccelsBatch(InputAdapter_WII::PAD_COUNT, batch);
    EXPECT_EQ(batch.size(), 0u);
}

TEST_F(InputAdapterWII, RumbleHoldOffAndStops)
{
    start({{}, {}, {}});
    bool paused = false;
    InputAdapter_WII::Environment env;
    env.isGamePaused = [](void* context) { return *static_cast<bool*>(context); };
    env.context = &paused;
    m_input->setEnvironment(env);
    frameAt(0.0);
    frameAt(0.6);
    ASSERT_TRUE(m_input->isPadConnected(0));

    m_input->startRumble(0, 0.2, 0.0f, 0.0f);
    frameAt(0.65);
    EXPECT_TRUE(remote::motorRunning(0));
    frameAt(0.85); // the pulse is over: the motor stops at 0.85
    EXPECT_FALSE(remote::motorRunning(0));

    setTime(0.88); // within 0.05 s of the stop: ignored
    m_input->startRumble(0, 0.2, 0.0f, 0.0f);
    frameAt(0.89);
    EXPECT_FALSE(remote::motorRunning(0));

    setTime(0.91); // past the hold-off
    m_input->startRumble(0, 0.2, 0.0f, 0.0f);
    frameAt(0.92);
    EXPECT_TRUE(remote::motorRunning(0));
    setTime(1.0); // a request during a pulse replaces it
    m_input->startRumble(0, 1.0, 0.0f, 0.0f);
    frameAt(1.5);
    EXPECT_TRUE(remote::motorRunning(0));

    paused = true; // a paused game runs no motor, but the pulse still elapses
    frameAt(1.6);
    EXPECT_FALSE(remote::motorRunning(0));
    paused = false;
    frameAt(1.7);
    EXPECT_TRUE(remote::motorRunning(0));

    m_input->pauseAllRumble(true); // from any thread, at once
    EXPECT_FALSE(remote::motorRunning(0));
    EXPECT_TRUE(m_input->isRumblePaused());
    m_input->pauseAllRumble(false);
    frameAt(2.1);
    EXPECT_FALSE(remote::motorRunning(0));
    const u32 starts = remote::motorStarts(0);

    // The owner's rumble setting off: requests are ignored.
    ASSERT_TRUE(sysconfig::set("rumble", "off"));
    setTime(3.0);
    m_input->startRumble(0, 1.0, 0.0f, 0.0f);
    frameAt(3.1);
    EXPECT_FALSE(remote::motorRunning(0));
    EXPECT_EQ(remote::motorStarts(0), starts);
    // Not a pad, or a pad that is not connected: nothing.
    m_input->startRumble(1, 1.0, 0.0f, 0.0f);
    m_input->startRumble(InputAdapter_WII::PAD_COUNT, 1.0, 0.0f, 0.0f);
    m_input->stopRumble(InputAdapter_WII::PAD_COUNT);
    frameAt(3.2);
    EXPECT_FALSE(remote::motorRunning(1));
}

TEST_F(InputAdapterWII, LowBatteryMessageOncePerChange)
{
    const std::vector<u8> battery = {4, 4, 4, 1, 1, 1, 4, 4, 1, 1, 0};
    std::vector<Step> steps;
    for (u8 level : battery)
        steps.push_back({true, 0, 1, level});
    start(steps);

    struct Sink
    {
        std::vector<u32> contexts;
        std::vector<size_t> frames;
        size_t frame = 0;
    } sink;
    InputAdapter_WII::Environment env;
    env.raiseSystemMessage = [](u32 errorContext, void* context) {
        Sink* s = static_cast<Sink*>(context);
        s->contexts.push_back(errorContext);
        s->frames.push_back(s->frame);
    };
    env.context = &sink;
    m_input->setEnvironment(env);

    // Every frame 5.1 s apart, so each one asks for the link status; the
    // answer comes with the next frame, carrying that frame's battery.
    for (size_t f = 0; f < battery.size(); ++f)
    {
        sink.frame = f;
        frameAt(5.1 * f64(f));
    }
    EXPECT_EQ(sink.frames, (std::vector<size_t>{3, 8}));
    EXPECT_EQ(sink.contexts, (std::vector<u32>{0x1FB, 0x1FB}));
}

TEST_F(InputAdapterWII, FailedStatusRequestRaisesNoMessage)
{
    start({{true, 0, 1, 1}, {true, 0, 1, 1}, {true, 0, 1, 1}, {true, 0, 1, 1}});
    u32 messages = 0;
    InputAdapter_WII::Environment env;
    env.raiseSystemMessage = [](u32, void* context) { ++*static_cast<u32*>(context); };
    env.context = &messages;
    m_input->setEnvironment(env);
    remote::setFault(0, remote::Fault_StatusFails, true);
    for (int f = 0; f < 4; ++f)
        frameAt(5.1 * f);
    EXPECT_EQ(messages, 0u);
    EXPECT_EQ(m_input->getPad(0).m_lastBatteryState, WiiPad::Battery_NoInfo);
}

TEST_F(InputAdapterWII, StatusReplyAfterTheAdapterIsGoneIsDropped)
{
    start({{}, {}, {}, {}});
    frameAt(0.0);
    frameAt(5.1); // connected, and a link-status request goes out
    ASSERT_TRUE(m_input->isPadConnected(0));
    m_input.reset();
    // The reply arrives with the next frame and must not reach the dead adapter.
    remote::advanceFrame();
    remote::advanceFrame();
    m_input = std::make_unique<InputAdapter_WII>();
    m_input->initialize();
    frameAt(5.2);
    EXPECT_FALSE(m_input->isPadConnected(0)); // the old adapter cut the link on its way out
}

} // namespace

// On a fixed-step clock the deadlines fall exactly on frames: 30 frames of
// 1/60 s after the announcement the remote counts as connected, a pulse of
// 0.1 s stops on its 6th frame, and the hold-off ends after 3 frames, wherever
// in the run it happens (sums in seconds round differently at different times).
TEST_F(InputAdapterWII, FixedStepFramesMeetTheDeadlinesExactly)
{
    constexpr s64 FRAME = os::TIMER_CLOCK / 60;
    for (const s64 first : {s64(0), s64(1), s64(7), s64(59), s64(1001), s64(123457), s64(5184000)})
    {
        SCOPED_TRACE(first);
        start(std::vector<Step>(50, Step{}));
        s64 frame = first;
        auto nextFrame = [&] {
            m_ticks = BASE_TICKS + frame++ * FRAME;
            m_input->updateAllInputState();
        };
        nextFrame(); // the remote announces itself
        for (int i = 1; i < 30; ++i)
            nextFrame();
        EXPECT_FALSE(m_input->isPadConnected(0)) << "29 frames after the announcement";
        nextFrame();
        EXPECT_TRUE(m_input->isPadConnected(0)) << "30 frames after the announcement";

        m_input->startRumble(0, 0.1, 0.0f, 0.0f);
        for (int i = 1; i < 6; ++i)
        {
            nextFrame();
            EXPECT_TRUE(remote::motorRunning(0)) << "pulse frame " << i;
        }
        nextFrame(); // 0.1 s after the request: over
        EXPECT_FALSE(remote::motorRunning(0));
        // 3 frames (exactly 0.05 s) after the stop is not more than the hold-off.
        frame += 2;
        m_ticks = BASE_TICKS + frame * FRAME;
        m_input->startRumble(0, 0.1, 0.0f, 0.0f);
        nextFrame();
        EXPECT_FALSE(remote::motorRunning(0)) << "request at the end of the hold-off";
        m_ticks = BASE_TICKS + frame * FRAME;
        m_input->startRumble(0, 0.1, 0.0f, 0.0f);
        nextFrame();
        EXPECT_TRUE(remote::motorRunning(0)) << "request one frame later";
        TearDown();
    }
}

namespace
{

// The adapter drives its speaker streamer: on when a remote counts as
// connected, sound counts by mask, parked by the HOME-button menu, off when
// the remote goes.
TEST_F(InputAdapterWII, SpeakerFollowsConnectionMenuAndShutdown)
{
    start({{true}, {true}, {false}, {true}, {true}});
    const WiiSpeaker& speaker = m_input->getSpeaker();
    EXPECT_TRUE(speaker.isAlarmOn()) << "started with the adapter";
    frameAt(0.0);
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_OFF) << "not before the remote counts as connected";
    frameAt(0.6);
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_PLAY_FIRST);
    EXPECT_TRUE(remote::speakerStats(0).playing);

    m_input->addPlayingSoundInstance(0x3);
    m_input->addPlayingSoundInstance(0x1);
    m_input->removePlayingSoundInstance(0x2);
    m_input->removePlayingSoundInstance(0x2);
    EXPECT_EQ(speaker.getUserAlive(0), 2u);
    EXPECT_EQ(speaker.getUserAlive(1), 0u);

    m_input->homeMenuStart();
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_HOME_MENU);
    EXPECT_FALSE(speaker.isAlarmOn());
    m_input->homeMenuStop();
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_PLAY_FIRST);
    EXPECT_TRUE(speaker.isAlarmOn());

    frameAt(0.7);
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_OFF) << "the remote went away";
    frameAt(0.8);
    frameAt(1.4);
    EXPECT_EQ(speaker.getState(0), WiiSpeaker::State_PLAY_FIRST) << "on again after reconnecting";
}

} // namespace

namespace
{

// A recording's keyboard lines reach the virtual keyboard only while it is
// open: a typed text replaces its text, close keeps it, cancel drops it.
TEST_F(InputAdapterWII, KeyboardLinesPlayIntoTheOpenKeyboardOnly)
{
    start({{true, 0}});
    frameAt(0.0);
    remote::KeyboardLine typed;
    typed.kind = remote::Keyboard_Type;
    typed.text = "Alice";
    m_input->applyKeyboardLine(typed);
    EXPECT_EQ(m_input->VKeyboardGetCurrentState(), VK_state_closed);
    EXPECT_TRUE(m_input->VKeyboardGetText().isEmpty()) << "nothing typed while closed";

    struct Case
    {
        remote::KeyboardKind kind;
        VKeyboardState state;
        const char* text;
    };
    const Case cases[] = {
        {remote::Keyboard_Close, VK_state_closed, "Alice"},
        {remote::Keyboard_Cancel, VK_state_canceled, ""},
    };
    for (const Case& c : cases)
    {
        VKeyboardOpenParams params;
        params.m_textMaxSize = 4;
        m_input->VKeyboardOpen(params);
        m_input->applyKeyboardLine(typed);
        EXPECT_STREQ(m_input->VKeyboardGetText().cStr(), "Alic") << "cut to the keyboard's maximum";
        params.m_textMaxSize = 0xFFFFFFFFu;
        m_input->VKeyboardOpen(params);
        m_input->applyKeyboardLine(typed);
        remote::KeyboardLine line;
        line.kind = c.kind;
        m_input->applyKeyboardLine(line);
        EXPECT_EQ(m_input->VKeyboardGetCurrentState(), c.state);
        EXPECT_STREQ(m_input->VKeyboardGetText().cStr(), c.text);
    }
}

} // namespace
