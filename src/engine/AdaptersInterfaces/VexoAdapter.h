#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// The engine's video adapter over the video library: created at start-up,
// updated and rendered each frame, flushed and destroyed at teardown. Until
// the library is bound it plays nothing and keeps its lifecycle state.
class VexoAdapter : public TemplateSingleton<VexoAdapter>
{
public:
    VexoAdapter() = default;
    ~VexoAdapter() override = default;

    // Makes the instance (nothing when one exists) and starts it.
    static VexoAdapter* create();
    void update(f32 dt);
    void render();
    // Waits until queued decoder commands are processed (none queue yet).
    void flush() {}
    void destroy() { m_created = 0; }

    bool isCreated() const { return m_created != 0; }
    u32 getRenderCount() const { return m_renders; }

private:
    int m_created = 0;
    u32 m_renders = 0;
    f64 m_time = 0.0;
};

} // namespace QAN
