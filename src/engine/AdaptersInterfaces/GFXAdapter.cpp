/*
 * Implements the platform-independent half of the graphics adapter: default state, render pass
 * lookup, viewport and depth helpers, and camera mathematics. The constructor fills the pass table
 * and buffer tables, beginDisplay resets the state of a frame and beginViewDisplay that of one
 * view. The matrix code treats points as row vectors, with the translation in the fourth line, and
 * depth runs from 0 at the near plane to 1 at the far plane. Building, projecting, unprojecting
 * and plane extraction all depend on these conventions, so they must change together.
 */
#include "engine/AdaptersInterfaces/GFXAdapter.h"

#include "core/file/Path.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/plane.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "engine/display/Camera.h"
#include "engine/display/DisplayMath.h"

#include <cmath>

namespace QAN
{

using SIMDSoftware::simd::Float4;
using SIMDSoftware::simd::loadXYZW;

namespace GFXAdapterMath
{
// The lowest float: the first clear colour set in a frame always wins.
constexpr f32 LowestDepth = -3.4028235e38f;

// With row vectors, component c of a transformed point is the dot product of the point and column
// c. The frustum code needs these columns, while the matrix is stored by lines.
Float4 column(const SIMDSoftware::simd::Matrix44& m, u32 c)
{
    return loadXYZW(m.m_lines[0].m_F[c], m.m_lines[1].m_F[c], m.m_lines[2].m_F[c], m.m_lines[3].m_F[c]);
}

// Plane (x, y, z, w) scaled to a unit normal; a zero normal gives a zero plane.
Float4 unitPlane(f32 x, f32 y, f32 z, f32 w)
{
    const f32 sq = x * x + y * y + z * z;
    if (sq == 0.0f)
        return loadXYZW(0.0f, 0.0f, 0.0f, 0.0f);
    // The constant is scaled along with the normal, so the plane itself does not move: (0, 0, 2,
    // 6) has a squared length of 4 and becomes (0, 0, 1, 3).
    const f32 inv = f32_InvSqrt(sq);
    return loadXYZW(x * inv, y * inv, z * inv, w * inv);
}
} // namespace GFXAdapterMath

GFXAdapter::GFXAdapter()
    : FBTexture{},
      m_defaultClearColor(1.0f, 0.0f, 0.0f, 0.0f),
      m_defaultFrontLightClearColor(1.0f, 0.5f, 0.5f, 0.5f),
      m_defaultBackLightClearColor(1.0f, 0.0f, 0.0f, 0.0f),
      m_clearColor(1.0f, 0.0f, 0.0f, 0.0f),
      m_clearRefDepth(GFXAdapterMath::LowestDepth),
      m_frontLightClearColor(1.0f, 0.5f, 0.5f, 0.5f),
      m_frontLightClearRefDepth(GFXAdapterMath::LowestDepth),
      m_backLightClearColor(1.0f, 0.0f, 0.0f, 0.0f),
      m_backLightClearRefDepth(GFXAdapterMath::LowestDepth), m_VertexBufferManager(*this)
{
    // Both tables hold pointers only, and the loop below clears them so that an entry without a
    // buffer reads as null. The checks inside the loop cover a failed allocation.
    m_internalIdxBufferTab = new (MemoryId::mId_GfxAdapter) QAN_IndexBuffer*[PatchGridBufferCount];
    m_internalVtxBufferTab = new (MemoryId::mId_GfxAdapter) QAN_VertexBuffer*[PatchGridBufferCount];
    for (u32 i = 0; i < PatchGridBufferCount; ++i)
    {
        if (m_internalIdxBufferTab)
            m_internalIdxBufferTab[i] = nullptr;
        if (m_internalVtxBufferTab)
            m_internalVtxBufferTab[i] = nullptr;
    }

    // Every pass first gets the default algorithm, so a pass without an entry below still has a
    // valid one. Front and back light share a single object, and with it any state it keeps.
    for (RenderPassAlgo*& algo : m_renderPassAlgo)
        algo = &m_defaultRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_ZPREPASS] = &m_zprepassRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_3D] = &m_3DRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_REGULAR] = &m_regularRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_FRONT_LIGHT] = &m_lightRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_BACK_LIGHT] = &m_lightRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_REFRACTION] = &m_RefractionRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_REFLECTION_PREPASS] = &m_reflectionPrepassRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_REFLECTION] = &m_reflectionRenderPassAlgo;
    m_renderPassAlgo[GFX_ZLIST_PASS_FLUID] = &m_FluidRenderPassAlgo;

    m_defaultPrimitiveParam = GFXPrimitiveParam::ms_defaultNoFog;
}

