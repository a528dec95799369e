/*
 * Keeps the list of views and moves points between world and screen for them. Views are made and
 * destroyed through createView() and deleteView(), which keep m_views and the main and current
 * pointers in step. A view owns its camera. apply() turns the window fractions into the adapter's
 * pixel area, while the projection methods use the separate pixel viewport m_viewport together
 * with matrices rebuilt from the camera on each call.
 */
#include "engine/display/View.h"

#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Camera.h"

namespace QAN
{

using SIMDSoftware::simd::Matrix44;
using SIMDSoftware::simd::loadXYZW;

vector<View*> View::m_views;
View* View::m_mainView = nullptr;
View* View::m_currentView = nullptr;

View::View(const char* name, u32 maskId) : m_name(name ? name : ""), m_maskId(maskId)
{
    // Width and height 1 cover the whole window. The depth pair is not read by apply().
    m_viewportModifier.m_width = 1.0f;
    m_viewportModifier.m_height = 1.0f;
    m_viewportModifier.m_minZ = 1.0f;
    m_viewportModifier.m_maxZ = 1.0f;
}

// Does not take the view off m_views; deleteView() does that before it destroys the view.
View::~View()
{
    deleteCamera();
}

View* View::createView(const char* name, int maskId, int makeMain)
{
    View* view = new (MemoryId::mId_System) View(name, u32(maskId));
    if (!view)
        return nullptr;
    m_views.push_back(view);
    // A later view made with makeMain does not displace the main view; setMainView() does. Neither
    // path here sets m_isActive.
    if (makeMain && !m_mainView)
        m_mainView = view;
    return view;
}

void View::deleteView(View* view)
{
    if (!view)
        return;
    for (u32 i = 0; i < m_views.size(); ++i)
    {
        if (m_views[i] != view)
            continue;
        // With A (main), B, C listed, deleting A leaves C, B and makes C main. List order
        // therefore changes on deletion.
        m_views[i] = m_views.back();
        m_views.pop_back();
        if (m_mainView == view)
            m_mainView = m_views.empty() ? nullptr : m_views[0];
        break;
    }
    // The fog set-up of a later draw reads the current view's camera.
    if (m_currentView == view)
        m_currentView = nullptr;
    deleteCategory(view);
}

void View::deleteAll()
{
    // Each pass shortens the list by one: A, B, C go in the order A, C, B.
    while (!m_views.empty())
        deleteView(m_views[0]);
}

void View::onWindowResize(u32 width, u32 height)
{
    m_viewport.m_width = f32(width);
    m_viewport.m_height = f32(height);
}

void View::createCamera()
{
    deleteCamera();
    m_camera = new (MemoryId::mId_Singleton) Camera();
    m_type = viewType_Camera;
}

void View::deleteCamera()
{
    // The pointer is cleared so that neither the destructor nor a later createCamera() deletes the
    // same camera again. m_type keeps its value.
    deleteCategory(m_camera);
    m_camera = nullptr;
}

void View::setTargetFrustum(const FrustumDesc& frustum)
{
    m_frustum = frustum;
    m_type = viewType_Frustum;
}

void View::setMainView()
{
    m_mainView = this;
    m_isActive = 1;
}

void View::setCurrentView()
{
    m_currentView = this;
    m_isActive = 1;
}

void View::setViewport(u32 x0, u32 y0, u32 x1, u32 y1, f32 minZ, f32 maxZ)
{
    m_viewport.m_x = f32(x0);
    m_viewport.m_y = f32(y0);
    // The subtraction is unsigned, so x1 must not be below x0, nor y1 below y0. Corners (10, 20)
    // and (330, 260) give 320 x 240.
    m_viewport.m_width = f32(x1 - x0);
    m_viewport.m_height = f32(y1 - y0);
    m_viewport.m_minZ = minZ;
    m_viewport.m_maxZ = maxZ;
}

void View::setViewportModifier(f32 x, f32 y, f32 width, f32 height)
{
    m_viewportModifier.m_x = x;
    m_viewportModifier.m_y = y;
    m_viewportModifier.m_width = width;
    m_viewportModifier.m_height = height;
    m_viewportModifier.m_minZ = 1.0f;
    m_viewportModifier.m_maxZ = 1.0f;
}

void View::apply() const
{
    if (GFXAdapter* gfx = GFXAdapter::getptr())
    {
        const f32 windowWidth = f32(gfx->m_windowWidth);
        const f32 windowHeight = f32(gfx->m_windowHeight);
        // In a 640 x 456 window, a modifier of width 0.5 and height 0.3 gives 320 x 136, the 136.8
        // being cut.
        gfx->m_screenWidth = u32(m_viewportModifier.m_width * windowWidth);
        gfx->m_screenHeight = u32(m_viewportModifier.m_height * windowHeight);
        gfx->m_screenPosX = u32(m_viewportModifier.m_x * windowWidth);
        gfx->m_screenPosY = u32(m_viewportModifier.m_y * windowHeight);
    }
    if (m_camera)
        m_camera->apply();
}

namespace
{
// View and projection of a camera, as the back end builds them.
void viewCameraMatrices(const Camera& camera, Matrix44& view, Matrix44& proj)
{
    const Vec3d eye(camera.m_x, camera.m_y, camera.m_z);
    // m_lookAtDir is a direction, so the eye position is added to get the target point.
    const Vec3d at = eye + camera.m_lookAtDir;
    GFXAdapter::GFX_computeMatrixLookAtRH(&view, &eye, &at, &camera.m_upDir);
    GFXAdapter::GFX_computeMatrixPerspectiveFovRH(&proj, camera.m_focale, camera.m_screen_ratio, camera.m_near, camera.m_far);
}
} // namespace

void View::compute3DTo2D(const Vec3d& world, Vec3d& screen) const
{
    // Without a camera the output keeps the caller's value, here and in compute2DTo3D().
    if (!m_camera)
        return;
    Matrix44 view, proj, viewProj;
    viewCameraMatrices(*m_camera, view, proj);
    viewProj.mul44(view, proj);
    GFXAdapter::vec3dProject(&screen, &world, &m_viewport, &viewProj);
}

void View::compute2DTo3D(const Vec3d& screen, Vec3d& world) const
{
    if (!m_camera)
        return;
    Matrix44 view, proj;
    viewCameraMatrices(*m_camera, view, proj);
    // The two bits are independent and may both apply. Each negates one axis and the matching
    // translation component, and must do so before the product, since the inverse is built from
    // the changed view.
    if (m_camera->m_flag & 1u)
    {
        const auto& i = view.I();
        view.setI(loadXYZW(-i.m_x, -i.m_y, -i.m_z, -i.m_w));
        auto t = view.T();
        t.m_x = -t.m_x;
        view.setT(t);
    }
    if (m_camera->m_flag & 2u)
    {
        const auto& j = view.J();
        view.setJ(loadXYZW(-j.m_x, -j.m_y, -j.m_z, -j.m_w));
        auto t = view.T();
        t.m_y = -t.m_y;
        view.setT(t);
    }
    Matrix44 viewProj, inverse;
    viewProj.mul44(view, proj);
    // vec3dUnProject() is handed the inverted product, where vec3dProject() takes the forward one.
    inverse.inverse44(viewProj);
    GFXAdapter::vec3dUnProject(&world, &screen, &m_viewport, &inverse);
}

void View::compute2DTo3D(const Vec2d& screen, f32 z, Vec3d& world) const
{
    compute2DTo3D(Vec3d(screen.m_x, screen.m_y, z), world);
}

} // namespace QAN
