/*
 * Turns the engine's camera, viewport, blend, depth and matrix settings into graphics library
 * calls, and keeps the values that later calls need. A camera or orthographic view has to be set
 * before object matrices, because each object matrix is multiplied by the view in force when it is
 * loaded. The depth setters each change one field and then send the whole depth state again. Blend
 * mode, fog colour and texture matrices are also recorded here for finalizeTevSetting, so they
 * must be set before it runs.
 */
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"

#include "core/math/vec3d.h"
#include "engine/display/Camera.h"

namespace QAN
{

namespace gfxwii_state
{

// Mirror bits of a camera's flag.
constexpr u32 MirrorX = 1u << 0;
constexpr u32 MirrorY = 1u << 1;

// Matrix modes that only the shader path reads: view, projection, texture
// and the shader's own world-view-projection.
bool ignoredMatrixMode(int mode) { return mode == 0 || mode == 1 || mode == 2 || mode == 6; }

struct BlendSetup
{
    gx::BlendMode mode;
    gx::BlendFactor src;
    gx::BlendFactor dst;
};

// Blend of each engine mode (GFX_BLEND_COPY is handled apart). Modes without
// an equation of their own still get a defined one, so that the previous
// draw's blending never stays in force: unknown and set-to-colour blend by
// alpha, subtract-alpha takes the destination minus the source, screen adds
// the source scaled by what the destination leaves of white.
BlendSetup blendSetup(GFX_BLENDMODE mode)
{
    using namespace gx;
    switch (mode)
    {
    case GFX_BLEND_ALPHAPREMULT: return {Blend_Blend, Factor_One, Factor_InvSrcAlpha};
    case GFX_BLEND_ALPHADEST: return {Blend_Blend, Factor_DstAlpha, Factor_InvDstAlpha};
    case GFX_BLEND_ALPHADESTPREMULT: return {Blend_Blend, Factor_DstAlpha, Factor_One};
    case GFX_BLEND_ADD: return {Blend_Blend, Factor_One, Factor_One};
    case GFX_BLEND_ADDALPHA: return {Blend_Blend, Factor_SrcAlpha, Factor_One};
    case GFX_BLEND_SUBALPHA: return {Blend_Subtract, Factor_One, Factor_One};
    // Darkens in proportion rather than subtracting: source 0.25 over destination 0.8 gives 0.8 x
    // 0.75 = 0.6.
    case GFX_BLEND_SUB: return {Blend_Blend, Factor_Zero, Factor_InvSrcColor};
    case GFX_BLEND_MUL: return {Blend_Blend, Factor_Zero, Factor_SrcColor};
    case GFX_BLEND_ALPHAMUL: return {Blend_Blend, Factor_Zero, Factor_SrcAlpha};
    case GFX_BLEND_IALPHAMUL: return {Blend_Blend, Factor_Zero, Factor_InvSrcAlpha};
    case GFX_BLEND_IALPHA: return {Blend_Blend, Factor_InvSrcAlpha, Factor_SrcAlpha};
    case GFX_BLEND_IALPHAPREMULT: return {Blend_Blend, Factor_One, Factor_SrcAlpha};
    case GFX_BLEND_IALPHADEST: return {Blend_Blend, Factor_InvDstAlpha, Factor_DstAlpha};
    case GFX_BLEND_IALPHADESTPREMULT: return {Blend_Blend, Factor_InvDstAlpha, Factor_One};
    // Both terms are source x destination, so the sum is twice the product and a source of 0.5
    // leaves the destination unchanged.
    case GFX_BLEND_MUL2X: return {Blend_Blend, Factor_DstColor, Factor_SrcColor};
    case GFX_BLEND_ALPHATOCOLOR: return {Blend_Blend, Factor_DstAlpha, Factor_Zero};
    case GFX_BLEND_IALPHATOCOLOR: return {Blend_Blend, Factor_InvDstAlpha, Factor_Zero};
    case GFX_BLEND_SCREEN: return {Blend_Blend, Factor_One, Factor_InvSrcColor};
    case GFX_BLEND_ALPHA:
    default: return {Blend_Blend, Factor_SrcAlpha, Factor_InvSrcAlpha};
    }
}

void negateRow(GFXAdapter::Matrix44& m, u32 row)
{
    for (f32& v : m.m_lines[row].m_F)
        v = -v;
}
} // namespace gfxwii_state

void GFXAdapter_WII::MATRIXconvert4x4TOWii(const Matrix44& in, f32 (&out)[3][4])
{
    for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c)
            out[r][c] = in.m_lines[c].m_F[r];
}

