// The platform-independent frame: a view's passes over its z-lists, its
// after-effects and 2D layers, the pass algorithms and the clear colours.

#include "core/Log.h"
#include "core/math/Mathf32.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/Camera.h"
#include "engine/display/FontText.h"
#include "engine/display/Primitives/MaskResolvePrimitive.h"
#include "engine/display/Texture.h"
#include "engine/display/View.h"
#include "engine/display/material/GFX_UVANIM.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

using SIMDSoftware::simd::loadXYZW;

namespace GFXDrawSteps
{
// Dereferences the singleton pointer unchecked, so the adapter has to exist before a pass
// algorithm runs.
GFXAdapter& gfx()
{
    return *GFXAdapter::getptr();
}

// Only records the two depth states in the adapter. The callers here follow it with depthSet or
// renderContext_Set, which takes the new state further.
void setContext(int test, int write)
{
    gfx().m_RContext_ZTEST = test;
    gfx().m_RContext_ZWRITE = write;
}

// Shared start of the light, refraction and fluid passes, with depth test and write both off. The
// base begin is called by its qualified name because the callers are themselves begin overrides: a
// plain algo.begin would dispatch back to them and recurse without end.
void lightingBegin(RenderPassAlgo& algo, const RenderPassContext& ctx)
{
    algo.RenderPassAlgo::begin(ctx, 0);
    setContext(0, 0);
    gfx().renderContext_Set();
}

// Tests depth without writing it. Both begin and unpause of the regular pass come through here, so
// the pass resumes after a light pass with the state it started with.
void regularDepth()
{
    setContext(1, 0);
    gfx().depthSet(1, 0, 4, gfx().m_RContext_ZBIAS, 0.0f);
}

// Describes a pass over the whole list, with no clear and no resolve; callers change the fields
// they need afterwards. The entry count is read now, so entries added later fall outside the
// range.
RenderPassContext makeContext(GFX_Zlist<GFXPrimitive>& list, const View& view, GFX_ZLIST_PASS_TYPE pass, u32 filter,
                              int reverse)
{
    RenderPassContext ctx;
    ctx.m_passRenderTargetSize = loadXYZW(view.m_viewport.m_width, view.m_viewport.m_height, 0.0f, 0.0f);
    ctx.m_zlist = &list;
    ctx.m_pass = pass;
    ctx.m_passFilterFlag = filter;
    ctx.m_beginPassIdx = 0;
    ctx.m_currentPassIdx = 0;
    ctx.m_endPassIdx = list.getNumberEntry();
    ctx.m_clear = 0;
    ctx.m_reverseOrder = reverse;
    ctx.m_resolveTarget = 0;
    return ctx;
}

// An unblurred buffer is the full one; otherwise bit 0 of the quality picks the variant, so
// quality 2 gives LIGHT_BFR_QRT_MOD_0 and quality 3 gives LIGHT_BFR_QRT_MOD_1.
eLightTexBuffer lightBufferType(int blur, u32 quality)
{
    if (!blur)
        return LIGHT_BFR_FULL;
    return (quality & 1u) ? LIGHT_BFR_QRT_MOD_1 : LIGHT_BFR_QRT_MOD_0;
}

// The debug copy of a pass is taken only when no object was chosen to be
// shown instead.
bool debugCopyWanted(const GFXAdapter& a, u32 pass)
{
    return a.m_debugZListPass == pass && !a.m_zlistPassObjRef[pass].isValid();
}
} // namespace GFXDrawSteps

// ---- pass algorithms

void GFXAdapter::ZPrepassRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXAdapter& a = GFXDrawSteps::gfx();
    RenderPassAlgo::begin(ctx, 0);
    a.setAlphaRef(255);
    a.setAlphaTest(1);
    GFXDrawSteps::setContext(1, 1);
    // Kept in the member as well as sent to depthSet, because the 3D and regular passes read the
    // member for their own bias. end() has to zero it or they would inherit this offset.
    a.m_RContext_ZBIAS = 0.0001f;
    a.depthSet(1, 1, 2, 0.0001f, 0.0f);
    // With the colour masks off the pass leaves depth behind and no colour. end() must switch them
    // on again before anything visible is drawn.
    a.colorMask(0, 0);
}