GFXAdapter::~GFXAdapter()
{
    // Only the base part is left at this point, so this is the base destroy.
    GFXAdapter::destroy();
    GFXAdapter::destroyResources();
}

void GFXAdapter::destroy()
{
    // Shared buffers the back end did not remove would only leak.
    removePatchGridInternalBuffers();
    removeIndexBuffer(m_internalSpritesIndexBuffer);
    m_internalSpritesIndexBuffer = nullptr;
    m_spriteIndexBufferSize = 0;
    // The pointer is cleared after the free because the destructor calls destroy again, even if it
    // has already run.
    Memory::free(m_internalIdxBufferTab);
    m_internalIdxBufferTab = nullptr;
    Memory::free(m_internalVtxBufferTab);
    m_internalVtxBufferTab = nullptr;
}

void GFXAdapter::setCamera(Camera* camera)
{
    if (!camera)
        return;
    // The camera's corners are fractions of the screen size: with a width of 1280, a screen
    // position of 100 and a left edge of 0.5, the rectangle starts at 100 + 640 = 740.
    const f32 width = f32(m_screenWidth);
    const f32 height = f32(m_screenHeight);
    GFX_RECT rect;
    // A view placed in part of the window (a viewport window of a menu)
    // draws from its place there, not from the window's corner.
    rect.left = int(m_screenPosX) + int(camera->m_topLeft.m_x * width);
    rect.top = int(m_screenPosY) + int(camera->m_topLeft.m_y * height);
    rect.right = int(m_screenPosX) + int(camera->m_bottomRight.m_x * width);
    rect.bottom = int(m_screenPosY) + int(camera->m_bottomRight.m_y * height);
    setupViewport(&rect);
}

void GFXAdapter::depthSet(u32 test, u32 write)
{
    depthTest(test);
    depthMask(write);
}

void GFXAdapter::depthSet(u32 test, u32 write, f32 bias, f32 slope)
{
    depthSet(test, write);
    depthBias(bias, slope);
}

// Each longer overload goes through the shorter one, so the calls come in the order test, write,
// bias, function.
void GFXAdapter::depthSet(u32 test, u32 write, u32 func, f32 bias, f32 slope)
{
    depthSet(test, write, bias, slope);
    depthFunc(func);
}

void GFXAdapter::beginDisplay()
{
    // Clear colours set during the last frame are dropped here. The reference depths must be reset
    // with them, or an old depth could outrank the new frame's first colour.
    m_clearColor = m_defaultClearColor;
    m_frontLightClearColor = m_defaultFrontLightClearColor;
    m_backLightClearColor = m_defaultBackLightClearColor;
    m_clearRefDepth = GFXAdapterMath::LowestDepth;
    m_frontLightClearRefDepth = GFXAdapterMath::LowestDepth;
    m_backLightClearRefDepth = GFXAdapterMath::LowestDepth;
    m_frameMergedPostProcess.clear();
    m_frontLightUseClearConstant = 1;
    m_backLightUseClearConstant = 1;
    m_currentPrimitiveParam = &m_defaultPrimitiveParam;
}

// Resets only what belongs to one view; the clear colours and merged post-processes of the frame
// are kept.
void GFXAdapter::beginViewDisplay()
{
    m_frontLightUseClearConstant = 1;
    m_backLightUseClearConstant = 1;
    m_currentFrontLightBufferType = LIGHT_BFR_FULL;
    m_currentBackLightBufferType = LIGHT_BFR_FULL;
    m_frameHaveRefractionPass = 0;
}

Path GFXAdapter::getShaderCompiledPath()
{
    return Path();
}

void* GFXAdapter::lockDebugRenderTarget(u32& width, u32& height, u32& pitch)
{
    // The base class has no such target, so the sizes are zeroed for callers that read them
    // despite the null result.
    width = 0;
    height = 0;
    pitch = 0;
    return nullptr;
}

void GFXAdapter::renderContext_Set()
{
    depthSet(m_RContext_ZTEST != 0, m_RContext_ZWRITE != 0, m_RContext_ZBIAS, 0.0f);
}

