#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

class MusicTrackManager;
class SoundAdapter;

// The sound manager: buses, mixes and music over the sound adapter. It runs
// with or without the audio engine; without it, sounds are accounted for but
// nothing is heard.
class SoundManager : public TemplateSingleton<SoundManager>
{
public:
    // The quietest master volume; at or below it the mix is silent.
    static constexpr f32 MIN_VOLUME_DB = -100.0f;

    SoundManager() = default;
    ~SoundManager() override;

    // Creates the music-track manager (when there is none yet) and publishes
    // the sound-modifier factory.
    void init(int soundAvailable);
    // Deletes the music-track manager and withdraws the modifier factory.
    void destroy();
    void fastDestroy() { destroy(); }
    bool isInitialised() const { return m_initialised != 0; }
    bool isSoundAvailable() const { return m_soundAvailable != 0; }

    // The kinds of sound modifier cooked data may name; published to the
    // readers of modifier lists between init and destroy.
    ObjectFactory& getSoundModifierFactory() { return m_soundModifierFactory; }

    // Clamped to [MIN_VOLUME_DB, 0].
    void setMasterVolumeDecibel(f32 dB);
    f32 getMasterVolumeDecibel() const { return m_masterVolumeDB; }

    void update(f32 dt);
    f64 getUpdatedTime() const { return m_updatedTime; }

    // With a sound manager: its update, then the adapter's when it is ready.
    static void staticUpdate(f32 dt);

    // Null before init and after destroy.
    MusicTrackManager* getMusicTrackManager() const { return m_musicTrackManager; }
    // Replaces the music-track manager by one made with the categorised new
    // (or by none); the sound manager owns it from then on.
    void adoptMusicTrackManager(MusicTrackManager* manager);

private:
    int m_initialised = 0;
    int m_soundAvailable = 0;
    f32 m_masterVolumeDB = 0.0f;
    f64 m_updatedTime = 0.0;
    MusicTrackManager* m_musicTrackManager = nullptr;
    ObjectFactory m_soundModifierFactory{"SoundModifier"};
};

} // namespace QAN
