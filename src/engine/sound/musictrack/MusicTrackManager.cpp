/*
 * Runs a set of music tracks, each holding a fixed number of segment slots, and chains the
 * segments so that one takes over where another ends. An id handed to callers packs the track and
 * the slot. prepare fills a free slot, cuts the track at the new start beat and queues the new
 * voice behind the segment finishing there; the audio callback normally makes that start, and
 * update makes it when the earlier segment has no running voice. Other voices can wait for a
 * master's end in the same way through m_waitingVoices. Call init before the first prepare, and
 * end a segment with discard, isDiscarded, then release.
 */
#include "engine/sound/musictrack/MusicTrackManager.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackInstance.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"

namespace QAN
{

namespace MusicTrackManagerImpl
{

// Stands for no slot in links, searches and waiting voices. As the slot to skip in findFinishingAt
// it skips none, because no index reaches it.
constexpr u32 NO_SLOT = 0xFFFFFFFFu;

// Turns a duration into a count of 48 kHz samples, rounded down: 0.5 s gives 24000.
u32 secondsToSamples(f32 seconds)
{
    // Written as a negated comparison so that NaN gives 0 too, along with zero and negative
    // durations.
    if (!(seconds > 0.0f))
        return 0;
    const f64 samples = static_cast<f64>(seconds) * MusicTrackStructure::SAMPLES_PER_SECOND;
    // The cap comes before the cast because converting a value too large for u32 is undefined;
    // 2000000000 also still fits in an s32 sample position.
    return samples >= 2.0e9 ? 2000000000u : static_cast<u32>(samples);
}

} // namespace MusicTrackManagerImpl

// The slots of one track and the links between them. It owns its instances, and a null entry is a
// free slot.
struct MusicTrackManager::Track
{
    Track(StringID name, StringID bus) : m_trackName(name), m_busName(bus)
    {
        m_instanceArray.resize(INSTANCES_PER_TRACK);
        m_startsAfter.resize(INSTANCES_PER_TRACK);
        for (u32 i = 0; i < INSTANCES_PER_TRACK; ++i)
        {
            m_instanceArray[i] = nullptr;
            m_startsAfter[i] = MusicTrackManagerImpl::NO_SLOT;
        }
    }
    ~Track()
    {
        for (u32 i = 0; i < m_instanceArray.size(); ++i)
            deleteCategory(m_instanceArray[i]);
    }
    // Null when the master's slot is empty, as before the first prepare or just after a release,
    // so callers have to test it.
    MusicTrackInstance* master() const { return m_instanceArray[m_musicTrackMasterIndex]; }
    // The slot of the segment that finishes at the absolute beat, NO_SLOT when none.
    u32 findFinishingAt(u32 absoluteBeat, u32 except) const
    {
        for (u32 i = 0; i < m_instanceArray.size(); ++i)
            if (i != except && m_instanceArray[i] && m_instanceArray[i]->finishesAt(absoluteBeat))
                return i;
        return MusicTrackManagerImpl::NO_SLOT;
    }
    void cutAll(u32 absoluteBeat)
    {
        for (MusicTrackInstance* instance : m_instanceArray)
            if (instance)
                instance->cutAtAbsoluteBeat(absoluteBeat);
    }

