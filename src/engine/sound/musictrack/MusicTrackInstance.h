#pragma once

// One segment of a music track: a range of the track's beats played from an
// absolute beat of the conductor's score, on its own streamed voice. The
// main thread drives it frame by frame through its states; the audio
// callback reports the stream's position (turned into 48 kHz samples and
// published through the position mailbox), starts the voices queued on this
// segment's end and may start this segment's own voice when it is the next
// one of a cross-fade. The state is exchanged atomically for that reason.
//
// A segment whose file cannot be played (no data, no file, no audio engine)
// still keeps the music's time: it plays "virtually", its position counted
// with the frame time, exactly as any segment does while its position lies
// before the file's first sample or after its last one.

#include "AuloEngine/Routing/RoutingGroup.h"
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"
#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/musictrack/MusicTrackDataProvider.h"
#include "engine/sound/musictrack/MusicTrackMetronome.h"
#include "engine/sound/musictrack/MusicTrackPositionClient.h"

#include <atomic>

namespace aulo
{
class StreamingThread;
}

namespace QAN
{

class MusicTrackData;
class MusicTrackPrefetchManager;
class MusicTrackResource;
class String8;
struct MusicTrackStructure;

enum MusicTrackState : int
{
    MusicTrackState_Idle = 0,
    MusicTrackState_Preparing = 1,
    // Prepared, paused or stopped: the voice is silent.
    MusicTrackState_Ready = 2,
    // Playing while the position lies outside the file, counted with the frame time.
    MusicTrackState_VirtualPlaying = 3,
    MusicTrackState_Playing = 4,
    MusicTrackState_Discarding = 5,
};

class MusicTrackInstance final : public MusicTrackPositionClient, public MusicTrackSyncStartClient
{
public:
    // While more instances than this exist, preparation waits for releases.
    static constexpr u32 MAX_PREPARING_INSTANCES = 16;
    static constexpr u32 CHANNEL_COUNT = 2;

    // What the instances of a manager share.
    struct Environment
    {
        MusicTrackPrefetchManager* m_prefetches = nullptr;
        aulo::StreamingThread* m_streamingThread = nullptr;
    };

    MusicTrackInstance(StringID busName, const Environment& environment);
    // The voice and the stream go; the resource is given back.
    ~MusicTrackInstance() override;
    MusicTrackInstance(const MusicTrackInstance&) = delete;
    MusicTrackInstance& operator=(const MusicTrackInstance&) = delete;

    // Plays beats [startBeat, endBeat] of the data's track, starting
    // `fadeSamples` before startBeat; the track time of that start is
    // `absoluteStartTime`. A null data plays on a default beat map without a file.
    void prepare(const MusicTrackData* data, u32 absoluteStartBeat, f32 absoluteStartTime, f32 startBeat, f32 endBeat,
                 u32 fadeSamples, const void* userData, const String8& busOverride);
    void update(f32 dt);
    void discard();
    // Blocks until the stream is discarded, then prepares the segment again
    // from `beat` (no fade), keeping its end.
    void seek(f32 beat);
    void pause();
    void resume();
    void setPitch(f32 pitch);
    void setStartFade(u32 size) { m_startFadeSampleSize48kHz = size; }
    void setEndFade(u32 size, bool fadeNow);
    void cutAtAbsoluteBeat(u32 absoluteBeat);
    bool finishesAt(u32 absoluteBeat) const;

    // Queues `next`'s voice to start from the audio callback when this
    // segment reaches end - offset - 1; false when this segment's queue is full.
    bool registerForSyncPlayAtEnd(MusicTrackInstance& next, u32 offset);
    // The same for any voice, with no client.
    bool registerForSyncPlayAtEnd(aulo::SoundBase* voice, u32 offset);
    void unregisterForSyncPlay(MusicTrackInstance& next);
    // The segment this one was queued behind no longer plays (it passed its
    // end without a voice, or plays virtually): start from here.
    void startAfterPrevious();
    void syncStartFromCallback() override;

