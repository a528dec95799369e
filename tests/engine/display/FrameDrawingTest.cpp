/*
 * Checks what a frame draws and in which order, by comparing the text log of a recording adapter
 * with the expected device calls. Primitives go into the z-lists of a view's node, the draw calls
 * walk those lists pass by pass, and endDisplay empties them for the next frame. The main lists
 * keep their entries after drawing, so a test that draws twice calls endDisplay in between. The
 * number after a primitive's name in a log line is the pass it was drawn in.
 */
#include "core/object/ObjectRef.h"
#include "engine/display/Camera.h"
#include "engine/display/FontText.h"
#include "engine/display/Primitives/MaskResolvePrimitive.h"
#include "engine/display/View.h"
#include "tests/engine/display/RecordingGFXAdapter.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using DisplayTest::RecordingGFXAdapter;
using DisplayTest::RecordingPrimitive;
using Log = std::vector<std::string>;

// A filter flag holds one bit per pass type, so this is bit 2, value 4.
constexpr u32 kRegular = 1u << GFX_ZLIST_PASS_REGULAR;

// One camera view of 810 x 456 with its z-list node, current and active.
class FrameDrawing : public ::testing::Test
{
protected:
    // The node is looked up by the id given to the view just before, so the z-list view has to be
    // created first. Tests keep this pointer to look into the lists directly.
    void SetUp() override
    {
        gfx.setResolution(810, 456);
        view = View::createView("main", 0, 1);
        view->createCamera();
        view->m_isActive = 1;
        view->setViewport(0, 0, 810, 456, 0.0f, 1.0f);
        view->setZlistID(gfx.m_ZlistManager.createZListView());
        view->setCurrentView();
        node = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID);
    }
    // Views are static and would otherwise stay for the next test, with a z-list id that belongs
    // to this test's adapter.
    void TearDown() override
    {
        View::deleteAll();
        View::m_currentView = nullptr;
    }
    // List 0 is the main z-list; the tests below use 3 for after-effects and 4 for the 2D layers.
    // The view's z-list id decides which node receives the entry.
    void add(GFXPrimitive& prim, f32 depth) { AddPrimitiveInZList<0>(*view, &prim, depth, ObjectRef()); }
    // Starts from an empty log, so the result holds this draw alone. It does not call endDisplay,
    // which leaves the lists filled for checks made after drawing.
    Log drawOnce()
    {
        gfx.m_log.clear();
        gfx.beginViewDisplay();
        gfx.drawPrimitives(*view);
        return gfx.m_log;
    }

    RecordingGFXAdapter gfx;
    View* view = nullptr;
    ZListViewNode* node = nullptr;
};

TEST_F(FrameDrawing, PassOrderWithAndWithoutZPrepass)
{
    // Bits 0 to 4 and 8. The wall has the 3D bit too, but the 3D pass reads its own list, so the
    // wall shows up in the regular pass and, when enabled, the z-prepass. Its light bits have no
    // effect without a mask.
    RecordingPrimitive wall("wall", 0x11F);
    RecordingPrimitive body("body", 1u << GFX_ZLIST_PASS_3D);
    const Log threeDThenRegular = {
        "beginDraw", "pass+ 1", "depth 11 f4 b0", "draw body 1", "pass+ 2", "depth 10 f4 b0", "draw wall 2",
        "depth 00", "endDraw",
    };
    // The prepass comes first and draws the wall with colour writes off and a small depth bias.
    // The body lacks bit 0 and is left out of it. What follows equals the order without a prepass.
    const Log prepassFirst = {
        "beginDraw", "progress 20", "event ZPrePass 2", "pass+ 0", "alphaRef 255", "alphaTest 1",
        "depth 11 f2 b0.0001", "colorMask 00", "draw wall 0", "alphaTest 0", "alphaRef 1", "depth 10 f4 b0",
        "colorMask 11", "endEvent 2", "progress 80", "pass+ 1", "depth 11 f4 b0", "draw body 1", "pass+ 2",
        "depth 10 f4 b0", "draw wall 2", "depth 00", "endDraw",
    };
    for (int prepass : {0, 1})
    {
        gfx.m_isUsingZPrepass = prepass;
        add(wall, 1.0f);
        // Added straight to the 3D list, since add() fills the main one.
        node->m_render3Dlist.add(&body, 2.0f, body.m_filterFlag);
        EXPECT_EQ(drawOnce(), prepass ? prepassFirst : threeDThenRegular) << "z-prepass " << prepass;
        // Without this the second round would find the wall and the body twice.
        gfx.endDisplay();
    }
}