void GFXAdapter::ZPrepassRenderPassAlgo::end(const RenderPassContext& ctx, int flag)
{
    GFXAdapter& a = GFXDrawSteps::gfx();
    RenderPassAlgo::end(ctx, flag);
    a.setAlphaTest(0);
    a.setAlphaRef(1);
    GFXDrawSteps::setContext(1, 0);
    a.m_RContext_ZBIAS = 0.0f;
    a.depthSet(1, 0, 4, 0.0f, 0.0f);
    a.colorMask(1, 1);
}

// Writes depth as well as testing it. drawPrimitives runs this pass before the regular one, which
// only tests, so regular primitives are hidden by what is drawn here.
void GFXAdapter::ThreeDRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXAdapter& a = GFXDrawSteps::gfx();
    RenderPassAlgo::begin(ctx, 0);
    GFXDrawSteps::setContext(1, 1);
    a.depthSet(1, 1, 4, a.m_RContext_ZBIAS, 0.0f);
}

void GFXAdapter::RegularRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    RenderPassAlgo::begin(ctx, 0);
    GFXDrawSteps::regularDepth();
}

void GFXAdapter::RegularRenderPassAlgo::end(const RenderPassContext& ctx, int flag)
{
    RenderPassAlgo::end(ctx, flag);
    GFXDrawSteps::setContext(0, 0);
    GFXDrawSteps::gfx().depthSet(0, 0);
}

// Closes the pass through the base end, as a finished pass would be, so that the light passes can
// be drawn in the middle of it. unpause() is the counterpart that brings the regular depth state
// back.
void GFXAdapter::RegularRenderPassAlgo::pause(const RenderPassContext& ctx, int flag)
{
    RenderPassAlgo::end(ctx, flag);
    GFXDrawSteps::setContext(0, 0);
    GFXDrawSteps::gfx().renderContext_Set();
}

void GFXAdapter::RegularRenderPassAlgo::unpause(const RenderPassContext& ctx, int)
{
    RenderPassAlgo::unpause(ctx, 0);
    GFXDrawSteps::regularDepth();
}

void GFXAdapter::LightingRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXDrawSteps::lightingBegin(*this, ctx);
}

void GFXAdapter::RefractionRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXDrawSteps::lightingBegin(*this, ctx);
}

// Replaces the base end with nothing, so the resolve flag passed by drawRenderPass is not used
// here.
void GFXAdapter::RefractionRenderPassAlgo::end(const RenderPassContext&, int) {}

void GFXAdapter::FluidRenderPassAlgo::begin(const RenderPassContext& ctx, int)
{
    GFXDrawSteps::lightingBegin(*this, ctx);
    // Reset at the start of the pass so that a glow request from an earlier one does not carry
    // over.
    GFXDrawSteps::gfx().m_fluidSimuInfo.m_useGlow = 0;
}

void GFXAdapter::FluidRenderPassAlgo::end(const RenderPassContext& ctx, int flag)
{
    GFXAdapter& a = GFXDrawSteps::gfx();
    // The base end closes the fluid target first; only then is its buffer drawn as a 2D step,
    // between init2DRender and end2DRender.
    RenderPassAlgo::end(ctx, flag);
    a.init2DRender();
    a.drawFluidBuffer();
    a.end2DRender();
}

// ---- passes

void GFXAdapter::drawRenderPass(RenderPassContext& ctx)
{
    RenderPassAlgo* algo = getRenderPassAlgo(ctx.m_pass);
    if (!algo || !ctx.m_zlist)
        return;
    // begin and end run even when the range turns out empty or no primitive matches, so a pass
    // that only has to clear or resolve its target still does so.
    algo->begin(ctx, 0);
    const Camera* camera = View::m_currentView ? View::m_currentView->getCamera() : nullptr;
    const f32 cameraZ = camera ? camera->m_z : 0.0f;
    // Never past the list, whatever range the context was given.
    const u32 end = std::min(ctx.m_endPassIdx, ctx.m_zlist->getNumberEntry());
    const u32 begin = ctx.m_beginPassIdx;
    for (u32 step = begin; step < end; ++step)
    {
        // The reverse walk covers the same entries backwards: with begin 2 and end 5, steps 2, 3,
        // 4 visit entries 4, 3, 2.
        const u32 i = ctx.m_reverseOrder ? end - 1 - (step - begin) : step;
        // Published before the draw because a mask primitive hands this context on to
        // drawLightingPass, which splits the list at this index.
        ctx.m_currentPassIdx = i;
        const ZList_Node<GFXPrimitive>& node = ctx.m_zlist->getNodeAt(i);
        // Empty slots are skipped, as are primitives whose filter lacks the bit of this pass. One
        // list can therefore serve several passes.
        if (node.m_primitive && (node.m_primitive->m_filterFlag & ctx.m_passFilterFlag))
            drawZListNode(ctx, node, cameraZ);
    }
    algo->end(ctx, ctx.m_resolveTarget);
}

