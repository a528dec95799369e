#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/display/Texture.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

s32 msgTestWidth(const char* text)
{
    s32 total = 0;
    for (const char* p = text; *p;)
    {
        const u8* sheet = nullptr;
        s32 x = 0, y = 0, w = 0;
        p = os::getFontTexture(p, &sheet, &x, &y, &w);
        total += w;
    }
    return total;
}

std::vector<std::string> msgTestLayout(const char* text, s32 width, u32 limit = 0xFFFF)
{
    GFXAdapter_WII::MessageLine lines[GFXAdapter_WII::MESSAGE_MAX_LINES];
    const u32 count = GFXAdapter_WII::LayoutMessage(text, limit, width, lines);
    std::vector<std::string> out;
    for (u32 i = 0; i < count; ++i)
        out.emplace_back(lines[i].start, lines[i].end);
    return out;
}

TEST(MessageBoxLayout, LinesBreakAtLineEndsAndWrapAtBreakCharacters)
{
    struct Case
    {
        const char* text;
        const char* fits; // the widest text a line may hold
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Reading disc", "Reading disc", {"Reading disc"}},
        {"one\r\ntwo", "one two", {"one", "", "two"}},
        {"one\n\ntwo", "one two", {"one", "", "two"}},
        {"aaaa bbbb", "aaaa b", {"aaaa", " bbbb"}},
        {"aaaa,bbbb", "aaaa,b", {"aaaa,", "bbbb"}},
        {"aaaa(bbbb", "aaaa(b", {"aaaa", "(bbbb"}},
        {"aaaa[bbbb", "aaaa[b", {"aaaa", "[bbbb"}},
        // Hyphen and slash are not break characters; a word never wraps.
        {"aaaa-bbbb/cccc", "aaaa", {"aaaa-bbbb/cccc"}},
        {"aa bb cc dd", "aa bb c", {"aa bb", " cc dd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msgTestLayout(c.text, msgTestWidth(c.fits)), c.lines) << c.text;
    // Widths are measured: the line's own, a space break not counted.
    GFXAdapter_WII::MessageLine lines[GFXAdapter_WII::MESSAGE_MAX_LINES];
    ASSERT_EQ(GFXAdapter_WII::LayoutMessage("aaaa bbbb", 0xFFFF, msgTestWidth("aaaa b"), lines), 2u);
    EXPECT_EQ(lines[0].width, msgTestWidth("aaaa"));
    EXPECT_EQ(lines[1].width, msgTestWidth(" bbbb"));
    // The byte limit stops the walk.
    EXPECT_EQ(msgTestLayout("abcdef", 1000, 3), std::vector<std::string>{"abc"});
}

TEST(MessageBoxLayout, NoMoreThanTheLineTableHolds)
{
    const std::string many(100, '\n');
    GFXAdapter_WII::MessageLine lines[GFXAdapter_WII::MESSAGE_MAX_LINES];
    EXPECT_EQ(GFXAdapter_WII::LayoutMessage(many.c_str(), 0xFFFF, 800, lines), GFXAdapter_WII::MESSAGE_MAX_LINES);
    // The 64th line keeps its own text; the six after it are cut, not joined to it.
    std::string seventy;
    for (int i = 1; i <= 70; ++i)
        seventy += "line " + std::to_string(i) + "\n";
    const std::vector<std::string> laid = msgTestLayout(seventy.c_str(), 800);
    ASSERT_EQ(laid.size(), GFXAdapter_WII::MESSAGE_MAX_LINES);
    EXPECT_EQ(laid.front(), "line 1");
    EXPECT_EQ(laid.back(), "line 64");
    // A wrap past the last line cuts there too.
    std::string wraps;
    for (int i = 0; i < 70; ++i)
        wraps += "aaaa ";
    const std::vector<std::string> wrapped = msgTestLayout(wraps.c_str(), msgTestWidth("aaaa a"));
    ASSERT_EQ(wrapped.size(), GFXAdapter_WII::MESSAGE_MAX_LINES);
    EXPECT_EQ(wrapped.back(), " aaaa");
}

class MessageBoxDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = sysconfig::current();
        sysconfig::resetToDefaults();
        gx::init();
        vi::init(vi::Backend_Headless);
        adapter.setResolution(810, 456);
        ASSERT_TRUE(adapter.init());
    }
    void TearDown() override
    {
        vi::shutdown();
        sysconfig::replace(m_saved);
    }
    // The picture on display, as lit (bright) pixels.
    // The message goes through the usual presentation: waits until its frame
    // is drawn, released and flipped onto the display.
    void waitUntilShown()
    {
        // The clean-up thread runs on its own; on a loaded machine it can lag
        // many retraces, so wait in real time (up to ten seconds), not in rounds.
        for (int i = 0; i < 10000; ++i)
        {
            const GFXAdapter_WII::PresentStatus status = GFXAdapter_WII::getPresentStatus();
            if (status.renderQueued == 0 && status.doneQueued == 0 && status.doneCount == 0)
                return;
            gx::drawDone();
            vi::waitForRetrace();
            os::sleepMilliseconds(1);
        }
        ADD_FAILURE() << "the message's frame never reached the display";
    }
    std::vector<bool> shown(u32& width, u32& height)
    {
        waitUntilShown();
        const vi::RenderMode& mode = adapter.getRenderModeObj();
        width = mode.fbWidth;
        height = mode.xfbHeight;
        std::vector<u8> rgba(size_t(width) * height * 4);
        gx::decodeXfb(GFXAdapter_WII::dispXFB, (width + 15) & ~15u, width, height, rgba.data());
        std::vector<bool> lit(size_t(width) * height);
        for (size_t i = 0; i < lit.size(); ++i)
            lit[i] = rgba[4 * i] > 128 && rgba[4 * i + 1] > 128 && rgba[4 * i + 2] > 128;
        return lit;
    }
    // Rows with lit pixels, and the lit columns' span.
    void extent(const std::vector<bool>& lit, u32 width, u32 height, std::vector<u32>& rows, u32& left, u32& right)
    {
        left = width;
        right = 0;
        for (u32 y = 0; y < height; ++y)
        {
            bool any = false;
            for (u32 x = 0; x < width; ++x)
            {
                if (!lit[size_t(y) * width + x])
                    continue;
                any = true;
                left = x < left ? x : left;
                right = x > right ? x : right;
            }
            if (any)
                rows.push_back(y);
        }
    }

    sysconfig::Settings m_saved;
    GFXAdapter_WII adapter;
};

// A disc error can strike before the display is set up (a boot that finds no
// data): the error screen's reset and message then have nothing to draw on,
// and the adapter still starts normally afterwards.
TEST(MessageBoxBeforeTheDisplay, ResetAndMessageWaitForTheDisplay)
{
    const sysconfig::Settings saved = sysconfig::current();
    sysconfig::resetToDefaults();
    gx::init();
    vi::init(vi::Backend_Headless);
    {
        GFXAdapter_WII adapter;
        adapter.resetGX();
        adapter.DisplayMessageBox("Please insert the disc.", 0xFFFFFFFFu);
        const GFXAdapter_WII::PresentStatus status = GFXAdapter_WII::getPresentStatus();
        EXPECT_EQ(status.renderQueued, 0u) << "no frame was queued";
        adapter.setResolution(810, 456);
        EXPECT_TRUE(adapter.init());
    }
    vi::shutdown();
    sysconfig::replace(saved);
}

TEST_F(MessageBoxDraw, AShortLineIsCentredBothWays)
{
    adapter.LockRendering();
    // The game's state when the disc fails: additive blending, fog, a camera's view.
    adapter.setAlphaBlend(GFX_BLEND_ADD);
    adapter.setFogColor(Color(1.0f, 1.0f, 0.0f, 0.0f));
    GFXAdapter::Matrix44 view = GFXAdapter::Matrix44::identity();
    view.m_lines[3].m_F[0] = 300.0f;
    adapter.m_worldViewProj.setView(view);
    adapter.DisplayMessageBox(String8("Reading disc  ..."), 0xFFFFFFFFu);
    adapter.UnlockRendering();
    // The screen was set up through the adapter, so its copies say what is programmed.
    EXPECT_EQ(adapter.getCurrentBlendingMode(), GFX_BLEND_ALPHA);
    EXPECT_EQ(adapter.m_useFog, 0);
    EXPECT_EQ(adapter.getCurrentTevType(), GFXAdapter_WII::TEV_TC);
    u32 width = 0, height = 0;
    const std::vector<bool> lit = shown(width, height);
    std::vector<u32> rows;
    u32 left = 0, right = 0;
    extent(lit, width, height, rows, left, right);
    ASSERT_FALSE(rows.empty());
    const s32 margins = s32(left) - s32(width - 1 - right);
    EXPECT_LE(std::abs(margins), 12) << left << ".." << right;
    const s32 middle = s32(rows.front() + rows.back()) / 2;
    EXPECT_LE(std::abs(middle - s32(height) / 2), 12) << rows.front() << ".." << rows.back();
}

TEST_F(MessageBoxDraw, ABlankLineKeepsTheLinesAfterIt)
{
    adapter.LockRendering();
    adapter.DisplayMessageBox(String8("First\r\nSecond"), 0xFFFFFFFFu);
    adapter.UnlockRendering();
    u32 width = 0, height = 0;
    const std::vector<bool> lit = shown(width, height);
    std::vector<u32> rows;
    u32 left = 0, right = 0;
    extent(lit, width, height, rows, left, right);
    ASSERT_FALSE(rows.empty());
    // Text above and below the middle, with the empty line between.
    EXPECT_LT(rows.front(), height / 2);
    EXPECT_GT(rows.back(), height / 2);
    bool gap = false;
    for (size_t i = 1; i < rows.size(); ++i)
        gap = gap || rows[i] - rows[i - 1] > u32(os::getFontHeader().cellHeight / 2);
    EXPECT_TRUE(gap);
}

// Whole message frames as shown (the displayed frame buffer read back)
// against reference pictures made by this screen and checked by eye;
// QK_WII_UPDATE_GOLDEN=1 writes them again after an intended change.
TEST_F(MessageBoxDraw, FramesMatchTheirReferencePictures)
{
    std::string seventy;
    for (int i = 1; i <= 70; ++i)
        seventy += "line " + std::to_string(i) + (i < 70 ? "\n" : "");
    struct Case
    {
        const char* golden;
        std::string text;
    };
    const Case cases[] = {
        {"msg_short.png", "Reading disc  ..."},
        // The last break before the edge is the comma (the line ends with
        // it), then the opening parenthesis (the line ends before it).
        {"msg_comma.png", "An error has occurred while the disc was being read by the drive,"
                          "PressTheEjectButtonAndRemoveTheDiscFromTheConsole"},
        {"msg_paren.png", "Please read the instruction manual of the console for more information about it"
                          "(ErrorNumberZeroZeroFourTwoOfTheDisc)"},
        {"msg_tab.png", "Left\tRight"},
        {"msg_unbreakable.png", "Unbreakable-word-running-well-past-the-right-edge-of-the-screen-and-beyond-it-too-"
                                "and-then-some-more-until-it-leaves"},
        {"msg_empty_line.png", "The disc could not be read.\r\n\r\nRead the manual."},
        {"msg_70_lines.png", seventy},
    };
    const std::string work = gxtest::tempDir();
    for (const Case& c : cases)
    {
        adapter.LockRendering();
        adapter.DisplayMessageBox(String8(c.text.c_str()), 0xFFFFFFFFu);
        adapter.UnlockRendering();
        waitUntilShown();
        const vi::RenderMode& mode = adapter.getRenderModeObj();
        const u32 width = mode.fbWidth, height = mode.xfbHeight;
        std::vector<u8> rgba(size_t(width) * height * 4);
        gx::decodeXfb(GFXAdapter_WII::dispXFB, (width + 15) & ~15u, width, height, rgba.data());
        const std::string drawn = work + "/" + c.golden;
        ASSERT_TRUE(gx::writeRgbaPng(drawn.c_str(), rgba.data(), width, height));
        gxtest::expectPngMatchesGolden(std::string(QK_WII_GOLDEN_DIR) + "/" + c.golden, drawn);
    }
}

} // namespace

