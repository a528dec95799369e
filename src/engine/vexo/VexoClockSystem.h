#pragma once

#include "engine/vexo/VexoClock.h"

#include <atomic>

namespace QAN
{

// A video clock on the engine's own time (the seconds the frame loop has
// added up), so that a clip plays in step with the frames whatever the host
// clock does. Paused spans are left out; after a stop the time stays where it
// stopped. Every instant is a time since start-up; 0 means "not set".
class VexoClockSystem : public VexoClock
{
public:
    // 0 before start.
    f64 getTime() const override { return m_time.load(std::memory_order_relaxed); }
    void start() override;
    void stop() override;
    // Only a running clock pauses, and only a paused one resumes.
    void pause() override;
    void resume() override;
    // Back to "not started"; the value is not used.
    void reset(f32 value) override;
    // Takes the engine's time now; the value is not used.
    void update(f32 value) override;
    bool isPaused() const override { return m_pauseTime != 0.0; }

private:
    // The engine's elapsed time, seconds.
    static f64 now();
    void refresh();

    f64 m_startTime = 0.0;
    f64 m_pauseTime = 0.0;
    f64 m_endTime = 0.0;
    f64 m_inactiveTime = 0.0;
    // Written on the main thread, read by the decoder threads.
    std::atomic<f64> m_time{0.0};
};

} // namespace QAN
