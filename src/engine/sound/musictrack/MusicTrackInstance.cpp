/*
 * Plays one stretch of a music track between two beats, through a streamed voice where the file
 * has sound and counted silently by frame time elsewhere. prepare turns the beats into 48 kHz
 * samples and asks for the file; update then steps a state machine: Preparing waits for data,
 * Ready for resume or a synchronised start, VirtualPlaying and Playing advance the position, and
 * Discarding waits for reads to end before Idle. m_currentSamplePosition48kHz drives the beat, the
 * fade and the end test in both playing states. To prepare again, discard and update until Idle
 * first, as seek does.
 */
#include "engine/sound/musictrack/MusicTrackInstance.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Routing/Volume.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/Log.h"
#include "core/strings/String8.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackPrefetch.h"
#include "engine/sound/musictrack/MusicTrackResource.h"

#include <cmath>

namespace QAN
{

namespace MusicTrackInstanceImpl
{

// The beat map of segments prepared without data.
const MusicTrackStructure& defaultStructure()
{
    static const MusicTrackStructure structure;
    return structure;
}

s32 toSigned(u32 samples) { return static_cast<s32>(samples); }

s32 saturate(s64 value)
{
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : value < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<s32>(value);
}

} // namespace MusicTrackInstanceImpl

std::atomic<u32> MusicTrackInstance::ms_instanceCount{0};

MusicTrackInstance::MusicTrackInstance(StringID busName, const Environment& environment)
    : m_dataProvider(CHANNEL_COUNT)
    , m_auloMusicInstance(CHANNEL_COUNT)
    , m_environment(environment)
{
    ms_instanceCount.fetch_add(1);
    setBus(busName);
}

MusicTrackInstance::~MusicTrackInstance()
{
    // The order matters: the queued start and the voice are let go first, then the provider closes
    // its stream, and the track resource goes after that because the provider holds pointers into
    // it.
    m_auloMusicInstance.resetPendingSyncStart();
    m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
    setVoice(nullptr);
    m_dataProvider.discard();
    releaseResource();
    ms_instanceCount.fetch_sub(1);
}

const MusicTrackStructure& MusicTrackInstance::structure() const
{
    return m_musicTrackData ? m_musicTrackData->m_structure : MusicTrackInstanceImpl::defaultStructure();
}

// Null both without a resource and while one is still loading; updatePreparing asks for the
// resource itself to tell the two apart.
const MusicTrackResource* MusicTrackInstance::loadedResource() const
{
    const Resource* resource = m_musicTrackResourceID.getResource();
    if (!resource || !resource->isPhysicallyLoaded())
        return nullptr;
    return static_cast<const MusicTrackResource*>(resource);
}

void MusicTrackInstance::setBus(StringID busName)
{
    m_busName = busName;
    SoundManager* sound = SoundManager::getptr();
    m_fadeRoutingGroup.setParentGroup(sound ? sound->getBus(busName) : nullptr);
}

void MusicTrackInstance::publishBeat()
{
    m_metronome.m_beat = getPublishedBeat(structure(), m_currentSamplePosition48kHz);
}

void MusicTrackInstance::prepare(const MusicTrackData* data, u32 absoluteStartBeat, f32 absoluteStartTime, f32 startBeat,
                                 f32 endBeat, u32 fadeSamples, const void* userData, const String8& busOverride)
{
    m_musicTrackData = data;
    m_userData = userData;
    m_absoluteStartBeat = absoluteStartBeat;
    m_absoluteStartTime = absoluteStartTime;
    m_startBeatPosition = startBeat;
    m_endBeatPosition = endBeat;
    m_startFadeSampleSize48kHz = fadeSamples;
    m_endFadeSampleSize48kHz = 0;
    m_hasPassedEnd = false;
    m_fadeRoutingGroup.setDecibelVolume(data ? data->m_decibelVolume : 0.0f, 0.0f);
    if (!busOverride.isEmpty())
        setBus(StringID(busOverride.cStr()));

    const MusicTrackStructure& map = structure();
    // The fade-in is laid before the start beat: with the beat at sample 96,000 and a fade of
    // 24,000 the segment starts at 72,000, and with the beat at 0 it starts at -24,000 and runs
    // silently up to the file.
    const s64 start = static_cast<s64>(MusicTrackInstanceImpl::toSigned(map.convertBeatToSamples(startBeat))) - fadeSamples;
    m_startSamplePosition48kHz = MusicTrackInstanceImpl::saturate(start);
    m_endSamplePosition48kHz = MusicTrackInstanceImpl::toSigned(map.convertBeatToSamples(endBeat));
    m_endFadeLastSamplePosition48kHz = m_endSamplePosition48kHz;
    m_currentSamplePosition48kHz = m_startSamplePosition48kHz;
    setEndSamplePosition(m_endSamplePosition48kHz);
    m_metronome.setMusicalData(getPublishedBeat(map, m_startSamplePosition48kHz), data, userData);
    pushPosition(m_startSamplePosition48kHz);

    ResourceManager* resources = ResourceManager::getptr();
    // Without data or a path no resource is asked for, and updatePreparing then makes the segment
    // ready without a voice.
    if (resources && data && !data->m_path.isEmpty())
    {
        m_musicTrackResourceID = resources->newResourceFromFile(ResourceType_MusicTrackResource, data->m_path);
        resources->loadResource(m_musicTrackResourceID);
    }
    m_loadFailureLogged = false;
    setState(MusicTrackState_Preparing);
}

void MusicTrackInstance::releaseResource()
{
    if (!m_musicTrackResourceID.isValid())
        return;
    if (ResourceManager* resources = ResourceManager::getptr())
    {
        resources->unloadResource(m_musicTrackResourceID);
        resources->releaseResource(m_musicTrackResourceID);
    }
    m_musicTrackResourceID = ResourceID();
}

void MusicTrackInstance::initVoice(const MusicTrackResource* track)
{
    // Set before anything can fail, so that updatePreparing does not try again each frame; discard
    // clears it.
    m_isInitDone = true;
    m_waveEndSample48kHz = 0;
    if (!track)
        return; // no file: the whole segment plays virtually
    m_samplingRate = track->m_samplingRate != 0 ? track->m_samplingRate : 1;
    setSamplingRate(m_samplingRate);
    // Converts the file's length to 48 kHz samples: 441,000 samples at 44,100 Hz become 480,000.
    // The product before the division, 21,168,000,000, needs the 64-bit type.
    const u64 waveEnd = u64(track->m_sampleSize) * MusicTrackStructure::SAMPLES_PER_SECOND / m_samplingRate;
    const s64 last = static_cast<s64>(waveEnd) - 1;
    // A start before the file is held at 0 and one past it at the last sample. An empty file makes
    // last -1, but is refused below before the start is used.
    const s64 start = m_startSamplePosition48kHz < 0 ? 0 : m_startSamplePosition48kHz > last ? last : m_startSamplePosition48kHz;
    // One stream buffer per channel; the voice reads both channels at once.
    const u64 voiceBuffer = MusicTrackPrefetch::streamBufferSize(1);
    // The tests stop at the first failure, so the voice is created after its stream and buffers
    // exist. The upper limit keeps file positions within s32.
    if (waveEnd == 0 || waveEnd > 0x7FFFFFFFull || voiceBuffer == 0 ||
        !m_dataProvider.init(track, &m_auloMusicInstance, static_cast<u64>(start < 0 ? 0 : start), m_musicTrackData,
                             m_environment.m_prefetches, m_environment.m_streamingThread) ||
        !m_auloMusicInstance.allocateBuffers(voiceBuffer) ||
        !m_auloMusicInstance.createVoice(*track->getWaveData(), aulo::SoundParams(true, true)))
    {
        m_dataProvider.discard();
        m_dataProvider.reinit();
        QAN_LOG_ERROR("MusicTrackInstance: %s cannot be streamed; the segment keeps its time silently",
                      track->getCookedPath().toString8().cStr());
        return;
    }
    m_waveEndSample48kHz = static_cast<u32>(waveEnd);
    m_auloMusicInstance.setRoutingGroup(&m_fadeRoutingGroup);
    m_auloMusicInstance.setPitch(m_pitch);
    // The voice is handed its provider once the first data is there (see
    // updatePreparing), and stays unstarted until it plays.
    m_voiceIsFed = false;
    m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
    m_auloMusicInstance.getStreamBufferInfo().setAudioCallbackStreamUpdateClient(this);
    setVoice(&m_auloMusicInstance);
    m_voiceIsCreated = true;

    // Music reaches the main speakers only, plus what the sound manager forces.
    const SoundManager* sound = SoundManager::getptr();
    const SoftwareBus* bus = sound ? sound->getBus(m_busName) : nullptr;
    u32 devices = bus ? (bus->m_devices & aulo::SoundBase::classicSpeakers) : aulo::SoundBase::classicSpeakers;
    if (sound)
        devices |= sound->getForceDevices();
    m_auloMusicInstance.setOutDevices(devices);
    updateFadeVolume();
    m_auloMusicInstance.updateRouting(true);
}

void MusicTrackInstance::updatePreparing()
{
    if (!m_isInitDone && !m_voiceIsCreated)
    {
        const Resource* resource = m_musicTrackResourceID.getResource();
        const MusicTrackResource* track = loadedResource();
        if (resource && !track)
        {
            // The segment waits for its file. One the loader gave up on
            // (missing or refused) holds the score back: say so once.
            if (resource->hasError() && !m_loadFailureLogged)
            {
                m_loadFailureLogged = true;
                QAN_LOG_ERROR("MusicTrackInstance: %s did not load; the segment waits for it",
                              resource->getCookedPath().toString8().cStr());
            }
            return;
        }
        if (m_startBeatPosition >= m_endBeatPosition)
        {
            setState(MusicTrackState_Ready);
            return;
        }
        // The count covers live instances in whatever state. Above the limit the segment stays in
        // Preparing and is tried again at the next update.
        if (ms_instanceCount.load() > MAX_PREPARING_INSTANCES)
            return;
        initVoice(track);
    }
    if (!m_voiceIsCreated)
    {
        setState(MusicTrackState_Ready);
        return;
    }
    m_dataProvider.update(true);
    if (!m_voiceIsFed && m_dataProvider.isReadyToStart())
    {
        // With data at hand the voice takes its first buffer at once. Fed
        // before, it would start itself when the data came, and that start
        // would clear a synchronised start queued for it.
        m_auloMusicInstance.prepare(&m_dataProvider);
        m_voiceIsFed = m_auloMusicInstance.getWaitingForFirstDataState() == aulo::StreamSoundNative::notUsed;
        if (!m_voiceIsFed)
            m_auloMusicInstance.pause();
    }
    if (!m_voiceIsFed)
        m_auloMusicInstance.update();
    if (m_dataProvider.isReadyToStart() &&
        m_auloMusicInstance.getWaitingForFirstDataState() == aulo::StreamSoundNative::notUsed)
    {
        m_voiceIsFed = true;
        updateFadeVolume();
        m_auloMusicInstance.updateRouting(true);
        setState(MusicTrackState_Ready);
    }
}

void MusicTrackInstance::startVoice()
{
    // The flag stays set through a pause and is cleared by each stop, which is how a paused voice
    // resumes while a stopped or new one starts.
    if (m_instanceStarted.load())
        m_auloMusicInstance.resume();
    else
    {
        m_auloMusicInstance.start();
        m_instanceStarted.store(true);
    }
    updateFadeVolume();
    m_auloMusicInstance.updateRouting(true);
    setState(MusicTrackState_Playing);
    m_dataProvider.setSoundToPauseIfStreamIsSlow(&m_auloMusicInstance);
}

void MusicTrackInstance::updateVirtualPlaying(f32 dt)
{
    // Whole samples are counted: 0.0166 s gives 796.8, so 796. A negative or NaN dt adds nothing,
    // and the cap of 2.0e9 keeps the conversion to s64 defined even for an infinite one.
    const f64 step = dt > 0.0f ? std::trunc(static_cast<f64>(dt) * MusicTrackStructure::SAMPLES_PER_SECOND) : 0.0;
    m_currentSamplePosition48kHz = MusicTrackInstanceImpl::saturate(static_cast<s64>(m_currentSamplePosition48kHz) +
                                                                    static_cast<s64>(step < 2.0e9 ? step : 2.0e9));
    // Crossing into the file: a step of 800 from -300 would give 500, but the voice waits at
    // sample 0, so the position is set to 0 and the opening of the file is heard whole.
    if (m_voiceIsCreated && isInsideFile(m_currentSamplePosition48kHz) && !m_hasPassedEnd)
    {
        // The voice was set at the file's first sample.
        m_currentSamplePosition48kHz = 0;
        startVoice();
    }
    publishBeat();
    if (m_currentSamplePosition48kHz >= m_endSamplePosition48kHz)
    {
        m_hasPassedEnd = true;
        // The voice may have been started just above, when the segment ends at or before the
        // file's first sample, and is then stopped in the same call.
        if (getState() == MusicTrackState_Playing)
        {
            m_auloMusicInstance.stop();
            m_instanceStarted.store(false);
            m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
        }
        setState(MusicTrackState_Ready);
    }
}

void MusicTrackInstance::updatePlaying()
{
    m_dataProvider.update(true);
    m_auloMusicInstance.update();
    if (m_auloMusicInstance.isStopped())
    {
        m_instanceStarted.store(false);
        m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
        // The voice ran out before the segment did: with the file ending at 480,000 and the
        // segment at 528,000, the last 48,000 samples, one second, are counted by
        // updateVirtualPlaying.
        if (m_endSamplePosition48kHz > MusicTrackInstanceImpl::toSigned(m_waveEndSample48kHz))
        {
            const s32 waveEnd = MusicTrackInstanceImpl::toSigned(m_waveEndSample48kHz);
            if (m_currentSamplePosition48kHz < waveEnd)
                m_currentSamplePosition48kHz = waveEnd;
            publishBeat();
            setState(MusicTrackState_VirtualPlaying);
        }
        else
        {
            m_hasPassedEnd = true;
            setState(MusicTrackState_Ready);
        }
        updateFadeVolume();
        return;
    }
    // The position pushed last is used here rather than dt, so the beat, the fade and the end test
    // follow the sound.
    m_currentSamplePosition48kHz = getLatest().m_samplePosition;
    publishBeat();
    updateFadeVolume();
    if (m_currentSamplePosition48kHz >= m_endSamplePosition48kHz)
    {
        m_auloMusicInstance.stop();
        m_instanceStarted.store(false);
        m_hasPassedEnd = true;
        setState(MusicTrackState_Ready);
        m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
        return;
    }
    m_auloMusicInstance.updateRouting(false);
}

void MusicTrackInstance::updateDiscarding()
{
    m_dataProvider.update(false);
    // Reads in flight still use the buffers and the file, so nothing is torn down before they end
    // and the state remains Discarding.
    if (!m_dataProvider.canReinit())
        return;
    // The voice goes before the provider it pulls from is reset, and the resource last of the
    // three.
    if (m_voiceIsCreated)
    {
        m_auloMusicInstance.destroyVoice();
        m_auloMusicInstance.resetRoutingValues();
        m_voiceIsCreated = false;
    }
    setVoice(nullptr);
    m_dataProvider.reinit();
    m_metronome = MusicTrackMetronome();
    pushPosition(0);
    m_currentSamplePosition48kHz = m_startSamplePosition48kHz = m_endSamplePosition48kHz = 0;
    m_absoluteStartTime = 0.0f;
    releaseResource();
    setState(MusicTrackState_Idle);
}

void MusicTrackInstance::update(f32 dt)
{
    switch (getState())
    {
    case MusicTrackState_Preparing: updatePreparing(); break;
    case MusicTrackState_Ready:
        if (m_voiceIsCreated)
            m_auloMusicInstance.updateRouting(false);
        break;
    case MusicTrackState_VirtualPlaying: updateVirtualPlaying(dt); break;
    case MusicTrackState_Playing: updatePlaying(); break;
    case MusicTrackState_Discarding: updateDiscarding(); break;
    default: break;
    }
}

void MusicTrackInstance::updateFadeVolume()
{
    const f32 gain = computeFadeGain(m_currentSamplePosition48kHz, m_startSamplePosition48kHz, m_startFadeSampleSize48kHz,
                                     m_endFadeLastSamplePosition48kHz, m_endFadeSampleSize48kHz);
    // Decibels add where linear gains multiply: a gain of 0.5 is about -6 dB, so with a track
    // volume of -3 dB the group is set to about -9 dB.
    const f32 base = m_musicTrackData ? m_musicTrackData->m_decibelVolume : 0.0f;
    m_fadeRoutingGroup.setDecibelVolume(base + aulo::Volume::getDecibelVolumeFromLinearVolume(gain), 0.0f);
}

void MusicTrackInstance::discard()
{
    // The queued start is withdrawn first, so that the callback does not start the voice while it
    // is being taken down.
    m_auloMusicInstance.resetPendingSyncStart();
    // Read and cleared in one step because syncStartFromCallback can set it from the audio thread.
    if (m_instanceStarted.exchange(false))
    {
        m_auloMusicInstance.stop();
        m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
    }
    m_dataProvider.discard();
    m_hasPassedEnd = false;
    m_isInitDone = false;
    setState(MusicTrackState_Discarding);
}

bool MusicTrackInstance::isDiscarded() const
{
    // Idle alone is not enough, as the callback carries out the voice's release some time after
    // destroyVoice asked for it.
    return getState() == MusicTrackState_Idle && m_auloMusicInstance.isVoiceDestroyed();
}

void MusicTrackInstance::seek(f32 beat)
{
    const MusicTrackState state = getState();
    if (state == MusicTrackState_Idle || state == MusicTrackState_Discarding)
        return;
    const MusicTrackData* data = m_musicTrackData;
    const void* userData = m_userData;
    const u32 absoluteStartBeat = m_absoluteStartBeat;
    const f32 absoluteStartTime = m_absoluteStartTime;
    const f32 startBeat = m_startBeatPosition;
    const f32 endBeat = m_endBeatPosition;
    const s32 end = m_endSamplePosition48kHz;
    const s32 endFadeLast = m_endFadeLastSamplePosition48kHz;
    discard();
    // The stream's requests end on the streaming thread (or at once without
    // one running). The voice's release is taken by the audio callback in
    // order, before the new preparation's creation, so it is not waited for:
    // a headless run drives that callback from this very thread.
    while (getState() != MusicTrackState_Idle)
    {
        update(0.0f);
        if (getState() != MusicTrackState_Idle)
            aulo::Thread::sleep(1);
    }
    // With a fade of 0 the segment starts at the sought beat itself. It is left in Preparing, so
    // it has to be updated until Ready and then resumed.
    prepare(data, absoluteStartBeat, absoluteStartTime, beat, endBeat, 0, userData, String8());
    // The original start beat goes back in because absolute beats are reckoned from it: beats 8 to
    // 16 placed at absolute beat 32 end at 40, but a start left at 12 by the seek would give 36.
    m_startBeatPosition = startBeat;
    m_endSamplePosition48kHz = end;
    m_endFadeLastSamplePosition48kHz = endFadeLast;
    setEndSamplePosition(end);
}

void MusicTrackInstance::pause()
{
    const MusicTrackState state = getState();
    if (state == MusicTrackState_VirtualPlaying)
        setState(MusicTrackState_Ready);
    else if (state == MusicTrackState_Playing)
    {
        m_auloMusicInstance.pause();
        setState(MusicTrackState_Ready);
        m_dataProvider.setSoundToPauseIfStreamIsSlow(nullptr);
    }
}

// Does nothing while a synchronised start is queued: that start belongs to the audio callback, and
// startAfterPrevious withdraws it before calling this.
void MusicTrackInstance::resume()
{
    // A segment that has played to its end stays there.
    if (getState() != MusicTrackState_Ready || m_auloMusicInstance.getIsPendingSyncStart() || m_hasPassedEnd)
        return;
    if (m_voiceIsCreated && isInsideFile(m_currentSamplePosition48kHz))
        startVoice();
    else
        setState(MusicTrackState_VirtualPlaying);
}

void MusicTrackInstance::startAfterPrevious()
{
    m_auloMusicInstance.resetPendingSyncStart();
    resume();
}

void MusicTrackInstance::syncStartFromCallback()
{
    // The swap succeeds from Ready alone, so a start that comes after a discard leaves the state
    // as it is. m_instanceStarted is set so that a later resume or discard treats the voice as
    // started.
    int expected = MusicTrackState_Ready;
    if (m_state.compare_exchange_strong(expected, MusicTrackState_Playing, std::memory_order_acq_rel))
        m_instanceStarted.store(true);
}

void MusicTrackInstance::setPitch(f32 pitch)
{
    m_pitch = pitch;
    if (m_voiceIsCreated)
        m_auloMusicInstance.setPitch(pitch);
}

void MusicTrackInstance::setEndFade(u32 size, bool fadeNow)
{
    // An end fade under way is not restarted.
    if (static_cast<s64>(m_currentSamplePosition48kHz) >= static_cast<s64>(m_endFadeLastSamplePosition48kHz) - m_endFadeSampleSize48kHz)
        return;
    // The fade is cut to what is left: at 90,000 with the end at 100,000, a size of 24,000 becomes
    // 10,000. A size of 4,000 ends at 94,000 with fadeNow and at 100,000 without; the segment's
    // end does not move.
    const s64 left = static_cast<s64>(m_endSamplePosition48kHz) - m_currentSamplePosition48kHz;
    const u32 room = left > 0 ? static_cast<u32>(left) : 0u;
    m_endFadeSampleSize48kHz = size < room ? size : room;
    m_endFadeLastSamplePosition48kHz =
        fadeNow ? MusicTrackInstanceImpl::saturate(static_cast<s64>(m_currentSamplePosition48kHz) + m_endFadeSampleSize48kHz)
                : m_endSamplePosition48kHz;
}

void MusicTrackInstance::cutAtAbsoluteBeat(u32 absoluteBeat)
{
    if (getState() == MusicTrackState_Idle)
        return;
    // Unsigned on purpose: a cut before the segment's start leaves it whole.
    const f32 cut = m_startBeatPosition + static_cast<f32>(absoluteBeat - m_absoluteStartBeat);
    // With start beat 8 at absolute beat 32, a cut at 36 gives an end beat of 12. One at 30 wraps
    // to a huge difference, lands past the end and returns below, so a cut can shorten a segment
    // but not lengthen it.
    const f32 newEnd = cut > m_startBeatPosition ? cut : m_startBeatPosition;
    if (newEnd >= m_endBeatPosition)
        return;
    m_endBeatPosition = newEnd;
    m_endSamplePosition48kHz = MusicTrackInstanceImpl::toSigned(structure().convertBeatToSamples(newEnd));
    setEndSamplePosition(m_endSamplePosition48kHz);
    if (m_startBeatPosition >= m_endBeatPosition)
        m_dataProvider.discard();
}

bool MusicTrackInstance::finishesAt(u32 absoluteBeat) const
{
    if (getState() == MusicTrackState_Idle)
        return false;
    // Beats are compared whole, with fractions dropped: beats 8 to 16 placed at 32 finish at 40.
    // An empty segment finishes at no beat.
    const s32 s = static_cast<s32>(m_startBeatPosition);
    const s32 e = static_cast<s32>(m_endBeatPosition);
    return s != e && absoluteBeat == m_absoluteStartBeat + static_cast<u32>(e - s);
}

bool MusicTrackInstance::registerForSyncPlayAtEnd(MusicTrackInstance& next, u32 offset)
{
    // Attached here because a start made by the callback does not go through startVoice.
    next.m_dataProvider.setSoundToPauseIfStreamIsSlow(&next.m_auloMusicInstance);
    // The last sample before the end, moved earlier by the offset: an end at 96,000 with no offset
    // gives 95,999. A result below 0 is held at 0.
    const s64 at = static_cast<s64>(m_endSamplePosition48kHz) - offset - 1;
    return getSyncPlayer().registerForPlay(&next.m_auloMusicInstance, at > 0 ? static_cast<u32>(at) : 0u, &next);
}

bool MusicTrackInstance::registerForSyncPlayAtEnd(aulo::SoundBase* voice, u32 offset)
{
    const s64 at = static_cast<s64>(m_endSamplePosition48kHz) - offset - 1;
    return voice && getSyncPlayer().registerForPlay(voice, at > 0 ? static_cast<u32>(at) : 0u, nullptr);
}

void MusicTrackInstance::unregisterForSyncPlay(MusicTrackInstance& next)
{
    getSyncPlayer().unregisterForPlay(&next.m_auloMusicInstance);
}

bool MusicTrackInstance::isReadyToStart() const
{
    const MusicTrackState state = getState();
    return state == MusicTrackState_Ready || state == MusicTrackState_VirtualPlaying || state == MusicTrackState_Playing;
}

bool MusicTrackInstance::isPlaying() const
{
    const MusicTrackState state = getState();
    return state == MusicTrackState_VirtualPlaying || state == MusicTrackState_Playing;
}

f32 MusicTrackInstance::getAbsoluteEndTime() const
{
    // Counted from the start sample, which includes the fade-in: 72,000 to 168,000 is 96,000
    // samples, or 2 s. The subtraction is done in 64 bits so that it cannot overflow.
    return m_absoluteStartTime + static_cast<f32>(static_cast<s64>(m_endSamplePosition48kHz) - m_startSamplePosition48kHz) /
                                     static_cast<f32>(MusicTrackStructure::SAMPLES_PER_SECOND);
}

f32 MusicTrackInstance::getCurrentAbsoluteTime() const
{
    const MusicTrackStructure& map = structure();
    return m_absoluteStartTime + map.convertBeatToTime(m_metronome.m_beat) - map.convertBeatToTime(m_startBeatPosition);
}

bool MusicTrackInstance::isPlayingAt(f32 absoluteBeat) const
{
    // Answers from the segment's placement alone, playing or not. The end is exclusive and loses
    // its fraction: beats 0 to 4.5 placed at 8 cover 8 up to but not including 12.
    const f32 base = static_cast<f32>(m_absoluteStartBeat);
    return absoluteBeat >= base && absoluteBeat < std::trunc(base + m_endBeatPosition - m_startBeatPosition);
}

f32 MusicTrackInstance::convertAbsoluteBeatToTime(f32 absoluteBeat) const
{
    const MusicTrackStructure& map = structure();
    // The absolute beat is turned into a track beat first: with start beat 8 at absolute beat 32,
    // 36 becomes 12, and the result is the start time plus the map's time from beat 8 to beat 12.
    return m_absoluteStartTime + map.convertBeatToTime(m_startBeatPosition + absoluteBeat - static_cast<f32>(m_absoluteStartBeat)) -
           map.convertBeatToTime(m_startBeatPosition);
}

} // namespace QAN