// Stores the node's depth before drawing, since applyAlphaFade reads it back during directDraw. A
// node at depth 3 seen from a camera at -10 gives a distance of 13.
void GFXAdapter::drawZListNode(const RenderPassContext& ctx, const ZList_Node<GFXPrimitive>& node, f32 cameraZ)
{
    m_currentDrawZWorld = node.m_depth;
    m_currentDrawZCam = node.m_depth - cameraZ;
    m_currentDrawZCamAbs = std::fabs(m_currentDrawZCam);
    node.m_primitive->directDraw(ctx, this);
}

// Interrupts the pass being drawn to render the light buffers a mask asks for, then resumes it.
// Front lights come from the entries after the mask, up to the next front mask; back lights come
// from the entries between the previous back mask and this one. It relies on the two light
// contexts that drawPrimitives prepares before the regular pass.
void GFXAdapter::drawLightingPass(const RenderPassContext& ctx, const MaskResolvePrimitive& mask)
{
    if (!m_LightingEnable)
        return;
    if (ctx.m_pass != GFX_ZLIST_PASS_REGULAR && ctx.m_pass != GFX_ZLIST_PASS_REFLECTION)
        return;
    if (!mask.m_resolveFrontLightBuffer && !mask.m_resolveBackLightBuffer)
        return;
    RenderPassAlgo* algo = getRenderPassAlgo(ctx.m_pass);
    beginGPUEvent("LightPass", 0);
    const u32 i = ctx.m_currentPassIdx;
    // The outer pass has to be paused before a nested drawRenderPass begins. From here on there
    // must be no early return, or unpause and endGPUEvent would be missed.
    algo->pause(ctx, ctx.m_resolveTarget);

    if (mask.m_resolveFrontLightBuffer)
    {
        RenderPassContext& front = m_frontLightRenderPass;
        front.m_clear = 1;
        front.m_clearColor = mask.m_clearFrontLight ? mask.m_clearFrontLightColor : m_frontLightClearColor;
        // The mask itself is left out and the end is exclusive. In a list of 12 entries with front
        // masks at 4 and 9, the first mask covers entries 5 to 8 and the second covers 10 and 11.
        front.m_beginPassIdx = i + 1;
        front.m_endPassIdx = ctx.m_endPassIdx;
        if (ctx.m_zlist)
        {
            const u32 count = std::min(ctx.m_endPassIdx, ctx.m_zlist->getNumberEntry());
            for (u32 j = i + 1; j < count; ++j)
            {
                // The type is checked before the cast, as only a mask resolver has the resolve
                // flags. Masks that resolve just the back lights do not end the range.
                const GFXPrimitive* p = ctx.m_zlist->getNodeAt(j).m_primitive;
                if (p && p->m_primType == GFXPrimitive::TYPE_MASKRESOLVER &&
                    static_cast<const MaskResolvePrimitive*>(p)->m_resolveFrontLightBuffer)
                {
                    front.m_endPassIdx = j;
                    break;
                }
            }
        }
        front.m_resolveTarget = 1;
        m_frontLightUseClearConstant = 0;
        // The buffer type is set before the pass is drawn, while the blur works on its result. The
        // debug copy comes last and so shows the blurred buffer.
        m_currentFrontLightBufferType = GFXDrawSteps::lightBufferType(mask.m_blurFrontLightBuffer, mask.m_blurQuality);
        drawRenderPass(front);
        if (mask.m_blurFrontLightBuffer)
            blurFrontLightBuffer(mask.m_blurQuality, mask.m_blurSize);
        if (GFXDrawSteps::debugCopyWanted(*this, GFX_ZLIST_PASS_FRONT_LIGHT))
            copyPassToDebugTexture(GFX_ZLIST_PASS_FRONT_LIGHT);
    }

    if (mask.m_resolveBackLightBuffer)
    {
        RenderPassContext& back = m_backLightRenderPass;
        // Blurring implies clearing: a blurred buffer is rebuilt from this mask's own range
        // instead of adding to the lights already there.
        const int c = mask.m_clearBackLight || mask.m_blurBackLightBuffer;
        // While the clear constant is in force the buffer is cleared in either case and only the
        // colour differs. The flag is dropped below, so later masks clear only when they ask for
        // it and otherwise add to the existing lights.
        if (m_backLightUseClearConstant)
        {
            back.m_clear = 1;
            back.m_clearColor = c ? mask.m_clearBackLightColor : m_backLightClearColor;
        }
        else
        {
            back.m_clear = c;
            back.m_clearColor = mask.m_clearBackLightColor;
        }
        // The start index is the one left by the previous back mask. With back masks at 4 and 9
        // the ranges are 0 to 3, then 4 to 8.
        back.m_endPassIdx = i;
        back.m_resolveTarget = 1;
        m_backLightUseClearConstant = 0;
        // Tests the type left by the previous mask, so it has to stay ahead of the assignment that
        // overwrites it.
        if (!mask.m_clearBackLight && m_currentBackLightBufferType != LIGHT_BFR_FULL)
            restoreBackLightBuffer();
        m_currentBackLightBufferType = GFXDrawSteps::lightBufferType(mask.m_blurBackLightBuffer, mask.m_blurQuality);
        drawRenderPass(back);
        if (mask.m_blurBackLightBuffer)
            blurBackLightBuffer(mask.m_blurQuality, mask.m_blurSize);
        // The next back mask starts from here, so lights already accumulated are not drawn twice.
        back.m_beginPassIdx = i;
        if (GFXDrawSteps::debugCopyWanted(*this, GFX_ZLIST_PASS_BACK_LIGHT))
            copyPassToDebugTexture(GFX_ZLIST_PASS_BACK_LIGHT);
    }

    algo->unpause(ctx, 0);
    endGPUEvent(0);
}

