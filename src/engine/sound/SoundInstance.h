#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundHandle.h"

#include <memory>

namespace aulo
{
class ADPCMStreamSoundNative;
class BufferSoundNative;
class FilterParams;
class Sound;
class SoundParams;
class WaveData;
} // namespace aulo

namespace QAN
{

class InstanceLimiter;
class Resource;
class SimpleDataProvider;
class Sound;
class SoundConfig_Template;
class SoundModifier;
class StreamedSoundResource;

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

// The sound component sits above the sound layer; it lends these calls so
// that an instance reaches its owner's resources and inputs through the
// component its descriptor is bound to.
struct SoundComponentAccess
{
    ResourceID (*getResourceId)(const SoundComponent* component, const StringID& name, u32 index) = nullptr;
    const vector<Input>* (*getInputs)(const SoundComponent* component) = nullptr;
    // Every resource of the component's template, flat.
    u32 (*getTemplateResourceCount)(const SoundComponent* component) = nullptr;
    ResourceID (*getTemplateResourceAt)(const SoundComponent* component, u32 index) = nullptr;
};

// One playing sound: the descriptor's parameters applied to a voice of the
// audio engine, with its modifiers' copies recomputing volume, pan, pitch and
// filter every frame. Without a voice (the base class) it still keeps its
// state and clocks, which the handle queries read.
class SoundInstance : public BaseInstance
{
public:
    static constexpr u32 PLAYMODE_NONE = 8;
    static constexpr u32 INVALID_BONE = 0xFFFFFFFFu;
    static constexpr u32 NONE = 0xFFFFFFFFu;
    // Output-device bits of the four remotes' speakers.
    static constexpr u32 REMOTE_SPEAKER_DEVICES = 0x3Cu;
    static constexpr f32 MIN_PITCH = 0.1f;
    static constexpr f32 MAX_PITCH = 1.9f;

    SoundInstance();
    ~SoundInstance() override;
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // The voice, or null.
    virtual aulo::Sound* getAuloInstance() const { return nullptr; }
    virtual bool isStream() const { return false; }
    // Creates the voice for the wave; false (no voice) when it cannot play.
    virtual bool initialize(const aulo::WaveData* wave, const aulo::SoundParams& params);
    virtual void play();
    // The voice is gone, so the instance may be reused or freed.
    virtual bool canBeDestroyed() const { return true; }
    bool isRunning() const { return m_state != InstanceState_Stopped && m_state != InstanceState_Unused; }
    virtual void reinit() {}
    // A series' next file: the voice made for the loaded resource when it
    // is of the kind this instance plays.
    virtual bool initializeFrom(Resource* loaded, const aulo::SoundParams& params);

    // Copies the descriptor's parameters, draws the random ones and routes the voice.
    void setParams(ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices);
    void stop(f32 fade) override;
    void clear() override;
    void stopVoice() override;
    void update(f32 dt) override;
    bool isPlaying() const override;
    void clearModifier();

    // The modifiers' strongest filter, or the default (no filtering).
    aulo::FilterParams getFilterParams() const;
    // Sum of the modifiers' pans within -1..1.
    f32 computePan() const;
    // The start pitch times each modifier's factor, each and the product within MIN_PITCH..MAX_PITCH.
    f32 computePitch() const;
    // Recomputes the modifiers' volume and the level given to the voice.
    void computeVolume();
    // The devices the voice plays on this frame.
    u32 computeOutDevices() const;
    // The input list of the owner's sound component; m_inputs without one.
    const vector<Input>& getInputs() const;
    const SoundDescriptor_Template* getSoundDescriptorTemplate() const;
    u32 getResourceCount() const;
    ResourceID getResourceID(u32 index) const;
    void setResourceID(const ResourceID& id) { m_resource = id; }
    StringID getBusName() const;
    static void setComponentAccess(const SoundComponentAccess& access);

    // Remote speakers this voice is counted on (device bits).
    u32 getCountedSpeakerDevices() const { return m_countedSpeakerDevices; }

    ResourceID m_resource;
    ObjectRef m_owner;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_desiredPos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_prevPos = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_micPos = Vec3d(0.f, 0.f, 0.f);
    // Displacement of the last position change (per call, not per second).
    Vec3d m_speed = Vec3d(0.f, 0.f, 0.f);
    Vec3d m_micSpeed = Vec3d(0.f, 0.f, 0.f);
    f32 m_initialPitch = 1.0f;
    FilterType m_filterType = FilterType_None;
    f32 m_filterFrequency = 20000.0f;
    bool m_loop = false;
    u32 m_channel = 0;
    u32 m_boneIndex = INVALID_BONE;
    u32 m_playMode = 0;
    SoundDescriptor* m_soundDescriptor = nullptr;
    u32 m_outDevices = 1;
    u32 m_metronomeType = NONE;
    u32 m_playOnNext = NONE;
    bool m_playOnNextTransition = false;
    u32 m_transitionSampleOffset = 0;
    bool m_isSerial = false;
    bool m_isSerialStopping = false;
    SerialStoppingMode m_serialStoppingMode = FinishCurrentSound;
    vector<SoundModifier*> m_modifiers;
    u32 m_optionalForceOutDevices = 0;
    // Inputs for an instance without a sound component (tests, music).
    vector<Input> m_inputs;

protected:
    bool hasVoice() const override { return getAuloInstance() != nullptr; }
    // Series: the next file in the same instance, or the end of the series.
    void advanceSerie();
    // Drops a pending synchronised start, the speaker counts and the voice.
    void releaseVoice();
    // Pan, pitch and filter to the voice.
    void applyVoiceValues();

private:
    void countSpeakers();
    void uncountSpeakers();

