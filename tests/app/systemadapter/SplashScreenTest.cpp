// The strap screen on a hand-moved clock: picture paths, fades, presses,
// the time-out, pauses from the disc-error thread, and a missing picture
// that must not lock the player out.

#include "TplPack.h"
#include "../zinput/ZInputTestSupport.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_SplashScreen.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/zinput/ZInputManager.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Reads the fixture's ticks, so time can jump, stand still or even go back as a test sets it.
s64 splashTestClock(void* context) { return *static_cast<s64*>(context); }

// Pads whose buttons the test presses for one update.
class SplashPads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            out[i] = Released;
        // Presses come from pad 3, the last of the four, so a splash screen that read only the
        // first pad would miss them. The idle value 0xFFFFFFFF cannot be below count, so it
        // presses nothing.
        if (pad == 3 && pressed < count)
            out[pressed] = JustPressed;
    }
    u32 pressed = 0xFFFFFFFFu;
};

TEST(SplashScreenPath, ByVideoStandardLanguageAndAspect)
{
    struct Case
    {
        u32 tv, language, aspect;
        const char* path;
    };
    // Aspect 1 gives 169 and 0 gives 43. Standard 0 picks noa when the language has a code there,
    // such as 1 for en or 4 for sp, and other for languages 0 and 8. Standards 1, 2 and 5 pick
    // noe. A language without a code leaves its place empty, hence the double underscore.
    const Case cases[] = {
        {0, 1, 1, "/logos/strap/noa/strap_en_169_0.tpl"},
        {0, 0, 0, "/logos/strap/other/strap__43_0.tpl"},
        {1, 3, 1, "/logos/strap/noe/strap_fr_169_0.tpl"},
        {5, 9, 0, "/logos/strap/noe/strap__43_0.tpl"},
        {0, 8, 1, "/logos/strap/other/strap__169_0.tpl"},
        {0, 6, 0, "/logos/strap/noa/strap_du_43_0.tpl"},
        {2, 12, 0, "/logos/strap/noe/strap_en_43_0.tpl"},
        {0, 4, 0, "/logos/strap/noa/strap_sp_43_0.tpl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemAdapter_SplashScreen::picturePath(c.tv, c.language, c.aspect), c.path)
            << c.tv << " " << c.language << " " << c.aspect;
}

class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sysconfig::resetToDefaults();
        char pattern[] = "/tmp/qk_splash_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        savedInput = Singletons::get()->m_InputAdapter;
        savedZInput = Singletons::get()->m_ZInputManager;
        Singletons::get()->m_InputAdapter = &pads;
        // Two maps of different categories, so the tests can see that the splash screen switches
        // both off and on again.
        m_zinput.addActionMap(zinputtest::makeMap("play", ZInputManager::Cat_GamePlay, {}));
        m_zinput.addActionMap(zinputtest::makeMap("menu", ZInputManager::Cat_Menu, {}));
        Singletons::get()->m_ZInputManager = &m_zinput;
    }
    void TearDown() override
    {
        // The adapter is destroyed while the globals still point at this fixture's pads and input
        // manager, and before the disc is shut down.
        m_system.reset();
        Singletons::get()->m_InputAdapter = savedInput;
        Singletons::get()->m_ZInputManager = savedZInput;
        dvd::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        sysconfig::resetToDefaults();
    }
    // The disc, with the strap picture of the default settings or without.
    void mount(bool withPicture)
    {
        if (withPicture)
        {
            QANTools::TplTexture t;
            t.picture.width = 16;
            t.picture.height = 16;
            t.picture.rgba.assign(16 * 16 * 4, 200);
            std::vector<u8> bytes;
            std::string error;
            ASSERT_TRUE(QANTools::writeTpl({t}, bytes, error)) << error;
            // The path that picturePath gives for standard 0, language 1 and aspect 0. With
            // another name the adapter would treat the picture as missing.
            const std::filesystem::path file = std::filesystem::path(m_root) / "logos/strap/noa/strap_en_43_0.tpl";
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        }
        // Called without a picture, mount still starts the disc and a new adapter. It does not
        // delete a picture already in the folder.
        ASSERT_TRUE(dvd::init(m_root.c_str()));
        m_system = std::make_unique<SystemAdapter_WII>(&splashTestClock, &ticks);
    }
    void at(f64 seconds) { ticks = s64(seconds * f64(os::TIMER_CLOCK)); }
    // One frame of the main loop at that time, with a button pressed or not.
    void frameAt(f64 seconds, u32 button = 0xFFFFFFFFu)
    {
        at(seconds);
        pads.pressed = button;
        m_system->update(0);
        // Cleared again so that a press lasts for exactly one update.
        pads.pressed = 0xFFFFFFFFu;
    }
    bool mapsOn()
    {
        bool on = true;
        for (const ZInputManager::ActionMapInternal& map : m_zinput.getActionMaps())
            on = on && map._actif != 0;
        return on;
    }
    // Not the opposite of mapsOn: with one map on and one off both return false, so a half-done
    // switch fails either check.
    bool mapsOff()
    {
        bool off = true;
        for (const ZInputManager::ActionMapInternal& map : m_zinput.getActionMaps())
            off = off && map._actif == 0;
        return off;
    }
    // Refers into m_system, so it must be asked for again after each mount.
    SystemAdapter_SplashScreen& splash() { return m_system->getSplashScreen(); }

    std::string m_root;
    InputAdapter* savedInput = nullptr;
    ZInputManager* savedZInput = nullptr;
    SplashPads pads;
    ZInputManager m_zinput;
    s64 ticks = 0;
    std::unique_ptr<SystemAdapter_WII> m_system;
};