void GFXAdapter::setGFXPrimitiveParameters(const GFXPrimitiveParam* param, const RenderPassContext& ctx)
{
    // Only the pointer is kept, so the parameters must outlive the drawing that uses them. A null
    // param is not accepted.
    m_currentPrimitiveParam = param;
    setGlobalColor(param->m_colorFactor);
    setFogColor(param->m_colorFog);
    // The depth prepass and 2D always take static fog, which also spares them the visibility
    // computation on the bounding volume.
    if (ctx.m_pass == GFX_ZLIST_PASS_ZPREPASS || ctx.m_pass == GFX_ZLIST_PASS_2D)
    {
        setUseStaticfog(1);
        return;
    }
    setUseStaticfog(param->m_useStaticFog);
    if (!param->m_useStaticFog)
        m_fogManager.computeBVVisibility(param->m_BV);
}

// Returns an alpha between 0 and 1 from the distance to the camera. With near 10, far 20, density
// 1 and distance 15 the fraction is 0.5: the default mode gives 0.5, mode 1 gives exp(-2), about
// 0.135, and mode 2 gives exp(-4), about 0.018. Mode 3 ignores the distance and returns the
// clamped density.
f32 GFXAdapter::computeAlphaFadeFactor(f32 zCamAbs, f32 nearDist, f32 farDist, f32 density, int mode)
{
    // An empty or inverted range has no fade to apply.
    if (!(farDist > nearDist))
        return 1.0f;
    const f32 f = (zCamAbs - nearDist) / (farDist - nearDist);
    f32 a;
    switch (mode)
    {
    case 1:
        // A fraction of exactly 0 would divide by zero, so it yields 0 directly, the limit for a
        // positive density.
        a = f != 0.0f ? std::exp(-density / f) : 0.0f;
        break;
    case 2:
        a = f != 0.0f ? std::exp(-(density / f) * (density / f)) : 0.0f;
        break;
    case 3:
        a = density;
        break;
    default:
        a = f;
        break;
    }
    // Needed before the clamp, which would let a NaN through because its comparisons with NaN are
    // false.
    if (std::isnan(a))
        return 1.0f;
    return std::clamp(a, 0.0f, 1.0f);
}

