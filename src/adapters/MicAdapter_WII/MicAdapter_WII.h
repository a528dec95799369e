#pragma once

#include "engine/AdaptersInterfaces/MicAdapter.h"

#include <atomic>

namespace ax
{
struct Voice;
}

namespace QAN
{

class Thread;

// The console's USB microphones: finds and opens one microphone at a time,
// keeps it running across unplugging and errors (a 30 ms pass on the
// microphone thread), plays the voice back through the audio output, gathers
// the karaoke samples in a double buffer and applies the microphone's volume
// buttons. Every microphone stays muted until unmuted.
class MicAdapter_WII : public MicAdapter
{
public:
    enum NmicState : s32
    {
        NMIC_STATE_NONE = 0,
        NMIC_STATE_CONNECT = 1,
        NMIC_STATE_OPEN = 2,
        NMIC_STATE_START = 3,
        NMIC_STATE_CLOSE = 4,
    };
    enum VoiceState : s32
    {
        VOICE_STATE_NONE = 0,
        VOICE_STATE_INIT = 1,
        VOICE_STATE_PLAY = 2,
        VOICE_STATE_STOP = 3,
    };

    static constexpr u32 MAX_MICS = 4;
    static constexpr u32 RING_BYTES = 3456;
    static constexpr u32 KARAOKE_BYTES = 4608;
    static constexpr u32 PLAY_START_BYTES = 1152;
    static constexpr u32 THREAD_PERIOD_MS = 30;
    static constexpr u32 RECONNECT_DELAY_MS = 30;
    static constexpr u32 VOLUME_HOLD_OFF_MS = 400;

    MicAdapter_WII();
    ~MicAdapter_WII() override;

    void init() override;
    void mute(s32 slot) override;
    void unmute(s32 slot) override;
    void setVolume(f32 level, s32 slot) override;
    void setVolumeRelative(f32 delta, s32 slot) override;
    f32 getVolume(s32 slot) const override;
    u32 getMaxMicCount() const override { return MAX_MICS; }
    u32 getActiveMicCount() const override;
    void destroy() override;
    void fastDestroy() override;
    s16* getKaraokeBuffer(s32& count) override;
    u32 getKaraokeBufferSize() const override;
    u32 getSamplingRate() const override { return 48000; }
    u32 getBytesPerSample() const override { return 2; }

    // One pass of the connection state machine and the playback voices; the
    // microphone thread runs it every 30 ms.
    void Mic();
    // Starts the microphone thread unless it runs; false without a thread
    // manager. init() calls it; tests drive Mic() by hand instead. The passes
    // follow the console clock: a fixed-step run gets the same passes at the
    // same frames, each finished before the frame goes on.
    bool Thread_Start();
    void Thread_Stop();
    bool isThreadRunning() const { return m_pMicThread != nullptr; }

    // Test access.
    s32 getState(s32 slot) const;
    s32 getVoiceState(s32 slot) const;
    s32 getKaraokeSlot() const { return s_iMicSlots.load(); }
    bool isMuted(s32 slot) const;
    bool isFirmwareRefused() const { return m_firmwareRefused; }
    // The samples of the last getKaraokeBuffer call, decimated.
    static void decimate(const u8* bytes, u32 byteCount, s16* out, s32& count);

    // Library and audio callbacks.
    static void NMICCallback(const void* data, u32 size, s32 slot);
    static void AXcallbackAudioFrame();

    // The per-slot and shared state, one set per program (the callbacks
    // reach it without an object).
    struct Slot;
    struct Shared;
    // What paces the microphone thread: a console-clock alarm and the pass
    // it asked for.
    struct Pacer;

private:
    static void rewindRing(Slot& s);
    static void dropHandle(Slot& s);
    static void freeShared(Shared* gone);

    void setMute(s32 slot, bool mute);
    void setMuteAll(bool mute);
    void Volume_Change(s32 step);
    void applyVolume(s32 slot, s32 newVolume);
    // Handles a library answer shared by open, close, mute and volume calls;
    // true when the slot lost its handle.
    bool handleCallError(s32 slot, s32 error);
    void ReCheck_Mic_Icons();
    void ReconnectStart(s32 slot);
    void ReconnectStop(s32 slot);
    void restartPlayback(s32 slot);
    void manageVoices();
    void freeVoice(s32 slot);
    void broadcastMicrophone(s32 enabled);
    void Show_ReConnect_Error_Message();
    void Show_Fatal_Error_Message();
    void release(bool freeMemory);
    static u32 MicThreadMainFunction(void* adapter);

    Thread* m_pMicThread = nullptr;
    Pacer* m_pacer = nullptr;
    bool m_bMicInit = false;
    bool m_firmwareRefused = false;
    bool m_reconnectShown = false;
    bool m_fatalShown = false;
    bool m_bPrevVolumeButtonPressed[MAX_MICS] = {};
    u64 m_fVolumeIncTimer = 0;

    static std::atomic<s32> s_iMicSlots;
};

} // namespace QAN