namespace
{

// A uniform 4 x 4 texel image in the library's RGBA8 tiles.
struct FontTestTexels
{
    FontTestTexels(u8 r, u8 g, u8 b, u8 a)
    {
        for (u32 i = 0; i < 16; ++i)
        {
            texels[2 * i] = a;
            texels[2 * i + 1] = r;
            texels[32 + 2 * i] = g;
            texels[32 + 2 * i + 1] = b;
        }
    }
    alignas(32) u8 texels[64];
};

TEST_F(MessageBoxDraw, FontSetUpDrawsTheGlyphPageTimesTheVertexColourUnfogged)
{
    adapter.LockRendering();
    // Pixels one to one over the whole frame buffer.
    GFX_Viewport full;
    full.m_width = f32(gx::EFB_WIDTH);
    full.m_height = f32(gx::EFB_HEIGHT);
    adapter.setViewport(full);
    adapter.setOrthoView(0.0f, f32(gx::EFB_WIDTH), 0.0f, f32(gx::EFB_HEIGHT));
    adapter.setObjectMatrix(GFXAdapter::Matrix44::identity());
    // What an earlier draw may have left: a dim global colour, red fog,
    // texture-only stages, clamped coordinates.
    adapter.setGlobalColor(Color(1.0f, 0.5f, 0.5f, 0.5f));
    adapter.setFogColor(Color(1.0f, 1.0f, 0.0f, 0.0f));
    adapter.setTev(GFXAdapter_WII::TEV_T);
    adapter.setTextureAdressingMode(0, GFX_TEXADRESSMODE_CLAMP, GFX_TEXADRESSMODE_CLAMP);

    GFX_Vector4 gradient;
    adapter.setShaderForFont(1, 1, gradient, Color::black(), 1, Color::black());
    EXPECT_EQ(adapter.getGFXGlobalColor(), Color::white());
    EXPECT_EQ(adapter.m_useFog, 0);
    EXPECT_EQ(adapter.getCurrentTevType(), GFXAdapter_WII::TEV_TC);

    // The glyph page bound after the set-up repeats its coordinates.
    FontTestTexels page(255, 128, 255, 255);
    Texture texture(URI(Path("page.tga")));
    texture.m_adapterimplementationData = page.texels;
    gx::initTexObject(texture.m_TexObj, page.texels, sizeof(page.texels), 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Clamp,
                      gx::Wrap_Clamp, false);
    adapter.SetTexture(0, &texture, 1);
    EXPECT_EQ(texture.m_TexObj.wrapS, gx::Wrap_Repeat);
    EXPECT_EQ(texture.m_TexObj.wrapT, gx::Wrap_Repeat);

    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    adapter.setVertexFormat(7);
    adapter.setAlphaBlend(GFX_BLEND_COPY);
    adapter.finalizeTevSetting();
    gx::begin(gx::Primitive_Triangles, 3);
    const f32 corners[3][2] = {{-10.0f, -10.0f}, {650.0f, -10.0f}, {320.0f, 470.0f}};
    for (const auto& p : corners)
    {
        gx::vertexPosition(p[0], p[1]);
        gx::vertexColor(0x4080C0FFu);
        gx::vertexTexCoord(0.5f, 0.5f);
    }
    gx::end();
    const u32 pixel = gx::peekColor(320, 228);
    EXPECT_NEAR(f32(pixel >> 24), 64.0f, 2.0f);
    EXPECT_NEAR(f32((pixel >> 16) & 0xFF), 64.0f, 2.0f);
    EXPECT_NEAR(f32((pixel >> 8) & 0xFF), 192.0f, 2.0f);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    texture.m_adapterimplementationData = nullptr;
    adapter.SetTextureBind(0, nullptr, 1);
    adapter.UnlockRendering();
}

} // namespace