void GFXAdapter_WII::MATRIXconvert4x4TOWii(const Matrix44& in, f32 (&out)[4][4])
{
    // Keeps the fourth row, which a perspective projection needs for its divide.
    for (u32 r = 0; r < 4; ++r)
        for (u32 c = 0; c < 4; ++c)
            out[r][c] = in.m_lines[c].m_F[r];
}

void GFXAdapter_WII::setCamera(Camera* camera)
{
    if (!camera)
        return;
    GFXAdapter::setCamera(camera);
    // With the world at identity, the combined matrix used for the frustum below is view x
    // projection alone, so the planes come out in world space.
    m_worldViewProj.setWorld(Matrix44::identity());

    const Vec3d eye(camera->m_x, camera->m_y, camera->m_z);
    const Vec3d at = eye + camera->m_lookAtDir;
    Matrix44 view;
    GFX_computeMatrixLookAtRH(&view, &eye, &at, &camera->m_upDir);
    if (camera->m_flag & gfxwii_state::MirrorX)
    {
        gfxwii_state::negateRow(view, 0);
        view.m_lines[3].m_x = -view.m_lines[3].m_x;
    }
    if (camera->m_flag & gfxwii_state::MirrorY)
    {
        gfxwii_state::negateRow(view, 1);
        view.m_lines[3].m_y = -view.m_lines[3].m_y;
    }
    m_worldViewProj.setView(view);

    Matrix44 proj;
    GFX_computeMatrixPerspectiveFovRH(&proj, camera->m_focale, camera->m_screen_ratio, camera->m_near, camera->m_far);
    // The stored projection keeps the engine's depth range, and the frustum planes are taken from
    // it; only the local copy below is changed for the library.
    m_worldViewProj.setProj(proj);
    updateCameraFrustumPlanes(camera);

    // The library maps z / w from -1 (near) to 0 (far); the engine's
    // projection maps to [0, 1]. Dividing the depth offset by far gives the
    // library's depth scale.
    f32 gxProj[4][4];
    MATRIXconvert4x4TOWii(proj, gxProj);
    // With near 1 and far 101 the offset is -1.01 and the scale becomes -0.01: z = -1 gives (0.01
    // - 1.01) / 1 = -1, and z = -101 gives (1.01 - 1.01) / 101 = 0. A far of 0 skips the division.
    if (camera->m_far != 0.0f)
        gxProj[2][2] = gxProj[2][3] / camera->m_far;
    gx::setProjection(gxProj, gx::Projection_Perspective);
}

void GFXAdapter_WII::updateCameraFrustumPlanes(Camera* camera)
{
    extractFrustumPlanes(m_worldViewProj.getWorldViewProj(), camera);
}

void GFXAdapter_WII::setOrthoView(f32 left, f32 right, f32 bottom, f32 top)
{
    // Only the projection is sent to the library here. The position matrix already loaded stays
    // until the next object matrix or beginQuadVertices.
    m_worldViewProj.setWorld(Matrix44::identity());
    m_worldViewProj.setView(Matrix44::identity());
    m_worldViewProj.setProjOrtho(left, right, bottom, top);
    f32 gxProj[4][4];
    MATRIXconvert4x4TOWii(m_worldViewProj.getProj(), gxProj);
    // Depth [-1, 1] lands in the library's [-1, 0].
    gxProj[2][3] = -gxProj[2][3];
    gx::setProjection(gxProj, gx::Projection_Orthographic);
}