void GFXAdapter::applyAlphaFade(f32 nearDist, f32 farDist, f32 density, int mode)
{
    // Scales the alpha already in the global colour instead of replacing it: 0.8 with a factor of
    // 0.5 passes on 0.4. The distance is the one drawZListNode stored for the current node.
    Color color = m_globalColor;
    color.m_a *= computeAlphaFadeFactor(m_currentDrawZCamAbs, nearDist, farDist, density, mode);
    setGlobalColor(color);
}

// ---- frame

void GFXAdapter::endDisplay()
{
    // Runs after the views are drawn. drawPrimitives leaves its lists filled, since drawAfterFX
    // still needs the refraction entries, and they are emptied here for the next frame.
    m_VertexBufferManager.DynamicRingVBendFrame();
    for (View* view : View::m_views)
    {
        if (!view || !view->m_isActive || view->m_type == viewType_Frustum || view->m_type == viewType_Count)
            continue;
        m_ZlistManager.resetAll(view->m_ZlistID);
    }
}

// The request with the highest reference depth wins, and on a tie the later one does: after calls
// at depths 5, 3 and 5 the third colour stands. The caller's alpha is not used.
void GFXAdapter::setClearColor(const Color& color, f32 refDepth)
{
    if (refDepth < m_clearRefDepth)
        return;
    m_clearRefDepth = refDepth;
    m_clearColor = Color(0.0f, color.m_r, color.m_g, color.m_b);
}

// Same contest as setClearColor but against its own reference depth, and the colour is stored
// whole.
void GFXAdapter::setFrontLightClearColor(const Color& color, f32 refDepth)
{
    if (refDepth < m_frontLightClearRefDepth)
        return;
    m_frontLightClearRefDepth = refDepth;
    m_frontLightClearColor = color;
}

void GFXAdapter::setBackLightClearColor(const Color& color, f32 refDepth)
{
    if (refDepth < m_backLightClearRefDepth)
        return;
    m_backLightClearRefDepth = refDepth;
    m_backLightClearColor = color;
}

// First step of the freeze: NONE becomes COPY_BACKBUFFER here, and drawPrimitives moves on to
// DRAW_IMPOSTOR once the picture is copied. Asking again while frozen changes nothing, so the copy
// is not retaken; unfreezing takes effect at once from any state.
void GFXAdapter::freezeMainDrawPass(View& view, int freeze)
{
    if (!freeze)
        view.m_freezeDrawPassCurrentState = DPFreeze_NONE;
    else if (view.m_freezeDrawPassCurrentState == DPFreeze_NONE)
        view.m_freezeDrawPassCurrentState = DPFreeze_COPY_BACKBUFFER;
}