TEST_F(SplashScreenTest, FadesInStaysAndFadesOutOnAPressAfterItsFirstSecond)
{
    mount(true);
    // The first update starts the display, so the fade-in is timed from 10.0.
    frameAt(10.0);
    ASSERT_TRUE(m_system->isInSplashScreen());
    EXPECT_TRUE(m_system->getHomeButton().bIsProhibited());
    EXPECT_TRUE(mapsOff());
    struct Step
    {
        f64 time;
        u32 button;
        SystemAdapter_SplashScreen::RenderingStep step;
        int alpha;
    };
    using S = SystemAdapter_SplashScreen;
    // The first second runs from the end of the fade-in at 10.6. The press at 11.5 is 0.9 s in and
    // ignored, the one at 11.8 is 1.2 s in and works. HOME at 11.7 is already 1.1 s in, so it is
    // ignored for being HOME and not for being early. Button 0 is a real button; idle is
    // 0xFFFFFFFF.
    const Step steps[] = {
        {10.25, 0xFFFFFFFFu, S::FadeIn, 127},     // 255 x 0.5 cut to an integer
        {10.5, 0xFFFFFFFFu, S::FadeIn, 255},      // not past 0.5 s yet
        {10.6, 0xFFFFFFFFu, S::Rendering, 255},   // fade-in ended at 10.6
        {11.0, 3, S::Rendering, 255},             // a press in the first second: ignored
        {11.5, 3, S::Rendering, 255},
        {11.7, 18, S::Rendering, 255},            // HOME never ends it
        {11.7, 0xFFFFFFFFu, S::Rendering, 255},
        {11.8, 0, S::FadeOut, 255},               // a later press: fade-out from 11.8
        {12.05, 0xFFFFFFFFu, S::FadeOut, 127},
    };
    for (const Step& s : steps)
    {
        frameAt(s.time, s.button);
        EXPECT_EQ(splash().getStep(), s.step) << s.time;
        EXPECT_EQ(int(splash().getAlpha()), s.alpha) << s.time;
        EXPECT_TRUE(m_system->isInSplashScreen()) << s.time;
    }
    // A HOME press during it opens no menu and shows no prohibition icon.
    at(12.1);
    // Set by hand because updateHomeButton is called on its own here, while frameAt would run a
    // whole update.
    pads.pressed = 18;
    m_system->updateHomeButton();
    pads.pressed = 0xFFFFFFFFu;
    EXPECT_FALSE(m_system->isInHomeMenu());
    EXPECT_EQ(m_system->getHomeButton().getIcon().enable, 0);

    // The fade-out began at 11.8 and lasts 0.5 s, so 12.31 is just past its end at 12.3. HOME and
    // the action maps must come back in that same update.
    frameAt(12.31);
    EXPECT_FALSE(m_system->isInSplashScreen());
    EXPECT_FALSE(m_system->getHomeButton().bIsProhibited());
    EXPECT_TRUE(mapsOn());
    // Shown once: later updates never begin it again.
    frameAt(20.0);
    EXPECT_FALSE(m_system->isInSplashScreen());
    EXPECT_FALSE(m_system->getHomeButton().bIsProhibited());
}

