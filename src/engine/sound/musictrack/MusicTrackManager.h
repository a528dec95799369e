#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/sound/musictrack/MusicTrackMetronome.h"

namespace QAN
{

class MusicTrackData;
class String8;

// Plays segments of music tracks, one track per music score (0 menu,
// 1 gameplay): each segment, an instance, plays a range of a track's beats
// from an absolute beat of its score, and the track's current instance
// publishes its beat through the track's metronome.
//
// Instances do not have voices yet: an instance plays virtually, its position
// advancing with the frame time given to update() through the track's beat
// map, so everything that follows a metronome keeps the music's time while no
// sound is produced. An instance prepared to start where another one ends
// starts when that one reaches its end, less the fade between them.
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
    static constexpr s32 METRONOME_LEAD_SAMPLES = 4800;
    // What prepare returns when it makes no instance: an unknown track, data
    // whose beat map cannot be played, or all of the track's slots in use.
    static constexpr u32 INVALID_ID = 0xFFFFFFFFu;

    explicit MusicTrackManager(u32 trackCount = DEFAULT_TRACK_COUNT);
    virtual ~MusicTrackManager();
    MusicTrackManager(const MusicTrackManager&) = delete;
    MusicTrackManager& operator=(const MusicTrackManager&) = delete;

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

    u32 getTrackCount() const { return m_tracks.size(); }

private:
    struct Instance;
    struct Track;

    Instance* findInstance(u32 id) const;
    static void updateInstance(Track& track, u32 slot, f32 dt);

    vector<Track*> m_tracks;
};

} // namespace QAN
