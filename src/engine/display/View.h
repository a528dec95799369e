#pragma once

#include "core/AdaptersInterfaces/SystemAdapter_Listener.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

enum ViewType : s32
{
    viewType_Camera = 0,
    viewType_Frustum = 1,
    viewType_ViewportUI = 2,
    viewType_Remote = 3,
};

// A window on the world: its viewport, its kind and its z-list. Every view is
// listed in m_views from creation to deletion, in creation order, which is
// the order the display passes draw them in.
class View : public SystemAdapter_Listener
{
public:
    struct Viewport
    {
        f32 x = 0.0f;
        f32 y = 0.0f;
        f32 width = 0.0f;
        f32 height = 0.0f;
        f32 minDepth = 0.0f;
        f32 maxDepth = 1.0f;
    };

    // Creates and lists a view; active and camera-typed when asked.
    static View* createView(const String8& name, int active, int cameraView);
    // Unlists and deletes a view (null does nothing); the main and current
    // pointers drop it.
    static void deleteView(View* view);
    static void deleteAll();

    void setViewport(f32 x, f32 y, f32 width, f32 height, f32 minDepth, f32 maxDepth);
    const Viewport& getViewport() const { return m_viewport; }
    void setZlistID(u32 id) { m_zlistID = id; }
    u32 getZlistID() const { return m_zlistID; }
    // Gives the view's viewport to the graphics adapter (nothing without one).
    void apply();
    // Makes the view current and active.
    void setCurrentView();
    void setMainView() { m_mainView = this; }
    // A view has no camera object yet; this marks that it wants one.
    void createCamera() { m_hasCamera = 1; }
    const String8& getName() const { return m_name; }

    static vector<View*> m_views;
    static View* m_mainView;
    static View* m_currentView;

    int m_isActive = 0;
    ViewType m_type = viewType_Camera;
    int m_needColorClear = 1;
    int m_hasCamera = 0;

private:
    explicit View(const String8& name);

public:
    ~View() override;

private:

    String8 m_name;
    Viewport m_viewport;
    u32 m_zlistID = 0xFFFFFFFFu;
};

} // namespace QAN
