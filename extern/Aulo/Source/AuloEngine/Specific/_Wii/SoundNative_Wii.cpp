/*
 * Drives one voice for a mono sound or two for a stereo one, from two sides. Client calls update
 * atomic flags and queue commands, and the audio callback runs these through processCommand, where
 * voices are acquired, set up and freed. The last values sent are remembered as scaled integers,
 * so that an unchanged volume, pan or pitch queues nothing. Starting, pausing and stopping go
 * through the disc-error manager, and the lowLevel methods at the end change the hardware state
 * itself.
 */
#include "AuloEngine/Specific/_Wii/SoundNative_Wii.h"

#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Routing/Calcs.h"
#include "AuloEngine/Routing/Volume.h"
#include "platform/ax/ax.h"

#include <cmath>
#include <cstdint>

namespace aulo
{

namespace
{
// Command parameters are pointers, so numbers travel inside them as pointer-sized integers and are
// narrowed to int on arrival.
void* soundNativeParam(s64 value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
int soundNativeValue(void* param) { return static_cast<int>(reinterpret_cast<intptr_t>(param)); }

// Command values to the voice library's 0x8000-is-unity levels.
u16 soundNativeHardwareVolume(int value)
{
    // 10000 becomes 32768 and 5000 becomes 16384. Negative values give 0, and 20000 would give
    // 65536, so it is held at 65535 instead of wrapping to silence.
    const int hardware = static_cast<int>(32768.0f * static_cast<f32>(value) / 10000.0f);
    return static_cast<u16>(hardware < 0 ? 0 : hardware > 0xFFFF ? 0xFFFF : hardware);
}
} // namespace

SoundNative::InterruptGuard::InterruptGuard() : m_level(ax::lockInterrupts()) {}
SoundNative::InterruptGuard::~InterruptGuard() { ax::restoreInterrupts(m_level); }

SoundNative::~SoundNative()
{
    AudioCallbackDisabler disabler;
    // Commands still queued would reach a sound that is gone.
    if (AudioCallbackManager* manager = AudioCallbackManager::singleton())
        manager->forgetObject(this, nullptr);
    if (m_voiceL.load() || m_voiceR.load())
        audiocallback_freeVoices();
}

// Without an engine the console counts as stereo.
bool SoundNative::consoleIsMono()
{
    const Engine* engine = Engine::singleton();
    return engine && engine->getConsoleIsSetAsMono();
}

// False when there is no manager or it refuses the command. The volume, pan and pitch setters rely
// on this answer to avoid remembering a value that was not sent.
bool SoundNative::postCommand(u32 commandId, s64 p0, s64 p1, s64 p2, s64 p3)
{
    AudioCallbackManager* manager = AudioCallbackManager::singleton();
    if (manager && manager->registerCommand(this, commandId, soundNativeParam(p0), soundNativeParam(p1),
                                            soundNativeParam(p2), soundNativeParam(p3)))
        return true;
    ++m_refusedCommands;
    return false;
}

// Equal-power panning: the squares of the two levels add up to the same power at every pan. Pan -1
// is all left, 0 gives each side about 0.707 of the linear level, and 1 is all right. The pan has
// to stay within -1 to 1, or one root is taken of a negative number.
void SoundNative::panLaw(f32 linear, f32 pan, int& left, int& right) const
{
    const f32 p = (1.0f + pan) * 0.5f;
    left = static_cast<int>(ms_commandScale * linear * std::sqrt(1.0f - p));
    right = static_cast<int>(ms_commandScale * linear * std::sqrt(p));
}

// ---------------------------------------------------------------- client side

void SoundNative::createVoiceInternal(bool mono, bool highPriority)
{
    m_hasCreatedVoiceOrCreationRequested = true;
    m_nbChannels = mono ? 1 : 2;
    postCommand(cmdCreateVoice, mono ? 1 : 0, highPriority ? 1 : 0);
    m_clientSidePauseState.store(0);
    m_audioCallbackSidePauseState.store(0);
    // -1 stands for nothing sent yet, so the first volume, pitch and pan from 0 upwards differ
    // from it and go out.
    m_lastMultipliedLinearVolume.store(-1);
    m_lastMultipliedPitch.store(-1);
    m_lastMultipliedPan.store(-1);
}

void SoundNative::destroyVoice()
{
    postCommand(cmdFreeVoices);
    m_hasCreatedVoiceOrCreationRequested = false;
}

// Goes by the voices themselves and not by the requests: it stays false after destroyVoice until
// the callback has freed them, and is still true after a creation request that the callback has
// not served.
bool SoundNative::isVoiceDestroyed() const { return !m_voiceL.load() && !m_voiceR.load(); }

void SoundNative::start()
{
    // The flags and the command go in together: a callback running in
    // between would otherwise refresh the playing flag from a voice not yet
    // started and report the sound finished.
    InterruptGuard guard;
    if (getIsPendingSyncStart())
        setPendingSyncStart(getPendingSyncStartClientData());
    m_clientSidePauseState.store(0);
    m_audioCallbackSidePauseState.store(0);
    m_clientSideStartedState.store(true);
    // Raised before the callback has run, so that the sound counts as playing as soon as start
    // returns. audiocallback_start lowers it again if there is no voice.
    m_lowLevelIsPlaying.store(1);
    postCommand(cmdStart);
}

void SoundNative::startFromAudioCallback()
{
    m_clientSidePauseState.store(0);
    m_audioCallbackSidePauseState.store(0);
    m_clientSideStartedState.store(true);
    m_lowLevelIsPlaying.store(1);
    audiocallback_start();
}

// The playing flag is lowered by the callback, so the sound may still report itself as playing for
// a moment after this returns.
void SoundNative::stop()
{
    postCommand(cmdStop);
    m_clientSideStartedState.store(false);
}

void SoundNative::pause()
{
    // Pauses nest: only the first one reaches the voice.
    if (m_clientSidePauseState.fetch_add(1) + 1 == 1)
        postCommand(cmdPause);
}

void SoundNative::resume()
{
    // Each call undoes one pause, so two pauses need two resumes before the command is sent. A
    // resume with no pause to undo is ignored, which keeps the count from going below 0.
    int count = m_clientSidePauseState.load();
    if (count <= 0)
        return;
    m_clientSidePauseState.store(--count);
    if (count == 0)
        postCommand(cmdResume);
}

bool SoundNative::isVoicePlaying() const
{
    // A paused voice is stopped in hardware, yet a sound that was started and then paused is not
    // finished, so it counts as playing.
    if (m_clientSideStartedState.load() &&
        (m_clientSidePauseState.load() > 0 || m_audioCallbackSidePauseState.load() != 0))
        return true;
    return m_lowLevelIsPlaying.load() != 0;
}

void SoundNative::internalSetDecibelVolume(f32 dB, bool)
{
    // On a mono console each channel of a stereo sound is mixed into both speakers, so the level
    // is lowered before the two add up.
    if (m_nbChannels == 2 && consoleIsMono())
        dB -= ms_monoConsoleStereoAttenuationDb;
    // Anything below -96 dB is taken as full silence, and no conversion is made.
    const f32 linear = dB < -96.0f ? 0.0f : Volume::getLinearVolumeFromDecibelVolume(dB);
    const int value = static_cast<int>(ms_commandScale * linear);
    if (value != m_lastMultipliedLinearVolume.load())
    {
        int left = value;
        int right = value;
        if (m_nbChannels != 2)
            panLaw(linear, m_pan.load(), left, right);
        // On a refusal the remembered values stay as they were, so that the same call made again
        // still sees a change and sends it.
        if (!postCommand(cmdSetLinearVolumeLR, left, right))
            return;
    }
    m_linearVolume = linear;
    m_lastMultipliedLinearVolume.store(value);
}

void SoundNative::setPan(f32 pan)
{
    // A pan set while the console is mono is not remembered either.
    if (consoleIsMono())
        return;
    const int value = static_cast<int>(ms_commandScale * pan);
    // Only a one-channel sound is panned. For a stereo sound the value is stored and nothing is
    // sent.
    if (value != m_lastMultipliedPan.load() && m_nbChannels == 1)
    {
        int left = 0;
        int right = 0;
        // One command carries both levels, so the pan has to be combined with the volume last set.
        panLaw(m_linearVolume, pan, left, right);
        if (!postCommand(cmdSetLinearVolumeLR, left, right))
            return;
    }
    m_lastMultipliedPan.store(value);
    m_pan.store(pan);
}

void SoundNative::internalSetPitch(f32 pitch)
{
    const int value = static_cast<int>(ms_commandScale * pitch);
    if (value != m_lastMultipliedPitch.load() && !postCommand(cmdSetPitch, value))
        return;
    m_lastMultipliedPitch.store(value);
    m_pitch.store(pitch);
}

// Commands carry integers: quality and gain are scaled here and divided again in
// audiocallback_setFilter, while the frequency loses its fraction.
void SoundNative::setFilterParams(FilterBase::FilterType type, f32 frequency, f32 quality, f32 decibelGain)
{
    postCommand(cmdSetFilter, type, static_cast<int>(frequency), static_cast<int>(ms_commandScale * quality),
                static_cast<int>(ms_commandScale * decibelGain));
}

void SoundNative::setFilterOff() { postCommand(cmdSetFilterOff); }

void SoundNative::internalSetRoutingFilterParams(const FilterParams& params)
{
    switch (params.getType())
    {
    case FilterParams::lowPass:
        setFilterParams(FilterBase::LowPass, params.getFrequency(), params.getQuality(), 0.0f);
        break;
    case FilterParams::highPass:
        setFilterParams(FilterBase::HighPass, params.getFrequency(), params.getQuality(), 0.0f);
        break;
    case FilterParams::off:
    case FilterParams::bandPass:
        // This console's voices take no band-pass routing filter.
        setFilterOff();
        break;
    }
}

void SoundNative::reinitVolAndPans()
{
    m_pitch.store(1.0f);
    m_pan.store(0.0f);
    // Runs in the callback, after the client may already have sent its
    // first values: "nothing known" (-1), never 0, or a first change to
    // silence would match it and never be sent, leaving the voice at the
    // level sent before.
    m_lastMultipliedLinearVolume.store(-1);
    m_lastMultipliedPitch.store(-1);
    m_lastMultipliedPan.store(-1);
    setUseOnlyCenterSpeaker(false);
}

// ---------------------------------------------------------------- callback side

void SoundNative::processCommand(u32 commandId, void* params[4])
{
    switch (commandId)
    {
    case cmdCreateVoice: audiocallback_createVoice(soundNativeValue(params[0]) != 0, soundNativeValue(params[1]) != 0); break;
    case cmdFreeVoices: audiocallback_freeVoices(); break;
    case cmdStart: audiocallback_start(); break;
    case cmdStop:
        m_lowLevelIsPlaying.store(0);
        if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
            manager->stopVoice(this);
        break;
    case cmdPause:
        // The flag goes up before the voice is paused, and on resume comes down after it runs
        // again, so that the stopped voice is covered by the flag for the whole pause.
        m_audioCallbackSidePauseState.store(1);
        if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
            manager->pauseVoice(this);
        break;
    case cmdResume:
        if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
            manager->resumeVoice(this);
        m_audioCallbackSidePauseState.store(0);
        break;
    case cmdSetLinearVolumeLR: audiocallback_setLinearVolumeLR(soundNativeValue(params[0]), soundNativeValue(params[1])); break;
    case cmdSetPitch: audiocallback_setPitch(soundNativeValue(params[0])); break;
    case cmdSetFilter:
        audiocallback_setFilter(static_cast<u32>(soundNativeValue(params[0])), soundNativeValue(params[1]),
                                soundNativeValue(params[2]), soundNativeValue(params[3]));
        break;
    case cmdSetFilterOff: audiocallback_setFilterOff(); break;
    default: break;
    }
}

void SoundNative::audiocallback_createVoice(bool mono, bool highPriority)
{
    reinitVolAndPans();
    // A second creation without a destroy must not leak the first voices.
    if (m_voiceL.load() || m_voiceR.load())
        audiocallback_freeVoices();
    const u32 priority = highPriority ? ms_highPriority : ms_normalPriority;
    ax::Voice* left = ax::acquireVoice(priority, &SoundNative::audiocallback_voiceDropped, this);
    if (!left)
        return;
    ax::Voice* right = nullptr;
    if (!mono)
    {
        right = ax::acquireVoice(priority, &SoundNative::audiocallback_voiceDropped, this);
        if (!right)
        {
            // A stereo sound needs both voices. When the second is refused the first is given back
            // and both members stay null, so a later start finds nothing to play.
            ax::freeVoice(left);
            return;
        }
    }
    for (ax::Voice* voice : {left, right})
    {
        if (!voice)
            continue;
        ax::setVoiceEnvelope(voice, {ax::UNITY, 0});
        ax::setVoiceResampling(voice, ax::Resampling_Linear, 1.0f);
    }
    m_voiceL.store(left);
    m_voiceR.store(right);
    // Silent until the first volume command arrives. The voices must already be stored, because
    // this call reads them from the members.
    audiocallback_setLinearVolumeLR(0, 0);
    if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
        manager->voiceIsCreated(this);
}

void SoundNative::audiocallback_freeVoices()
{
    // The exchange empties the slot as it takes the pointer, so a second call cannot free the same
    // voice again.
    ax::freeVoice(m_voiceL.exchange(nullptr));
    ax::freeVoice(m_voiceR.exchange(nullptr));
    if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
        manager->voiceIsDestroyed(this);
    m_lowLevelIsPlaying.store(0);
}

void SoundNative::audiocallback_voiceDropped(ax::Voice* voice, void* context)
{
    // The context is the sound that was handed to acquireVoice. A voice that matches neither slot
    // is ignored.
    SoundNative* sound = static_cast<SoundNative*>(context);
    if (!sound)
        return;
    if (voice == sound->m_voiceL.load())
        sound->leftVoiceIsReacquiredByAX();
    else if (voice == sound->m_voiceR.load())
        sound->rightVoiceIsReacquiredByAX();
}

// The library resets a voice it takes back: it is forgotten, never freed
// (it already belongs to its new owner), and the other one goes with it.
void SoundNative::leftVoiceIsReacquiredByAX()
{
    // Emptied first, or the call below would free the lost voice together with the other one.
    m_voiceL.store(nullptr);
    audiocallback_freeVoices();
}

void SoundNative::rightVoiceIsReacquiredByAX()
{
    m_voiceR.store(nullptr);
    audiocallback_freeVoices();
}

void SoundNative::audiocallback_start()
{
    if (!m_voiceL.load())
    {
        // Nothing can play: a sound whose voice could not be had must not
        // keep reporting itself as playing.
        m_lowLevelIsPlaying.store(0);
        return;
    }
    if (DvdErrorPauseManager* manager = DvdErrorPauseManager::singleton())
        manager->startVoice(this);
    // Cleared only after the voice is handed over. The playing flag was raised earlier, so
    // isPlaying shows no gap between waiting and playing.
    resetPendingSyncStart();
}

// Turns the two levels into a mix for each voice. On a mono console both voices of a stereo sound
// feed both sides; otherwise the left voice feeds the left side and the right voice the right. A
// one-channel sound has only the left voice, which feeds both sides with the panned levels.
void SoundNative::audiocallback_setLinearVolumeLR(int left, int right)
{
    const u16 hardwareLeft = soundNativeHardwareVolume(left);
    const u16 hardwareRight = soundNativeHardwareVolume(right);
    ax::Mix mixL;
    ax::Mix mixR;
    if (m_nbChannels == 2 && consoleIsMono())
    {
        mixL.left = mixR.left = hardwareLeft;
        mixL.right = mixR.right = hardwareRight;
    }
    else if (m_nbChannels == 2)
    {
        mixL.left = hardwareLeft;
        mixR.right = hardwareRight;
    }
    else
    {
        mixL.left = hardwareLeft;
        mixL.right = hardwareRight;
    }
    // Silences the console's speakers only; the remote levels are set separately below.
    if (!playOnClassicSpeakers())
        mixL.left = mixL.right = mixR.left = mixR.right = 0;
    bool anyRemote = false;
    for (u32 remote = 0; remote < ax::REMOTE_COUNT; ++remote)
        if (playOnWiimote(remote))
        {
            mixL.remote[remote] = hardwareLeft;
            mixR.remote[remote] = hardwareRight;
            anyRemote = true;
        }
    mixL.remoteOn = mixR.remoteOn = anyRemote;
    if (ax::Voice* voice = m_voiceL.load())
        ax::setVoiceMix(voice, mixL);
    if (ax::Voice* voice = m_voiceR.load())
        ax::setVoiceMix(voice, mixR);
}

void SoundNative::audiocallback_setPitch(int pitch)
{
    // The ratio is the pitch times the sound's rate over the mix rate: at pitch 1, a sound
    // recorded at half the mix rate gives 0.5. The clamp keeps extreme pitches within the class's
    // limits.
    const f32 ratio = Calcs::clamp((static_cast<f32>(pitch) / ms_commandScale) *
                                       (static_cast<f32>(m_samplingRate) / ms_mixRate),
                                   ms_minRatio, ms_maxRatio);
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
        if (voice)
            ax::setVoiceRatio(voice, ratio);
}

void SoundNative::audiocallback_setFilter(u32 type, int frequency, int quality, int gain)
{
    // Coefficients are worked out for the mix rate, not for the sound's own sampling rate.
    BiquadParams params(static_cast<u32>(ms_mixRate));
    params.setFilterParams(static_cast<FilterBase::FilterType>(type), static_cast<f32>(frequency),
                           static_cast<f32>(quality) / ms_commandScale, static_cast<f32>(gain) / ms_commandScale);
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
    {
        if (!voice)
            continue;
        // The voice's present filter is read back so that one already running keeps its history,
        // and new parameters carry on from it without a break.
        ax::Biquad biquad = ax::getVoiceBiquad(voice);
        if (!biquad.on)
        {
            // History left from an earlier filter would click at the switch.
            biquad.x1 = biquad.x2 = biquad.y1 = biquad.y2 = 0;
        }
        biquad.on = true;
        params.setBiquadParams(biquad);
        ax::setVoiceBiquad(voice, biquad);
    }
}

void SoundNative::audiocallback_setFilterOff()
{
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
    {
        if (!voice)
            continue;
        ax::Biquad biquad = ax::getVoiceBiquad(voice);
        // Only the switch is cleared and the history stays in the voice, which is why
        // audiocallback_setFilter zeroes it when it turns a filter on again.
        biquad.on = false;
        ax::setVoiceBiquad(voice, biquad);
    }
}

// ---------------------------------------------------------------- disc-error pause

void SoundNative::lowLevelStart()
{
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
        if (voice)
            ax::setVoiceState(voice, ax::VoiceState_Running);
}

void SoundNative::lowLevelStop()
{
    for (ax::Voice* voice : {m_voiceL.load(), m_voiceR.load()})
        if (voice)
            ax::setVoiceState(voice, ax::VoiceState_Stopped);
}

bool SoundNative::lowLevelIsRunning() const
{
    // The left voice answers for both, since lowLevelStart and lowLevelStop treat the two alike.
    ax::Voice* voice = m_voiceL.load();
    return voice && ax::getVoiceState(voice) == ax::VoiceState_Running;
}

// Refreshes the playing flag. A voice held by a disc error counts as playing although it is
// stopped, and a sound without a left voice gets 0 whatever the argument.
void SoundNative::setPausedByDvdError(bool paused)
{
    // A one-shot voice that reached its end has stopped in hardware.
    m_lowLevelIsPlaying.store(m_voiceL.load() && (paused || lowLevelIsRunning()) ? 1 : 0);
}

} // namespace aulo