TEST_F(FrameDrawing, FluidPassOnlyWithAFluidPrimitive)
{
    RecordingPrimitive plain("plain", kRegular);
    add(plain, 1.0f);
    Log log = drawOnce();
    for (const std::string& line : log)
        EXPECT_EQ(line.find("screen"), std::string::npos) << line;
    gfx.endDisplay();

    RecordingPrimitive fluid("fluid", 1u << GFX_ZLIST_PASS_FLUID);
    add(plain, 1.0f);
    add(fluid, 2.0f);
    log = drawOnce();
    // The fluid is drawn offscreen at an eighth of the resolution, 810 / 8 = 101 and 456 / 8 = 57,
    // then put on the restored full-size screen. The plain primitive sits in the same list but
    // lacks bit 9, so it is not drawn here.
    const Log fluidPass = {
        "beginDraw", "event Fluid Pass 5", "offscreen 1", "screen 101x57", "pass+ 9", "clear 1 0 0 0 0", "depth 00 b0",
        "draw fluid 9", "pass- 9", "init2D", "drawFluidBuffer", "end2D", "screen 810x456", "offscreen 0", "endEvent 5",
    };
    // Guards the range below, which compares just the start of the log.
    ASSERT_GE(log.size(), fluidPass.size());
    EXPECT_EQ(Log(log.begin(), log.begin() + fluidPass.size()), fluidPass);
}

// Sorted by depth, the list is p0, m1, p2, m3, p4 at indices 0 to 4. A mask met in the regular
// pass interrupts it: the front light pass takes what follows up to the next mask, the back light
// pass what lies between the previous mask and this one. Then the regular pass goes on behind the
// mask.
TEST_F(FrameDrawing, TwoMasksShareOutTheLightPasses)
{
    const u32 lights = kRegular | (1u << GFX_ZLIST_PASS_FRONT_LIGHT) | (1u << GFX_ZLIST_PASS_BACK_LIGHT);
    RecordingPrimitive p0("p0", lights), p2("p2", lights), p4("p4", lights);
    MaskResolvePrimitive m1, m3;
    for (MaskResolvePrimitive* m : {&m1, &m3})
    {
        // The masks carry the regular bit alone, so the regular pass meets them while the light
        // passes skip them.
        m->m_filterFlag = kRegular;
        m->m_resolveFrontLightBuffer = 1;
        m->m_resolveBackLightBuffer = 1;
    }
    m1.m_blurFrontLightBuffer = 1;
    // Quality and size are shared by both blurs, hence the same 3 and 8 in blurFront and blurBack.
    m1.m_blurQuality = 3;
    m1.m_blurSize = 8;
    m1.m_blurBackLightBuffer = 1;
    m1.m_clearBackLightColor = Color(1.0f, 0.25f, 0.25f, 0.25f);
    add(p0, 0.0f);
    add(m1, 1.0f);
    add(p2, 2.0f);
    add(m3, 3.0f);
    add(p4, 4.0f);

    const Log expected = {
        "beginDraw", "pass+ 1", "depth 11 f4 b0", "pass+ 2", "depth 10 f4 b0", "draw p0 2",
        // First mask: pause, front light over [2, 3) (stops at the next mask),
        // back light over [0, 1).
        "event LightPass 0", "depth 00 b0", "pass+ 3", "clear 1 0.5 0.5 0.5 1", "depth 00 b0", "draw p2 3", "pass- 3",
        "blurFront 3 8", "pass+ 4", "clear 1 0.25 0.25 0.25 1", "depth 00 b0", "draw p0 4", "pass- 4",
        "blurBack 3 8", "pass+ 2",
        "depth 10 f4 b0", "endEvent 0", "draw p2 2",
        // Second mask: front light over [4, 5), back light from the first
        // mask's index over [1, 3), no clear, restoring the blurred buffer.
        "event LightPass 0", "depth 00 b0", "pass+ 3", "clear 1 0.5 0.5 0.5 1", "depth 00 b0", "draw p4 3", "pass- 3",
        "restoreBack", "pass+ 4", "depth 00 b0", "draw p2 4", "pass- 4", "pass+ 2", "depth 10 f4 b0", "endEvent 0",
        "draw p4 2", "depth 00", "endDraw",
    };
    gfx.beginDisplay();
    EXPECT_EQ(drawOnce(), expected);
    EXPECT_EQ(gfx.m_currentFrontLightBufferType, LIGHT_BFR_FULL);
    // beginDisplay sets this to 1; having drawn a front light pass turns it to 0.
    EXPECT_EQ(gfx.m_frontLightUseClearConstant, 0);
    // The index of the second mask, where the back light range of a further mask would begin.
    EXPECT_EQ(gfx.m_backLightRenderPass.m_beginPassIdx, 3u);
}