void GFXAdapter::renderContext_SetDefault()
{
    depthSet(0, 0);
}

void GFXAdapter::setResolution(u32 width, u32 height)
{
    // Compared before the members are overwritten, since afterwards the old size is gone.
    const bool changed = width != m_windowWidth || height != m_windowHeight;
    m_windowWidth = width;
    m_windowHeight = height;
    // The hook sees the new window size but still the old screen size and bounds, which are set
    // after it returns. They are set even when the size is unchanged.
    if (changed)
        onResolutionChanged();
    m_screenAABB = AABB(Vec2d(0.0f, 0.0f), Vec2d(f32(width), f32(height)));
    m_screenWidth = width;
    m_screenHeight = height;
}

RenderPassAlgo* GFXAdapter::getRenderPassAlgo(GFX_ZLIST_PASS_TYPE pass) const
{
    // GFX_ZLIST_PASS_COUNT is itself out of range, so callers must expect null for it.
    if (pass < 0 || pass >= GFX_ZLIST_PASS_COUNT)
        return nullptr;
    return m_renderPassAlgo[pass];
}

void GFXAdapter::GFX_computeMatrixLookAtRH(Matrix44* out, const Vec3d* eye, const Vec3d* at, const Vec3d* up)
{
    // The z axis points from the target back to the eye, so the camera looks along -z. For an eye
    // at (0, 0, 5), a target at the origin and up (0, 1, 0), the axes are the world axes and the
    // translation is (0, 0, -5). The eye must differ from the target and up must not be parallel
    // to the view direction, or the cross product gives no x axis.
    const Vec3d z = displayNormalized(*eye - *at);
    const Vec3d x = displayNormalized(displayCross(*up, z));
    const Vec3d y = displayCross(z, x);
    // The axes are stored as columns, which inverts the camera's rotation, and the dot products
    // below move the eye to the origin.
    out->setI(loadXYZW(x.m_x, y.m_x, z.m_x, 0.0f));
    out->setJ(loadXYZW(x.m_y, y.m_y, z.m_y, 0.0f));
    out->setK(loadXYZW(x.m_z, y.m_z, z.m_z, 0.0f));
    out->setT(loadXYZW(-x.dot(*eye), -y.dot(*eye), -z.dot(*eye), 1.0f));
}

void GFXAdapter::GFX_computeMatrixPerspectiveFovRH(Matrix44* out, f32 fovY, f32 aspect, f32 zn, f32 zf)
{
    // The angle is the full vertical field of view in radians, hence the half.
    const f32 ys = 1.0f / std::tan(fovY * 0.5f);
    const f32 xs = ys / aspect;
    // With zn = 1 and zf = 101, q is -1.01: a point at z = -1 gets depth 0 and one at z = -101
    // gets 1.01 * 100 / 101 = 1. Equal distances would divide by zero.
    const f32 q = zf / (zn - zf);
    out->setI(loadXYZW(xs, 0.0f, 0.0f, 0.0f));
    out->setJ(loadXYZW(0.0f, ys, 0.0f, 0.0f));
    out->setK(loadXYZW(0.0f, 0.0f, q, -1.0f));
    out->setT(loadXYZW(0.0f, 0.0f, q * zn, 0.0f));
}

