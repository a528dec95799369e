#pragma once

#include "core/AdaptersInterfaces/SystemAdapter_Listener.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/FrustumDesc.h"

namespace QAN
{

class Camera;
class Vec2d;
class Vec3d;

enum ViewType : s32
{
    viewType_Camera = 0,
    viewType_Frustum = 1,
    viewType_ViewportUI = 2,
    viewType_Remote = 3,
    // Not yet given a camera or a target frustum.
    viewType_Count = 4,
};

// Set by reflection components; the adapter compares the frame with the
// frame counter.
struct reflectionViewParam
{
    f32 m_reflectionPlaneY = 0.0f;
    f32 m_reflectionPlaneZ = 0.0f;
    u32 m_scissorLeft = 0;
    u32 m_scissorRight = 0;
    u32 m_scissorTop = 0;
    u32 m_scissorBottom = 0;
    u32 m_lastReflectionFrame = 0;
};

// One rendered picture of the world: a camera (or a target frustum), a
// viewport on the screen, a z-list node, a type that decides when it is drawn
// and a freeze state. Every view is listed in m_views from creation to
// deletion; the frame draws the active ones by type in list order.
class View : public SystemAdapter_Listener
{
public:
    // The screens a view draws for: an object is drawn by the views whose
    // mask matches its own.
    enum MaskIds : u32
    {
        MASKID_NONE = 0,
        MASKID_MAIN = 1,
        MASKID_REMOTE = 2,
        MASKID_ALL = 0xFFFFFFFFu,
    };

    // A new listed view with neither camera nor z-list node; the creator
    // gives it those. The first one made with makeMain becomes the main view.
    static View* createView(const char* name, int maskId, int makeMain);
    // Destroys the view (null does nothing). A listed view's place is taken
    // by the last one; when it was main, the first remaining view becomes
    // main (none when no view is left). The current view is not touched.
    static void deleteView(View* view);
    static void deleteAll();

    virtual void onWindowResize(u32 width, u32 height);
    ~View() override;

    // Replaces any camera by a new one and makes this a camera view.
    void createCamera();
    void deleteCamera();
    Camera* getCamera() const { return m_camera; }
    // Makes this a frustum view (never drawn).
    void setTargetFrustum(const FrustumDesc& frustum);

    void setMainView();
    bool isMainView() const { return m_mainView == this; }
    void setCurrentView();
    void setZlistID(u32 id) { m_ZlistID = id; }
    u32 getZlistID() const { return m_ZlistID; }
    const String8& getName() const { return m_name; }
    u32 getMaskId() const { return m_maskId; }

    // Viewport from two corners in pixels and a depth range.
    void setViewport(u32 x0, u32 y0, u32 x1, u32 y1, f32 minZ, f32 maxZ);
    const GFX_Viewport& getViewport() const { return m_viewport; }
    // The view's part of the window, as fractions of its size.
    void setViewportModifier(f32 x, f32 y, f32 width, f32 height);
    // The adapter's render area from the modifier and the window size (pixel
    // values truncated), then the camera.
    void apply() const;

    // World to screen through the camera's matrices and the viewport.
    void compute3DTo2D(const Vec3d& world, Vec3d& screen) const;
    // Screen to world; unlike compute3DTo2D it honours the camera's mirror
    // bits.
    void compute2DTo3D(const Vec3d& screen, Vec3d& world) const;
    void compute2DTo3D(const Vec2d& screen, f32 z, Vec3d& world) const;

    static vector<View*> m_views;
    static View* m_mainView;
    static View* m_currentView;

    static constexpr u32 NoZList = 0xFFFFFFFFu;

    Camera* m_camera = nullptr;
    ObjectRef m_or;
    int m_isActive = 0;
    int m_lockAABB = 0;
    AABB m_lastScreenProj;
    FrustumDesc m_frustum;
    ViewType m_type = viewType_Count;
    String8 m_name;
    u32 m_maskId;
    GFX_Viewport m_viewport;
    GFX_Viewport m_viewportModifier;
    u32 m_ZlistID = NoZList;
    reflectionViewParam m_reflectionParam;
    eFreezeDrawPassState m_freezeDrawPassCurrentState = DPFreeze_NONE;
    int m_needColorClear = 0;

private:
    View(const char* name, u32 maskId);
    View(const View&) = delete;
    View& operator=(const View&) = delete;
};

} // namespace QAN