    MusicTrackState getState() const { return static_cast<MusicTrackState>(m_state.load(std::memory_order_acquire)); }
    bool isReadyToStart() const;
    bool isPlaying() const;
    bool isDiscarded() const;
    bool hasPassedEnd() const { return m_hasPassedEnd; }
    bool isVoiceCreated() const { return m_voiceIsCreated; }
    bool isPendingSyncStart() const { return m_auloMusicInstance.getIsPendingSyncStart(); }
    const MusicTrackMetronome& getMetronome() const { return m_metronome; }
    u32 getAbsoluteStartBeat() const { return m_absoluteStartBeat; }
    s32 getStartSamplePosition() const { return m_startSamplePosition48kHz; }
    s32 getEndSamplePosition() const { return m_endSamplePosition48kHz; }
    s32 getCurrentSamplePosition() const { return m_currentSamplePosition48kHz; }
    u32 getWaveEndSample() const { return m_waveEndSample48kHz; }
    u32 getStartFade() const { return m_startFadeSampleSize48kHz; }
    u32 getEndFade() const { return m_endFadeSampleSize48kHz; }
    s32 getEndFadeLastSamplePosition() const { return m_endFadeLastSamplePosition48kHz; }
    f32 getAbsoluteEndTime() const;
    f32 getCurrentAbsoluteTime() const;
    bool isPlayingAt(f32 absoluteBeat) const;
    f32 convertAbsoluteBeatToTime(f32 absoluteBeat) const;
    aulo::ADPCMStreamSoundNative& getVoice() { return m_auloMusicInstance; }
    const MusicTrackDataProvider& getDataProvider() const { return m_dataProvider; }
    aulo::SoftwareRoutingGroup& getFadeRoutingGroup() { return m_fadeRoutingGroup; }

    static u32 getInstanceCount() { return ms_instanceCount.load(); }

private:
    const MusicTrackStructure& structure() const;
    const MusicTrackResource* loadedResource() const;
    void setState(MusicTrackState state) { m_state.exchange(state, std::memory_order_acq_rel); }
    bool isInsideFile(s32 position) const { return position >= 0 && static_cast<u32>(position) < m_waveEndSample48kHz; }
    void publishBeat();
    void initVoice(const MusicTrackResource* track);
    void updatePreparing();
    void updateVirtualPlaying(f32 dt);
    void updatePlaying();
    void updateDiscarding();
    void updateFadeVolume();
    void setBus(StringID busName);
    void startVoice();
    void releaseResource();

    MusicTrackDataProvider m_dataProvider;
    MusicTrackMetronome m_metronome;
    const MusicTrackData* m_musicTrackData = nullptr;
    const void* m_userData = nullptr;
    u32 m_absoluteStartBeat = 0;
    f32 m_absoluteStartTime = 0.0f;
    f32 m_startBeatPosition = 0.0f;
    f32 m_endBeatPosition = 0.0f;
    s32 m_startSamplePosition48kHz = 0;
    s32 m_endSamplePosition48kHz = 0;
    s32 m_currentSamplePosition48kHz = 0;
    u32 m_waveEndSample48kHz = 0;
    u32 m_startFadeSampleSize48kHz = 0;
    u32 m_endFadeSampleSize48kHz = 0;
    s32 m_endFadeLastSamplePosition48kHz = 0;
    f32 m_pitch = 1.0f;
    ResourceID m_musicTrackResourceID;
    u32 m_samplingRate = 1;
    std::atomic<int> m_state{MusicTrackState_Idle};
    // Set by the audio callback on a synchronised start.
    std::atomic<bool> m_instanceStarted{false};
    bool m_hasPassedEnd = false;
    bool m_isInitDone = false;
    // The file of this preparation failed to load and the log says so.
    bool m_loadFailureLogged = false;
    StringID m_busName;
    aulo::SoftwareRoutingGroup m_fadeRoutingGroup;
    aulo::ADPCMStreamSoundNative m_auloMusicInstance;
    bool m_voiceIsCreated = false;
    // The voice has its provider and its first buffer.
    bool m_voiceIsFed = false;
    Environment m_environment;

    static std::atomic<u32> ms_instanceCount;
};

} // namespace QAN