void GFXAdapter::extractFrustumPlanes(const Matrix44& viewProj, Camera* camera)
{
    using namespace GFXAdapterMath;
    if (!camera)
        return;
    // A visible point satisfies -w <= x <= w, -w <= y <= w and z >= 0, so each side plane combines
    // the w column with the x or y column, and the near plane needs the z column alone. No far
    // plane is made.
    const Float4 c0 = column(viewProj, 0);
    const Float4 c1 = column(viewProj, 1);
    const Float4 c2 = column(viewProj, 2);
    const Float4 c3 = column(viewProj, 3);
    // Normals point out of the frustum: inside means normal . p <= constant.
    const Float4 planes[5] = {
        unitPlane(-(c3.m_x + c0.m_x), -(c3.m_y + c0.m_y), -(c3.m_z + c0.m_z), -(c3.m_w + c0.m_w)), // left
        unitPlane(c0.m_x - c3.m_x, c0.m_y - c3.m_y, c0.m_z - c3.m_z, c0.m_w - c3.m_w),             // right
        unitPlane(c1.m_x - c3.m_x, c1.m_y - c3.m_y, c1.m_z - c3.m_z, c1.m_w - c3.m_w),             // top
        unitPlane(-(c3.m_x + c1.m_x), -(c3.m_y + c1.m_y), -(c3.m_z + c1.m_z), -(c3.m_w + c1.m_w)), // bottom
        unitPlane(-c2.m_x, -c2.m_y, -c2.m_z, -c2.m_w),                                             // near
    };
    const Vec3d position(camera->m_x, camera->m_y, camera->m_z);
    // The update and loading frustums reach further on the four sides only;
    // the near plane stays at the camera.
    const f32 updateWiden = camera->m_updateFrustumEnlargeRange;
    // Only the difference is kept because it is added on top of the update range: with a constant
    // of 10 and ranges of 5 and 20, the update plane lies at 15 and the loading plane at 15 + 15 =
    // 30. The ranges are true distances because the normals have unit length.
    const f32 loadingWiden = camera->m_loadingFrustumEnlargeRange - camera->m_updateFrustumEnlargeRange;
    for (u32 i = 0; i < 5; ++i)
    {
        const Vec3d normal(planes[i].m_x, planes[i].m_y, planes[i].m_z);
        // The near plane takes its direction from the matrix but passes through the camera
        // position, so objects between the camera and the near distance still count as inside.
        const f32 constant = i < 4 ? -planes[i].m_w : normal.dot(position);
        camera->m_viewFrustum.m_frustumPlanes[i] = Plane(normal, constant);
        const f32 updateConstant = i < 4 ? constant + updateWiden : constant;
        camera->m_updateFrustum.m_frustumPlanes[i] = Plane(normal, updateConstant);
        camera->m_loadingFrustum.m_frustumPlanes[i] = Plane(normal, i < 4 ? updateConstant + loadingWiden : constant);
    }
}

void GFXAdapter::vec3dProject(Vec3d* out, const Vec3d* in, const GFX_Viewport* viewport, const Matrix44* viewProj)
{
    const Float4* r = viewProj->m_lines;
    f32 clip[4];
    for (u32 c = 0; c < 4; ++c)
        clip[c] = in->m_x * r[0].m_F[c] + in->m_y * r[1].m_F[c] + in->m_z * r[2].m_F[c] + r[3].m_F[c];
    // A w of zero gives the viewport's centre at minimum depth instead of a division by zero. A
    // negative w is still divided, so a caller that must reject points behind the camera has to
    // test for that itself.
    const f32 k = clip[3] != 0.0f ? 1.0f / clip[3] : 0.0f;
    const f32 nx = clip[0] * k;
    const f32 ny = clip[1] * k;
    const f32 nz = clip[2] * k;
    // Screen y grows downwards, so ny is subtracted: in a 1280 by 720 viewport at the origin, nx =
    // ny = 0.5 lands at (960, 180).
    out->m_x = viewport->m_x + viewport->m_width * (1.0f + nx) * 0.5f;
    out->m_y = viewport->m_y + viewport->m_height * (1.0f - ny) * 0.5f;
    out->m_z = viewport->m_minZ + nz * (viewport->m_maxZ - viewport->m_minZ);
}

void GFXAdapter::vec3dUnProject(Vec3d* out, const Vec3d* in, const GFX_Viewport* viewport, const Matrix44* invViewProj)
{
    // Undoes the viewport step of vec3dProject, turning x = 960 of 1280 back into 0.5. Width,
    // height and the depth range must not be zero. The input is read completely before out is
    // written, so both may be the same vector.
    const f32 n[4] = {
        2.0f * (in->m_x - viewport->m_x) / viewport->m_width - 1.0f,
        1.0f - 2.0f * (in->m_y - viewport->m_y) / viewport->m_height,
        (in->m_z - viewport->m_minZ) / (viewport->m_maxZ - viewport->m_minZ),
        1.0f,
    };
    const Float4* r = invViewProj->m_lines;
    f32 p[4];
    for (u32 c = 0; c < 4; ++c)
        p[c] = n[0] * r[0].m_F[c] + n[1] * r[1].m_F[c] + n[2] * r[2].m_F[c] + n[3] * r[3].m_F[c];
    // A point with no finite position comes back as the origin, which the caller cannot tell from
    // a real result there.
    if (p[3] == 0.0f)
    {
        out->set(0.0f, 0.0f, 0.0f);
        return;
    }
    out->set(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
}

} // namespace QAN