void GFXAdapter_WII::setViewport(GFX_Viewport& viewport)
{
    // The disc-error thread rescales the frame buffer for its message under
    // the rendering lock: the scale is read under it too.
    LockRendering();
    const f32 sx = mf32_EFBScale[0];
    const f32 sy = mf32_EFBScale[1];
    m_CurrentViewport.m_x = sx * viewport.m_x;
    m_CurrentViewport.m_y = sy * viewport.m_y + (FakeAAFlag == 1 ? 0.5f : 0.0f);
    // The incoming m_width and m_height hold the right and bottom edges, while the stored viewport
    // holds true sizes. With a scale of 0.5, top 40 and bottom 440 give a height of 200.
    m_CurrentViewport.m_width = sx * (viewport.m_width - viewport.m_x);
    m_CurrentViewport.m_height = sy * (viewport.m_height - viewport.m_y);
    const GFX_Viewport& v = m_CurrentViewport;
    if (Rmode && Rmode->fieldRendering)
        gx::setViewportJitter(v.m_x, v.m_y, v.m_width, v.m_height, -1.0f, 1.0f, vi::getNextField());
    else
        gx::setViewport(v.m_x, v.m_y, v.m_width, v.m_height, -1.0f, 1.0f);
    // Conversion to u32 truncates, so the half-line offset does not reach the scissor: a y of 20.5
    // starts it at 20.
    gx::setScissor(u32(v.m_x), u32(v.m_y), u32(v.m_width), u32(v.m_height));
    // The lock is held until the library has the scaled values. An early return added above would
    // have to release it.
    UnlockRendering();
}

// Inverse of setViewport: m_width and m_height come back as right and bottom edges, so the result
// can be handed straight back to restore the viewport. Both scales must be non-zero.
void GFXAdapter_WII::getViewport(GFX_Viewport& viewport)
{
    const f32 sx = mf32_EFBScale[0];
    const f32 sy = mf32_EFBScale[1];
    // The half-line jitter was added in pixels: it comes off before scaling
    // back, or a scaled viewport would not read back as it was set.
    const f32 y = m_CurrentViewport.m_y - (FakeAAFlag == 1 ? 0.5f : 0.0f);
    viewport.m_x = m_CurrentViewport.m_x / sx;
    viewport.m_y = y / sy;
    viewport.m_width = viewport.m_x + m_CurrentViewport.m_width / sx;
    viewport.m_height = viewport.m_y + m_CurrentViewport.m_height / sy;
}

void GFXAdapter_WII::setupViewport(GFX_RECT* rect)
{
    if (!rect)
        return;
    GFX_Viewport viewport;
    viewport.m_x = f32(rect->left);
    viewport.m_y = f32(rect->top);
    // Right and bottom pass through as edges because setViewport does the subtraction; taking left
    // off here would count it twice.
    viewport.m_width = f32(rect->right);
    viewport.m_height = f32(rect->bottom);
    setViewport(viewport);
}

void GFXAdapter_WII::setScissorRect(GFX_RECT* rect)
{
    // No rectangle means the scissor returns to the whole viewport, whose stored values are
    // already scaled.
    if (!rect)
    {
        const GFX_Viewport& v = m_CurrentViewport;
        gx::setScissor(u32(v.m_x), u32(v.m_y), u32(v.m_width), u32(v.m_height));
        return;
    }
    const f32 sx = mf32_EFBScale[0];
    const f32 sy = mf32_EFBScale[1];
    // The library takes an origin and a size, so the edges are subtracted. Left and top must not
    // be negative and the edges must be in order, since a negative float has no defined conversion
    // to u32.
    gx::setScissor(u32(f32(rect->left) * sx), u32(f32(rect->top) * sy), u32(f32(rect->right - rect->left) * sx),
                   u32(f32(rect->bottom - rect->top) * sy));
}