TEST_F(SplashScreenTest, TimesOutAfterTwentySecondsPausedTimeExcluded)
{
    struct Case
    {
        f64 pauseAt;  // 0: no pause
        f64 pauseSeconds;
        f64 lastStill;  // last update still rendering
        f64 fadeOut;    // first update in the fade-out
    };
    // The fade-in ends at the first update past 0.5 s (0.6 here).
    const Case cases[] = {
        {0.0, 0.0, 20.55, 20.65},
        {5.0, 3.0, 23.55, 23.65},
    };
    for (const Case& c : cases)
    {
        mount(true);
        frameAt(0.0);
        frameAt(0.6);
        ASSERT_EQ(splash().getStep(), SystemAdapter_SplashScreen::Rendering);
        if (c.pauseAt > 0.0)
        {
            frameAt(c.pauseAt);
            at(c.pauseAt);
            m_system->pauseSplashScreen();
            EXPECT_TRUE(splash().isPaused());
            // Nothing moves while paused, whatever the clock says.
            frameAt(c.pauseAt + c.pauseSeconds + 30.0);
            EXPECT_EQ(splash().getStep(), SystemAdapter_SplashScreen::Rendering);
            // The clock goes back to 8.0 before the pause ends, so the pause counts as 3 s and not
            // as the 33 s just tried.
            at(c.pauseAt + c.pauseSeconds);
            m_system->unpauseSplashScreen();
            // If the second call took the pause off again, the time-out would come later and the
            // step at 23.65 would still be Rendering.
            m_system->unpauseSplashScreen();  // not paused: nothing more subtracted
        }
        frameAt(c.lastStill);
        EXPECT_EQ(splash().getStep(), SystemAdapter_SplashScreen::Rendering) << c.lastStill;
        frameAt(c.fadeOut);
        EXPECT_EQ(splash().getStep(), SystemAdapter_SplashScreen::FadeOut) << c.fadeOut;
        frameAt(c.fadeOut + 0.51);
        EXPECT_FALSE(m_system->isInSplashScreen());
        // The display is shown once per adapter, so the next case needs a new one. It is dropped
        // before the disc it was started on.
        m_system.reset();
        dvd::shutdown();
    }
    // Pause while not displaying changes nothing.
    mount(false);
    // No update has run on this adapter, so the display has not begun and there is nothing to
    // pause.
    m_system->pauseSplashScreen();
    EXPECT_FALSE(splash().isPaused());
}

TEST_F(SplashScreenTest, AMissingPictureEndsItAtOnceWithHomeAndInputOn)
{
    mount(false);
    // The later times check that the ended display stays ended and does not try again on a
    // following update.
    for (f64 t : {0.0, 0.1, 0.2, 5.0})
    {
        frameAt(t);
        EXPECT_FALSE(m_system->isInSplashScreen()) << t;
        EXPECT_TRUE(splash().isDone());
        EXPECT_FALSE(m_system->getHomeButton().bIsProhibited()) << t;
        // Exactly 0, so a prohibition set for the display has been taken back and none is left to
        // block HOME.
        EXPECT_EQ(m_system->getHomeButton().getProhibitionCount(), 0u);
        EXPECT_TRUE(mapsOn()) << t;
    }
    // A damaged picture is no better than a missing one, nor is a sound
    // palette whose first texture cannot be drawn: it would leave the screen
    // blank for the strap's whole time.
    const auto palette = [](QANTools::TplFormat format, bool withHeader) {
        // Builds a well-formed palette in the given format and, if asked, spoils its first
        // descriptor. The result is returned as a string so that it can share a table with plain
        // text.
        QANTools::TplTexture t;
        t.picture.width = 16;
        t.picture.height = 16;
        t.picture.rgba.assign(16 * 16 * 4, 200);
        t.format = format;
        std::vector<u8> bytes;
        std::string error;
        EXPECT_TRUE(QANTools::writeTpl({t}, bytes, error)) << error;
        if (!withHeader && bytes.size() >= 16)
        {
            // Texture 0's descriptor names no header.
            const u32 table = (u32(bytes[8]) << 24) | (u32(bytes[9]) << 16) | (u32(bytes[10]) << 8) | bytes[11];
            if (table + 4 <= bytes.size())
                std::fill(bytes.begin() + table, bytes.begin() + table + 4, u8(0));
        }
        // Built from a range and not from a C string, so the zero bytes inside the palette are
        // kept.
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The three fail at different depths: no palette at all, a palette without a texture header,
    // and a complete palette in a format the splash screen does not accept.
    const Case refused[] = {
        {"damaged", "not a palette at all, but long enough"},
        {"no header", palette(QANTools::TplFormat::RGBA8, false)},
        {"unsampled format", palette(QANTools::TplFormat::RGB5A3, true)},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        // The adapter and the disc of the round before are closed before the file under them is
        // replaced.
        m_system.reset();
        dvd::shutdown();
        const std::filesystem::path file = std::filesystem::path(m_root) / "logos/strap/noa/strap_en_43_0.tpl";
        std::filesystem::create_directories(file.parent_path());
        // Truncating matters because the cases differ in length, and the tail of a longer file
        // must not stay behind a shorter one.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(c.bytes.data(), long(c.bytes.size()));
        // Passing false leaves the bytes just written in place; true would overwrite them with a
        // good picture.
        mount(false);
        frameAt(0.0);
        EXPECT_FALSE(m_system->isInSplashScreen());
        EXPECT_TRUE(splash().isDone());
        // A refused picture must release HOME in the very first update, just as a missing one
        // does.
        EXPECT_FALSE(m_system->getHomeButton().bIsProhibited());
        EXPECT_TRUE(mapsOn());
    }
}

} // namespace
