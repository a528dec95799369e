#pragma once

// Streams the voice library's remote-speaker output to the loudspeaker of
// each of the four remotes: every 6.666667 ms a periodic alarm takes up to 40
// samples per remote, encodes them to the speaker's 4-bit ADPCM and sends
// them over the link. Each speaker runs a small state machine driven by the
// remote library's command callbacks, and is muted while no sound plays on
// it. The input adapter owns the one streamer.

#include "core/Types.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteSpeakerCodec.h"

#include <atomic>
#include <mutex>

namespace QAN
{

class WiiSpeaker
{
public:
    static constexpr s32 CHANNEL_COUNT = 4;
    static constexpr u32 SAMPLES_PER_PERIOD = 40;
    static constexpr s64 PERIOD_NANOSECONDS = 6666667;
    // How long shutdown waits for a speaker's off callback before it gives
    // the remote up (a remote that vanished never answers).
    static constexpr u32 SHUTDOWN_WAIT_MS = 500;

    enum eState : u32
    {
        State_OFF = 0,
        State_TURNING_ON = 1,
        State_PLAY_START = 2,
        State_PLAY_FIRST = 3,
        State_PLAYING = 4,
        State_TURNING_OFF = 5,
        State_HOME_MENU = 6,
    };
    enum MuteState : u32
    {
        Mute_Unmuted = 0,
        Mute_Pending = 1,
        Mute_Muted = 2,
    };

    WiiSpeaker() = default;
    // Stops the alarm; callbacks still due find the streamer gone.
    ~WiiSpeaker();
    WiiSpeaker(const WiiSpeaker&) = delete;
    WiiSpeaker& operator=(const WiiSpeaker&) = delete;

    void ProcessStart();
    void ProcessStop();
    void Connect(s32 chan);
    void Disconnect(s32 chan);
    void TurnOn(s32 chan);
    void TurnOff(s32 chan);
    // False when the off callback did not come within SHUTDOWN_WAIT_MS; the
    // speaker then counts as off.
    bool WaitForShutdown(s32 chan, u32 timeoutMs = SHUTDOWN_WAIT_MS);
    void HomeButtonStart();
    void HomeButtonFinish();
    void AddSoundOnWiimoteSpeaker(s32 chan);
    void RemoveSoundFromWiimoteSpeaker(s32 chan);

    // One alarm period's work (the alarm calls it; tests may too).
    void Update();

    bool isAlarmOn() const { return _isAlarmOn.load() != 0; }
    eState getState(s32 chan) const;
    u32 getMuteState(s32 chan) const;
    u32 getUserAlive(s32 chan) const;

private:
    struct Info
    {
        remote::SpeakerCodecState encInfo;
        std::atomic<u32> u_UserAlive{0};
        std::atomic<u32> u_MuteState{Mute_Unmuted};
        std::atomic<u32> state{State_OFF};
    };

    static bool validChannel(s32 chan) { return chan >= 0 && chan < CHANNEL_COUNT; }
    static WiiSpeaker* fromContext(void* context);
    // The streamer when a command on a valid channel succeeded, else null.
    static WiiSpeaker* succeeded(s32 chan, s32 result, void* context);
    // One atomic step of the state machine; false when not in `from`.
    static bool moveState(Info& info, u32 from, u32 to);
    static void muteAnswered(s32 chan, s32 result, void* context, u32 muteState);
    static void AlarmHandler(os::Alarm* alarm, void* context);
    static void OnCallback(s32 chan, s32 result, void* context);
    static void PlayCallback(s32 chan, s32 result, void* context);
    static void OffCallback(s32 chan, s32 result, void* context);
    static void MuteOnCallback(s32 chan, s32 result, void* context);
    static void MuteOffCallback(s32 chan, s32 result, void* context);
    void updateMute(s32 chan);

    std::atomic<s32> _isAlarmOn{0};
    Info _info[CHANNEL_COUNT];
    s16 AudioBuffer[CHANNEL_COUNT][SAMPLES_PER_PERIOD] = {};
    os::Alarm SpeakerAlarm;
    // Stands for the console's disabled interrupts around encoding and
    // sending, and around the encoder reset when play starts.
    std::mutex m_sendLock;
    // Start and stop of the alarm from the main thread.
    std::mutex m_alarmLock;
};

} // namespace QAN