    // The slot whose segment answers for the whole track: its metronome, its time and whether it
    // is playing.
    u32 m_musicTrackMasterIndex = 0;
    vector<MusicTrackInstance*> m_instanceArray;
    // For each slot, the slot of the segment it was queued behind.
    vector<u32> m_startsAfter;
    StringID m_trackName;
    StringID m_busName;
    f32 m_pitch = 1.0f;
    static const MusicTrackMetronome s_defaultMetronome;
};

const MusicTrackMetronome MusicTrackManager::Track::s_defaultMetronome{};

MusicTrackManager::MusicTrackManager(u32 trackCount)
    : m_prefetches(new (MemoryId::mId_AudioEngine) MusicTrackPrefetchManager())
{
    for (u32 i = 0; i < trackCount; ++i)
        addTrack(StringID(), StringID());
}

MusicTrackManager::MusicTrackManager(const SoundConfig_Template& config)
    : m_prefetches(new (MemoryId::mId_AudioEngine) MusicTrackPrefetchManager())
{
    if (!config.m_musicTrackDefs.empty())
        for (const MusicTrackDef& def : config.m_musicTrackDefs)
            addTrack(def.m_trackName, def.m_busName);
    else
        for (u32 i = 0; i < DEFAULT_TRACK_COUNT; ++i)
            addTrack(StringID(), StringID());
}

MusicTrackManager::~MusicTrackManager()
{
    // Instances first: their streams give their prefetches back.
    for (u32 i = 0; i < m_tracks.size(); ++i)
        deleteCategory(m_tracks[i]);
    deleteCategory(m_prefetches);
}

// A track's position in m_tracks is the track id the other methods take, so the order of these
// calls decides the ids.
void MusicTrackManager::addTrack(StringID name, StringID bus)
{
    if (Track* track = new (MemoryId::mId_AudioEngine) Track(name, bus))
        m_tracks.push_back(track);
}

void MusicTrackManager::init(aulo::StreamingThread* thread)
{
    // With no thread given, the adapter's one is used; it stays null when there is no adapter
    // either. prepare copies the pointer into each instance's environment, so a later init does
    // not reach segments that already exist.
    if (!thread)
        if (SoundAdapter* adapter = SoundAdapter::getptr())
            thread = adapter->getStreamingThread();
    m_streamingThread = thread;
    m_prefetches->init(thread);
}

// Undoes the packing done at the end of prepare: with N slots per track, slot 1 of track 2 has id
// 2N + 1, which divides back into 2 with remainder 1. Null means an id beyond the tracks or an
// empty slot.
MusicTrackInstance* MusicTrackManager::getInstance(u32 id) const
{
    const u32 track = id / INSTANCES_PER_TRACK;
    if (track >= m_tracks.size())
        return nullptr;
    return m_tracks[track]->m_instanceArray[id % INSTANCES_PER_TRACK];
}

// Advances the segments first, then makes the queued starts that the callback cannot make, then
// replaces a finished master. The links are judged on the positions and states that this frame's
// update has just produced.
void MusicTrackManager::updateTrack(Track& track, f32 dt)
{
    using MusicTrackManagerImpl::NO_SLOT;
    for (MusicTrackInstance* instance : track.m_instanceArray)
        if (instance)
            instance->update(dt);
    // A segment queued behind one whose voice does not run (it plays
    // virtually, or never had a file) is started here: no audio callback
    // would start it.
    for (u32 slot = 0; slot < track.m_instanceArray.size(); ++slot)
    {
        const u32 previousSlot = track.m_startsAfter[slot];
        MusicTrackInstance* next = track.m_instanceArray[slot];
        if (previousSlot == NO_SLOT || !next)
            continue;
        MusicTrackInstance* previous = track.m_instanceArray[previousSlot];
        if (next->getState() != MusicTrackState_Ready || !next->isPendingSyncStart())
        {
            // Started from the callback, or its queue entry is gone.
            if (next->getState() != MusicTrackState_Preparing)
                track.m_startsAfter[slot] = NO_SLOT;
            continue;
        }
        // This is the point where the callback would have started the voice, end - fade - 1: with
        // an end at 96000 and a fade of 24000, position 71999. The s64 casts keep the subtraction
        // signed when the fade is longer than the end position. The second case covers a previous
        // segment that went past its end and fell silent.
        const bool reached = previous &&
                             ((previous->getState() == MusicTrackState_VirtualPlaying &&
                               static_cast<s64>(previous->getCurrentSamplePosition()) >=
                                   static_cast<s64>(previous->getEndSamplePosition()) - next->getStartFade() - 1) ||
                              (previous->hasPassedEnd() && previous->getState() == MusicTrackState_Ready));
        if (!reached)
            continue;
        // The queue entry is removed before the start, so that the callback cannot start the same
        // voice a second time.
        previous->unregisterForSyncPlay(*next);
        next->startAfterPrevious();
        // The loop above has already updated this segment for the frame; a zero step lets it act
        // on its new state now without counting any time twice.
        next->update(0.0f);
        track.m_startsAfter[slot] = NO_SLOT;
    }
    // During a cross-fade the old segment stays master until it has passed its end, even though
    // the next one already plays. Then the lowest slot that is playing takes over, or slot 0 when
    // none is.
    const MusicTrackInstance* master = track.master();
    if (!master || master->hasPassedEnd())
    {
        track.m_musicTrackMasterIndex = 0;
        for (u32 slot = 0; slot < track.m_instanceArray.size(); ++slot)
            if (track.m_instanceArray[slot] && track.m_instanceArray[slot]->isPlaying())
            {
                track.m_musicTrackMasterIndex = slot;
                break;
            }
    }
}

// The waiting voices come after the tracks because they are compared with the segment positions
// the tracks have just updated.
void MusicTrackManager::update(f32 dt)
{
    for (Track* track : m_tracks)
        updateTrack(*track, dt);
    updateWaitingVoices();
    m_prefetches->update();
}

// Returns the new segment's id, or INVALID_ID for an unknown track, data that is not playable, a
// full track or a failed allocation. Null data is accepted and plays on the default beat map.
u32 MusicTrackManager::prepare(u32 trackId, const MusicTrackData* data, u32 absoluteStartBeat, f32 startBeat, f32 endBeat,
                               f32 fadeDuration, bool fadeNow, const void* userData, const String8& busOverride)
{
    using MusicTrackManagerImpl::NO_SLOT;
    if (trackId >= m_tracks.size() || (data && !data->checkPlayable()))
        return INVALID_ID;
    Track& track = *m_tracks[trackId];
    u32 slot = 0;
    while (slot < track.m_instanceArray.size() && track.m_instanceArray[slot])
        ++slot;
    // Every slot taken: the live segments keep theirs (one of them may be
    // playing, its voice reached by the audio callback) and the caller gets
    // no instance.
    if (slot == track.m_instanceArray.size())
        return INVALID_ID;
    MusicTrackInstance::Environment environment;
    environment.m_prefetches = m_prefetches;
    environment.m_streamingThread = m_streamingThread;
    MusicTrackInstance* instance = new (MemoryId::mId_AudioEngine) MusicTrackInstance(track.m_busName, environment);
    if (!instance)
        return INVALID_ID;
    track.m_instanceArray[slot] = instance;
    track.m_startsAfter[slot] = NO_SLOT;
    // The cut comes before findFinishingAt, so that the search sees the ends as the cut has left
    // them.
    track.cutAll(absoluteStartBeat);
    instance->setPitch(track.m_pitch);

    // A fade never reaches before the track's first sample.
    u32 fade = MusicTrackManagerImpl::secondsToSamples(fadeDuration);
    // Gives the start beat a sample position when there is no data to supply a beat map.
    const MusicTrackStructure defaultMap;
    const s32 startSample = static_cast<s32>((data ? data->m_structure : defaultMap).convertBeatToSamples(startBeat));
    const u32 room = startSample > 0 ? static_cast<u32>(startSample) : 0u;
    // A fade of 24000 samples on a segment starting at sample 10000 is shortened to 10000.
    if (fade > room)
        fade = room;

    const u32 previous = track.findFinishingAt(absoluteStartBeat, slot);
    if (previous != NO_SLOT)
    {
        MusicTrackInstance& before = *track.m_instanceArray[previous];
        // The new segment begins one fade before the previous one ends: with an end at 12.0 s and
        // a fade of 24000 samples, its start time is 11.5 s.
        const f32 startTime = before.getAbsoluteEndTime() - static_cast<f32>(fade) / static_cast<f32>(MusicTrackStructure::SAMPLES_PER_SECOND);
        instance->prepare(data, absoluteStartBeat, startTime, startBeat, endBeat, fade, userData, busOverride);
        // The offset equals the fade, so the voice starts early enough for the whole overlap. The
        // link is kept only if the queue took the voice.
        if (before.registerForSyncPlayAtEnd(*instance, fade))
            track.m_startsAfter[slot] = previous;
        // The previous segment fades out over the same number of samples as the new one fades in,
        // after the limit above.
        before.setEndFade(fade, fadeNow);
    }
    else
    {
        instance->prepare(data, absoluteStartBeat, 0.0f, startBeat, endBeat, fade, userData, busOverride);
        // With nothing to follow, the segment becomes master at once, so the track's time and
        // metronome come from it even before it plays.
        track.m_musicTrackMasterIndex = slot;
    }
    return trackId * INSTANCES_PER_TRACK + slot;
}

void MusicTrackManager::forgetQueuedStart(Track& track, u32 slot)
{
    // The queue entry goes with the link: the callback would otherwise start
    // this voice behind the instance's back (or after it is gone).
    MusicTrackInstance* instance = track.m_instanceArray[slot];
    const u32 previous = instance ? track.findFinishingAt(instance->getAbsoluteStartBeat(), slot) : MusicTrackManagerImpl::NO_SLOT;
    if (previous != MusicTrackManagerImpl::NO_SLOT)
        track.m_instanceArray[previous]->unregisterForSyncPlay(*instance);
    track.m_startsAfter[slot] = MusicTrackManagerImpl::NO_SLOT;
}

void MusicTrackManager::seek(u32 id, f32 beat)
{
    MusicTrackInstance* instance = getInstance(id);
    if (!instance)
        return;
    // This comes first because the seek prepares the voice again, and an old queue entry could
    // start it at the previous segment's end. With the link gone, updateTrack will not start the
    // segment either.
    forgetQueuedStart(*m_tracks[id / INSTANCES_PER_TRACK], id % INSTANCES_PER_TRACK);
    instance->seek(beat);
}

bool MusicTrackManager::isReadyToStart(u32 id) const
{
    const MusicTrackInstance* instance = getInstance(id);
    return instance && instance->isReadyToStart();
}

// Only begins the discard. The slot stays taken, and counts as such in prepare, until release is
// called.
void MusicTrackManager::discard(u32 id)
{
    MusicTrackInstance* instance = getInstance(id);
    if (!instance)
        return;
    forgetQueuedStart(*m_tracks[id / INSTANCES_PER_TRACK], id % INSTANCES_PER_TRACK);
    instance->discard();
}

bool MusicTrackManager::isDiscarded(u32 id) const
{
    const MusicTrackInstance* instance = getInstance(id);
    // A missing instance counts as discarded, so a caller polling an id that is already released
    // does not wait for ever.
    return !instance || instance->isDiscarded();
}

// Deletes the segment and frees its slot, after detaching everything that refers to it: segments
// queued behind it, its own place in a queue, and waiting voices.
void MusicTrackManager::release(u32 id)
{
    const u32 trackId = id / INSTANCES_PER_TRACK;
    if (trackId >= m_tracks.size())
        return;
    Track& track = *m_tracks[trackId];
    const u32 slot = id % INSTANCES_PER_TRACK;
    MusicTrackInstance* instance = track.m_instanceArray[slot];
    if (!instance)
        return;
    // Whatever still waits on this segment's queue is unmarked: its start
    // will not come from here any more.
    for (u32 i = 0; i < track.m_instanceArray.size(); ++i)
        if (track.m_startsAfter[i] == slot)
        {
            track.m_startsAfter[i] = MusicTrackManagerImpl::NO_SLOT;
            if (track.m_instanceArray[i])
                track.m_instanceArray[i]->getVoice().resetPendingSyncStart();
        }
    // Has to run while the instance still exists, because the previous segment is looked up by
    // this one's start beat.
    forgetQueuedStart(track, slot);
    // Sounds waiting for its end start at the next update: it will not come.
    for (WaitingVoice& waiting : m_waitingVoices)
        if (waiting.m_track == trackId && waiting.m_slot == slot)
            waiting.m_slot = MusicTrackManagerImpl::NO_SLOT;
    deleteCategory(instance);
    // The master index may still name this slot. master() then gives null until the next
    // updateTrack or prepare chooses another.
    track.m_instanceArray[slot] = nullptr;
}

// fadeOut is not for this segment but for the one that finishes at its start beat, and has no
// effect when there is none.
void MusicTrackManager::setBasicFade(u32 id, f32 fadeIn, f32 fadeOut)
{
    MusicTrackInstance* instance = getInstance(id);
    if (!instance)
        return;
    instance->setStartFade(MusicTrackManagerImpl::secondsToSamples(fadeIn));
    Track& track = *m_tracks[id / INSTANCES_PER_TRACK];
    const u32 previous = track.findFinishingAt(instance->getAbsoluteStartBeat(), id % INSTANCES_PER_TRACK);
    if (previous != MusicTrackManagerImpl::NO_SLOT)
        track.m_instanceArray[previous]->setEndFade(MusicTrackManagerImpl::secondsToSamples(fadeOut), true);
}

void MusicTrackManager::cutAtAbsoluteBeat(u32 trackId, u32 absoluteBeat, f32 fadeDuration)
{
    if (trackId >= m_tracks.size())
        return;
    Track& track = *m_tracks[trackId];
    track.cutAll(absoluteBeat);
    const u32 finishing = track.findFinishingAt(absoluteBeat, MusicTrackManagerImpl::NO_SLOT);
    if (finishing != MusicTrackManagerImpl::NO_SLOT)
        track.m_instanceArray[finishing]->setEndFade(MusicTrackManagerImpl::secondsToSamples(fadeDuration), true);
}

// Queues a voice to start offset48kHz samples before the master's end, and keeps a record so that
// update can start it if the callback does not. The voice is not owned and is read at each update
// while it waits, so forgetSyncPlay must be called before it is destroyed.
bool MusicTrackManager::playSyncWithTransition(aulo::SoundBase* voice, u32 trackId, u32 offset48kHz)
{
    if (!voice || trackId >= m_tracks.size())
        return false;
    Track& track = *m_tracks[trackId];
    MusicTrackInstance* master = track.master();
    if (!master)
        return false;
    // Done before queueing, since the audio callback may start the voice at any moment once it is
    // registered.
    voice->updateRouting(true);
    if (!master->registerForSyncPlayAtEnd(voice, offset48kHz))
        return false;
    WaitingVoice waiting;
    waiting.m_voice = voice;
    waiting.m_track = trackId;
    waiting.m_slot = track.m_musicTrackMasterIndex;
    // The same point as the one registered with the master: an end at 480000 with an offset of
    // 4800 gives 475199.
    waiting.m_samplePosition48kHz = static_cast<s64>(master->getEndSamplePosition()) - offset48kHz - 1;
    m_waitingVoices.push_back(waiting);
    return true;
}

void MusicTrackManager::forgetSyncPlay(aulo::SoundBase* voice)
{
    for (u32 i = 0; i < m_waitingVoices.size();)
    {
        const WaitingVoice& waiting = m_waitingVoices[i];
        if (waiting.m_voice != voice)
        {
            ++i;
            continue;
        }
        if (MusicTrackInstance* segment = getInstance(waiting.m_track * INSTANCES_PER_TRACK + waiting.m_slot))
            segment->getSyncPlayer().unregisterForPlay(voice);
        // The index stays where it is, as another entry now sits at this place. The loop goes on
        // to the end, so a voice queued more than once loses all its entries.
        m_waitingVoices.removeAt(i);
    }
}

// Settles each waiting voice in one of three ways: the entry is dropped if the voice is no longer
// pending, kept if the segment has not reached the point, or the voice is started here. A segment
// that is gone counts as reached, which is how release lets its waiting voices go.
void MusicTrackManager::updateWaitingVoices()
{
    for (u32 i = 0; i < m_waitingVoices.size();)
    {
        const WaitingVoice waiting = m_waitingVoices[i];
        aulo::SoundBase* voice = waiting.m_voice;
        if (!voice->getIsPendingSyncStart())
        {
            // Started from the callback, or its owner gave the start up.
            m_waitingVoices.removeAt(i);
            continue;
        }
        const MusicTrackInstance* segment =
            waiting.m_slot == MusicTrackManagerImpl::NO_SLOT
                ? nullptr
                : getInstance(waiting.m_track * INSTANCES_PER_TRACK + waiting.m_slot);
        const bool reached = !segment || segment->hasPassedEnd() ||
                             (segment->getState() == MusicTrackState_VirtualPlaying &&
                              static_cast<s64>(segment->getCurrentSamplePosition()) >= waiting.m_samplePosition48kHz);
        if (!reached)
        {
            ++i;
            continue;
        }
        if (segment)
            const_cast<MusicTrackInstance*>(segment)->getSyncPlayer().unregisterForPlay(voice);
        // The callback starts only voices still marked: whoever clears the
        // mark first starts it, once.
        bool start = false;
        {
            // The callback is held off only for this block, which makes the test and the reset one
            // step as far as it is concerned. The test at the top of the loop ran without that
            // protection, so it has to be repeated.
            aulo::AudioCallbackDisabler disabler;
            if (voice->getIsPendingSyncStart())
            {
                voice->resetPendingSyncStart();
                start = true;
            }
        }
        if (start)
            voice->start();
        m_waitingVoices.removeAt(i);
    }
}

// Acts on the segments present now. The track keeps no paused flag, so a segment prepared later is
// not paused by this call.
void MusicTrackManager::pause(u32 trackId)
{
    if (trackId >= m_tracks.size())
        return;
    for (MusicTrackInstance* instance : m_tracks[trackId]->m_instanceArray)
        if (instance)
            instance->pause();
}

void MusicTrackManager::resume(u32 trackId)
{
    if (trackId >= m_tracks.size())
        return;
    for (MusicTrackInstance* instance : m_tracks[trackId]->m_instanceArray)
        if (instance)
            instance->resume();
}

bool MusicTrackManager::isPlaying(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return false;
    const MusicTrackInstance* master = m_tracks[trackId]->master();
    return master && master->isPlaying();
}

// The reference usually points into the master instance, which release deletes, so it should not
// be kept across a release. An unknown track or a missing master gives the shared default
// metronome.
const MusicTrackMetronome& MusicTrackManager::getMetronome(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return Track::s_defaultMetronome;
    const MusicTrackInstance* master = m_tracks[trackId]->master();
    return master ? master->getMetronome() : Track::s_defaultMetronome;
}

f32 MusicTrackManager::getCurrentAbsoluteTime(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return 0.0f;
    const MusicTrackInstance* master = m_tracks[trackId]->master();
    return master ? master->getCurrentAbsoluteTime() : 0.0f;
}

// Looks through all the slots and not just the master, so a beat in a segment already prepared to
// follow can be converted as well. The lowest slot wins when segments overlap, and -1 means that
// no segment covers the beat.
f32 MusicTrackManager::convertAboluteBeatToTime(u32 trackId, f32 absoluteBeat) const
{
    if (trackId >= m_tracks.size())
        return -1.0f;
    for (const MusicTrackInstance* instance : m_tracks[trackId]->m_instanceArray)
        if (instance && instance->getState() != MusicTrackState_Idle && instance->isPlayingAt(absoluteBeat))
            return instance->convertAbsoluteBeatToTime(absoluteBeat);
    return -1.0f;
}

} // namespace QAN
