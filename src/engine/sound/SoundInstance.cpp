/*
 * Runs each playing sound from the request for it to the release of its voice. InstanceManager
 * takes a buffer instance from a fixed pool or makes a stream instance, passes it through the
 * limiters, creates the voice and applies the descriptor's settings. Each frame its update drives
 * the timers, then volume, pitch, pan, filter and routing, and afterwards releases what has ended.
 * m_state decides which step is allowed, and the handle map is how callers reach an instance.
 * Voices and stream reads may finish later than the release, so in normal running an instance is
 * reused or deleted once canBeDestroyed agrees.
 */
#include "engine/sound/SoundInstance.h"

#include "engine/sound/LimitManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModifier.h"
#include "engine/sound/SimpleDataProvider.h"
#include "engine/sound/SoftwareBus.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "AuloEngine/Routing/FilterParams.h"
#include "AuloEngine/Routing/Volume.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/ADPCMStreamSoundNative_Wii.h"
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "platform/os/os.h"

#include <algorithm>

namespace QAN
{

namespace
{

f32 soundInstanceClamp01(f32 x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

f32 soundInstanceDecibels(f32 perceptual)
{
    if (const aulo::Volume* volume = aulo::Volume::singleton())
        return volume->getDecibelsFromPsychoLinear(perceptual);
    return aulo::Volume::getDecibels(perceptual);
}

f32 soundInstanceRandom01()
{
    return Seeder::getSharedSeeder().GetFloat();
}

// The descriptor's modifier as a fresh object of its class holding the same
// data, copied through the serializer so every kind copies itself the way
// it is cooked. Null when the class cannot be made or the copy fails.
SoundModifier* soundInstanceCopyModifier(SoundModifier* source)
{
    IRTTIObject* made = source->CreateNewObject();
    if (!made)
        return nullptr;
    // The cast below is only valid for a SoundModifier, so an object of another class is deleted
    // here.
    if (!made->IsClassCRC(SoundModifier::GetClassCRCStatic()))
    {
        deleteCategory(made);
        return nullptr;
    }
    auto* copy = static_cast<SoundModifier*>(made);
    if (!CSerializerObjectBinary::copyObject(*source, *copy))
    {
        deleteCategory(copy);
        return nullptr;
    }
    copy->onLoaded();
    return copy;
}

// Remote-speaker device bits (0x04..0x20) as the input adapter's remote mask.
u32 soundInstanceRemoteMask(u32 devices)
{
    // Device bit 0x04 becomes mask bit 0x01, and 0x20 becomes 0x08.
    return (devices & SoundInstance::REMOTE_SPEAKER_DEVICES) >> 2;
}

// Who asks the instance for its owner's resources and inputs.
SoundComponentAccess g_soundComponentAccess;

} // namespace

// Puts the timers, volumes and pause state back to their start values. advanceSerie keeps the
// handle and the state, so callers still reach the series by the same handle while its next file
// is set up; clear drops both.
void BaseInstance::initValues(bool keepHandle)
{
    m_baseVolumeDb = 0.0f;
    m_modifierVolumeDb = 0.0f;
    m_currentVolumeDb = -100.0f;
    m_paused = false;
    m_currentPauseFlags = 0;
    m_pauseFadeTimeRemain = 0.0f;
    m_pauseSensitivityMask = 0xFFFFFFFFu;
    m_fadeTimeRemain = 0.0f;
    m_fadeInDuration = 0.0f;
    m_fadeOutDuration = 0.0f;
    m_fadeOutVolumeBeforeChange = 0.0f;
    m_delay = 0.0f;
    if (!keepHandle)
    {
        m_handle = InvalidSoundHandle;
        m_state = InstanceState_Unused;
    }
}

f32 BaseInstance::pauseFadeIn() const
{
    return m_pauseFadeConfig ? m_pauseFadeConfig->m_pauseFadeIn : 0.0f;
}

f32 BaseInstance::pauseFadeOut() const
{
    return m_pauseFadeConfig ? m_pauseFadeConfig->m_pauseFadeOut : 0.0f;
}

// Several pausers can overlap, one bit each: the first bit that gets through
// m_pauseSensitivityMask starts the fade, later ones are only recorded. The voice itself is paused
// by update once the fade has run out.
void BaseInstance::pause(u32 mask, f32 fade)
{
    m_lastPauseFade = fade;
    const u32 effective = mask & m_pauseSensitivityMask;
    if (m_currentPauseFlags == 0 && effective != 0)
    {
        // A resume still fading in turns round from the level it reached.
        const f32 in = pauseFadeIn();
        // With a 2 s fade-in and 0.5 s left, the level is 0.75; a 1 s fade-out then starts with
        // 0.75 s left, for which getPauseFactor also gives 0.75, so there is no jump.
        if (m_pauseFadeTimeRemain > 0.0f && in > 0.0f)
            m_pauseFadeTimeRemain = (1.0f - m_pauseFadeTimeRemain / in) * pauseFadeOut();
        else
            m_pauseFadeTimeRemain = fade;
    }
    m_currentPauseFlags |= effective;
}

void BaseInstance::resume(u32 mask, f32 fade)
{
    m_lastPauseFade = fade;
    const u32 effective = mask & m_pauseSensitivityMask;
    m_currentPauseFlags &= ~effective;
    // The sound comes back only when the last pausing bit is cleared: with flags 0x3, resuming 0x1
    // leaves 0x2 and starts no fade.
    if (m_currentPauseFlags != 0 || effective == 0)
        return;
    const f32 out = pauseFadeOut();
    // The reverse of the turn in pause: 0.25 s left of a 1 s fade-out is a level of 0.25, so a 2 s
    // fade-in starts with 1.5 s left.
    if (m_pauseFadeTimeRemain > 0.0f && out > 0.0f)
        m_pauseFadeTimeRemain = (1.0f - m_pauseFadeTimeRemain / out) * pauseFadeIn();
    else
        m_pauseFadeTimeRemain = fade;
}

bool BaseInstance::isPlaying() const
{
    return m_state != InstanceState_Unused && m_state != InstanceState_Stopped;
}

void BaseInstance::stopVoice()
{
    if (m_state == InstanceState_Stopped || m_state == InstanceState_Unused)
        return;
    m_state = InstanceState_Stopped;
}

// A negative fade asks for the descriptor's own fade-out time. fadeOut stores the time it used in
// m_fadeOutDuration, so the test after it sees the value in force, and a fade of 0 stops the voice
// at once.
void BaseInstance::stop(f32 fade)
{
    if (!isPlaying())
        return;
    m_state = InstanceState_Stopping;
    fadeOut(fade >= 0.0f ? fade : m_fadeOutDuration);
    if (m_fadeOutDuration <= 0.0f)
        stopVoice();
}

void BaseInstance::update(f32 dt)
{
    if (m_currentPauseFlags != 0)
    {
        // The voice runs on until the fade-out is over and is then paused once, with m_paused
        // guarding against a repeat. The timer is lowered further down, so the pause comes in the
        // update after the one in which the fade ends.
        if (m_pauseFadeTimeRemain <= 0.0f && !m_paused && hasVoice())
        {
            internalPause();
            onPaused();
            m_paused = true;
        }
    }
    else if (m_paused && hasVoice())
    {
        internalResume();
        onResumed();
        m_paused = false;
    }
    if (m_pauseFadeTimeRemain > 0.0f)
        m_pauseFadeTimeRemain -= dt;
    // A delayed or paused sound keeps its fade for when it is heard again.
    if (m_fadeTimeRemain > 0.0f && m_state != InstanceState_Delay && m_currentPauseFlags == 0)
    {
        m_fadeTimeRemain -= dt;
        if (m_fadeTimeRemain <= 0.0f)
        {
            m_fadeTimeRemain = 0.0f;
            // Cleared so that a second stop during a fade-out rescales that fade in fadeOut
            // instead of treating it as an interrupted fade-in.
            m_fadeInDuration = 0.0f;
        }
    }
    if (m_delay > 0.0f)
        m_delay = std::max(m_delay - dt, 0.0f);
}

void BaseInstance::fadeIn()
{
    m_fadeTimeRemain = m_fadeInDuration;
}

// Starts a fade-out from the level already reached, so a change of fade makes no jump. With 1.5 s
// left of a 2 s fade-in the level is 0.25, and a 4 s fade-out begins with 1 s left. With 1 s left
// of a 4 s fade-out, a new one of 2 s begins with 0.5 s left.
void BaseInstance::fadeOut(f32 duration)
{
    if (m_fadeTimeRemain <= 0.0f || duration <= 0.0f)
        m_fadeTimeRemain = duration;
    else if (m_fadeInDuration > 0.0f)
        m_fadeTimeRemain = (1.0f - m_fadeTimeRemain / m_fadeInDuration) * duration;
    else if (m_fadeOutDuration > 0.0f)
        m_fadeTimeRemain = (m_fadeTimeRemain / m_fadeOutDuration) * duration;
    else
        m_fadeTimeRemain = 0.0f;
    // Stored last, because the rescaling above divides by the previous duration.
    m_fadeOutDuration = duration;
}

f32 BaseInstance::getFadeFactor() const
{
    if (m_fadeTimeRemain > 0.0f)
    {
        if (m_state == InstanceState_Stopping)
            return m_fadeOutDuration > 0.0f ? soundInstanceClamp01(m_fadeTimeRemain / m_fadeOutDuration) : 1.0f;
        if (m_state == InstanceState_Playing)
            return m_fadeInDuration > 0.0f ? soundInstanceClamp01(1.0f - m_fadeTimeRemain / m_fadeInDuration) : 1.0f;
        return 1.0f;
    }
    // With no fade running the level is full, except for a stopping sound whose fade-out has
    // ended: it stays silent until update stops its voice.
    return (m_state == InstanceState_Stopping && m_fadeOutDuration > 0.0f) ? 0.0f : 1.0f;
}

f32 BaseInstance::getPauseFactor() const
{
    const bool pausing = m_currentPauseFlags != 0;
    if (m_pauseFadeTimeRemain > 0.0f)
    {
        const f32 duration = pausing ? pauseFadeOut() : pauseFadeIn();
        if (duration <= 0.0f)
            return 1.0f;
        return pausing ? soundInstanceClamp01(m_pauseFadeTimeRemain / duration)
                       : soundInstanceClamp01(1.0f - m_pauseFadeTimeRemain / duration);
    }
    return pausing ? 0.0f : 1.0f;
}

f32 BaseInstance::getFadeVolume() const
{
    return soundInstanceDecibels(getFadeFactor() * getPauseFactor());
}

// The pause fade is left out, and the other fade counts only while playing: a delayed or stopping
// instance reports its level as if unfaded.
f32 BaseInstance::getLimiterVolume() const
{
    const f32 level = m_baseVolumeDb + m_modifierVolumeDb;
    return m_state == InstanceState_Playing ? level + soundInstanceDecibels(getFadeFactor()) : level;
}

f32 BaseInstance::computeVolumeDb() const
{
    // -100 dB is the floor used as silence and 0 dB the ceiling: a base of -6, modifiers at -3 and
    // a fade at -10 give -19.
    return std::clamp(m_baseVolumeDb + m_modifierVolumeDb + getFadeVolume(), -100.0f, 0.0f);
}

void BaseInstance::setDelay(f32 delay, f32 randomDelay)
{
    const f32 r = soundInstanceRandom01();
    // The random part swings both ways: delay 1, randomDelay 0.5 and r = 0.25 give 0.75. A
    // negative result becomes 0, and then the state stays as it was.
    m_delay = std::max(delay + randomDelay * (2.0f * r - 1.0f), 0.0f);
    if (m_delay != 0.0f)
        m_state = InstanceState_Delay;
}

void BaseInstance::clear()
{
    // Done while the handle and state still stand, since initValues wipes them.
    unregisterFromLimiters();
    initValues(false);
}

void BaseInstance::unregisterFromLimiters()
{
    // Cleared before the removal: a limiter never sees a half-registered instance.
    InstanceLimiter* category = m_categoryLimiter;
    InstanceLimiter* owner = m_limiter;
    m_categoryLimiter = nullptr;
    m_limiter = nullptr;
    // The owner's limiter first, then the category's.
    if (owner)
        owner->removeInstance(this);
    if (category)
        category->removeInstance(this);
}

// ---------------------------------------------------------------- sound instance

SoundInstance::SoundInstance() = default;

SoundInstance::~SoundInstance()
{
    clearModifier();
}

void SoundInstance::setComponentAccess(const SoundComponentAccess& access)
{
    g_soundComponentAccess = access;
}

void SoundInstance::clearModifier()
{
    for (SoundModifier* modifier : m_modifiers)
        deleteCategory(modifier);
    m_modifiers.clear();
}

bool SoundInstance::initialize(const aulo::WaveData* wave, const aulo::SoundParams& params)
{
    m_state = InstanceState_Initialized;
    aulo::Sound* voice = getAuloInstance();
    if (!voice || !wave)
        return false;
    // A pooled voice may still carry the routing of the sound before it, so this comes before the
    // new voice is made.
    voice->resetRoutingValues();
    return voice->createVoice(*wave, params);
}

bool SoundInstance::initializeFrom(Resource* loaded, const aulo::SoundParams& params)
{
    if (!loaded || loaded->getType() != ResourceType_Sound)
        return false;
    const Sound* sound = static_cast<const Sound*>(loaded);
    return sound->getWaveData() && initialize(sound->getWaveData(), params);
}

// Copies the descriptor's settings into the instance and draws its random volume, pitch and delay.
// It must follow initialize, which sets the state to Initialized: setDelay may change it to Delay,
// and the other order would lose that. Without a template it only stores the forced devices and
// clears the modifiers.
void SoundInstance::setParams(ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices)
{
    m_optionalForceOutDevices = forceOutDevices;
    const SoundDescriptor_Template* tpl = desc ? desc->getTemplate() : nullptr;
    clearModifier();
    if (!tpl)
        return;
    const SoundParams& params = tpl->m_params;
    // Each instance works on its own copies, which clearModifier deletes; the template's modifiers
    // stay with the template. One that cannot be copied is skipped.
    for (SoundModifier* source : params.m_modifiers)
        if (source)
            if (SoundModifier* copy = soundInstanceCopyModifier(source))
                m_modifiers.push_back(copy);
    m_owner = owner;
    const f32 volMin = params.m_randomVolMin.m_decibels;
    const f32 volMax = params.m_randomVolMax.m_decibels;
    // Volumes add in decibels: a template at -6 with a range of -3 to 1 and a draw of 0.5 gives
    // -7. The minimum keeps the base from going above 0 dB.
    m_baseVolumeDb = std::min(tpl->m_volume.m_decibels + volMin + (volMax - volMin) * soundInstanceRandom01(), 0.0f);
    m_initialPitch =
        params.m_randomPitchMin + (params.m_randomPitchMax - params.m_randomPitchMin) * soundInstanceRandom01();
    m_fadeInDuration = params.m_fadeInTime;
    m_fadeOutDuration = params.m_fadeOutTime;
    m_filterType = params.m_filterType;
    m_filterFrequency = params.m_filterFrequency;
    m_isSerial = params.m_playMode == PlayMode_Serie;
    // A series loops by returning to its body files in getSerieIndex; a looping voice would never
    // end and let the next file in.
    m_loop = !m_isSerial && params.m_loop != 0;
    m_channel = params.m_numChannels;
    setDelay(params.m_delay, params.m_randomDelay);
    m_metronomeType = params.m_metronomeType;
    m_playOnNext = params.m_playOnNext;
    m_playOnNextTransition = params.m_playOnNextTransition != 0;
    m_transitionSampleOffset = params.m_transitionSampleOffset;
    m_pauseSensitivityMask = ~tpl->m_pauseInsensitiveFlags;

    SoundManager* manager = SoundManager::getptr();
    const StringID busName = desc->m_customCategory.isValid() ? desc->m_customCategory : tpl->m_category;
    SoftwareBus* bus = manager ? manager->getBus(busName) : nullptr;
    m_outDevices = tpl->m_outDevices;
    // The sound keeps only devices that both its template and its bus allow: 0x07 with 0x05 leaves
    // 0x05.
    if (bus)
        m_outDevices &= bus->m_devices;
    if (aulo::Sound* voice = getAuloInstance())
    {
        voice->setRoutingGroup(bus);
        voice->setOutDevices(computeOutDevices());
    }
    m_soundDescriptor = desc;
    m_serialStoppingMode = tpl->m_serialStoppingMode;
}

u32 SoundInstance::computeOutDevices() const
{
    // A forced set replaces everything else; otherwise the manager's forced devices are added to
    // the sound's own.
    if (m_optionalForceOutDevices != 0)
        return m_optionalForceOutDevices;
    const SoundManager* manager = SoundManager::getptr();
    return m_outDevices | (manager ? manager->getForceDevices() : 0u);
}

aulo::FilterParams SoundInstance::getFilterParams() const
{
    aulo::FilterParams result;
    for (SoundModifier* modifier : m_modifiers)
        if (modifier->modifiesFilter())
        {
            const aulo::FilterParams params = modifier->getFilterParams(this);
            if (params > result)
                result = params;
        }
    return result;
}

f32 SoundInstance::computePan() const
{
    f32 pan = 0.0f;
    // Pans add up and only the total is limited: 0.7 and 0.6 give 1.
    for (SoundModifier* modifier : m_modifiers)
        pan += modifier->getPan(this);
    return std::clamp(pan, -1.0f, 1.0f);
}

f32 SoundInstance::computePitch() const
{
    f32 pitch = m_initialPitch;
    // Each factor is limited before it is multiplied in, so one extreme modifier cannot outweigh
    // the rest, and the product is limited again.
    for (SoundModifier* modifier : m_modifiers)
        pitch *= std::clamp(modifier->getPitch(this), MIN_PITCH, MAX_PITCH);
    return std::clamp(pitch, MIN_PITCH, MAX_PITCH);
}

void SoundInstance::computeVolume()
{
    // The modifiers' volumes are linear factors, so they are multiplied and converted once: two of
    // 0.5 give 0.25. The result must be stored before computeVolumeDb, which reads it.
    f32 factor = 1.0f;
    for (SoundModifier* modifier : m_modifiers)
        factor *= modifier->getVolume(this);
    m_modifierVolumeDb = soundInstanceDecibels(factor);
    m_currentVolumeDb = computeVolumeDb();
}

void SoundInstance::applyVoiceValues()
{
    aulo::Sound* voice = getAuloInstance();
    if (!voice)
        return;
    voice->setPan(computePan());
    voice->setPitch(computePitch());
    voice->setRoutingFilterParams(getFilterParams());
}

// Starts the sound, or prepares it when a delay is still to run: it then returns before the voice
// starts, and update calls it again later, which also restarts the fade-in. Volume, pan, pitch and
// filter are set before the start, so the first audio heard already has them.
void SoundInstance::play()
{
    fadeIn();
    applyVoiceValues();
    aulo::Sound* voice = getAuloInstance();
    if (m_fadeInDuration > 0.0f)
    {
        // A fade-in begins from silence, and the following updates raise the level.
        m_currentVolumeDb = -100.0f;
        if (voice)
            voice->setDecibelVolume(m_currentVolumeDb);
    }
    else
    {
        computeVolume();
        if (voice)
            voice->setDecibelVolume(m_currentVolumeDb);
    }
    if (m_delay > 0.0f)
        return; // the update plays again once the delay has run out
    bool synchronised = false;
    SoundManager* manager = SoundManager::getptr();
    if (manager && m_metronomeType != NONE)
    {
        // The music track's next transition first; without a segment to wait
        // for, the metronome's next subdivision.
        if (m_playOnNextTransition)
            synchronised = manager->playSyncWithTransition(m_handle, m_metronomeType, m_transitionSampleOffset);
        if (!synchronised && m_playOnNext != NONE)
            synchronised = manager->playSyncWithMetronomeWithDecibelVolume(m_handle, m_metronomeType, m_playOnNext,
                                                                           0.0f);
    }
    if (!synchronised)
    {
        if (voice)
        {
            voice->updateRouting(true);
            voice->start();
        }
        m_state = InstanceState_Playing;
    }
    // Counted once per voice, when it really starts (or is handed to the
    // music side): a delayed sound passes here twice but starts once.
    countSpeakers();
}

void SoundInstance::countSpeakers()
{
    if (m_speakersCounted)
        return;
    aulo::Sound* voice = getAuloInstance();
    m_speakersCounted = true;
    // The devices counted are remembered because update may change the voice's output later;
    // uncountSpeakers must take away exactly what was added.
    m_countedSpeakerDevices = voice ? (voice->getOutDevices() & REMOTE_SPEAKER_DEVICES) : 0u;
    if (m_countedSpeakerDevices == 0)
        return;
    if (InputAdapter* input = InputAdapter::getptr())
        input->addPlayingSoundInstance(soundInstanceRemoteMask(m_countedSpeakerDevices));
}

void SoundInstance::uncountSpeakers()
{
    if (!m_speakersCounted)
        return;
    m_speakersCounted = false;
    const u32 devices = m_countedSpeakerDevices;
    m_countedSpeakerDevices = 0;
    if (devices == 0)
        return;
    if (InputAdapter* input = InputAdapter::getptr())
        input->removePlayingSoundInstance(soundInstanceRemoteMask(devices));
}

void SoundInstance::releaseVoice()
{
    aulo::Sound* voice = getAuloInstance();
    if (voice && voice->getIsPendingSyncStart())
    {
        {
            // The audio callback reads both words: it must see the start
            // whole or not at all.
            aulo::AudioCallbackDisabler disabler;
            voice->resetPendingSyncStart();
        }
        // A stream's voice is freed with it: no queue may keep it.
        if (SoundManager* manager = SoundManager::getptr())
            if (MusicTrackManager* tracks = manager->getMusicTrackManager())
                tracks->forgetSyncPlay(voice);
    }
    uncountSpeakers();
    if (voice)
    {
        voice->stop();
        voice->destroyVoice();
    }
}

void SoundInstance::stopVoice()
{
    if (m_state == InstanceState_Stopped || m_state == InstanceState_Unused)
        return;
    releaseVoice();
    m_state = InstanceState_Stopped;
}

void SoundInstance::stop(f32 fade)
{
    // m_isSerialStopping makes advanceSerie take its next file from the outro; with StopImmediate
    // the current file is also faded or cut by the base stop.
    if (m_isSerial)
    {
        if (m_soundDescriptor)
            m_soundDescriptor->activateOutroPart();
        m_isSerialStopping = true;
        // Finishing the current file lets the update move on to the outro.
        if (m_serialStoppingMode != StopImmediate)
            return;
    }
    BaseInstance::stop(fade);
}

bool SoundInstance::isPlaying() const
{
    if (m_state == InstanceState_Unused || m_state == InstanceState_Stopped)
        return false;
    // A delayed sound has no running voice yet; counted as ended, it would be released before it
    // was heard.
    if (m_state == InstanceState_Delay)
        return true;
    const aulo::Sound* voice = getAuloInstance();
    if (!voice)
        return m_state == InstanceState_Initialized || m_state == InstanceState_Playing ||
               m_state == InstanceState_Stopping;
    return voice->isPlaying();
}

// Moves a series to its next file under the same handle: the old voice goes, the values are reset,
// the next resource gets a voice and the descriptor's settings are applied anew, so volume, pitch
// and delay are drawn again for each file.
void SoundInstance::advanceSerie()
{
    SoundDescriptor* desc = m_soundDescriptor;
    const int index = !desc ? -1 : (m_isSerialStopping ? desc->getStopSoundIndex() : desc->getSoundIndex());
    if (index < 0)
    {
        // Rewound so that the descriptor's next use starts the series afresh.
        if (desc)
            desc->reinit();
        stopVoice();
        return;
    }
    releaseVoice();
    initValues(true);
    clearModifier();
    const SoundDescriptor_Template* tpl = desc->getTemplate();
    const SoundComponent* component = desc->getSoundComponent();
    ResourceID resource = ResourceID::Invalid;
    if (component && tpl && g_soundComponentAccess.getResourceId)
        resource = g_soundComponentAccess.getResourceId(component, tpl->m_name, u32(index));
    if (!resource.isValid())
        return; // nothing for this file; the next update asks for the next one
    // A series never loops its voice.
    const aulo::SoundParams params(false, false);
    if (!initializeFrom(resource.getResource(), params))
        return;
    m_resource = resource;
    setParams(m_owner, m_soundDescriptor, m_optionalForceOutDevices);
    play();
}

void SoundInstance::update(f32 dt)
{
    BaseInstance::update(dt);
    aulo::Sound* voice = getAuloInstance();
    if (!isPlaying())
    {
        // A voice waiting for its synchronised start does not play yet, but its routing is kept up
        // to date.
        if (voice && voice->getIsPendingSyncStart())
            voice->updateRouting(false);
        if (m_isSerial)
        {
            advanceSerie();
            return;
        }
    }
    // The delay has run out: this second call of play gets past its delay test and can start the
    // voice.
    if (m_state == InstanceState_Delay && m_delay <= 0.0f)
        play();
    else if (m_state == InstanceState_Stopping && m_fadeTimeRemain <= 0.0f)
    {
        stopVoice();
        return;
    }
    computeVolume();
    if (!voice)
        return;
    voice->setOutDevices(computeOutDevices());
    voice->setDecibelVolume(m_currentVolumeDb);
    const SoundManager* manager = SoundManager::getptr();
    voice->updateRouting(manager && manager->getForceRoutingUpdateOnNextFrame());
    applyVoiceValues();
}

// Falls back to the instance's own list when there is no descriptor, no component or no input list
// from it, so callers always get a valid reference.
const vector<Input>& SoundInstance::getInputs() const
{
    const SoundComponent* component = m_soundDescriptor ? m_soundDescriptor->getSoundComponent() : nullptr;
    if (component && g_soundComponentAccess.getInputs)
        if (const vector<Input>* inputs = g_soundComponentAccess.getInputs(component))
            return *inputs;
    return m_inputs;
}

const SoundDescriptor_Template* SoundInstance::getSoundDescriptorTemplate() const
{
    return m_soundDescriptor ? m_soundDescriptor->getTemplate() : nullptr;
}

u32 SoundInstance::getResourceCount() const
{
    // A plain sound uses one resource; a series reports those of its component's whole template,
    // and the index given to getResourceID runs below this count.
    if (!m_isSerial)
        return 1;
    const SoundComponent* component = m_soundDescriptor ? m_soundDescriptor->getSoundComponent() : nullptr;
    return component && g_soundComponentAccess.getTemplateResourceCount
               ? g_soundComponentAccess.getTemplateResourceCount(component)
               : 0u;
}

ResourceID SoundInstance::getResourceID(u32 index) const
{
    if (!m_isSerial)
        return index == 0 ? m_resource : ResourceID::Invalid;
    const SoundComponent* component = m_soundDescriptor ? m_soundDescriptor->getSoundComponent() : nullptr;
    return component && g_soundComponentAccess.getTemplateResourceAt
               ? g_soundComponentAccess.getTemplateResourceAt(component, index)
               : ResourceID::Invalid;
}

StringID SoundInstance::getBusName() const
{
    const SoundDescriptor_Template* tpl = getSoundDescriptorTemplate();
    return tpl ? tpl->m_category : StringID();
}

void SoundInstance::clear()
{
    m_owner = ObjectRef();
    m_boneIndex = INVALID_BONE;
    m_isSerial = false;
    m_isSerialStopping = false;
    clearModifier();
    m_resource = ResourceID::Invalid;
    m_soundDescriptor = nullptr;
    m_optionalForceOutDevices = 0;
    m_playMode = 0;
    BaseInstance::clear();
}

// ---------------------------------------------------------------- buffer instance

BufferInstance::BufferInstance() : m_auloInstance(std::make_unique<aulo::BufferSoundNative>()) {}

BufferInstance::~BufferInstance()
{
    // Out of the limiters before the voice goes.
    unregisterFromLimiters();
}

aulo::Sound* BufferInstance::getAuloInstance() const
{
    return m_auloInstance.get();
}

bool BufferInstance::initialize(const aulo::WaveData* wave, const aulo::SoundParams& params)
{
    return SoundInstance::initialize(wave, params);
}

bool BufferInstance::canBeDestroyed() const
{
    // A buffer instance can be back in the free list while its voice is still being freed;
    // takeFromPool uses this to pass it over.
    return m_auloInstance->isVoiceDestroyed();
}

void BufferInstance::internalPause()
{
    m_auloInstance->pause();
}

void BufferInstance::internalResume()
{
    m_auloInstance->resume();
}

// ---------------------------------------------------------------- stream instance

StreamInstance::StreamInstance(u32 channels)
    : m_dataProvider(std::make_unique<SimpleDataProvider>())
    , m_auloStreamInstance(std::make_unique<aulo::ADPCMStreamSoundNative>(channels == 2 ? 2 : 1))
{
    // Each channel plays from buffers of one channel's stream size; without
    // them the voice cannot be made and the acquisition is refused.
    if (const aulo::Engine* engine = aulo::Engine::singleton())
        m_auloStreamInstance->allocateBuffers(engine->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, 1));
}

StreamInstance::~StreamInstance()
{
    unregisterFromLimiters();
    // The provider must not pause a voice that is gone; the voice leaves the
    // callback before the provider it reads from goes.
    m_dataProvider->setSoundToPauseIfStreamIsSlow(nullptr);
    m_auloStreamInstance.reset();
    m_dataProvider.reset();
}

aulo::Sound* StreamInstance::getAuloInstance() const
{
    return m_auloStreamInstance.get();
}

bool StreamInstance::initialize(const aulo::WaveData* wave, const aulo::SoundParams& params)
{
    return SoundInstance::initialize(wave, params);
}

bool StreamInstance::initializeFrom(Resource* loaded, const aulo::SoundParams& params)
{
    if (!loaded || loaded->getType() != ResourceType_SoundStreamed)
        return false;
    const auto* sound = static_cast<const StreamedSoundResource*>(loaded);
    // The file before it lets go of the provider first.
    reinit();
    if (!sound->getWaveData() || !initialize(sound->getWaveData(), params))
        return false;
    m_soundStreamed = sound;
    return true;
}

void StreamInstance::play()
{
    if (m_state != InstanceState_Delay)
    {
        // Marked as waiting so that isPlaying answers true and the manager does not release the
        // sound while the provider is busy.
        if (m_state == InstanceState_Initialized)
            m_dataProvider->setWaitingToPlay();
        // The stream before it is still being let go of: the update plays
        // once the provider is free.
        if (m_dataProvider->isAttached())
            return;
    }
    startStream();
}

void StreamInstance::startStream()
{
    // A delayed sound comes here twice, so the flag keeps the provider from being opened again. It
    // is initialised before prepare, which is given it as the source to read, and m_soundStreamed
    // must be set by then.
    if (!m_streamStarted)
    {
        SoundAdapter* adapter = SoundAdapter::getptr();
        aulo::StreamingThread* thread = adapter ? adapter->getStreamingThread() : nullptr;
        if (!m_dataProvider->init(m_soundStreamed, m_loop, thread) ||
            !m_auloStreamInstance->prepare(m_dataProvider.get()))
        {
            // Nothing can be read: the sound ends, and is released at the
            // manager's next update.
            stopVoice();
            return;
        }
        m_streamStarted = true;
    }
    SoundInstance::play();
    // A delayed voice is not started yet: a late read has nothing to pause.
    if (m_state != InstanceState_Delay)
        m_dataProvider->setSoundToPauseIfStreamIsSlow(m_auloStreamInstance.get());
}

void StreamInstance::update(f32 dt)
{
    // A cleared stream is Unused and skips the playing part, so giveBack and updatePendingStreams
    // can call this with a dt of 0 just to retry the provider's reset below.
    if (m_state != InstanceState_Unused)
    {
        SoundInstance::update(dt);
        if (m_streamStarted && isPlaying())
        {
            m_dataProvider->update(true);
            // Fed during its delay, the voice would start itself with its
            // first data.
            if (m_state != InstanceState_Delay)
                m_auloStreamInstance->update();
        }
    }
    if (m_waitingForReinit)
    {
        reinit();
        // The reset has just succeeded: a sound that play had to put off starts now.
        if (!m_waitingForReinit && m_state == InstanceState_Initialized && m_dataProvider->isWaitingToPlay())
            play();
    }
}

void StreamInstance::stopVoice()
{
    m_dataProvider->setSoundToPauseIfStreamIsSlow(nullptr);
    SoundInstance::stopVoice();
    // Runs even when the state was already Stopped, in which case the base call returns without
    // doing anything.
    reinit();
}

bool StreamInstance::isPlaying() const
{
    if (m_state == InstanceState_Initialized && m_dataProvider->isWaitingToPlay())
        return true;
    return SoundInstance::isPlaying();
}

// Lets go of the current stream. When the provider cannot be reset yet, m_waitingForReinit makes
// update try again each time; clearing m_streamStarted makes the next startStream open the
// provider anew.
void StreamInstance::reinit()
{
    m_streamStarted = false;
    m_dataProvider->setSoundToPauseIfStreamIsSlow(nullptr);
    m_dataProvider->update(false);
    m_dataProvider->discard();
    if (m_dataProvider->canReinit())
    {
        m_dataProvider->reinit();
        m_waitingForReinit = false;
    }
    else
        m_waitingForReinit = true;
}

bool StreamInstance::canBeDestroyed() const
{
    if (m_waitingForReinit || !m_dataProvider->canReinit())
        return false;
    return !m_auloStreamInstance || m_auloStreamInstance->isVoiceDestroyed();
}

void StreamInstance::internalPause()
{
    m_auloStreamInstance->pause();
    // A read finishing meanwhile must not resume it.
    m_dataProvider->setSoundToPauseIfStreamIsSlow(nullptr);
}

void StreamInstance::internalResume()
{
    m_auloStreamInstance->resume();
    m_dataProvider->setSoundToPauseIfStreamIsSlow(m_auloStreamInstance.get());
}

// ---------------------------------------------------------------- manager

InstanceManager::InstanceManager(u32 nbInstances) : m_nbInstances(nbInstances)
{
    // All buffer instances are made here, so starting a buffered sound makes none.
    // m_allBufferInstances holds every one for the final delete, while the free list and the used
    // map only borrow them; streams are made per sound and sit in the used map or the pending
    // list.
    for (u32 i = 0; i < nbInstances; ++i)
    {
        auto* instance = new (MemoryId::mId_AudioEngine) BufferInstance();
        m_allBufferInstances.push_back(instance);
        m_freeBufferInstanceArray.push_back(instance);
    }
}

InstanceManager::~InstanceManager()
{
    // Each release erases its entry, so begin is read afresh every time.
    while (!m_usedInstanceArray.empty())
        releaseInstance(m_usedInstanceArray.begin()->first);
    // The callback frees the voices it was asked to free.
    os::sleepTicks(os::millisecondsToTicks(20));
    for (BufferInstance* instance : m_allBufferInstances)
        deleteCategory(instance);
    m_allBufferInstances.clear();
    m_freeBufferInstanceArray.clear();
    // Streams wait for the streaming thread and the callback. A callback
    // driven by the caller's own thread cannot run meanwhile, so the wait is
    // bounded: a stream voice leaves the callback itself when deleted.
    for (u32 tries = 0; tries < STREAM_RELEASE_TRIES && !m_pendingStreamInstanceArray.empty(); ++tries)
    {
        updatePendingStreams();
        if (!m_pendingStreamInstanceArray.empty())
            os::sleepTicks(os::millisecondsToTicks(20));
    }
    for (StreamInstance* instance : m_pendingStreamInstanceArray)
        deleteCategory(instance);
    m_pendingStreamInstanceArray.clear();
}

BufferInstance* InstanceManager::takeFromPool()
{
    for (u32 i = 0; i < m_freeBufferInstanceArray.size(); ++i)
    {
        BufferInstance* instance = m_freeBufferInstanceArray[i];
        // The free list can hold instances and still yield none: one whose voice has not been
        // freed yet is passed over.
        if (instance->m_isUsed || !instance->canBeDestroyed())
            continue;
        instance->m_isUsed = true;
        m_freeBufferInstanceArray.removeAt(i);
        instance->m_handle = SoundHandle::getNextAvailableHandle();
        instance->m_state = InstanceState_Initialized;
        m_usedInstanceArray.insert(instance->m_handle, instance);
        return instance;
    }
    return nullptr;
}

SoundHandle InstanceManager::acquireInstance()
{
    BufferInstance* instance = takeFromPool();
    return instance ? instance->m_handle : InvalidSoundHandle;
}

SoundHandle InstanceManager::acquireInstance(Sound* sound, ObjectRef owner, SoundDescriptor* desc,
                                             u32 forceOutDevices)
{
    if (!sound || !sound->isLoaded() || !desc || !desc->getTemplate())
        return InvalidSoundHandle;
    BufferInstance* instance = takeFromPool();
    if (!instance)
        return InvalidSoundHandle;
    return prepareInstance(instance, sound, sound->getWaveData(), owner, desc, forceOutDevices);
}

SoundHandle InstanceManager::acquireInstance(StreamedSoundResource* sound, ObjectRef owner, SoundDescriptor* desc,
                                             u32 forceOutDevices)
{
    if (!sound || !sound->getWaveData() || !desc || !desc->getTemplate())
        return InvalidSoundHandle;
    const u32 channels = desc->getTemplate()->m_params.m_numChannels == 2 ? 2u : 1u;
    auto* instance = new (MemoryId::mId_AudioEngine) StreamInstance(channels);
    instance->m_channel = channels;
    instance->m_handle = SoundHandle::getNextAvailableHandle();
    instance->m_state = InstanceState_Initialized;
    m_usedInstanceArray.insert(instance->m_handle, instance);
    const SoundHandle handle =
        prepareInstance(instance, sound, sound->getWaveData(), owner, desc, forceOutDevices);
    // On failure prepareInstance has already cleared the instance and may have deleted it, so it
    // must not be touched. On success the resource is stored now, because initialize does not keep
    // it and startStream needs it.
    if (handle != InvalidSoundHandle)
        instance->setStreamedResource(sound);
    return handle;
}

// Registers with the limiters first, then makes the voice, applies the settings and registers the
// resources; a failure undoes what was done before it and returns the invalid handle. With no
// manager, limiters and resource registration are skipped.
SoundHandle InstanceManager::prepareInstance(SoundInstance* instance, Resource* resource, const aulo::WaveData* wave,
                                             ObjectRef owner, SoundDescriptor* desc, u32 forceOutDevices)
{
    // Copied because removeInstanceFromUsedList clears the instance, which resets its own handle,
    // and may delete it.
    const SoundHandle handle = instance->m_handle;
    SoundManager* manager = SoundManager::getptr();
    LimitManager* limits = manager ? manager->getLimitManager() : nullptr;
    if (limits && !limits->registerInstance(instance, owner, desc->getTemplate()))
    {
        removeInstanceFromUsedList(handle);
        return InvalidSoundHandle;
    }
    const SoundParams& params = desc->getTemplate()->m_params;
    bool loop = params.m_loop != 0;
    if (params.m_playMode == PlayMode_Serie)
    {
        instance->m_isSerial = true;
        loop = false;
    }
    if (!instance->initialize(wave, aulo::SoundParams(false, loop)))
    {
        instance->unregisterFromLimiters();
        removeInstanceFromUsedList(handle);
        return InvalidSoundHandle;
    }
    instance->setParams(owner, desc, forceOutDevices);
    instance->setResourceID(ResourceID(resource));
    if (manager)
        manager->registerInstanceResources(instance);
    return handle;
}

SoundInstance* InstanceManager::getInstance(SoundHandle handle) const
{
    if (handle == InvalidSoundHandle)
        return nullptr;
    // A handle can outlive its sound: once released it is no longer in the map and gives null, so
    // callers should look it up at each use.
    auto it = m_usedInstanceArray.find(handle);
    return it == m_usedInstanceArray.end() ? nullptr : it->second;
}

// Takes an instance already out of the map and cleared. A stream gets one more try at resetting
// its provider and is then deleted or put in the pending list; a buffer goes straight back to the
// free list, even if its voice is still being freed.
void InstanceManager::giveBack(SoundInstance* instance)
{
    if (instance->isStream())
    {
        auto* stream = static_cast<StreamInstance*>(instance);
        stream->update(0.0f);
        if (stream->canBeDestroyed())
            deleteCategory(stream);
        else
            m_pendingStreamInstanceArray.push_back(stream);
        return;
    }
    auto* buffer = static_cast<BufferInstance*>(instance);
    buffer->m_isUsed = false;
    m_freeBufferInstanceArray.push_back(buffer);
}

void InstanceManager::updatePendingStreams()
{
    for (u32 i = 0; i < m_pendingStreamInstanceArray.size();)
    {
        StreamInstance* stream = m_pendingStreamInstanceArray[i];
        stream->update(0.0f);
        if (stream->canBeDestroyed())
        {
            deleteCategory(stream);
            // i stays put after a removal, as another entry may now fill the slot.
            m_pendingStreamInstanceArray.removeAt(i);
        }
        else
            ++i;
    }
}

// Meant for an instance whose preparation failed: it neither stops a voice nor releases resources,
// since no voice was started and no resources were registered.
void InstanceManager::removeInstanceFromUsedList(SoundHandle handle)
{
    auto it = m_usedInstanceArray.find(handle);
    if (it == m_usedInstanceArray.end())
        return;
    SoundInstance* instance = it->second;
    m_usedInstanceArray.erase(it);
    instance->clear();
    giveBack(instance);
}

void InstanceManager::releaseInstance(SoundHandle handle)
{
    auto it = m_usedInstanceArray.find(handle);
    if (it == m_usedInstanceArray.end())
        return;
    SoundInstance* instance = it->second;
    m_usedInstanceArray.erase(it);
    // Must come before clear, which sets the state to Unused; stopVoice does nothing in that state
    // and would leave the voice running.
    instance->stopVoice();
    // Also before clear, which drops the resource and the descriptor that name what to release.
    if (SoundManager* manager = SoundManager::getptr())
        manager->releaseInstanceResources(instance);
    instance->clear();
    giveBack(instance);
}

void InstanceManager::update(f32 dt)
{
    // Handles released below are gathered first: the map may not change
    // under its own walk.
    vector<SoundHandle> ended;
    for (auto& entry : m_usedInstanceArray)
    {
        SoundInstance* instance = entry.second;
        instance->update(dt);
        // A series is silent for a moment between two files, so silence alone does not end it; it
        // is released once its state is Stopped, as when advanceSerie finds no further file.
        if (!instance->isPlaying() && (!instance->m_isSerial || instance->m_state == InstanceState_Stopped))
            ended.push_back(entry.first);
    }
    for (SoundHandle handle : ended)
        releaseInstance(handle);
    updatePendingStreams();
}

void InstanceManager::releaseInstanceOnOwnerDestroy(SoundHandle handle)
{
    SoundInstance* instance = getInstance(handle);
    if (!instance)
        return;
    const SoundDescriptor_Template* tpl = instance->getSoundDescriptorTemplate();
    if (tpl && tpl->m_soundPlayAfterdestroy)
    {
        // It plays on alone: nothing may reach back to the owner or to the
        // descriptor its component held, which go with the owner. A series
        // therefore ends with its current file.
        instance->m_owner = ObjectRef();
        instance->m_soundDescriptor = nullptr;
        return;
    }
    releaseInstance(handle);
}

} // namespace QAN