// Lists the modes whose own entry in blendSetup has a source-alpha factor, and has to be kept in
// step with it: finalizeTevSetting brings in a separate alpha image only when this answers true.
bool GFXAdapter_WII::useSrcAlphaForBlend(GFX_BLENDMODE mode)
{
    switch (mode)
    {
    case GFX_BLEND_ALPHA:
    case GFX_BLEND_ALPHAPREMULT:
    case GFX_BLEND_ADDALPHA:
    case GFX_BLEND_ALPHAMUL:
    case GFX_BLEND_IALPHAMUL:
    case GFX_BLEND_IALPHA:
    case GFX_BLEND_IALPHAPREMULT: return true;
    default: return false;
    }
}

void GFXAdapter_WII::setAlphaBlend(GFX_BLENDMODE mode)
{
    mu_CurrentBlendingMode = mode;
    // Poke state governs writes the CPU makes directly to the frame buffer, not drawn primitives.
    gx::pokeBlendMode(gx::Blend_None, gx::Factor_Zero, gx::Factor_One, gx::Logic_Set);
    gx::setZCompareBeforeTexture(false);
    // Lets every pixel through, so a caller that wants an alpha test must set it after this call.
    gx::setAlphaCompare(gx::Compare_Always, 0, gx::AlphaOp_Or, gx::Compare_Always, 0);
    if (mode == GFX_BLEND_COPY)
    {
        // With no pixel rejected by alpha, depth can be tested first, sparing hidden pixels their
        // texturing. If an alpha test is turned on afterwards, this has to go back to false, or
        // rejected pixels would still write depth.
        gx::setZCompareBeforeTexture(true);
        gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Clear);
        return;
    }
    const gfxwii_state::BlendSetup setup = gfxwii_state::blendSetup(mode);
    gx::setBlendMode(setup.mode, setup.src, setup.dst, gx::Logic_Clear);
}

void GFXAdapter_WII::setCullMode(GFX_CULLMODE mode)
{
    // Values other than 0, 1 and 2 leave the previous culling in force.
    switch (int(mode))
    {
    case 0: gx::setCullMode(gx::Cull_None); break;
    case 1: gx::setCullMode(gx::Cull_Back); break;
    case 2: gx::setCullMode(gx::Cull_Front); break;
    default: break;
    }
}

// The library takes test, compare and write together, so changing one means sending all three from
// the stored fields.
void GFXAdapter_WII::setZMode() { gx::setZMode(m_zTest != 0, m_zFuncComp, m_zWrite != 0); }

void GFXAdapter_WII::depthMask(u32 write)
{
    m_zWrite = write != 0;
    setZMode();
}

void GFXAdapter_WII::depthTest(u32 test)
{
    m_zTest = test != 0;
    setZMode();
}

void GFXAdapter_WII::depthFunc(u32 func)
{
    // Engine compares 1 (never) .. 8 (always) are the library's 0 .. 7.
    if (func >= 1 && func <= 8)
        m_zFuncComp = gx::Compare(func - 1);
    // An engine value of 4 is stored as compare 3. A value outside 1 to 8 keeps the previous
    // compare, and the state is simply sent again.
    setZMode();
}

void GFXAdapter_WII::renderContext_SetDefault()
{
    // The fields are reset along with the library, since the next single setter sends all three:
    // depthTest(1) after this gives an always-passing test with writes still off.
    m_zWrite = 0;
    m_zTest = 0;
    m_zFuncComp = gx::Compare_Always;
    gx::setZMode(false, gx::Compare_Always, false);
    disableFog();
}

void GFXAdapter_WII::renderContext_Set()
{
    // Callers clear both requests just before the call: switching anything
    // off here would undo the pass's own depth set-up.
    if (m_RContext_ZWRITE)
        depthMask(1);
    if (m_RContext_ZTEST)
        depthTest(1);
}

