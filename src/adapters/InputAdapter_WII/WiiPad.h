#pragma once

#include "core/Types.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "platform/remote/remote.h"

namespace QAN
{

class InputAdapter_WII;

// One remote channel: connection with its settling delay, the frame's
// samples and their merged status, button states, pointer switch, rumble
// pulses and battery watch. Driven by InputAdapter_WII under its lock.
class WiiPad
{
public:
    static constexpr u32 SAMPLE_COUNT = remote::SAMPLE_CAPACITY;
    static constexpr u32 NO_DEVICE = 253;
    // A remote counts as connected this long after it announced itself.
    static constexpr f64 CONNECT_DELAY = 0.5;
    // The motor is not restarted sooner than this after it stopped.
    static constexpr f64 RUMBLE_HOLD_OFF = 0.05;
    // Seconds between two link-status (battery) requests.
    static constexpr f64 INFO_INTERVAL = 5.0;

    enum eConState : s32
    {
        nodevice = 0,
        connected = 1,
        connecting = 2,
        disconnecting = 3,
    };

    enum enExtensionControllers : s32
    {
        IO_ExtensionType_None = 0,
        IO_ExtensionType_Unknown = 1,
        IO_ExtensionType_Unset = 2,
        IO_ExtensionType_WiiNunchuk = 3,
        IO_ExtensionType_WiiClassic = 4,
        IO_ExtensionType_WiiMotionPlus = 5,
        IO_ExtensionType_WiiMotionPlusAndNunchuk = 6,
        IO_ExtensionType_MAX = 7,
    };

    enum BatteryState : s32
    {
        Battery_Normal = 0,
        Battery_Low = 1,
        Battery_NoInfo = 2,
    };

    struct DPDStatus
    {
        u32 current = 3; // not a state the pointer reports, so the first update switches it
        u32 desired = 1;
        u32 desiredBackup = 0;
    };

    struct RumbleState
    {
        f64 duringTime = 0.0;
        f64 startTime = 0.0;
        f64 lastEndTime = 0.0;
        bool motorOn = false;
    };

    WiiPad() = default;
    WiiPad(const WiiPad&) = delete;
    WiiPad& operator=(const WiiPad&) = delete;

    void Init(s32 chan, InputAdapter_WII* owner, f64 now);
    // Stops the motor, drops the link and removes the callbacks.
    void Close();
    void Update();

    bool isConnected() const { return m_conState == connected; }
    // Device type of the extension: 1 nunchuk, 2 classic, 6 motion-plus with nunchuk, else 0.
    u32 GetType() const;
    void SetRequired(bool required) { m_bIsRequired = required ? 1 : 0; }
    void RumbleSet(f64 duration);
    void StartMotor(bool force);
    void StopMotor(bool force);
    // The link-status reply of the last request (under the adapter's callback lock).
    void OnStatus(s32 result, const remote::LinkStatus& status);

    s32 m_chan = 0;
    s32 m_ButtonMapping[JOY_MAX_BUT] = {};
    PressStatus m_buttons[JOY_MAX_BUT] = {};
    s32 m_ClassicButtonMapping[JOY_MAX_BUT] = {};
    PressStatus m_classicButtons[JOY_MAX_BUT] = {};
    u32 m_type = NO_DEVICE;
    // Samples read by the last update, 0..SAMPLE_COUNT; entry 0 of m_PadBuffsEX is the newest.
    s32 m_read = 0;
    remote::Sample m_PadStatus;
    DPDStatus m_DPDStatus;
    u8 m_bIsRequired = 1;
    enExtensionControllers m_eRequiredExtensionType = IO_ExtensionType_None;
    enExtensionControllers m_eCurrentExtensionType = IO_ExtensionType_Unknown;
    enExtensionControllers m_ePreviousExtensionType = IO_ExtensionType_Unset;
    remote::Sample m_PadBuffsEX[SAMPLE_COUNT];
    s32 m_isEnable = 1;
    f64 m_ValidTime = 0.0;
    eConState m_conState = nodevice;
    RumbleState m_RumbleState;
    remote::LinkStatus m_WPADInfo;
    u8 m_bWPADInfoValid = 1;
    s32 m_lastBatteryState = Battery_Normal;
    f64 m_fLastCheckTime = 0.0;

private:
    void UpdateStatus();
    void UpdateRumble();
    void UpdateButtons();
    void UpdateDPDState();
    void UpdateWPADInfo();
    void SetConnecting();
    void SetConState(eConState state);
    void ResetExtension();
    void CheckExtensionControllerType();
    void OnExtensionChange();
    void ComputeKStatus();
    BatteryState batteryState() const;

    InputAdapter_WII* m_owner = nullptr;
};

} // namespace QAN