void GFXAdapter::drawPrimitives(View& view)
{
    ZListViewNode* node = m_ZlistManager.getNodeAt(view.m_ZlistID);
    if (!node)
        return;
    // A frozen view leaves before beginDrawPrimitives, so none of its lists is sorted or drawn.
    if (view.m_freezeDrawPassCurrentState == DPFreeze_DRAW_IMPOSTOR)
    {
        drawFrozenView(view);
        return;
    }
    beginDrawPrimitives(view);
    if (m_renderOccluderMap > 1)
    {
        drawDebugPassTexture(Vec2d(0.0f, 0.0f), 0.0f);
        // beginDrawPrimitives has already run, so this early exit must still be paired with its
        // end.
        endDrawPrimitives(view);
        return;
    }
    // Sorting has to come before the passes, which address entries by index: the light ranges on
    // each side of a mask have a meaning only in sorted order.
    node->m_render3Dlist.sort();
    node->m_renderZlist.sort();

    GFX_Zlist<GFXPrimitive>& main = node->m_renderZlist;
    RenderPassContext zprepass =
        GFXDrawSteps::makeContext(main, view, GFX_ZLIST_PASS_ZPREPASS, 1u << GFX_ZLIST_PASS_ZPREPASS, 1);
    RenderPassContext threeD =
        GFXDrawSteps::makeContext(node->m_render3Dlist, view, GFX_ZLIST_PASS_3D, 1u << GFX_ZLIST_PASS_3D, 1);
    RenderPassContext regular =
        GFXDrawSteps::makeContext(main, view, GFX_ZLIST_PASS_REGULAR, 1u << GFX_ZLIST_PASS_REGULAR, 0);

    const View* current = View::m_currentView;
    // Reflection counts only if the current view's last reflection is as recent as this frame; an
    // older one is ignored.
    m_useReflection = current && current->m_reflectionParam.m_lastReflectionFrame >= m_frameCount ? 1 : 0;

    if (main.getPassFlag() & (1u << GFX_ZLIST_PASS_FLUID))
    {
        beginGPUEvent("Fluid Pass", 5);
        setOffscreenPassMode(1);
        // The shaders see an eighth of the screen on each side during the fluid pass, so 1280 x
        // 720 becomes 160 x 90. The full size and the normal pass mode must be back before the
        // next pass.
        updateShaderScreenDimension(m_screenWidth >> 3, m_screenHeight >> 3);
        RenderPassContext fluid = regular;
        fluid.m_pass = GFX_ZLIST_PASS_FLUID;
        fluid.m_passFilterFlag = 1u << GFX_ZLIST_PASS_FLUID;
        fluid.m_clear = 1;
        fluid.m_clearColor = Color::zero();
        fluid.m_resolveTarget = 1;
        drawRenderPass(fluid);
        updateShaderScreenDimension(m_screenWidth, m_screenHeight);
        setOffscreenPassMode(0);
        endGPUEvent(5);
    }

    // Templates for drawLightingPass, copied from the regular context so that they share its list
    // and target size. They must be ready before the regular pass, whose masks use them. Copying
    // also puts the back light start at 0 again for this view.
    m_frontLightRenderPass = regular;
    m_frontLightRenderPass.m_pass = GFX_ZLIST_PASS_FRONT_LIGHT;
    m_frontLightRenderPass.m_passFilterFlag = 1u << GFX_ZLIST_PASS_FRONT_LIGHT;
    m_frontLightRenderPass.m_reverseOrder = 1;
    m_backLightRenderPass = regular;
    m_backLightRenderPass.m_pass = GFX_ZLIST_PASS_BACK_LIGHT;
    m_backLightRenderPass.m_passFilterFlag = 1u << GFX_ZLIST_PASS_BACK_LIGHT;

    if (m_isUsingZPrepass)
    {
        setRenderProgress(20.0f);
        beginGPUEvent("ZPrePass", 2);
        drawRenderPass(zprepass);
        endGPUEvent(2);
        setRenderProgress(80.0f);
    }
    drawRenderPass(threeD);
    drawRenderPass(regular);

    // The frame that starts the freeze is drawn in full and copied afterwards, so the copy holds
    // both passes. The impostor replaces them from the next call on.
    if (view.m_freezeDrawPassCurrentState == DPFreeze_COPY_BACKBUFFER)
    {
        freezeCopyBackBuffer();
        view.m_freezeDrawPassCurrentState = DPFreeze_DRAW_IMPOSTOR;
    }
    DebugCopyZListPass();
    endDrawPrimitives(view);
}

void GFXAdapter::DebugCopyZListPass()
{
    switch (m_debugZListPass)
    {
    case GFX_ZLIST_PASS_FRONT_LIGHT:
    case GFX_ZLIST_PASS_BACK_LIGHT:
    case GFX_ZLIST_PASS_REFLECTION:
    case GFX_ZLIST_PASS_FLUID:
        // When an object was chosen for the pass, the copy is skipped to keep what the debug
        // texture holds; the texture is drawn in both cases.
        if (!m_zlistPassObjRef[m_debugZListPass].isValid())
            copyPassToDebugTexture(m_debugZListPass);
        drawDebugPassTexture(Vec2d(0.0f, 0.0f), 0.0f);
        break;
    default:
        break;
    }
}