void GFXAdapter_WII::setMatrixTransform(MATRIXMODE mode, const Matrix44* matrix)
{
    // Every mode not ignored here is treated as the world matrix; a null matrix leaves the current
    // one loaded.
    if (gfxwii_state::ignoredMatrixMode(int(mode)) || !matrix)
        return;
    setObjectMatrix(*matrix);
}

void GFXAdapter_WII::setObjectMatrix(const Matrix44& world)
{
    m_worldViewProj.setWorld(world);
    updateWiiObjectMatrix();
}

// Must follow any change of world matrix that should affect drawing, as setWorld alone only
// updates the stored copy. Slot 0 is loaded and also made current.
void GFXAdapter_WII::updateWiiObjectMatrix()
{
    mg_ObjViewMatrix = m_worldViewProj.getWorldView();
    f32 m[3][4];
    MATRIXconvert4x4TOWii(mg_ObjViewMatrix, m);
    gx::loadPositionMatrix(m, gx::positionMatrixId(0));
    gx::setCurrentMatrix(gx::positionMatrixId(0));
}

// Loads an extra matrix without making it current or touching the stored world. The id goes to the
// library as it is, so callers pass a matrix id and not a plain index.
void GFXAdapter_WII::setObjectMatrix(const Matrix44& matrix, u32 id)
{
    Matrix44 objectView;
    // Object first, then view, the view being the one stored now; a later camera change does not
    // update the loaded slot.
    objectView.mul44(matrix, m_worldViewProj.getView());
    f32 m[3][4];
    MATRIXconvert4x4TOWii(objectView, m);
    gx::loadPositionMatrix(m, id);
}

// Only stores the matrix; finalizeTevSetting loads it. Stages from 4 up are ignored.
void GFXAdapter_WII::setUVMatrix(u32 stage, const Matrix44& matrix)
{
    if (stage < 4)
        m_UVmat[stage] = matrix;
}

void GFXAdapter_WII::resetUVAnim(u32 stage)
{
    if (stage >= 4)
        return;
    // The stored identity serves the next finalizeTevSetting, while the generator call takes
    // effect at once, also for a draw with TEV_SKIP.
    m_UVmat[stage].setIdentity();
    gx::setTexCoordGen(stage, gx::TexGen_Mtx3x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
}

void GFXAdapter_WII::setTextureAdressingMode(u32 stage, GFX_TEXADRESSMODE u, GFX_TEXADRESSMODE v)
{
    // Sampler state 0 addresses U, 1 addresses V.
    setSamplerState(stage, GFX_SAMPLERSTATETYPE(0), int(u));
    setSamplerState(stage, GFX_SAMPLERSTATETYPE(1), int(v));
}

void GFXAdapter_WII::setGlobalColor(const Color& color) { m_globalColor = color; }

void GFXAdapter_WII::setFogColor(const Color& color)
{
    m_colorFog = color;
    // Alpha is the fog's strength. At zero, finalizeTevSetting does not add a stage just for fog.
    m_useFog = color.getAlpha() != 0.0f;
}

// The zero alpha matters beyond the flag: the first stage of TEV_C and TEV_T blends toward the fog
// colour by this strength even when the flag is off.
void GFXAdapter_WII::disableFog() { setFogColor(Color(0.0f, 0.0f, 0.0f, 0.0f)); }

void GFXAdapter_WII::setDefaultGFXPrimitiveParam()
{
    // Points at the member itself, while the two colours below are copied, so a later edit of the
    // defaults needs another call to reach them.
    m_currentPrimitiveParam = &m_defaultPrimitiveParam;
    setGlobalColor(m_defaultPrimitiveParam.m_colorFactor);
    setFogColor(m_defaultPrimitiveParam.m_colorFog);
    setUseStaticfog(1);
}

} // namespace QAN
