#pragma once

// A playing sound on the console's voices: one hardware voice for a mono
// sound, a left and a right one for a stereo sound. The client side keeps
// volume, pitch, pan and the pause count on the calling thread and turns each
// change into a numbered command; the audio callback runs the commands in
// posting order, so hardware voices are only ever touched there.

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/DvdErrorPauseManager.h"
#include "AuloEngine/Routing/BiquadParams.h"
#include "AuloEngine/Sounds/SoundBase.h"

#include <atomic>

namespace ax
{
struct Voice;
}

namespace aulo
{

class SoundNative : public SoundBase, public AudioCallbackCommandObject, public DvdErrorPausable
{
public:
    enum CommandId : u32
    {
        cmdCreateVoice = 1001,
        cmdFreeVoices = 1002,
        cmdStart = 1003,
        cmdStop = 1004,
        cmdPause = 1005,
        cmdResume = 1006,
        cmdSetLinearVolumeLR = 1007,
        cmdSetPitch = 1008,
        cmdSetFilter = 1009,
        cmdSetFilterOff = 1010,
    };
    // Voice priorities: memory-resident sounds may be taken back for streams.
    static constexpr u32 ms_normalPriority = 15;
    static constexpr u32 ms_highPriority = 31;
    // Command values are the client's values times this.
    static constexpr f32 ms_commandScale = 10000.0f;
    static constexpr f32 ms_minRatio = 0.001f;
    static constexpr f32 ms_maxRatio = 2.0f;
    static constexpr f32 ms_mixRate = 32000.0f;
    // A stereo sound folded down on a mono console would sound louder.
    static constexpr f32 ms_monoConsoleStereoAttenuationDb = 3.0f;

    SoundNative() = default;
    // Drops this sound's queued commands and frees voices still held, so
    // neither the callback nor the voice library reaches a sound that is gone.
    ~SoundNative() override;

    // Routing.
    void internalSetDecibelVolume(f32 dB, bool immediate) override;
    void internalSetRoutingFilterParams(const FilterParams& params) override;
    // The voice's own pitch, not clamped by routing: 1.0 plays at the
    // sound's sampling rate.
    void internalSetPitch(f32 pitch) override;

    void destroyVoice() override;
    bool isVoiceDestroyed() const override;
    void start() override;
    void startFromAudioCallback() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void setPan(f32 pan) override;
    void reinitVolAndPans() override;

    virtual void setFilterParams(FilterBase::FilterType type, f32 frequency, f32 quality, f32 decibelGain);
    virtual void setFilterOff();
    void processCommand(u32 commandId, void* params[4]) override;
    // The voice library took a voice back for a more important sound.
    virtual void leftVoiceIsReacquiredByAX();
    virtual void rightVoiceIsReacquiredByAX();

    // The disc-error pause drives the hardware through these (callback only).
    void lowLevelStart() override;
    void lowLevelStop() override;
    bool lowLevelIsRunning() const override;
    void setPausedByDvdError(bool paused) override;

    u32 getSamplingRate() const { return m_samplingRate; }
    int getNbChannels() const { return m_nbChannels; }
    int getLastMultipliedLinearVolume() const { return m_lastMultipliedLinearVolume.load(); }
    int getLastMultipliedPitch() const { return m_lastMultipliedPitch.load(); }
    int getLastMultipliedPan() const { return m_lastMultipliedPan.load(); }
    f32 getLinearVolume() const { return m_linearVolume; }
    f32 getPan() const { return m_pan.load(); }
    int getClientSidePauseState() const { return m_clientSidePauseState.load(); }
    bool getLowLevelIsPlaying() const { return m_lowLevelIsPlaying.load() != 0; }
    ax::Voice* getVoiceL() const { return m_voiceL.load(); }
    ax::Voice* getVoiceR() const { return m_voiceR.load(); }
    // Commands the ring refused (the change is tried again on the next set).
    u32 getRefusedCommandCount() const { return m_refusedCommands; }

protected:
    // Keeps the audio callback out while a client-side change must be seen
    // whole by it (the console's single core could not be interrupted in
    // between): the voice library's interrupt lock, which the callback runs under.
    class InterruptGuard
    {
    public:
        InterruptGuard();
        ~InterruptGuard();
        InterruptGuard(const InterruptGuard&) = delete;
        InterruptGuard& operator=(const InterruptGuard&) = delete;

    private:
        u32 m_level;
    };

    void createVoiceInternal(bool mono, bool highPriority);
    bool isVoicePlaying() const override;
    bool postCommand(u32 commandId, s64 p0 = 0, s64 p1 = 0, s64 p2 = 0, s64 p3 = 0);
    static bool consoleIsMono();
    // Left and right volumes of a mono sound through the equal-power pan law.
    void panLaw(f32 linear, f32 pan, int& left, int& right) const;

    void audiocallback_createVoice(bool mono, bool highPriority);
    void audiocallback_freeVoices();
    void audiocallback_start();
    void audiocallback_setLinearVolumeLR(int left, int right);
    void audiocallback_setPitch(int pitch);
    void audiocallback_setFilter(u32 type, int frequency, int quality, int gain);
    void audiocallback_setFilterOff();
    static void audiocallback_voiceDropped(ax::Voice* voice, void* context);

    u32 m_samplingRate = 32000;
    std::atomic<int> m_lastMultipliedLinearVolume{-1};
    std::atomic<int> m_lastMultipliedPitch{-1};
    std::atomic<int> m_lastMultipliedPan{-1};
    std::atomic<int> m_lowLevelIsPlaying{0};
    int m_nbChannels = 1;
    std::atomic<ax::Voice*> m_voiceL{nullptr};
    std::atomic<ax::Voice*> m_voiceR{nullptr};
    f32 m_linearVolume = 1.0f;
    std::atomic<f32> m_pitch{1.0f};
    std::atomic<f32> m_pan{0.0f};
    std::atomic<int> m_clientSidePauseState{0};
    std::atomic<int> m_audioCallbackSidePauseState{0};
    bool m_hasCreatedVoiceOrCreationRequested = false;
    std::atomic<bool> m_clientSideStartedState{false};
    u32 m_refusedCommands = 0;
};

} // namespace aulo