void GFXAdapter::drawAfterFX(View& view)
{
    ZListViewNode* node = m_ZlistManager.getNodeAt(view.m_ZlistID);
    if (!node)
        return;
    setRenderProgress(95.0f);
    AFXPostProcess local;
    local.reset();
    GFX_Zlist<AFXPostProcess>& list = node->m_afterFxZlist;
    if (list.getNumberEntry() != 0)
    {
        // All the effects queued for the view are merged, in list order, into one set that is
        // drawn once.
        for (u32 i = 0; i < list.getNumberEntry(); ++i)
            if (const AFXPostProcess* fx = list.getNodeAt(i).m_primitive)
                local.mergePostProcess(*fx);
        if (local.m_refraction.m_use)
        {
            const GFX_ZLIST_PASS_TYPE saved = m_curPassType;
            GFX_Zlist<GFXPrimitive>& main = node->m_renderZlist;
            // The refraction buffer is rendered only if the main list holds a refracting
            // primitive. Otherwise the effect is switched off in the merged set, so the final draw
            // does not use a buffer this call never filled.
            if (main.getPassFlag() & (1u << GFX_ZLIST_PASS_REFRACTION))
            {
                RenderPassContext refraction =
                    GFXDrawSteps::makeContext(main, view, GFX_ZLIST_PASS_REFRACTION, 1u << GFX_ZLIST_PASS_REFRACTION, 0);
                refraction.m_passRenderTargetSize = loadXYZW(0.0f, 0.0f, 0.0f, 0.0f);
                refraction.m_clearColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
                refraction.m_clear = 1;
                refraction.m_resolveTarget = 1;
                drawRenderPass(refraction);
            }
            else
                local.m_refraction.m_use = 0;
            m_curPassType = saved;
        }
        // Recorded after the refraction test so that the stored copy has the same settings as the
        // one drawn.
        m_frameMergedPostProcess.push_back(local);
        drawAfterFXPostProcess(local);
    }
    list.reset();
    setRenderProgress(80.0f);
}

void GFXAdapter::draw2DPrimitives(View& view)
{
    // Checked here as well as in drawPrimitives2d so that the 2D state is not set up for a view
    // without lists.
    if (!m_ZlistManager.getNodeAt(view.m_ZlistID))
        return;
    beginGPUEvent("2D Primitives", 0);
    init2DRender();
    drawPrimitives2d(view);
    end2DRender();
    endGPUEvent(0);
}

void GFXAdapter::drawPrimitives2d(View& view)
{
    ZListViewNode* node = m_ZlistManager.getNodeAt(view.m_ZlistID);
    if (!node)
        return;
    const GFX_ZLIST_PASS_TYPE saved = m_curPassType;
    m_curPassType = GFX_ZLIST_PASS_2D;
    // Layers are drawn in array order and sorted one by one, so depth orders primitives inside a
    // layer but never across layers. Each layer is emptied after its draw, and a second call would
    // find nothing to draw.
    for (GFX_Zlist<GFXPrimitive>& layer : node->m_render2D)
    {
        layer.sort();
        const RenderPassContext ctx =
            GFXDrawSteps::makeContext(layer, view, GFX_ZLIST_PASS_2D, 1u << GFX_ZLIST_PASS_2D, 0);
        for (u32 i = 0; i < layer.getNumberEntry(); ++i)
            if (GFXPrimitive* prim = layer.getNodeAt(i).m_primitive)
                prim->directDraw(ctx, this);
        layer.reset();
    }
    m_curPassType = saved;
}

Vec2d GFXAdapter::getFramePixelsPerScreenUnit() const
{
    return Vec2d(1.0f, 1.0f);
}

// Gives the inverse of the camera's span for each axis: corners at -1 and 1 span 2 and give 0.5.
// The absolute value accepts flipped axes, and a span of zero gives 0 instead of infinity.
Vec2d GFXAdapter::get2DPixelSize(const View& view) const
{
    Vec2d span(1.0f, 1.0f);
    if (const Camera* camera = view.getCamera())
        span = Vec2d(std::fabs(camera->m_bottomRight.m_x - camera->m_topLeft.m_x),
                     std::fabs(camera->m_bottomRight.m_y - camera->m_topLeft.m_y));
    const Vec2d perUnit = getFramePixelsPerScreenUnit();
    const auto pixel = [](f32 frame, f32 part) { return frame > 0.0f && part > 0.0f ? 1.0f / (frame * part) : 0.0f; };
    return Vec2d(pixel(perUnit.m_x, span.m_x), pixel(perUnit.m_y, span.m_y));
}

