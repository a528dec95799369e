#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/animation3D/ProceduralInputData.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class InstanceLimiter;

// What every playing sound or music instance answers to the sound manager's
// pause fan-out.
class BaseInstance
{
public:
    virtual ~BaseInstance() = default;

    // Categories in `mask` are now paused; a fade of 0 acts at once.
    virtual void pause(u32 mask, f32 fade)
    {
        m_pausedMask |= mask;
        m_lastPauseFade = fade;
    }
    virtual void resume(u32 mask, f32 fade)
    {
        m_pausedMask &= ~mask;
        m_lastPauseFade = fade;
    }
    bool isPaused() const { return m_pausedMask != 0; }
    u32 getPausedMask() const { return m_pausedMask; }
    f32 getLastPauseFade() const { return m_lastPauseFade; }

    // Fades out over `fade` seconds; an instance without a voice has nothing
    // to stop.
    virtual void stop(f32 /*fade*/) {}
    // The level, in decibels, a limiter compares to choose the quietest
    // instance: the current fade level included.
    virtual f32 getLimiterVolume() const { return 0.0f; }
    // Leaves the category and per-owner limiters that hold it.
    void unregisterFromLimiters();

    InstanceLimiter* m_categoryLimiter = nullptr;
    InstanceLimiter* m_limiter = nullptr;

private:
    u32 m_pausedMask = 0;
    f32 m_lastPauseFade = 0.0f;
};

// One sound instance, as far as the sound manager's handle calls and the
// sound modifiers read it.
class SoundInstance : public BaseInstance
{
public:
    static constexpr u32 PLAYMODE_NONE = 8;
    static constexpr u32 INVALID_BONE = 0xFFFFFFFFu;

    const vector<Input>& getInputs() const { return m_inputs; }

    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_prevPos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_desiredPos = Vec3d(0.f, 0.f, 0.f);
    // Displacement of the last position change (per call, not per second).
    Vec3d m_speed = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_micPos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_micSpeed = Vec3d(0.f, 0.f, 0.f);
    vector<Input> m_inputs;
    u32 m_playMode = 0;
    u32 m_boneIndex = INVALID_BONE;
};

// The pool's handles: index in the low half, generation above it, so a
// handle outlives its instance harmlessly.
// The pool of sound instances behind the sound manager's handles.
class InstanceManager
{
public:
    explicit InstanceManager(u32 capacity);

    // A free instance reset to its defaults; the invalid handle when all are taken.
    SoundHandle acquireInstance();
    void releaseInstance(SoundHandle handle);
    SoundInstance* getInstance(SoundHandle handle);
    u32 getCapacity() const { return m_slots.size(); }

private:
    struct Slot
    {
        SoundInstance m_instance;
        u16 m_generation = 0;
        bool m_used = false;
    };
    vector<Slot> m_slots;
};

} // namespace QAN
