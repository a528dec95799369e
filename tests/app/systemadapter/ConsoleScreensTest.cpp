// The system adapter's other palette pictures: the photosensitivity warning
// held until a press, and the HOME menu's prohibition icon read from the
// menu's folder, each drawn through the graphics stand-in.

#include "TplPack.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The context is the fixture's ticks field, so the adapter's time stands still until a test writes
// a new value there.
s64 screensTestClock(void* context) { return *static_cast<s64*>(context); }

// Pad 0 shows HOME for a few polls, then another button; each poll records
// whether the system messages were listened to.
class ScreensPads : public InputAdapter
{
public:
    u32 getMaxPadCount() override { return 2; }
    void getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            out[i] = Released;
        // Pad 1 reports everything released and leaves the counter alone, so a round that reads
        // both pads adds one to polls.
        if (pad != 0)
            return;
        ++polls;
        if (const TRCManagerAdapter* trc = TRCManagerAdapter::getptr())
            listenedWhilePolling = listenedWhilePolling || trc->isMessagesListenerEnabled();
        // With pressAfter at 6, polls 1 to 3 show nothing, polls 4 to 6 show button 18 and poll 7
        // onwards shows button 5. The count checks keep the writes inside the caller's array.
        if (polls > pressAfter && count > 5)
            out[5] = JustPressed;
        else if (polls > pressAfter / 2 && count > 18)
            out[18] = JustPressed;
    }
    u32 polls = 0;
    u32 pressAfter = 6;
    bool listenedWhilePolling = false;
};

QANTools::TplTexture screensTestSolid(u32 side, u8 r, u8 g, u8 b)
{
    QANTools::TplTexture t;
    t.picture.width = side;
    t.picture.height = side;
    // Four bytes per pixel; the cast comes before the multiplication so that the product is worked
    // out in size_t and not in 32 bits.
    t.picture.rgba.resize(size_t(side) * side * 4);
    for (size_t i = 0; i < size_t(side) * side; ++i)
    {
        t.picture.rgba[i * 4] = r;
        t.picture.rgba[i * 4 + 1] = g;
        t.picture.rgba[i * 4 + 2] = b;
        t.picture.rgba[i * 4 + 3] = 255;
    }
    return t;
}

class ConsoleScreensTest : public ::testing::Test
{
protected:
    // The old globals are noted before they are replaced, since TearDown puts them back. Graphics
    // and video are brought up before the graphics adapter's init, and that adapter is published
    // globally before the message adapter is made.
    void SetUp() override
    {
        sysconfig::resetToDefaults();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qk_screens_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        savedInput = Singletons::get()->m_InputAdapter;
        savedGfx = Singletons::get()->m_GFXAdapter;
        savedTrc = TRCManagerAdapter::getptr();
        Singletons::get()->m_InputAdapter = &pads;
        gx::init();
        vi::init(vi::Backend_Headless);
        m_gfx = std::make_unique<GFXAdapter_WII>();
        m_gfx->setResolution(640, 456);
        ASSERT_TRUE(m_gfx->init());
        m_gfx->setResolution_WII(608, 456, 0);
        Singletons::get()->m_GFXAdapter = m_gfx.get();
        m_trc = std::make_unique<TRCManagerAdapter_WII>();
        // The qualified name calls the base class's init directly, without virtual dispatch to an
        // override in the console class.
        m_trc->TRCManagerAdapter::init();
    }
    // Teardown runs backwards through the set-up: the system adapter goes first, while the
    // message, graphics and input adapters it was tested with still exist.
    void TearDown() override
    {
        m_system.reset();
        m_trc.reset();
        if (savedTrc)
            savedTrc->become_singleton();
        // The global pointer is changed before the adapter is destroyed, so it does not point at a
        // dead object in between.
        Singletons::get()->m_GFXAdapter = savedGfx;
        m_gfx.reset();
        vi::shutdown();
        Singletons::get()->m_InputAdapter = savedInput;
        dvd::shutdown();
        std::error_code ignored;
        // The overload with an error code reports failure there and does not throw, so a leftover
        // folder cannot fail the test.
        std::filesystem::remove_all(m_root, ignored);
        sysconfig::resetToDefaults();
    }
    void put(const std::string& name, const std::vector<u8>& bytes)
    {
        const std::filesystem::path file = std::filesystem::path(m_root) / name;
        // The name may hold folders, as in HomeButton2/homeBtnIcon.tpl, and the stream does not
        // create them itself.
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a test goes on to boot.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    std::vector<u8> palette(const QANTools::TplTexture& t)
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_TRUE(QANTools::writeTpl({t}, bytes, error)) << error;
        return bytes;
    }
    // The temporary folder acts as the disc. Tests put their files there first, then boot, and
    // drop m_system before shutting the disc down if they want to boot again.
    void boot()
    {
        ASSERT_TRUE(dvd::init(m_root.c_str()));
        m_system = std::make_unique<SystemAdapter_WII>(&screensTestClock, &ticks);
    }
    // The middle of the picture on display.
    void shownMiddle(u8 (&rgb)[3])
    {
        const vi::RenderMode& mode = m_gfx->getRenderModeObj();
        const u32 width = mode.fbWidth, height = mode.xfbHeight;
        std::vector<u8> rgba(size_t(width) * height * 4);
        // The second argument is the width rounded up to a multiple of 16: 608 stays 608, while
        // 600 would become 608. The decoded picture itself is packed at the plain width.
        gx::decodeXfb(GFXAdapter_WII::dispXFB, (width + 15) & ~15u, width, height, rgba.data());
        // Row height / 2, column width / 2, four bytes per pixel.
        const u8* p = &rgba[(size_t(height / 2) * width + width / 2) * 4];
        rgb[0] = p[0];
        rgb[1] = p[1];
        rgb[2] = p[2];
    }

