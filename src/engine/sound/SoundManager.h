#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/ObjectFactory.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"
#include "engine/sound/BusDef.h"
#include "engine/sound/BusMix.h"
#include "engine/sound/SoundCommand.h"
#include "engine/sound/SoundInstance.h"

namespace QAN
{

class BaseInstance;
class EventBroadcaster;
class EventBusMix;
class LimitManager;
class MusicDescriptor;
class MusicInstance;
class MusicManager;
class MusicTrackManager;
class PCMSourceManager;
class SoftwareBus;
class SoundAdapter;
class SoundConfig_Template;
class Sound;
class SoundDescriptor;
class SoundDescriptor_Template;
class StreamedSoundResource;

// The engine's one sound service: the buses of the sound configuration, the
// bus-mix and reverb stacks, the pause state, the sound instances behind
// handles and the managers of music tracks and PCM sources. It runs with or
// without the audio engine; without it, handle queries still answer and
// nothing else acts.
class SoundManager : public IEventListener, public TemplateSingleton<SoundManager>
{
public:
    // The quietest master volume; at or below it the mix is silent.
    static constexpr f32 MIN_VOLUME_DB = -100.0f;
    static constexpr u32 INSTANCE_COUNT = 64;
    // Music instances in the music manager's pool: one playing per metronome
    // type and one more a transition may borrow.
    static constexpr u32 MUSIC_INSTANCE_COUNT = 4;
    // Output-device bit of the remote display, forced onto every sound while
    // headphones are plugged.
    static constexpr u32 DEVICE_REMOTE_DISPLAY = 2;
    // Fade of the bus changes events and commands make without their own.
    static constexpr f32 COMMAND_FADE = 0.5f;

    SoundManager();
    ~SoundManager() override;

    // Listens to the bus and sound-command events of `broadcaster` until the
    // manager is destroyed.
    void registerEvents(EventBroadcaster* broadcaster);

    // With the sound adapter's result: 0 leaves the manager inert. The
    // configuration is the template the alias "soundconfig" names.
    void init(int soundAvailable);
    // As init, on a configuration the caller keeps (null: none).
    void init(int soundAvailable, const SoundConfig_Template* config);
    // Disables the audio callback first, then frees the buses, the
    // configuration and the instance pool.
    void destroy();
    // Disables the audio callback; frees nothing.
    void fastDestroy();
    // init was called (whatever the low level said) and neither destroy nor
    // fastDestroy was.
    bool isInitialised() const { return m_initCalled != 0; }
    bool isSoundAvailable() const { return m_init != 0; }

    ObjectFactory& getSoundModifierFactory() { return m_modifierFactory; }
    ObjectFactory& getSoundCommandFactory() { return m_commandFactory; }
    const SoundConfig_Template* getConfig() const { return m_config; }

    // Clamped to [MIN_VOLUME_DB, 0]; set on the master bus at once when there is one.
    void setMasterVolumeDecibel(f32 dB);
    f32 getMasterVolumeDecibel() const { return m_masterVolumeDB; }

    // One frame: mixes, bus fades, managers, routing flags, headphones.
    void update(f32 dt);
    // Sum of the frame times given to update (counted even while inert).
    f64 getUpdatedTime() const { return m_updatedTime; }
    // With a sound manager: its update, then the adapter's when it is ready.
    static void staticUpdate(f32 dt);

    // Null before init and after the destructor.
    MusicTrackManager* getMusicTrackManager() const { return m_musicTrackManager; }
    // Replaces the music-track manager by one made with the categorised new
    // (or by none); the sound manager owns it from then on.
    void adoptMusicTrackManager(MusicTrackManager* manager);
    PCMSourceManager* getPCMSourceManager() const { return m_pcmSourceManager; }
    // Made by init, even when the low level failed; gone after destroy.
    LimitManager* getLimitManager() const { return m_limitManager; }
    MusicManager* getMusicManager() const { return m_musicManager; }
    // Music requests; ignored without a music manager.
    void registerMusicDescriptor(MusicDescriptor* descriptor);
    void unregisterMusicDescriptor(MusicDescriptor* descriptor);
    MusicDescriptor* getMusicDescriptor(u32 metronomeType) const;
    // The decibel volume of the music that follows that metronome.
    void setMetronomeDecibelVolume(u32 metronomeType, f32 dB);
    // The first instance of an only-one-playing category that `tpl` names, or
    // the invalid handle.
    BaseInstance* acquireFirstInstance(const SoundDescriptor_Template* tpl);
    // True when no other play still shares the instance.
    bool canStop(BaseInstance* instance);

