#pragma once

#include "core/Color.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/display/FogManager.h"

namespace QAN
{

class View;

// The engine's graphics adapter: the platform-independent part of drawing a
// frame. It keeps the state the frame loop depends on (inside a frame or not,
// the viewport last applied, frame counts); a platform back end draws.
class GFXAdapter : public TemplateSingleton<GFXAdapter>
{
public:
    GFXAdapter() = default;
    ~GFXAdapter() override = default;

    virtual const char* getRenderName() const { return ""; }
    virtual bool init() { return true; }
    virtual void destroy() {}

    void setResolution(u32 width, u32 height);
    u32 getWindowWidth() const { return m_windowWidth; }
    u32 getWindowHeight() const { return m_windowHeight; }
    virtual f32 getMonitorRefreshRate() const { return 60.0f; }

    void setDisplayDebugStats(int enable) { m_displayDebugStats = enable; }
    int getDisplayDebugStats() const { return m_displayDebugStats; }
    void setDefaultClearColor(const Color& color) { m_defaultClearColor = color; }
    const Color& getDefaultClearColor() const { return m_defaultClearColor; }
    FogManager& getFogManager() { return m_fogManager; }

    // One frame: beginDisplay, any number of views, endDisplay. A begin
    // inside a frame or an end outside one is refused (false) and logged.
    virtual bool beginDisplay();
    virtual bool endDisplay();
    bool isInDisplay() const { return m_inDisplay != 0; }
    u32 getDisplayedFrameCount() const { return m_displayedFrames; }

    virtual void beginViewDisplay() {}
    virtual void endViewDisplay() {}
    virtual bool isViewSkipped(View&) { return false; }
    virtual void beginViewportRendering(View& view);
    virtual void endViewportRendering(View&) {}
    virtual void drawPrimitives(View&) {}
    virtual void drawAfterFX(View&) {}
    virtual void draw2DPrimitives(View&) { ++m_2dPasses; }
    int isDisableRender2d() const { return m_disableRender2d; }
    void setDisableRender2d(int disable) { m_disableRender2d = disable; }
    u32 getViewportRenderingCount() const { return m_viewportPasses; }
    u32 get2DPassCount() const { return m_2dPasses; }

    // Takes the view's viewport as the current one.
    void applyViewport(const View& view);
    const View* getAppliedView() const { return m_appliedView; }

    // Shows the finished frame.
    virtual void present() { ++m_presentedFrames; }
    u32 getPresentedFrameCount() const { return m_presentedFrames; }

    // Frees buffers whose deletion delay ran out (none are kept yet).
    virtual void cleanBufferEndOfFrame() {}
    virtual void destroyResources() {}
    virtual void endOfLoop() {}

protected:
    u32 m_windowWidth = 0;
    u32 m_windowHeight = 0;

private:
    FogManager m_fogManager;
    Color m_defaultClearColor;
    const View* m_appliedView = nullptr;
    int m_displayDebugStats = 1;
    int m_disableRender2d = 0;
    int m_inDisplay = 0;
    u32 m_displayedFrames = 0;
    u32 m_presentedFrames = 0;
    u32 m_viewportPasses = 0;
    u32 m_2dPasses = 0;
};

} // namespace QAN
