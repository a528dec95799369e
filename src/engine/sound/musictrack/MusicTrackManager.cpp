#include "engine/sound/musictrack/MusicTrackManager.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include <cmath>

namespace QAN
{

namespace MusicTrackManagerImpl
{

enum State : u32
{
    State_Idle,
    State_Preparing,
    State_Ready,
    State_Playing,
    State_Discarding,
};

constexpr u32 NO_SLOT = 0xFFFFFFFFu;

// The beat map of tracks prepared without data.
const MusicTrackStructure& defaultStructure()
{
    static const MusicTrackStructure structure;
    return structure;
}

u32 secondsToSamples(f32 seconds)
{
    if (!(seconds > 0.0f))
        return 0;
    const f64 samples = static_cast<f64>(seconds) * MusicTrackStructure::SAMPLES_PER_SECOND;
    return samples >= 2.0e9 ? 2000000000u : static_cast<u32>(samples);
}

} // namespace MusicTrackManagerImpl

struct MusicTrackManager::Instance
{
    const MusicTrackStructure& structure() const
    {
        return m_data ? m_data->m_structure : MusicTrackManagerImpl::defaultStructure();
    }
    void publishBeat() { m_metronome.m_beat = structure().convertSampleToBeat(m_current + METRONOME_LEAD_SAMPLES); }
    bool finishesAt(u32 absoluteBeat) const
    {
        if (m_state == MusicTrackManagerImpl::State_Idle)
            return false;
        const s32 s = static_cast<s32>(m_startBeat);
        const s32 e = static_cast<s32>(m_endBeat);
        return s != e && absoluteBeat == m_absoluteStartBeat + static_cast<u32>(e - s);
    }

    f32 getAbsoluteEndTime() const
    {
        return m_absoluteStartTime + static_cast<f32>(static_cast<s64>(m_end) - m_start) / static_cast<f32>(MusicTrackStructure::SAMPLES_PER_SECOND);
    }
    bool isPlayingAt(f32 absoluteBeat) const
    {
        const f32 base = static_cast<f32>(m_absoluteStartBeat);
        return absoluteBeat >= base && absoluteBeat < std::trunc(base + m_endBeat - m_startBeat);
    }
    f32 convertAbsoluteBeatToTime(f32 absoluteBeat) const
    {
        const MusicTrackStructure& map = structure();
        return m_absoluteStartTime + map.convertBeatToTime(m_startBeat + absoluteBeat - static_cast<f32>(m_absoluteStartBeat)) -
               map.convertBeatToTime(m_startBeat);
    }
    f32 getCurrentAbsoluteTime() const
    {
        const MusicTrackStructure& map = structure();
        return m_absoluteStartTime + map.convertBeatToTime(m_metronome.m_beat) - map.convertBeatToTime(m_startBeat);
    }

    const MusicTrackData* m_data = nullptr;
    MusicTrackMetronome m_metronome;
    // Track time, in seconds, at which the segment with its fade-in starts.
    f32 m_absoluteStartTime = 0.0f;
    String8 m_busName;
    u32 m_absoluteStartBeat = 0;
    f32 m_startBeat = 0.0f;
    f32 m_endBeat = 0.0f;
    s32 m_start = 0;
    s32 m_end = 0;
    s32 m_current = 0;
    u32 m_startFade = 0;
    u32 m_endFade = 0;
    u32 m_state = MusicTrackManagerImpl::State_Idle;
    // Slot of the instance whose end starts this one, NO_SLOT when none.
    u32 m_startsAfter = MusicTrackManagerImpl::NO_SLOT;
    bool m_hasPassedEnd = false;
};

struct MusicTrackManager::Track
{
    Track() { m_instances.resize(INSTANCES_PER_TRACK); }
    ~Track()
    {
        for (u32 i = 0; i < m_instances.size(); ++i)
            deleteCategory(m_instances[i]);
    }
    bool isPlaying(u32 slot) const
    {
        return m_instances[slot] && m_instances[slot]->m_state == MusicTrackManagerImpl::State_Playing;
    }
    u32 findFinishingAt(u32 absoluteBeat, u32 except) const
    {
        for (u32 i = 0; i < m_instances.size(); ++i)
            if (i != except && m_instances[i] && m_instances[i]->finishesAt(absoluteBeat))
                return i;
        return MusicTrackManagerImpl::NO_SLOT;
    }
    void forgetSlot(u32 slot)
    {
        for (u32 i = 0; i < m_instances.size(); ++i)
            if (m_instances[i] && m_instances[i]->m_startsAfter == slot)
                m_instances[i]->m_startsAfter = MusicTrackManagerImpl::NO_SLOT;
    }