    // The remote-speaker bits counted for the current voice, given back
    // exactly when that voice goes, so the counts cannot drift.
    u32 m_countedSpeakerDevices = 0;
    bool m_speakersCounted = false;
};

// A sound held whole in memory, on a voice made once and reused.
class BufferInstance : public SoundInstance
{
public:
    BufferInstance();
    ~BufferInstance() override;

    aulo::Sound* getAuloInstance() const override;
    bool initialize(const aulo::WaveData* wave, const aulo::SoundParams& params) override;
    bool canBeDestroyed() const override;

    bool m_isUsed = false;

protected:
    void internalPause() override;
    void internalResume() override;

private:
    std::unique_ptr<aulo::BufferSoundNative> m_auloInstance;
};

// A sound read from the disc while it plays: its own streamed voice and
// data provider, made for one play and deleted once the streaming thread
// and the audio callback have let go of both.
class StreamInstance : public SoundInstance
{
public:
    explicit StreamInstance(u32 channels);
    ~StreamInstance() override;

    aulo::Sound* getAuloInstance() const override;
    bool isStream() const override { return true; }
    bool initialize(const aulo::WaveData* wave, const aulo::SoundParams& params) override;
    bool initializeFrom(Resource* loaded, const aulo::SoundParams& params) override;
    void play() override;
    void update(f32 dt) override;
    void stopVoice() override;
    // Waiting for the stream before it to be reset counts as playing.
    bool isPlaying() const override;
    bool canBeDestroyed() const override;
    // Gives the stream up; retried by the update until the streaming thread
    // has finished with it.
    void reinit() override;

    void setStreamedResource(const StreamedSoundResource* sound) { m_soundStreamed = sound; }
    const StreamedSoundResource* getStreamedResource() const { return m_soundStreamed; }
    const SimpleDataProvider& getDataProvider() const { return *m_dataProvider; }
    bool isWaitingForReinit() const { return m_waitingForReinit; }

protected:
    void internalPause() override;
    void internalResume() override;

private:
    // The provider on this sound, the voice fed by it, then the common start.
    void startStream();

    std::unique_ptr<SimpleDataProvider> m_dataProvider;
    std::unique_ptr<aulo::ADPCMStreamSoundNative> m_auloStreamInstance;
    const StreamedSoundResource* m_soundStreamed = nullptr;
    bool m_waitingForReinit = false;
    // The provider and voice are set up once per stream: a delayed sound
    // passes through play twice.
    bool m_streamStarted = false;
};

// The sound instances behind handles: a fixed pool of buffer instances,
// updated every frame and taken back when they end.
class InstanceManager
{
public:
    // 20 ms waits for released streams when the manager goes: one second.
    static constexpr u32 STREAM_RELEASE_TRIES = 50;

    explicit InstanceManager(u32 nbInstances);
    // Releases every instance, then waits for the voices to go.
    ~InstanceManager();
    InstanceManager(const InstanceManager&) = delete;
    InstanceManager& operator=(const InstanceManager&) = delete;

    // A pooled instance prepared for the sound; the invalid handle when the
    // sound is not loaded, the pool is empty, a limiter refuses it or no
    // voice can play it. The caller then plays it through the sound manager.
    SoundHandle acquireInstance(Sound* sound, ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices);
    // A pooled instance with nothing to play, for the handle queries.
    SoundHandle acquireInstance();
    // A new stream instance for the sound, prepared the same way.
    SoundHandle acquireInstance(StreamedSoundResource* sound, ObjectRef owner, SoundDescriptor* desc,
                                u32 forceOutDevices);
    SoundInstance* getInstance(SoundHandle handle) const;
    void update(f32 dt);
    // Unless the descriptor plays on after its owner, the instance goes now.
    void releaseInstanceOnOwnerDestroy(SoundHandle handle);
    // Stops and takes back the instance now.
    void releaseInstance(SoundHandle handle);

    u32 getCapacity() const { return m_nbInstances; }
    u32 getFreeCount() const { return m_freeBufferInstanceArray.size(); }
    u32 getUsedCount() const { return u32(m_usedInstanceArray.size()); }
    // Released stream instances whose stream or voice is not yet let go of.
    u32 getPendingStreamCount() const { return m_pendingStreamInstanceArray.size(); }

private:
    BufferInstance* takeFromPool();
    // Registers, initialises and sets up a new instance; gives it back on failure.
    SoundHandle prepareInstance(SoundInstance* instance, Resource* resource, const aulo::WaveData* wave,
                                ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices);
    void updatePendingStreams();
    // After a refused or failed acquisition: the instance was never played.
    void removeInstanceFromUsedList(SoundHandle handle);
    void giveBack(SoundInstance* instance);

    u32 m_nbInstances = 0;
    map<SoundHandle, SoundInstance*> m_usedInstanceArray;
    vector<BufferInstance*> m_freeBufferInstanceArray;
    vector<BufferInstance*> m_allBufferInstances;
    vector<StreamInstance*> m_pendingStreamInstanceArray;
};

} // namespace QAN