    std::string m_root;
    InputAdapter* savedInput = nullptr;
    GFXAdapter* savedGfx = nullptr;
    TRCManagerAdapter* savedTrc = nullptr;
    ScreensPads pads;
    s64 ticks = 0;
    std::unique_ptr<GFXAdapter_WII> m_gfx;
    std::unique_ptr<TRCManagerAdapter_WII> m_trc;
    std::unique_ptr<SystemAdapter_WII> m_system;
};

TEST_F(ConsoleScreensTest, TheWarningStaysUntilAPressThatIsNotHome)
{
    put("epilepsy.tpl", palette(screensTestSolid(16, 240, 120, 16)));
    boot();
    m_system->setEpilepsyScreenEnabled(true);
    // The whole wait happens inside this one call, which is why the pads count their own polls and
    // change buttons without help from the test.
    m_system->update(1);
    EXPECT_FALSE(m_system->isEpilepsyScreenPending());
    // HOME presses (polls 4 to 6) did not end it; the press at poll 7 did.
    EXPECT_EQ(pads.polls, 7u);
    // The listener has to be off at each poll and back on once the warning has ended, which the
    // next line checks.
    EXPECT_FALSE(pads.listenedWhilePolling);
    EXPECT_TRUE(m_trc->isMessagesListenerEnabled());
    u8 rgb[3];
    shownMiddle(rgb);
    // The colour is read back from a decoded display buffer, so each channel is compared within 12
    // and not exactly.
    EXPECT_NEAR(rgb[0], 240, 12);
    EXPECT_NEAR(rgb[1], 120, 12);
    EXPECT_NEAR(rgb[2], 16, 12);
    // Asked once only.
    pads.polls = 0;
    m_system->update(1);
    EXPECT_EQ(pads.polls, 0u);
}

TEST_F(ConsoleScreensTest, AMissingOrDamagedWarningIsSkipped)
{
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<u8> cut = palette(screensTestSolid(16, 1, 2, 3));
    // One byte short is enough: the picture must be refused even though its start is sound.
    cut.resize(cut.size() - 1);
    // The missing case has to come first, because a file written by a later case stays in the
    // folder for the ones after it.
    const Case cases[] = {{"missing", {}}, {"cut short", cut}, {"not a palette", std::vector<u8>(64, 0x20)}};
    for (const Case& c : cases)
    {
        if (!c.bytes.empty())
            put("epilepsy.tpl", c.bytes);
        boot();
        m_system->setEpilepsyScreenEnabled(true);
        m_system->update(1);
        EXPECT_FALSE(m_system->isEpilepsyScreenPending()) << c.what;
        // No poll at all means the picture was refused before the wait began. A wait on a blank
        // screen would have read the pads.
        EXPECT_EQ(pads.polls, 0u) << c.what;
        EXPECT_TRUE(m_trc->isMessagesListenerEnabled()) << c.what;
        // Each case needs a fresh adapter, since one adapter asks for the warning once.
        m_system.reset();
        dvd::shutdown();
    }
}

TEST_F(ConsoleScreensTest, TheProhibitionIconComesFromTheMenusFolder)
{
    // Green icon on disc; without it the adapter draws its own red ring.
    for (bool onDisc : {true, false})
    {
        // Without this the icon written in the first round would still be found in the second.
        std::filesystem::remove_all(std::filesystem::path(m_root) / "HomeButton2");
        if (onDisc)
            put("HomeButton2/homeBtnIcon.tpl", palette(screensTestSolid(32, 20, 230, 40)));
        boot();
        m_system->initHomeButton();
        SystemAdapter_HomeButton& home = m_system->getHomeButton();
        ASSERT_TRUE(home.isInitialized());
        EXPECT_EQ(home.getIcon().tplSize != 0, onDisc);
        m_system->disableHomeButton();
        home.ActiveProhibitedIcon();
        ticks = 10 * s64(os::TIMER_CLOCK);
        home.HandleProhibited();
        // Half a second is past the 0.25 s fade-in and before the fade-out, so the icon is fully
        // opaque when drawn.
        ticks += s64(os::TIMER_CLOCK) / 2;
        home.HandleProhibited();
        ASSERT_NEAR(home.getIconAlpha(), 1.0f, 1e-4);
        m_gfx->LockRendering();
        // Black with full alpha, which the counts below take for neither green nor red.
        gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
        home.ShowProhibited();
        m_gfx->UnlockRendering();
        u32 green = 0, red = 0;
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
            {
                const u32 c = gx::peekColor(x, y);
                const u32 r = c >> 24, g = (c >> 16) & 0xFF;
                // Each comparison adds 0 or 1. The disc icon's 20, 230, 40 passes the green test,
                // as 230 is over 200 and 20 is under 60.
                green += g > 200 && r < 60;
                red += r > 200 && g < 60;
            }
        if (onDisc)
        {
            EXPECT_GT(green, 400u);
            EXPECT_EQ(red, 0u);
        }
        else
        {
            EXPECT_EQ(green, 0u);
            // The adapter's own picture is a ring and not a filled square, so far fewer pixels are
            // asked for.
            EXPECT_GT(red, 40u);
        }
        m_system->enableHomeButton();
        m_system.reset();
        dvd::shutdown();
    }
}

} // namespace
