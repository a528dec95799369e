#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/vexo/VexoClock.h"

#include <atomic>

namespace QAN
{

class Conductor;

// A video clock on the music: its value is a beat, turned into video time
// through the beat map of the scene's music track registered with the
// conductor, so the picture follows the music even where the tempo varies.
// Without a conductor the beat is taken as seconds; without a registered
// track the time stays where it was.
class VexoClockMetronome : public VexoClock
{
public:
    VexoClockMetronome(const Conductor* conductor, ObjectRef scene) : m_conductor(conductor), m_uid(scene) {}

    f64 getTime() const override { return m_time.load(std::memory_order_relaxed); }
    void start() override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}
    void reset(f32 beat) override { update(beat); }
    void update(f32 beat) override;
    bool isPaused() const override { return false; }

    ObjectRef getScene() const { return m_uid; }

private:
    // Written by the main thread, read by the decoder threads.
    std::atomic<f64> m_time{0.0};
    const Conductor* m_conductor = nullptr;
    ObjectRef m_uid;
};

} // namespace QAN