void GFXAdapter::drawFontText(const vector<View*>& views, FontText* text, const ObjectRef& ref)
{
    if (!text)
        return;
    if (text->m_is2D)
    {
        // Set here, while the frame is being gathered, so the run re-meshes
        // (when it must) before any of its draws is recorded.
        Vec2d pixel(0.0f, 0.0f);
        // One text is shared by all the views, so it takes the largest pixel size among them on
        // each axis. Null views are skipped, and with no view the size stays 0.
        for (const View* view : views)
            if (view)
            {
                const Vec2d size = get2DPixelSize(*view);
                pixel.m_x = std::max(pixel.m_x, size.m_x);
                pixel.m_y = std::max(pixel.m_y, size.m_y);
            }
        text->setMinGlyphSize(pixel);
        AddPrimitiveInZList<4>(views, text, text->m_position.m_z, ref);
    }
    else
        AddPrimitiveInZList<0>(views, text, text->m_position.m_z, ref);
}

void GFXAdapter::updateCachedScaleValues(Texture* texture)
{
    if (!texture)
        return;
    // An empty side keeps its scale rather than becoming infinite.
    if (texture->m_sizeX)
        texture->m_texelScaling.m_x = 1.0f / f32(texture->m_sizeX);
    if (texture->m_sizeY)
        texture->m_texelScaling.m_y = 1.0f / f32(texture->m_sizeY);
}

void GFXAdapter::computeUVAnim(const GFX_UVANIM* anim, Matrix44& out)
{
    // Without an animation the caller's matrix is left as it was, not set to identity.
    if (!anim || anim->m_uvFlagAnim == 0)
        return;
    out.setIdentity();
    const u32 frame = m_frameCount;
    // Time since this animation was last advanced. It is 0 on a second call in the same frame, so
    // materials sharing one animation do not speed it up.
    const f32 dt = f32(frame - anim->m_lastAnimatedFrame) * m_logicDT;
    f32 c = 1.0f;
    f32 s = 0.0f;
    bool rotate = false;
    // A fixed angle is applied as it stands; neither the angle nor the position advances in this
    // mode.
    if (anim->m_uvFlagAnim & GFX_UVANIM::UVANIM_F_FIXED_ANGLE)
    {
        if (anim->m_currentangle != 0.0f)
        {
            CosSin_0_2pi_a(anim->m_currentangle, &c, &s);
            rotate = true;
        }
    }
    else
    {
        if (frame != anim->m_lastAnimatedFrame && (anim->m_uvFlagAnim & GFX_UVANIM::UVANIM_F_TRANS) && !m_paused)
            anim->m_pos = anim->m_pos + anim->m_speedTrans * dt;
        if (anim->m_uvFlagAnim & GFX_UVANIM::UVANIM_F_ROTATE)
        {
            if (!m_paused)
                anim->m_currentangle += dt * anim->m_speedRotate;
            CosSin_0_2pi_a(anim->m_currentangle, &c, &s);
            rotate = true;
        }
    }
    if (rotate)
    {
        out.m_lines[0] = loadXYZW(c, -s, 0.0f, 0.0f);
        out.m_lines[1] = loadXYZW(s, c, 0.0f, 0.0f);
    }
    for (u32 col = 0; col < 4; ++col)
    {
        out.m_lines[0].m_F[col] *= anim->m_scale.m_x;
        out.m_lines[1].m_F[col] *= anim->m_scale.m_y;
    }
    // Updated even while paused, so the paused time is not caught up in one jump afterwards.
    anim->m_lastAnimatedFrame = frame;

    // T(pos + pivot) x out x T(-pivot).
    Matrix44 pre;
    pre.setIdentity();
    pre.m_lines[3] = loadXYZW(anim->m_pos.m_x + anim->m_pivot.m_x, anim->m_pos.m_y + anim->m_pivot.m_y, 0.0f, 1.0f);
    Matrix44 post;
    post.setIdentity();
    post.m_lines[3] = loadXYZW(-anim->m_pivot.m_x, -anim->m_pivot.m_y, 0.0f, 1.0f);
    // The product goes through a temporary so that neither multiplication writes to one of its own
    // operands. Turning and scaling happen around the pivot, which is then moved by m_pos.
    Matrix44 tmp;
    tmp.mul44(pre, out);
    out.mul44(tmp, post);
}

} // namespace QAN