    // ---- instances by handle (a handle naming no instance is harmless)
    InstanceManager* getInstanceManager() const { return m_instanceManager; }
    SoundInstance* getInstance(SoundHandle handle) const;
    void registerInstance(BaseInstance* instance);
    // The last instance takes the place of the removed one.
    void unregisterInstance(BaseInstance* instance);
    const vector<BaseInstance*>& getActiveInstances() const { return m_activeInstances; }
    SoundHandle acquireInstance(Sound* sound, ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices);
    SoundHandle acquireInstance(StreamedSoundResource* sound, ObjectRef owner, SoundDescriptor* desc,
                                u32 forceOutDevices);
    void releaseInstanceOnOwnerDestroy(SoundHandle handle);
    // Keeps every resource the instance plays loaded while it lives.
    void registerInstanceResources(SoundInstance* instance);
    void releaseInstanceResources(SoundInstance* instance);
    void play(SoundHandle handle);
    // With the instance's own fade-out, once no other play shares it.
    void stop(SoundHandle handle);
    // A series counts until its last file has ended.
    bool isPlaying(SoundHandle handle) const;
    bool isLooping(SoundHandle handle) const;
    bool getIsSerial(SoundHandle handle) const;
    const SoundDescriptor_Template* getSoundDescriptorTemplate(SoundHandle handle) const;
    // True when a playing music of that metronome type starts the sound on
    // its next subdivision.
    bool playSyncWithMetronomeWithDecibelVolume(SoundHandle handle, u32 metronomeType, u32 playOnNext, f32 dB);
    // True when the music track of the metronome type (the gameplay track
    // for type 2, the menu track otherwise) starts the sound's voice
    // `offset48kHz` samples before its current segment ends.
    bool playSyncWithTransition(SoundHandle handle, u32 metronomeType, u32 offset48kHz);
    u32 getPlayMode(SoundHandle handle) const;
    void setPlayMode(SoundHandle handle, u32 mode);
    u32 getBoneIndex(SoundHandle handle) const;
    void setBoneIndex(SoundHandle handle, u32 bone);
    Vec3d getDesiredPos(SoundHandle handle) const;
    void setDesiredPos(SoundHandle handle, const Vec3d& pos);
    // The speed becomes the displacement since the previous position.
    void setPos(SoundHandle handle, const Vec3d& pos);
    void setMicPos(SoundHandle handle, const Vec3d& pos);
    void setMicSpeed(SoundHandle handle, const Vec3d& speed);

    // ---- buses (a name with no bus is ignored)
    SoftwareBus* getBus(StringID name) const;
    const map<StringID, SoftwareBus*>& getBuses() const { return m_buses; }
    void setBusVolume(StringID name, f32 dB, f32 time);
    // Low, high and band pass at the frequency and quality; FilterType_None
    // turns filtering off; any other type changes nothing.
    void setBusFilter(StringID name, FilterType type, f32 frequency, f32 q, f32 fadeDuration);
    void setBusPitch(StringID name, f32 pitch);
    void setBusAuxFactor(StringID name, u32 aux, f32 factor, f32 fadeDuration);

    // ---- bus mixes and commands
    // The configuration's named mix (the last of that name), or null.
    static EventBusMix* findBusMix(StringID name);
    // A non-zero `skip` returns at once.
    void playBusMix(const BusMix* mix, int skip = 0);
    void stopBusMix(StringID name, int skip = 0);
    void updateBusMix(f32 dt);
    const vector<BusMix>& getBusMixStack() const { return m_busMixStack; }
    const vector<AuxReverbCommand>& getReverbStack() const { return m_currentAuxParams; }
    void processSoundCommandList(const vector<SoundCommand*>& list, ObjectRef sender);
    void processBusVolumeCommand(const BusVolumeCommand* command);
    void processPitchCommand(const BusPitchCommand* command);
    void processFilterCommand(const BusFilterCommand* command);
    void processAuxReverbCommand(const AuxReverbCommand* command);
    void processMixCommand(const BusMixCommand* command, ObjectRef sender);
    void applyAuxReverbCommand(const AuxReverbCommand* command);

    // ---- pause: categories are bits; a negative fade takes the configuration's
    void pauseAll(u32 mask, f32 fadeDuration);
    void resumeAll(u32 mask, f32 fadeDuration);
    u32 getPauseState() const { return m_pauseState; }

    // ---- events and headphones
    void onEvent(Event* event) override;
    String8 getListenerName() const override;
    void updateInputs();
    void onHeadphonePlugged();
    void onHeadphoneUnplugged();
    u32 getForceDevices() const { return m_forceDevices; }
    bool getForceRoutingUpdateOnNextFrame() const { return m_forceRoutingUpdateOnNextFrame != 0; }

private:
    // Only the definitions the configuration holds and that have a bus.
    SoftwareBus* getConfiguredBus(StringID name) const;
    void applyBusSetting(const BusDef& setting, f32 fade);
    // An entry above `index` on the mix stack sets `bus`.
    bool isShadowed(u32 index, StringID bus) const;
    void createBuses();
    void deleteBuses();
    void releaseConfig();
    void disableAudioCallback();

    u32 m_headphonePlugged = 0;
    ObjectFactory m_modifierFactory{"SoundModifier"};
    ObjectFactory m_commandFactory{"SoundCommand"};
    vector<BaseInstance*> m_activeInstances;
    InstanceManager* m_instanceManager = nullptr;
    MusicTrackManager* m_musicTrackManager = nullptr;
    PCMSourceManager* m_pcmSourceManager = nullptr;
    LimitManager* m_limitManager = nullptr;
    MusicManager* m_musicManager = nullptr;
    // The music manager's pool; owned here, freed after the manager.
    vector<MusicInstance*> m_musicInstances;
    const SoundConfig_Template* m_config = nullptr;
    map<StringID, SoftwareBus*> m_buses;
    vector<BusMix> m_busMixStack;
    vector<AuxReverbCommand> m_currentAuxParams;
    u32 m_init = 0;
    u32 m_forceDevices = 0;
    u32 m_forceRoutingUpdateOnNextFrame = 0;
    u32 m_pauseState = 0;

    u32 m_initCalled = 0;
    f32 m_masterVolumeDB = 0.0f;
    f64 m_updatedTime = 0.0;
    EventBroadcaster* m_broadcaster = nullptr;
    Path m_configPath;
    bool m_configPathResolved = false;
    // The configuration came from the template database and goes back to it.
    bool m_configRequested = false;
    s32 m_digestStream = -1;
};

} // namespace QAN