TEST_F(FrameDrawing, FrozenViewIsDrawnOnceThenShownFromItsCopy)
{
    RecordingPrimitive plain("plain", kRegular);
    gfx.freezeMainDrawPass(*view, 1);
    add(plain, 1.0f);
    const Log first = drawOnce();
    ASSERT_GE(first.size(), 2u);
    // The copy is taken after the scene is drawn, just before the closing log line.
    EXPECT_EQ(first[first.size() - 2], "freezeCopy");
    EXPECT_EQ(view->m_freezeDrawPassCurrentState, DPFreeze_DRAW_IMPOSTOR);
    gfx.endDisplay();

    // The list is filled again, so the short log comes from the freeze and not from an empty list.
    add(plain, 1.0f);
    EXPECT_EQ(drawOnce(), Log{"drawFrozen"});
    // A repeated request keeps the existing copy instead of starting over with a new draw.
    gfx.freezeMainDrawPass(*view, 1);
    EXPECT_EQ(view->m_freezeDrawPassCurrentState, DPFreeze_DRAW_IMPOSTOR);
    gfx.freezeMainDrawPass(*view, 0);
    EXPECT_EQ(view->m_freezeDrawPassCurrentState, DPFreeze_NONE);
}

TEST_F(FrameDrawing, RefractionWithoutARefractionPrimitiveIsOffForThatFrame)
{
    AFXPostProcess fx;
    fx.reset();
    fx.m_refraction.m_use = 1;
    fx.setFadeFactor(1.0f);
    RecordingPrimitive refracting("glass", 1u << GFX_ZLIST_PASS_REFRACTION);

    // The round without a primitive comes first, so the second also shows that switching
    // refraction off does not last.
    for (bool withPrimitive : {false, true})
    {
        gfx.m_log.clear();
        AddPrimitiveInZList<3>(*view, &fx, 0.0f, ObjectRef());
        if (withPrimitive)
            add(refracting, 1.0f);
        gfx.drawAfterFX(*view);
        const Log expected =
            withPrimitive ? Log{"progress 95", "pass+ 6", "clear 1 0.5 0.5 0.5 0.5", "depth 00 b0", "draw glass 6",
                                "afterFX refraction 1", "progress 80"}
                          : Log{"progress 95", "afterFX refraction 0", "progress 80"};
        EXPECT_EQ(gfx.m_log, expected) << "with primitive " << withPrimitive;
        // drawAfterFX empties its own list, before endDisplay is called.
        EXPECT_EQ(node->m_afterFxZlist.getNumberEntry(), 0u);
        EXPECT_EQ(gfx.m_curPassType, GFX_ZLIST_PASS_REGULAR);
        gfx.endDisplay();
    }
    // The effect object keeps its setting; refraction was off just for the one draw.
    EXPECT_EQ(fx.m_refraction.m_use, 1);
}

// The whole part of the depth picks the layer and the depth sorts within it. 3.7 and 3.2 share
// layer 3, where 3.2 is drawn first although it was added later; -2 falls into a lower layer and
// precedes both.
TEST_F(FrameDrawing, LayersAreDrawnInOrderAndEmptied)
{
    RecordingPrimitive back("back", 0), front("front", 0), late("late", 0);
    AddPrimitiveInZList<4>(*view, &front, 3.7f, ObjectRef());
    AddPrimitiveInZList<4>(*view, &late, 3.2f, ObjectRef());
    AddPrimitiveInZList<4>(*view, &back, -2.0f, ObjectRef());
    gfx.draw2DPrimitives(*view);
    const Log expected = {"event 2D Primitives 0", "init2D", "draw back 5", "draw late 5", "draw front 5", "end2D",
                          "endEvent 0"};
    EXPECT_EQ(gfx.m_log, expected);
    for (const auto& layer : node->m_render2D)
        EXPECT_EQ(layer.getNumberEntry(), 0u);
    EXPECT_EQ(gfx.m_curPassType, GFX_ZLIST_PASS_REGULAR);
}

