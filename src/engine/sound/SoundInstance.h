#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "engine/animation3D/ProceduralInputData.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class InstanceLimiter;
class SoundConfig_Template;

enum InstanceState : u32
{
    InstanceState_Unused = 0,
    InstanceState_Initialized = 1,
    InstanceState_Delay = 2,
    InstanceState_Playing = 3,
    InstanceState_Stopping = 4,
    InstanceState_Stopped = 5,
    InstanceState_Discarding = 6,
};

// What every playing sound or music instance shares: the fade-in/out, the
// pause fades, the start delay and the limiter bookkeeping. Levels are kept
// on the perceptual 0..1 scale and turned into decibels at the end, so a fade
// sounds even to the ear rather than even in decibels.
class BaseInstance
{
public:
    BaseInstance() = default;
    virtual ~BaseInstance() = default;

    // Back to the idle values; without keepHandle the handle and state go too.
    void initValues(bool keepHandle);

    // Pause reasons are bits; only those in the sensitivity mask are obeyed.
    // A fade of 0 acts at once.
    virtual void pause(u32 mask, f32 fade);
    virtual void resume(u32 mask, f32 fade);
    bool isPaused() const { return m_currentPauseFlags != 0; }
    u32 getPausedMask() const { return m_currentPauseFlags; }
    // The fade the last pause or resume was asked with (the caller's choice).
    f32 getLastPauseFade() const { return m_lastPauseFade; }

    // Fades out over `fade` seconds (negative: the instance's own fade-out).
    virtual void stop(f32 fade);
    // Fade, pause and delay clocks; the subclasses add their voice on top.
    virtual void update(f32 dt);
    // Between acquisition and the end of its stop the instance counts as playing.
    virtual bool isPlaying() const;
    // Ends the sound now; subclasses also stop their voice.
    virtual void stopVoice();

    void fadeIn();
    void fadeOut(f32 duration);
    // Decibels of the fade factor times the pause factor.
    f32 getFadeVolume() const;
    // The level, in decibels, a limiter compares to choose the quietest
    // instance: the fade counts only while the instance plays.
    virtual f32 getLimiterVolume() const;
    // The level given to the voice: base, modifiers and fades, within -100..0 dB.
    f32 computeVolumeDb() const;
    // Draws the start delay around `delay`; a non-zero one holds the start.
    void setDelay(f32 delay, f32 randomDelay);
    // Leaves the category and per-owner limiters that hold it.
    void unregisterFromLimiters();
    virtual void clear();

    // The configuration gives the pause fade lengths; none leaves pauses unfaded.
    void setPauseFadeConfig(const SoundConfig_Template* config) { m_pauseFadeConfig = config; }

    f32 m_baseVolumeDb = 0.0f;
    f32 m_modifierVolumeDb = 0.0f;
    f32 m_currentVolumeDb = -100.0f;
    SoundHandle m_handle = InvalidSoundHandle;
    InstanceState m_state = InstanceState_Unused;
    bool m_paused = false;
    u32 m_currentPauseFlags = 0;
    f32 m_pauseFadeTimeRemain = 0.0f;
    u32 m_pauseSensitivityMask = 0xFFFFFFFFu;
    f32 m_fadeTimeRemain = 0.0f;
    f32 m_fadeInDuration = 0.0f;
    f32 m_fadeOutDuration = 0.0f;
    f32 m_fadeOutVolumeBeforeChange = 0.0f;
    InstanceLimiter* m_categoryLimiter = nullptr;
    InstanceLimiter* m_limiter = nullptr;
    f32 m_delay = 0.0f;

protected:
    // Whether a voice exists to pause; the base has none.
    virtual bool hasVoice() const { return false; }
    virtual void internalPause() {}
    virtual void internalResume() {}
    virtual void onPaused() {}
    virtual void onResumed() {}

private:
    // The fade factor alone, on the perceptual scale.
    f32 getFadeFactor() const;
    f32 getPauseFactor() const;
    f32 pauseFadeIn() const;
    f32 pauseFadeOut() const;

    const SoundConfig_Template* m_pauseFadeConfig = nullptr;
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
