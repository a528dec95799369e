#pragma once

// The interactive-music layer's manager: one music descriptor per metronome
// type (default, menu, gameplay), play requests that wait for their
// descriptor until the next update, and the music instances that play parts.
// The pool of instances starts empty and nothing here fills it, so requests
// that need an instance find none and end.

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/Event.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

class EventBroadcaster;
class MusicDescriptor;

// What the manager asks of a music instance.
class MusicInstance
{
public:
    virtual ~MusicInstance() = default;
    virtual SoundHandle getHandle() const = 0;
    virtual MusicDescriptor* getDescriptor() const = 0;
    virtual void setDescriptor(MusicDescriptor* descriptor) = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isInInitialState() const = 0;
    virtual bool isStopping() const = 0;
    virtual bool hasTransitionChild() const = 0;
    virtual StringID getLastPlayedNode() const = 0;
    virtual void update(f32 dt) = 0;
    virtual void setDelay(f32 delay) = 0;
    virtual void setOffsetTime(f32 offset) = 0;
    virtual void playNode(StringID node, f32 fadeIn, f32 volume) = 0;
    virtual void playTransition(MusicInstance* child, StringID node, f32 fadeIn, f32 fadeOut, f32 volume,
                                bool stopAndPlay, u32 playOnNext) = 0;
    virtual void stop(f32 fadeOut) = 0;
    virtual void stopOnNext(u32 subdivision) = 0;
    virtual void setDecibelVolume(f32 dB) = 0;
    virtual bool playSyncWithMetronome(SoundHandle handle, u32 playOnNext, f32 dB) = 0;
    // Releases its resources and values.
    virtual void reset() = 0;
};

class MusicManager : public IEventListener
{
public:
    static constexpr u32 METRONOME_COUNT = 3;

    explicit MusicManager(EventBroadcaster* broadcaster = nullptr);
    ~MusicManager() override;
    MusicManager(const MusicManager&) = delete;
    MusicManager& operator=(const MusicManager&) = delete;

    // Listens to the music events of `broadcaster` (null: none).
    void setBroadcaster(EventBroadcaster* broadcaster);

    void onEvent(Event* event) override;
    String8 getListenerName() const override;
    void update(f32 dt);

    // Ignored for a type above 2; replaces the type's descriptor and plays
    // a request waiting for it.
    void registerMusicDescriptor(MusicDescriptor* descriptor);
    void unregisterMusicDescriptor(MusicDescriptor* descriptor);
    MusicDescriptor* getMusicDescriptor(u32 metronomeType) const;

    void play(u32 metronomeType, StringID node, f32 fadeInTime, f32 fadeOutTime, f32 volume, u32 playOnNext,
              bool stopAndPlay, StringID busName, f32 offsetTime, f32 delay);
    void stop(u32 metronomeType, u32 stopOnNext, f32 fadeOutTime);
    void stopAll(f32 fadeOutTime);
    void setDecibelVolume(u32 metronomeType, f32 dB);
    void setInput(StringID name, u32 value);
    bool playSyncWithMetronome(SoundHandle handle, u32 metronomeType, u32 playOnNext, f32 dB);
    // A free instance bound to `descriptor`, or null when the pool is empty.
    MusicInstance* createMusicInstance(MusicDescriptor* descriptor, StringID busName, f32 volume);
    void destroyMusicInstance(MusicInstance* instance);
    // The used instance with that handle, or null.
    MusicInstance* getMusicInstance(SoundHandle handle) const;

    // The request waiting for a descriptor of that type (invalid name: none).
    const EventPlayMusic& getWaitingPlay(u32 metronomeType) const { return m_waitingPlay[metronomeType % METRONOME_COUNT]; }
    const vector<MusicInstance*>& getUsedInstances() const { return m_usedMusicInstanceArray; }
    // Instances the manager may hand out; it does not own them.
    vector<MusicInstance*> m_freeMusicInstanceArray;

private:
    // The first used instance of the type that plays and has no transition child.
    MusicInstance* findPlayingInstance(u32 metronomeType) const;
    void registerEvents(bool on);

    EventBroadcaster* m_broadcaster = nullptr;
    s32 m_digestStream = -1;
    vector<MusicInstance*> m_usedMusicInstanceArray;
    MusicDescriptor* m_descriptors[METRONOME_COUNT] = {};
    EventPlayMusic m_waitingPlay[METRONOME_COUNT];
};

} // namespace QAN