    vector<Instance*> m_instances;
    u32 m_master = 0;
    static const MusicTrackMetronome s_defaultMetronome;
};

const MusicTrackMetronome MusicTrackManager::Track::s_defaultMetronome{};

MusicTrackManager::MusicTrackManager(u32 trackCount)
{
    for (u32 i = 0; i < trackCount; ++i)
        if (Track* track = new (MemoryId::mId_AudioEngine) Track())
            m_tracks.push_back(track);
}

MusicTrackManager::~MusicTrackManager()
{
    for (u32 i = 0; i < m_tracks.size(); ++i)
        deleteCategory(m_tracks[i]);
}

MusicTrackManager::Instance* MusicTrackManager::findInstance(u32 id) const
{
    const u32 track = id / INSTANCES_PER_TRACK;
    if (track >= m_tracks.size())
        return nullptr;
    return m_tracks[track]->m_instances[id % INSTANCES_PER_TRACK];
}

void MusicTrackManager::updateInstance(Track& track, u32 slot, f32 dt)
{
    using namespace MusicTrackManagerImpl;
    Instance& instance = *track.m_instances[slot];
    switch (instance.m_state)
    {
    case State_Preparing:
        // Nothing to load or buffer without a voice: ready on the next frame.
        instance.m_state = State_Ready;
        break;
    case State_Playing:
    {
        const s64 next = static_cast<s64>(instance.m_current) + secondsToSamples(dt);
        instance.m_current = next > 2000000000 ? 2000000000 : static_cast<s32>(next);
        instance.publishBeat();
        // Start what was queued behind this instance once it reaches its end
        // less the queued one's fade.
        for (u32 i = 0; i < track.m_instances.size(); ++i)
        {
            Instance* queued = track.m_instances[i];
            if (!queued || queued->m_startsAfter != slot || queued->m_state != State_Ready)
                continue;
            if (static_cast<s64>(instance.m_current) >= static_cast<s64>(instance.m_end) - queued->m_startFade - 1)
            {
                queued->m_startsAfter = NO_SLOT;
                queued->m_state = State_Playing;
            }
        }
        if (instance.m_current >= instance.m_end)
        {
            instance.m_hasPassedEnd = true;
            instance.m_state = State_Ready;
        }
        break;
    }
    case State_Discarding:
        instance.m_metronome = MusicTrackMetronome();
        instance.m_state = State_Idle;
        break;
    default:
        break;
    }
}

void MusicTrackManager::update(f32 dt)
{
    for (u32 t = 0; t < m_tracks.size(); ++t)
    {
        Track& track = *m_tracks[t];
        for (u32 slot = 0; slot < track.m_instances.size(); ++slot)
            if (track.m_instances[slot])
                updateInstance(track, slot, dt);
        const Instance* master = track.m_instances[track.m_master];
        if (!master || master->m_hasPassedEnd)
        {
            track.m_master = 0;
            for (u32 slot = 0; slot < track.m_instances.size(); ++slot)
                if (track.isPlaying(slot))
                {
                    track.m_master = slot;
                    break;
                }
        }
    }
}

u32 MusicTrackManager::prepare(u32 trackId, const MusicTrackData* data, u32 absoluteStartBeat, f32 startBeat, f32 endBeat,
                               f32 fadeDuration, bool fadeNow, const void* userData, const String8& busOverride)
{
    using namespace MusicTrackManagerImpl;
    if (trackId >= m_tracks.size() || (data && !data->checkPlayable()))
        return INVALID_ID;
    Track& track = *m_tracks[trackId];
    u32 slot = 0;
    while (slot < track.m_instances.size() && track.m_instances[slot])
        ++slot;
    // Every slot taken: the live segments keep theirs (one of them may be
    // playing) and the caller gets no instance.
    if (slot == track.m_instances.size())
        return INVALID_ID;
    Instance* instance = new (MemoryId::mId_AudioEngine) Instance();
    if (!instance)
        return INVALID_ID;
    track.m_instances[slot] = instance;

    instance->m_data = data;
    instance->m_absoluteStartBeat = absoluteStartBeat;
    instance->m_startBeat = startBeat;
    instance->m_endBeat = endBeat;
    instance->m_busName = busOverride;
    const MusicTrackStructure& structure = instance->structure();
    const s32 startSample = static_cast<s32>(structure.convertBeatToSamples(startBeat));
    // A fade never reaches before the track's first sample.
    u32 fade = secondsToSamples(fadeDuration);
    const u32 room = startSample > 0 ? static_cast<u32>(startSample) : 0u;
    if (fade > room)
        fade = room;
    instance->m_startFade = fade;
    instance->m_start = startSample - static_cast<s32>(fade);
    instance->m_end = static_cast<s32>(structure.convertBeatToSamples(endBeat));
    instance->m_current = instance->m_start;
    instance->m_metronome.setMusicalData(0.0f, data, userData);
    instance->publishBeat();
    instance->m_state = State_Preparing;

    const u32 previous = track.findFinishingAt(absoluteStartBeat, slot);
    if (previous != NO_SLOT)
    {
        instance->m_startsAfter = previous;
        Instance& before = *track.m_instances[previous];
        instance->m_absoluteStartTime = before.getAbsoluteEndTime() - static_cast<f32>(fade) / static_cast<f32>(MusicTrackStructure::SAMPLES_PER_SECOND);
        const s64 left = static_cast<s64>(before.m_end) - before.m_current;
        before.m_endFade = fadeNow ? static_cast<u32>(left < static_cast<s64>(fade) ? (left > 0 ? left : 0) : fade) : fade;
    }
    else
    {
        track.m_master = slot;
    }
    return trackId * INSTANCES_PER_TRACK + slot;
}

void MusicTrackManager::seek(u32 id, f32 beat)
{
    Instance* instance = findInstance(id);
    if (!instance || instance->m_state == MusicTrackManagerImpl::State_Idle)
        return;
    instance->m_current = static_cast<s32>(instance->structure().convertBeatToSamples(beat));
    instance->m_hasPassedEnd = false;
    instance->publishBeat();
    instance->m_state = MusicTrackManagerImpl::State_Preparing;
}

bool MusicTrackManager::isReadyToStart(u32 id) const
{
    const Instance* instance = findInstance(id);
    return instance && (instance->m_state == MusicTrackManagerImpl::State_Ready || instance->m_state == MusicTrackManagerImpl::State_Playing);
}

void MusicTrackManager::discard(u32 id)
{
    Instance* instance = findInstance(id);
    if (!instance)
        return;
    instance->m_startsAfter = MusicTrackManagerImpl::NO_SLOT;
    instance->m_hasPassedEnd = false;
    instance->m_state = MusicTrackManagerImpl::State_Discarding;
}

bool MusicTrackManager::isDiscarded(u32 id) const
{
    const Instance* instance = findInstance(id);
    return !instance || instance->m_state == MusicTrackManagerImpl::State_Idle;
}

void MusicTrackManager::release(u32 id)
{
    const u32 trackId = id / INSTANCES_PER_TRACK;
    if (trackId >= m_tracks.size())
        return;
    Track& track = *m_tracks[trackId];
    const u32 slot = id % INSTANCES_PER_TRACK;
    track.forgetSlot(slot);
    deleteCategory(track.m_instances[slot]);
    track.m_instances[slot] = nullptr;
}

void MusicTrackManager::setBasicFade(u32 id, f32 fadeIn, f32 fadeOut)
{
    Instance* instance = findInstance(id);
    if (!instance)
        return;
    instance->m_startFade = MusicTrackManagerImpl::secondsToSamples(fadeIn);
    Track& track = *m_tracks[id / INSTANCES_PER_TRACK];
    const u32 previous = track.findFinishingAt(instance->m_absoluteStartBeat, id % INSTANCES_PER_TRACK);
    if (previous != MusicTrackManagerImpl::NO_SLOT)
        track.m_instances[previous]->m_endFade = MusicTrackManagerImpl::secondsToSamples(fadeOut);
}

void MusicTrackManager::pause(u32 trackId)
{
    if (trackId >= m_tracks.size())
        return;
    for (Instance* instance : m_tracks[trackId]->m_instances)
        if (instance && instance->m_state == MusicTrackManagerImpl::State_Playing)
            instance->m_state = MusicTrackManagerImpl::State_Ready;
}

void MusicTrackManager::resume(u32 trackId)
{
    if (trackId >= m_tracks.size())
        return;
    for (Instance* instance : m_tracks[trackId]->m_instances)
        if (instance && instance->m_state == MusicTrackManagerImpl::State_Ready && !instance->m_hasPassedEnd &&
            instance->m_startsAfter == MusicTrackManagerImpl::NO_SLOT)
            instance->m_state = MusicTrackManagerImpl::State_Playing;
}

bool MusicTrackManager::isPlaying(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return false;
    const Track& track = *m_tracks[trackId];
    return track.isPlaying(track.m_master);
}

const MusicTrackMetronome& MusicTrackManager::getMetronome(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return Track::s_defaultMetronome;
    const Track& track = *m_tracks[trackId];
    const Instance* master = track.m_instances[track.m_master];
    return master ? master->m_metronome : Track::s_defaultMetronome;
}

f32 MusicTrackManager::getCurrentAbsoluteTime(u32 trackId) const
{
    if (trackId >= m_tracks.size())
        return 0.0f;
    const Track& track = *m_tracks[trackId];
    const Instance* master = track.m_instances[track.m_master];
    return master ? master->getCurrentAbsoluteTime() : 0.0f;
}

f32 MusicTrackManager::convertAboluteBeatToTime(u32 trackId, f32 absoluteBeat) const
{
    if (trackId >= m_tracks.size())
        return -1.0f;
    for (const Instance* instance : m_tracks[trackId]->m_instances)
        if (instance && instance->m_state != MusicTrackManagerImpl::State_Idle && instance->isPlayingAt(absoluteBeat))
            return instance->convertAbsoluteBeatToTime(absoluteBeat);
    return -1.0f;
}

} // namespace QAN
