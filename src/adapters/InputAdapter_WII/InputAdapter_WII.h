#pragma once

#include "adapters/InputAdapter_WII/WiiPad.h"
#include "adapters/InputAdapter_WII/WiiSpeaker.h"
#include "core/Types.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "platform/digest/StateDigest.h"

#include <atomic>
#include <mutex>

namespace QAN
{

class Vec3d;

// The console's input adapter: the four remotes, read once a frame with every
// accelerometer sample since the last frame. Pad index = remote channel.
class InputAdapter_WII : public InputAdapter
{
public:
    static constexpr u32 PAD_COUNT = 4;
    // System message raised when a remote's battery turns low.
    static constexpr u32 ERROR_CONTEXT_PAD_LOW_BATTERY = 0x1FB;

    // What the adapter asks of the rest of the engine. Unset entries answer
    // false (the HOME-button menu: the system adapter's pause flag); without
    // a message sink the low-battery message is only logged.
    struct Environment
    {
        bool (*isHomeMenuOpen)(void* context) = nullptr;
        bool (*isGamePaused)(void* context) = nullptr;
        bool (*isDisplayingError)(void* context) = nullptr;
        void (*raiseSystemMessage)(u32 errorContext, void* context) = nullptr;
        void* context = nullptr;
    };

    explicit InputAdapter_WII(ButtonMode buttonMode = ExtensionOnly);
    ~InputAdapter_WII() override;

    u32 getGamePadCount() override { return m_numValidPads; }
    u32 getMaxPadCount() override { return PAD_COUNT; }
    void getGamePadPos(u32 environment, u32 pad, f32* axes, u32 count) override;
    void getGamePadButtons(u32 environment, u32 pad, PressStatus* out, u32 count) override;
    void setIsPadEnable(u32 pad, bool enable) override;
    bool getIsPadEnable(u32 pad) override;
    void startRumble(u32 pad, f64 duration, f32, f32) override;
    void stopRumble(u32 pad) override;
    // Safe from any thread.
    void pauseAllRumble(bool pause) override;
    void getPadAcc(u32 pad, Vec3d& acc) override;

    // The per-frame read of the four remotes; the system adapter calls it.
    // A recording's keyboard line of the frame reaches the virtual keyboard.
    void updateAllInputState();
    void applyKeyboardLine(const remote::KeyboardLine& line);
    // x, y: pointer on screen (about -1..1); z: distance to the sensor bar.
    void getPointer(u32 pad, Vec3d* out);
    void getPointer(u32 pad, Vec3d& out) override { getPointer(pad, &out); }
    // The pad's accelerations of the last update, oldest first, in g. Empty
    // for a pad that read nothing, so no sample is ever handed out twice.
    void getInputAccelsBatch(u32 pad, vector<Vec3d>& out) const;
    // The speakers are parked while the HOME-button menu runs.
    void homeMenuStart();
    void homeMenuStop();
    // One sound more or less on the speaker of each remote whose bit (0..3)
    // is set; the sound instances call these as they start and stop voices.
    void addPlayingSoundInstance(u32 remoteMask) override;
    void removePlayingSoundInstance(u32 remoteMask) override;
    void onHBMHasReassignedControllers();

    const WiiPad& getPad(u32 pad) const { return m_pads[pad < PAD_COUNT ? pad : 0]; }
    WiiPad& getPad(u32 pad) { return m_pads[pad < PAD_COUNT ? pad : 0]; }
    void setEnvironment(const Environment& environment) { m_environment = environment; }
    bool isRumblePaused() const { return m_pauseRumble.load() != 0; }
    WiiSpeaker& getSpeaker() { return m_speaker; }

private:
    friend class WiiPad;

    struct ConnectStatus
    {
        u8 changed = 0;
        s32 reason = 0;
    };

    static void IO_ControllerConnectCallback(s32 chan, s32 reason, void* context);
    // The run's state digest: what the engine was given of the remotes this frame.
    static void foldDigest(digest::Hasher& out, void* context);
    // Status replies may arrive after the adapter that asked is gone: they
    // find the live adapter through this rather than a pointer of their own.
    static void OnStatus(s32 chan, s32 result, const remote::LinkStatus& status, void* context);
    static std::mutex s_liveLock;
    static InputAdapter_WII* s_live;
    // The connection change the library reported since the last call, if any.
    bool takeConnectChange(s32 chan, s32& reason);
    f64 currentTime() const;
    bool isHomeMenuOpen() const;
    bool isGamePaused() const;
    bool isDisplayingError() const;
    void raiseLowBattery(s32 chan);

    WiiPad m_pads[PAD_COUNT];
    WiiSpeaker m_speaker;
    s32 wpad_state = 0;
    u32 m_numValidPads = 0;
    std::atomic<s32> m_pauseRumble{0};
    Environment m_environment;
    digest::StreamId m_digestStream = digest::INVALID_STREAM;
    // Held across every read of the remotes, their start and their shutdown.
    std::recursive_mutex m_kpadMutex;
    // The library's callbacks write these; the frame read takes them.
    std::mutex m_callbackLock;
    ConnectStatus m_connectStatus[PAD_COUNT];
    // Samples that arrive while a remote is not yet connected are dropped here.
    remote::Sample m_discard[WiiPad::SAMPLE_COUNT];
};

} // namespace QAN
