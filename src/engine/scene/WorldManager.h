#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/resources/ServiceThread.h"

namespace QAN
{

// The worlds and their loading. Worlds are made by the scene layer; with no
// world the per-frame steps only keep the frame's bookkeeping.
class WorldManager : public TemplateSingleton<WorldManager>
{
public:
    WorldManager() = default;
    ~WorldManager() override;

    // Starts the world-logic loader thread.
    void init();
    // Frame steps, in the loop's order.
    void startFrame();
    void update(f32 dt);
    void draw();
    void endFrame();

    // Drains the loader: nothing is left queued when it returns.
    void flushAsyncThread();
    // Deactivates and deletes every world and flushes what is pending.
    void prepareShutDown();
    void fastStopAsyncLoad();

    u32 getWorldCount() const { return 0; }
    bool isLoaderRunning() const { return m_loader.isRunning(); }
    bool isInFrame() const { return m_inFrame != 0; }
    u32 getFrameCount() const { return m_frames; }
    f64 getTotalUpdateTime() const { return m_totalUpdateTime; }
    bool isShutDown() const { return m_shutDown != 0; }

private:
    ServiceThread m_loader;
    int m_inFrame = 0;
    int m_shutDown = 0;
    u32 m_frames = 0;
    f64 m_totalUpdateTime = 0.0;
};

} // namespace QAN
