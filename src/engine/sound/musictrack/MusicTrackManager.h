#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/sound/musictrack/MusicTrackMetronome.h"
#include "core/strings/StringID.h"
#include "engine/sound/musictrack/MusicTrackPositionClient.h"

namespace aulo
{
class SoundBase;
class StreamingThread;
} // namespace aulo

namespace QAN
{

class MusicTrackData;
class MusicTrackInstance;
class MusicTrackPrefetchManager;
class SoundConfig_Template;
class String8;

// Plays segments of music tracks, one track per music score (0 menu,
// 1 gameplay): each segment, an instance, plays a range of a track's beats
// on its own streamed voice from an absolute beat of its score, and the
// track's current (master) instance publishes its beat through the track's
// metronome. A segment prepared to start where another one ends cross-fades
// with it: its voice is started from the audio callback a fade length before
// the other one's end.
//
// Instance ids are track * INSTANCES_PER_TRACK + slot. Ids and track numbers
// that name nothing are ignored (queries answer as for an empty slot).
// Main thread only. The operations are virtual so that a test can stand in
// for the manager behind the sound manager.
class MusicTrackManager
{
public:
    static constexpr u32 INSTANCES_PER_TRACK = 256;
    static constexpr u32 DEFAULT_TRACK_COUNT = 2;
    // The metronome leads the position by 0.1 s of 48 kHz samples.
    static constexpr s32 METRONOME_LEAD_SAMPLES = MusicTrackPositionClient::METRONOME_LEAD_SAMPLES;
    // What prepare returns when it makes no instance: an unknown track, data
    // whose beat map cannot be played, or all of the track's slots in use.
    static constexpr u32 INVALID_ID = 0xFFFFFFFFu;

    explicit MusicTrackManager(u32 trackCount = DEFAULT_TRACK_COUNT);
    // One track per definition of the configuration, DEFAULT_TRACK_COUNT
    // unnamed ones when it has none.
    explicit MusicTrackManager(const SoundConfig_Template& config);
    virtual ~MusicTrackManager();
    MusicTrackManager(const MusicTrackManager&) = delete;
    MusicTrackManager& operator=(const MusicTrackManager&) = delete;

    // The streaming thread of the prefetches and the segments' streams (the
    // sound adapter's when null). Without one, segments play virtually.
    void init(aulo::StreamingThread* thread = nullptr);
    virtual void update(f32 dt);

    // Plays beats [startBeat, endBeat] of the data's track from the score's
    // absolute beat on; a null data plays on a beat map of 120 beats per
    // minute. INVALID_ID when no instance was made.
    virtual u32 prepare(u32 trackId, const MusicTrackData* data, u32 absoluteStartBeat, f32 startBeat, f32 endBeat,
                        f32 fadeDuration, bool fadeNow, const void* userData, const String8& busOverride);
    virtual void seek(u32 id, f32 beat);
    virtual bool isReadyToStart(u32 id) const;
    virtual void discard(u32 id);
    virtual bool isDiscarded(u32 id) const;
    virtual void release(u32 id);
    // Seconds.
    virtual void setBasicFade(u32 id, f32 fadeIn, f32 fadeOut);

    virtual void pause(u32 trackId);
    virtual void resume(u32 trackId);
    virtual bool isPlaying(u32 trackId) const;
    // The metronome of the track's current instance, or a default one (beat 0,
    // no data, no user data) when there is none.
    virtual const MusicTrackMetronome& getMetronome(u32 trackId) const;

    // Track time of the current instance's position, 0 without one.
    virtual f32 getCurrentAbsoluteTime(u32 trackId) const;
    // Track time of a score beat, through the first segment playing at that
    // beat; -1 when none is.
    virtual f32 convertAboluteBeatToTime(u32 trackId, f32 absoluteBeat) const;

    // Ends the track's segments at the score's absolute beat; the one that
    // then finishes there fades out over `fadeDuration` seconds from now.
    virtual void cutAtAbsoluteBeat(u32 trackId, u32 absoluteBeat, f32 fadeDuration);
    // Starts `voice` from the audio callback when the track's current segment
    // reaches its end less `offset48kHz`; false when it cannot be queued.
    virtual bool playSyncWithTransition(aulo::SoundBase* voice, u32 trackId, u32 offset48kHz);
    // The voice no longer waits for a transition (its sound was stopped, and
    // its voice may be freed): every queue holding it lets it go.
    virtual void forgetSyncPlay(aulo::SoundBase* voice);

    u32 getTrackCount() const { return m_tracks.size(); }
    MusicTrackPrefetchManager& getPrefetchManager() { return *m_prefetches; }
    // Null for an id that names no instance.
    MusicTrackInstance* getInstance(u32 id) const;

private:
    struct Track;

    void addTrack(StringID name, StringID bus);
    void updateTrack(Track& track, f32 dt);
    // Takes the instance in `slot` out of the queue of the segment before it.
    static void forgetQueuedStart(Track& track, u32 slot);

    // A voice queued on a segment's end, also started here when that segment
    // plays virtually (no callback runs) or goes before its end.
    struct WaitingVoice
    {
        aulo::SoundBase* m_voice = nullptr;
        u32 m_track = 0;
        u32 m_slot = 0;
        s64 m_samplePosition48kHz = 0;
    };
    void updateWaitingVoices();

    vector<Track*> m_tracks;
    vector<WaitingVoice> m_waitingVoices;
    MusicTrackPrefetchManager* m_prefetches;
    aulo::StreamingThread* m_streamingThread = nullptr;
};

} // namespace QAN
