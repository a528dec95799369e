#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

class Texture;

// An off-screen surface whose result lands in a texture resource that
// materials can show. The adapter gives it memory, draws into it between
// set and unSet and copies the result into m_Texture.
class renderTarget
{
public:
    renderTarget() = default;
    renderTarget(const renderTarget&) = delete;
    renderTarget& operator=(const renderTarget&) = delete;

    // The receiving texture: a fresh placeholder image of the resource
    // manager.
    void init();
    // Area (0, 0, width, height), each truncated, then the adapter's set-up.
    void create(f32 width, f32 height);
    void set();
    void unSet();
    void clean();
    // The adapter's clean-up, then the texture goes back to the manager.
    void destroy();

    u32 getWidth() const { return u32(m_area[2] - m_area[0]); }
    u32 getHeight() const { return u32(m_area[3] - m_area[1]); }

    // left, top, right, bottom in pixels.
    int m_area[4] = {0, 0, 0, 0};
    // Handles the adapter keeps while the target is enabled: pointer-sized,
    // as the host's surfaces are addresses.
    uPtr m_prevColourSurface = 0;
    uPtr m_prevDepthSurface = 0;
    void* m_savedSurfaceDesc = nullptr;
    bool m_savedSurfaceDescValid = false;
    u32 m_BackGroundColor = 0;
    Texture* m_Texture = nullptr;
    uPtr m_surface = 0;

private:
    friend class RenderTargetManager;
    // Gives the texture back to the resource manager.
    void releaseTexture();
};

// Owns every render target, in order of creation.
class RenderTargetManager
{
public:
    RenderTargetManager() = default;
    ~RenderTargetManager();
    RenderTargetManager(const RenderTargetManager&) = delete;
    RenderTargetManager& operator=(const RenderTargetManager&) = delete;

    void addRenderTarget(renderTarget* target);
    // Takes the first entry equal to the pointer out, keeping the order of
    // the others, and frees it; a pointer the manager does not hold is
    // ignored.
    void removeRenderTarget(renderTarget* target);
    // Cleans up and frees every target; the list is freed by the destructor.
    void destroyAllRenderTarget();

    u32 m_numberTarget = 0;
    vector<renderTarget*> m_targetList;
};

} // namespace QAN