TEST_F(FrameDrawing, ViewWithoutANodeDrawsNothing)
{
    RecordingPrimitive plain("plain", kRegular);
    add(plain, 1.0f);
    // From here the view has no node: the second add is dropped, and the draw calls return before
    // their first log entry. The node keeps the one entry added earlier.
    view->setZlistID(View::NoZList);
    add(plain, 2.0f);
    gfx.drawPrimitives(*view);
    gfx.drawAfterFX(*view);
    gfx.draw2DPrimitives(*view);
    EXPECT_TRUE(gfx.m_log.empty());
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 1u);
}

TEST_F(FrameDrawing, EndDisplayEmptiesDrawnViewsOnly)
{
    View* frustum = View::createView("probe", 0, 0);
    // A view with a target frustum is not drawn by this path, so endDisplay leaves its entries
    // alone even though it is active.
    frustum->setTargetFrustum(FrustumDesc());
    frustum->m_isActive = 1;
    frustum->setZlistID(gfx.m_ZlistManager.createZListView());
    RecordingPrimitive plain("plain", kRegular);
    add(plain, 1.0f);
    AddPrimitiveInZList<0>(*frustum, &plain, 1.0f, ObjectRef());
    const u32 reserved = node->m_renderZlist.getReserved();
    gfx.endDisplay();
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 0u);
    EXPECT_EQ(node->m_renderZlist.getPassFlag(), 0u);
    // Emptying keeps the reserved space, so the next frame can fill the list without allocating
    // again.
    EXPECT_EQ(node->m_renderZlist.getReserved(), reserved);
    EXPECT_EQ(gfx.m_ZlistManager.getNodeAt(frustum->m_ZlistID)->m_renderZlist.getNumberEntry(), 1u);
}

// The colour with the greatest depth wins whichever call comes first; both orders are tried.
TEST_F(FrameDrawing, ClearColoursByPriorityDepth)
{
    const Color low(1.0f, 0.1f, 0.2f, 0.3f);
    const Color high(0.5f, 0.7f, 0.8f, 0.9f);
    for (bool highFirst : {false, true})
    {
        gfx.beginDisplay();
        gfx.setClearColor(highFirst ? high : low, highFirst ? 5.0f : 1.0f);
        gfx.setClearColor(highFirst ? low : high, highFirst ? 1.0f : 5.0f);
        // The screen clear colour is stored with alpha 0 whatever was passed in, while the light
        // colours keep their alpha.
        EXPECT_EQ(gfx.m_clearColor, Color(0.0f, 0.7f, 0.8f, 0.9f)) << "high first " << highFirst;
        gfx.setBackLightClearColor(highFirst ? high : low, highFirst ? 5.0f : 1.0f);
        gfx.setBackLightClearColor(highFirst ? low : high, highFirst ? 1.0f : 5.0f);
        EXPECT_EQ(gfx.m_backLightClearColor, high);
    }
    // At an equal depth the later call wins: 5 replaces the 5 left by the loop.
    gfx.setClearColor(low, 5.0f);
    EXPECT_EQ(gfx.m_clearColor, Color(0.0f, 0.1f, 0.2f, 0.3f));
    gfx.setFrontLightClearColor(low, 0.0f);
    EXPECT_EQ(gfx.m_frontLightClearColor, low);

    gfx.beginDisplay();
    EXPECT_EQ(gfx.m_clearColor, gfx.m_defaultClearColor);
    EXPECT_EQ(gfx.m_frontLightClearColor, gfx.m_defaultFrontLightClearColor);
    EXPECT_EQ(gfx.m_backLightClearColor, gfx.m_defaultBackLightClearColor);
}

// Draws nothing, as the test just looks at which list the text lands in.
class TestText : public FontText
{
public:
    void directDraw(const RenderPassContext&, GFXAdapter*) override {}
};

// The text's z serves as its depth: 6.5 picks layer 6 and is stored unrounded. The same object may
// be in both lists at once.
TEST_F(FrameDrawing, FontTextGoesTo2DOrMainByItsFlag)
{
    TestText text;
    text.m_position = Vec3d(0.0f, 0.0f, 6.5f);
    vector<View*> views;
    views.push_back(view);
    text.m_is2D = 1;
    gfx.drawFontText(views, &text, ObjectRef());
    text.m_is2D = 0;
    gfx.drawFontText(views, &text, ObjectRef());
    EXPECT_EQ(node->m_render2D[6].getNumberEntry(), 1u);
    EXPECT_EQ(node->m_render2D[6].getNodeAt(0).m_depth, 6.5f);
    ASSERT_EQ(node->m_renderZlist.getNumberEntry(), 1u);
    EXPECT_EQ(node->m_renderZlist.getNodeAt(0).m_primitive, &text);
}

} // namespace
