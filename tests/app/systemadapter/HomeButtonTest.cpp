/*
 * Tests the HOME button handling of the system adapter, from counted prohibitions and press
 * detection to a complete session in the menu. Time comes from clock functions that read a tick
 * count owned by the test, so fades and time-outs are reached by setting numbers. The fixture
 * tests feed button states through a fake input adapter, while the menu session replays a scripted
 * remote and draws through the real graphics adapter on a headless display. Adapters are reached
 * through global singletons, so each test that replaces one must put the old one back before its
 * own object dies.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_HomeButton.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Managers/GameManager.h"
#include "platform/gx/gx.h"
#include "platform/hbm/hbm.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

s64 homeTestClock(void* context) { return *static_cast<s64*>(context); }

// Pads whose HOME state the test sets frame by frame.
class HomePads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            out[i] = Released;
        // The index comes from the input adapter interface. The count check keeps the write inside
        // the caller's array, and pads without a set state stay released.
        if (pad < 4 && count > m_joyButton_Home)
            out[m_joyButton_Home] = home[pad];
    }
    PressStatus home[4] = {Released, Released, Released, Released};
};

class HomeButtonTest : public ::testing::Test
{
protected:
    // The fake pads are installed before the HOME part is started, so it does not see whatever
    // adapter was there before.
    HomeButtonTest() : savedInput(Singletons::get()->m_InputAdapter)
    {
        sysconfig::resetToDefaults();
        Singletons::get()->m_InputAdapter = &pads;
        system.initHomeButton();
    }
    // Members are destroyed after this body, so the old input adapter is back in place before pads
    // goes away.
    ~HomeButtonTest() override
    {
        Singletons::get()->m_InputAdapter = savedInput;
        sysconfig::resetToDefaults();
    }
    // The time is absolute, not a step, and the fraction of a tick is cut off.
    void at(f64 seconds) { ticks = s64(seconds * f64(os::TIMER_CLOCK)); }

    InputAdapter* savedInput;
    HomePads pads;
    s64 ticks = 0;
    // Declared after ticks, whose address it is given, so ticks is built before it and destroyed
    // after it.
    SystemAdapter_WII system{&homeTestClock, &ticks};
};

TEST_F(HomeButtonTest, ProhibitionsNestAndNeverGoBelowNone)
{
    SystemAdapter_HomeButton& home = system.getHomeButton();
    ASSERT_TRUE(home.isInitialized());
    EXPECT_TRUE(system.disableHomeButton());
    EXPECT_TRUE(system.disableHomeButton());
    EXPECT_TRUE(system.enableHomeButton());
    // Two prohibitions less one release leave a count of 1, so HOME is still refused.
    EXPECT_TRUE(home.bIsProhibited());
    EXPECT_TRUE(system.enableHomeButton());
    EXPECT_FALSE(home.bIsProhibited());
    // One release too many still answers true, but the count has to stay at 0.
    EXPECT_TRUE(system.enableHomeButton());
    EXPECT_EQ(home.getProhibitionCount(), 0u);
    // Had the extra release taken the count below zero, this single prohibition would only bring
    // it back to none and HOME would be allowed.
    system.disableHomeButton();
    EXPECT_TRUE(home.bIsProhibited());
    system.enableHomeButton();

    // Before the part is up, nothing is counted.
    SystemAdapter_WII fresh(&homeTestClock, &ticks);
    // initHomeButton was not called on this adapter, so the request is turned down and leaves no
    // trace.
    EXPECT_FALSE(fresh.disableHomeButton());
    EXPECT_FALSE(fresh.getHomeButton().bIsProhibited());
}

TEST_F(HomeButtonTest, HeldHomeCountsOncePerPress)
{
    SystemAdapter_HomeButton& home = system.getHomeButton();
    struct Step
    {
        PressStatus pad0;
        PressStatus pad2;
        bool hit;
    };
    // The steps run in order on one object. Pad 2's new press counts although pad 0 is still held,
    // so one held pad does not hide another. A double press counts as a new press; holding and
    // letting go do not.
    const Step steps[] = {
        {Released, Released, false}, {JustPressed, Released, true}, {Pressed, Released, false},
        {Pressed, JustPressed, true}, {Pressed, Pressed, false},    {Released, Pressed, false},
        {Double_Press, Pressed, true}, {JustReleased, Released, false},
    };
    for (const Step& s : steps)
    {
        pads.home[0] = s.pad0;
        pads.home[2] = s.pad2;
        EXPECT_EQ(home.bIsAnyHomeJustPressed(), s.hit) << s.pad0 << "/" << s.pad2;
    }
}

TEST_F(HomeButtonTest, ProhibitedPressShowsTheIconFadingInAndOut)
{
    SystemAdapter_HomeButton& home = system.getHomeButton();
    system.disableHomeButton();
    at(10.0);
    pads.home[0] = JustPressed;
    // The press is read in this update and starts the icon at 10.0 s. It is then released, so the
    // updates below follow that one press.
    system.updateHomeButton();
    pads.home[0] = Released;
    ASSERT_EQ(home.getIcon().enable, 1);
    EXPECT_FALSE(home.isInHome());
    struct Step
    {
        f64 time;
        f32 alpha;
        bool enabled;
    };
    // In for 0.25 s, held 1.25 s, out for 0.25 s.
    const Step steps[] = {
        {10.0, 0.0f, true},   {10.125, 0.5f, true}, {10.25, 1.0f, true},  {11.0, 1.0f, true},
        {11.5, 1.0f, true},   {11.625, 0.5f, true}, {11.75, 0.0f, false},
    };
    for (const Step& s : steps)
    {
        at(s.time);
        system.updateHomeButton();
        EXPECT_NEAR(home.getIconAlpha(), s.alpha, 1e-4) << s.time;
        EXPECT_EQ(home.getIcon().enable != 0, s.enabled) << s.time;
    }
    // Allowed again: an icon still up goes at once.
    home.ActiveProhibitedIcon();
    system.enableHomeButton();
    // The clock has not moved since the icon was raised again, so it goes because of the release
    // and not because its time ran out.
    system.updateHomeButton();
    EXPECT_EQ(home.getIcon().enable, 0);
}

TEST(HomeButtonCursor, ClassicPadMovesTheCursorAndStopsAtTheEdges)
{
    struct Case
    {
        u32 buttons;
        f32 x, y;
        bool moved;
        f32 dx, dy;
    };
    const f32 s = SystemAdapter_HomeButton::CURSOR_STEP;
    const f32 d = SystemAdapter_HomeButton::CURSOR_DIAGONAL_STEP;
    // Bits 0x0001 and 0x4000 move up and down, 0x0002 and 0x8000 left and right; two directions at
    // once use the diagonal step on each axis. Opposite bits, as in 0x4001, cancel and report no
    // movement. From 0.99 a step right stops at 1, a change of 0.01. At the top edge the position
    // stays put, yet the call still reports true.
    const Case cases[] = {
        {0x0001, 0.0f, 0.0f, true, 0.0f, -s},  {0x4000, 0.0f, 0.0f, true, 0.0f, s},
        {0x0002, 0.0f, 0.0f, true, -s, 0.0f},  {0x8000, 0.0f, 0.0f, true, s, 0.0f},
        {0x0003, 0.0f, 0.0f, true, -d, -d},    {0xC000, 0.0f, 0.0f, true, d, d},
        {0x4001, 0.0f, 0.0f, false, 0.0f, 0.0f}, {0x0000, 0.0f, 0.0f, false, 0.0f, 0.0f},
        {0x8000, 0.99f, 0.0f, true, 0.01f, 0.0f}, {0x0001, 0.0f, -1.0f, true, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Vec2d position(c.x, c.y);
        EXPECT_EQ(SystemAdapter_HomeButton::calcDigitalCursorPos(c.buttons, position), c.moved) << c.buttons;
        EXPECT_NEAR(position.m_x, c.x + c.dx, 1e-6) << c.buttons;
        EXPECT_NEAR(position.m_y, c.y + c.dy, 1e-6) << c.buttons;
    }
    // A full stick moves one step; the stick's y is up, the cursor's down.
    Vec2d position(0.0f, 0.0f);
    EXPECT_TRUE(SystemAdapter_HomeButton::calcAnalogCursorPos(56.0f, 28.444445f, position));
    EXPECT_NEAR(position.m_x, 1.0f, 1e-6);
    EXPECT_NEAR(position.m_y, -1.0f, 1e-6);
    // A centred stick reports no movement, so a caller can tell it from a push.
    EXPECT_FALSE(SystemAdapter_HomeButton::calcAnalogCursorPos(0.0f, 0.0f, position));
}

// A system-message adapter that notes the pauses asked of it.
class PauseNotingTRC : public TRCManagerAdapter
{
public:
    // The argument is evaluated before the base class is constructed, so the caller can pass the
    // current singleton and still get the old one.
    explicit PauseNotingTRC(TRCManagerAdapter* previous) : m_previous(previous) {}
    ~PauseNotingTRC() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    // The request is written down and nothing is paused, so the test can compare both the order
    // and the levels.
    void pauseGame(GamePauseLevel level) override { log.push_back("pause " + std::to_string(level)); }
    void unpauseGame(GamePauseLevel level) override { log.push_back("resume " + std::to_string(level)); }
    std::vector<std::string> log;

private:
    TRCManagerAdapter* m_previous;
};

// Context of homeMenuClock. The adapter needs the clock when it is built, so system stays null
// until the adapter exists and is filled in afterwards.
struct MenuClock
{
    s64 ticks = 0;
    SystemAdapter_WII* system = nullptr;
    GFXAdapter_WII* gfx = nullptr;
    bool sawMenu = false;
};

// The picture on display at the first button's place, while the menu runs.
bool homeMenuOnDisplay(GFXAdapter_WII& gfx)
{
    const vi::RenderMode& mode = gfx.getRenderModeObj();
    const u32 width = mode.fbWidth;
    std::vector<u8> rgba(size_t(width) * mode.xfbHeight * 4);
    gx::decodeXfb(GFXAdapter_WII::dispXFB, (width + 15) & ~15u, width, mode.xfbHeight, rgba.data());
    // The column matches the scripted pointer: x = -0.45 on a scale from -1 to 1 lies at (1 -
    // 0.45) / 2 = 0.275 of the width. The middle row matches y = 0.
    const u8* p = &rgba[4 * (size_t(mode.xfbHeight / 2) * width + width * 275 / 1000)];
    // The button's blue-grey, not the black of a blank screen.
    return p[2] > 96 && p[2] >= p[0];
}

// Time runs a second per reading while the menu is open; what it shows is
// looked at then.
s64 homeMenuClock(void* context)
{
    MenuClock& clock = *static_cast<MenuClock*>(context);
    // The null check covers readings made while the adapter is still being constructed.
    if (clock.system && clock.system->getHomeButton().isInHome())
    {
        clock.ticks += s64(os::TIMER_CLOCK);
        // Nothing is decoded until the menu has drawn at least once. One sighting is enough, as
        // sawMenu is not cleared again.
        if (clock.gfx && hbm::getDrawCount() > 0 && homeMenuOnDisplay(*clock.gfx))
            clock.sawMenu = true;
    }
    return clock.ticks;
}

TEST(HomeButtonMenu, RemotesOpenTheMenuAndChooseTheConsoleMenu)
{
    vi::init(vi::Backend_Headless);
    remote::Recording recording;
    std::string error;
    // Once the remote is up, HOME; the pointer then rests on the first
    // button and A is pressed there.
    ASSERT_TRUE(remote::parseRemoteScript("frame 0: remote 0 connect\n"
                                          "frame 45: remote 0 tap HOME\n"
                                          "frame 47: remote 0 pointer -0.45 0.0 1.5\n"
                                          "frame 50: remote 0 tap A\n"
                                          "end 150",
                                          recording, error))
        << error;
    remote::Config config;
    config.source = remote::Source_File;
    config.replay = &recording;
    ASSERT_TRUE(remote::init(config, &error)) << error;
    TRCManagerAdapter_WII::resetExit();
    InputAdapter* savedInput = Singletons::get()->m_InputAdapter;
    GFXAdapter* savedGfx = Singletons::get()->m_GFXAdapter;
    gx::init();
    GFXAdapter_WII gfx;
    gfx.setResolution(810, 456);
    ASSERT_TRUE(gfx.init());
    Singletons::get()->m_GFXAdapter = &gfx;
    {
        PauseNotingTRC trc(TRCManagerAdapter::getptr());
        MenuClock clock;
        clock.gfx = &gfx;
        SystemAdapter_WII system(&homeMenuClock, &clock);
        clock.system = &system;
        ASSERT_TRUE(system.initialize());
        f64 before = 0.0;
        // Stops at the first recorded exit, or after 120 frames if the menu choice is not made, so
        // a failure cannot hang the test.
        for (u32 frame = 0; frame < 120 && TRCManagerAdapter_WII::getRecordedExit() == Exit_None; ++frame)
        {
            // Taken before each update, so after the loop it holds the game time from just before
            // the update that recorded the exit.
            before = system.getTime();
            system.update(0);
            clock.ticks += os::TIMER_CLOCK / 60;
        }
        EXPECT_EQ(TRCManagerAdapter_WII::getRecordedExit(), Exit_BackToMenu);
        const std::vector<std::string> expected = {"pause 3", "resume 3"};
        EXPECT_EQ(trc.log, expected);
        EXPECT_FALSE(system.getHomeButton().isInHome());
        EXPECT_FALSE(system.isInHomeMenu());
        // The seconds that passed while the menu was open are not game time.
        EXPECT_LT(system.getTime() - before, 0.5);
        // The loop adds at most 120 / 60 = 2 s, so a larger total proves that the clock was also
        // read with the menu open.
        EXPECT_GT(clock.ticks, s64(os::TIMER_CLOCK) * 2);
        EXPECT_FALSE(hbm::isCreated());
        EXPECT_TRUE(clock.sawMenu);
    }
    Singletons::get()->m_InputAdapter = savedInput;
    Singletons::get()->m_GFXAdapter = savedGfx;
    TRCManagerAdapter_WII::resetExit();
    remote::shutdown();
    vi::shutdown();
}

TEST(HomeButtonMenu, TheMenuAnswersTheButtonUnderTheCursor)
{
    std::vector<u8> memory(hbm::WORK_MEMORY_SIZE);
    hbm::DataInfo info;
    info.mem = memory.data();
    info.memSize = u32(memory.size());
    ASSERT_TRUE(hbm::create(info));
    hbm::init();
    struct Case
    {
        f32 x, y;
        u16 trigger;
        hbm::Select expected;
    };
    // Pointing without a trigger chooses nothing, nor does A in the gap between the two middle
    // buttons. A near the top edge, at y = -0.9, gives the same answer as pressing HOME.
    const Case cases[] = {
        {-0.45f, 0.0f, hbm::BUTTON_A, hbm::Select_Button1},  {0.45f, 0.0f, hbm::BUTTON_A, hbm::Select_Button2},
        {0.45f, 0.6f, hbm::BUTTON_A, hbm::Select_Button4},   {0.0f, 0.0f, hbm::BUTTON_A, hbm::Select_Null},
        {0.0f, 0.0f, hbm::BUTTON_HOME, hbm::Select_HomeButton}, {-0.45f, 0.0f, 0, hbm::Select_Null},
        {0.0f, -0.9f, hbm::BUTTON_A, hbm::Select_HomeButton},
    };
    for (const Case& c : cases)
    {
        hbm::ControllerData data;
        data.pads[1].hasStatus = true;
        // Pad 1 is used and slot 0 keeps its defaults, so the menu has to look beyond the first
        // pad.
        data.pads[1].deviceType = hbm::DEVICE_REMOTE;
        data.pads[1].x = c.x;
        data.pads[1].y = c.y;
        data.pads[1].trigger = c.trigger;
        EXPECT_EQ(hbm::calc(data), c.expected) << c.x << "," << c.y;
    }
    hbm::destroy();
    // Without its working memory the menu does not start.
    info.memSize = 16;
    EXPECT_FALSE(hbm::create(info));
}

} // namespace
