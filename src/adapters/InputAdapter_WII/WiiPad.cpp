/*
 * Turns what one remote channel reports into per-frame pad state: connection, merged samples,
 * buttons, pointer switch, rumble and battery. Init must run first, because the other steps take
 * their time and settings from the owner it stores. Each Update settles the connection and reads
 * the samples before the button step uses the merged status. Connection notices and status replies
 * come in through library callbacks and are collected by the frame later, the battery part under
 * the owner's callback lock. A remote moves from nodevice through connecting to connected, and its
 * samples are used from then on.
 */
#include "adapters/InputAdapter_WII/WiiPad.h"

#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "core/Log.h"

#include <mutex>

namespace QAN
{

namespace padtime
{
// Connection, rumble and battery deadlines are in engine time. A fixed-step
// clock lands exactly on them (30 frames of 1/60 s make 0.5 s), where sums in
// seconds differ by rounding noise depending on the frame number; within a
// nanosecond counts as on time, so a replay connects on the same frame
// wherever in the run the remote announces itself.
constexpr f64 EPSILON = 1e-9;
// `now` is at or past `deadline`.
constexpr bool reached(f64 now, f64 deadline) { return now >= deadline - EPSILON; }
// `now` is strictly past `deadline`.
constexpr bool beyond(f64 now, f64 deadline) { return now > deadline + EPSILON; }
} // namespace padtime

namespace
{
struct ButtonMap
{
    u16 bit;
    s32 id;
};

// Init spreads this table into m_ButtonMapping, where the bit number is the index and the engine's
// button id the value.
constexpr ButtonMap s_remoteButtons[] = {
    {remote::RemoteButton_A, m_joyButton_A},         {remote::RemoteButton_B, m_joyButton_B},
    {remote::RemoteButton_Minus, m_joyButton_Back},  {remote::RemoteButton_Plus, m_joyButton_Start},
    {remote::RemoteButton_Left, m_joyButton_DPadL},  {remote::RemoteButton_Right, m_joyButton_DPadR},
    {remote::RemoteButton_Up, m_joyButton_DPadU},    {remote::RemoteButton_Down, m_joyButton_DPadD},
    {remote::RemoteButton_Home, m_joyButton_Home},   {remote::RemoteButton_One, m_joyButton_One},
    {remote::RemoteButton_Two, m_joyButton_Two},
};

// Kept for classic-controller support; nothing reads classic buttons yet.
constexpr ButtonMap s_classicButtons[] = {
    {remote::ClassicButton_Left, m_joyButton_DPadL}, {remote::ClassicButton_Right, m_joyButton_DPadR},
    {remote::ClassicButton_Up, m_joyButton_DPadU},   {remote::ClassicButton_Down, m_joyButton_DPadD},
    {remote::ClassicButton_Plus, m_joyButton_Start}, {remote::ClassicButton_Minus, m_joyButton_Back},
    {remote::ClassicButton_A, m_joyButton_A},        {remote::ClassicButton_B, m_joyButton_B},
    {remote::ClassicButton_X, m_joyButton_X},        {remote::ClassicButton_Y, m_joyButton_Y},
    {remote::ClassicButton_Home, m_joyButton_Home},
};

// Counts up to the lowest set bit, so 0x0008 gives 3. A mask of zero runs the loop out and gives
// 16.
s32 bitIndex(u16 bit)
{
    s32 n = 0;
    while (n < 16 && !(bit & (1u << n)))
        ++n;
    return n;
}
} // namespace

void WiiPad::Init(s32 chan, InputAdapter_WII* owner, f64 now)
{
    m_chan = chan;
    m_owner = owner;
    // Counting from now puts the first status request one INFO_INTERVAL (5 s) after the start.
    m_fLastCheckTime = now;
    for (u32 i = 0; i < JOY_MAX_BUT; ++i)
    {
        m_buttons[i] = Released;
        m_classicButtons[i] = Released;
        // -1 marks a bit without a button. UpdateButtons skips negative entries, which leaves 0
        // usable as an id.
        m_ButtonMapping[i] = -1;
        m_ClassicButtonMapping[i] = -1;
    }
    for (const ButtonMap& m : s_remoteButtons)
        m_ButtonMapping[bitIndex(m.bit)] = m.id;
    for (const ButtonMap& m : s_classicButtons)
        m_ClassicButtonMapping[bitIndex(m.bit)] = m.id;
    remote::watchConnection(chan, &InputAdapter_WII::IO_ControllerConnectCallback, owner);
    remote::watchExtension(chan, nullptr, nullptr);
    m_bIsRequired = 1;
    m_eRequiredExtensionType = IO_ExtensionType_None;
}

void WiiPad::Close()
{
    // The motor goes first, while the link is still there to carry the command. Without force,
    // nothing is sent if it is not running.
    StopMotor(false);
    remote::dropLink(m_chan);
    remote::watchConnection(m_chan, nullptr, nullptr);
    remote::watchExtension(m_chan, nullptr, nullptr);
}

u32 WiiPad::GetType() const
{
    switch (m_eCurrentExtensionType)
    {
    case IO_ExtensionType_WiiNunchuk: return 1;
    case IO_ExtensionType_WiiClassic: return 2;
    case IO_ExtensionType_WiiMotionPlusAndNunchuk: return 6;
    default: return 0;
    }
}

void WiiPad::Update()
{
    // Must come first: it sets the connection state and merged status that the button and pointer
    // steps read. Its battery polling therefore sees the motor state left by the previous update.
    UpdateStatus();
    UpdateRumble();
    UpdateButtons();
    UpdateDPDState();
}

// ---------------------------------------------------------------- connection

void WiiPad::SetConState(eConState state)
{
    // Engine time in the trace: a fixed-step replay gives the same lines.
    if (state != m_conState && (state == connected || m_conState == connected))
        QAN_LOG_VERBOSE("Remote %d %s at %.6f s", m_chan, state == connected ? "connected" : "disconnected",
                        m_owner->currentTime());
    m_conState = state;
    // A remote still waiting out its delay is reported as not connected.
    m_owner->setPadConnected(u32(m_chan), state == connected);
}

void WiiPad::SetConnecting()
{
    // A repeated announcement while connecting changes nothing, so it cannot push the deadline
    // back.
    if (m_conState != nodevice)
        return;
    // Connecting again before the first delay ran out keeps the later deadline.
    const f64 deadline = m_owner->currentTime() + CONNECT_DELAY;
    // Announced at 12.0 s, a remote is due at 12.5; lost and announced again at 12.2, it is due at
    // 12.7.
    if (deadline > m_ValidTime)
        m_ValidTime = deadline;
    SetConState(connecting);
    remote::watchExtension(m_chan, nullptr, nullptr);
    // Wipes the last connection's data, because UpdateButtons already runs on the frame the remote
    // becomes connected, before any new sample has been merged.
    m_PadStatus = remote::Sample();
    for (remote::Sample& s : m_PadBuffsEX)
        s = remote::Sample();
}

void WiiPad::ResetExtension()
{
    remote::watchExtension(m_chan, nullptr, nullptr);
    m_eCurrentExtensionType = IO_ExtensionType_Unknown;
}

void WiiPad::UpdateStatus()
{
    s32 reason = 0;
    // Changes are handled before the samples, so a remote lost since the last frame is not read as
    // connected in this one.
    if (m_owner->takeConnectChange(m_chan, reason))
    {
        if (reason == remote::Result_NoController)
        {
            ResetExtension();
            SetConState(nodevice);
            m_type = NO_DEVICE;
        }
        else if (reason == remote::Result_Ok && m_conState != connected)
        {
            // For a disabled pad the link is dropped instead of starting the connection delay.
            if (m_isEnable == 0)
                remote::dropLink(m_chan);
            else
                SetConnecting();
        }
    }

    if (m_conState == connected)
    {
        remote::Result result = remote::Result_Ok;
        // If no sample arrived, m_PadStatus keeps its last merged value, so a held button stays
        // held through an empty frame.
        m_read = s32(remote::takeSamples(m_chan, m_PadBuffsEX, SAMPLE_COUNT, &result));
        if (result == remote::Result_Ok && m_read > 0)
            ComputeKStatus();
    }
    else
    {
        // Nothing is handed out for a frame the pad did not read, and samples
        // from before the remote counted as connected are not kept for later.
        m_read = 0;
        remote::takeSamples(m_chan, m_owner->m_discard, SAMPLE_COUNT, nullptr);
    }

    // Tested after the read above, so the frame that completes a connection hands out no samples;
    // the first ones come with the next update. An open HOME-button menu cuts the delay short.
    if (m_bIsRequired && m_conState == connecting)
    {
        if (m_owner->isHomeMenuOpen() || padtime::reached(m_owner->currentTime(), m_ValidTime))
        {
            SetConState(connected);
            m_ValidTime = 0.0;
        }
    }

    // Asked again on each update until the query yields a type other than NO_DEVICE, which covers
    // a busy link.
    if (m_bIsRequired && m_conState == connected && m_type == NO_DEVICE)
        CheckExtensionControllerType();

    // The previous type starts as Unset, so the first connected pass differs and sets the pad
    // type. Unknown repeats the call until a query settles it.
    if (m_conState == connected &&
        (m_ePreviousExtensionType != m_eCurrentExtensionType || m_eCurrentExtensionType == IO_ExtensionType_Unknown))
        OnExtensionChange();

    if (m_bIsRequired)
    {
        UpdateWPADInfo();
        const BatteryState state = batteryState();
        // Comparing with the last state raises the message once per change to low, not every
        // frame. Low, then no info, then low again raises it twice.
        if (state != m_lastBatteryState)
        {
            m_lastBatteryState = state;
            if (state == Battery_Low)
                m_owner->raiseLowBattery(m_chan);
        }
    }
}

void WiiPad::CheckExtensionControllerType()
{
    remote::DeviceType device = remote::DeviceType_NoDevice;
    const remote::Result result = remote::queryDevice(m_chan, &device);
    if (result == remote::Result_Busy)
    {
        // Unknown keeps OnExtensionChange running while the link is busy; the failure branch below
        // uses None, which does not.
        m_eCurrentExtensionType = IO_ExtensionType_Unknown;
        m_type = NO_DEVICE;
    }
    else if (result == remote::Result_Ok)
    {
        m_eCurrentExtensionType = IO_ExtensionType_None;
        m_type = u32(device);
    }
    else
    {
        m_eCurrentExtensionType = IO_ExtensionType_None;
        m_type = NO_DEVICE;
    }
}

void WiiPad::OnExtensionChange()
{
    // Extensions are not supported: every remote plays held sideways.
    m_owner->setPadType(u32(m_chan), Pad_WiiSideWay);
    m_ePreviousExtensionType = m_eCurrentExtensionType;
}

void WiiPad::ComputeKStatus()
{
    // Entry 0 is the newest sample and supplies every field not merged below. The caller ensures
    // that m_read is at least 1.
    m_PadStatus = m_PadBuffsEX[0];
    for (s32 i = 1; i < m_read; ++i)
    {
        // Button masks of 0x0001, 0x0000 and 0x0008 in one frame merge to 0x0009, so a tap shorter
        // than a frame is not lost.
        const remote::Sample& s = m_PadBuffsEX[i];
        // A button held during any sample of the frame counts as held.
        m_PadStatus.buttons = u16(m_PadStatus.buttons | s.buttons);
        m_PadStatus.classicButtons = u16(m_PadStatus.classicButtons | s.classicButtons);
        // The best-seen pointer wins; on a tie the newer sample stays.
        if (s.pointer.valid > m_PadStatus.pointer.valid)
            m_PadStatus.pointer = s.pointer;
    }
}

// ---------------------------------------------------------------- buttons and pointer

void WiiPad::UpdateButtons()
{
    if (m_conState != connected)
        return;
    const u32 held = m_PadStatus.buttons & 0xFFFFu;
    for (u32 n = 0; n < JOY_MAX_BUT; ++n)
    {
        // The table is indexed by the remote's bit number, m_buttons by the engine id found there;
        // the two must not be mixed up.
        const s32 id = m_ButtonMapping[n];
        if (id < 0)
            continue;
        const bool down = n < 16 && (held & (1u << n)) != 0;
        const bool was = isButtonDown(m_buttons[id]);
        // Down for two frames and then up gives JustPressed, Pressed, JustReleased, Released.
        // Running this twice in a frame would swallow the Just states.
        m_buttons[id] = down ? (was ? Pressed : JustPressed) : (was ? JustReleased : Released);
        if (m_buttons[id] == JustPressed)
            QAN_LOG_VERBOSE("Remote %d button %d pressed at %.6f s", m_chan, id, m_owner->currentTime());
    }
}

void WiiPad::UpdateDPDState()
{
    // The command is sent only on a difference, and the line after reads back what the library
    // reports. A switch that did not take effect is therefore tried again on the next connected
    // update.
    if (m_DPDStatus.desired != m_DPDStatus.current && m_conState == connected)
        remote::setPointerActive(m_chan, m_DPDStatus.desired != 0);
    m_DPDStatus.current = remote::pointerActive(m_chan) ? 1 : 0;
}

// ---------------------------------------------------------------- rumble

void WiiPad::RumbleSet(f64 duration)
{
    const f64 now = m_owner->currentTime();
    // A request inside the hold-off is dropped, not queued: with the motor stopped at 10.00 s, one
    // at 10.04 is ignored and one at 10.06 accepted. During a running pulse a new request replaces
    // its start and length.
    if (!remote::motorAllowed() || !padtime::beyond(now, m_RumbleState.lastEndTime + RUMBLE_HOLD_OFF))
        return;
    m_RumbleState.duringTime = duration;
    m_RumbleState.startTime = now;
}

void WiiPad::UpdateRumble()
{
    const f64 now = m_owner->currentTime();
    // The pulse clock runs on while a menu, pause or error holds the motor still, so only the
    // remainder is felt afterwards. A pulse of 0.25 s set at 10.0 ends at 10.25 either way.
    if (padtime::reached(now, m_RumbleState.startTime + m_RumbleState.duringTime) || m_owner->isHomeMenuOpen() ||
        m_owner->isGamePaused() || m_owner->isDisplayingError())
        StopMotor(false);
    else
        StartMotor(false);
}

void WiiPad::StartMotor(bool force)
{
    if (!force && m_RumbleState.motorOn)
        return;
    // A refused start (motor not allowed, remote gone) leaves it stopped; the
    // next update tries again while the pulse lasts.
    m_RumbleState.motorOn = remote::setMotor(m_chan, true) == remote::Result_Ok;
}

void WiiPad::StopMotor(bool force)
{
    // Returning here also leaves lastEndTime alone; otherwise each idle frame would renew the
    // hold-off and RumbleSet would refuse every pulse.
    if (!force && !m_RumbleState.motorOn)
        return;
    remote::setMotor(m_chan, false);
    m_RumbleState.lastEndTime = m_owner->currentTime();
    m_RumbleState.motorOn = false;
}

// ---------------------------------------------------------------- battery

void WiiPad::UpdateWPADInfo()
{
    const f64 now = m_owner->currentTime();
    // A running motor postpones the request without moving the check time, so it goes out on the
    // first update that finds the motor off.
    if (m_RumbleState.motorOn || !padtime::reached(now, m_fLastCheckTime + INFO_INTERVAL))
        return;
    remote::requestStatus(m_chan, &InputAdapter_WII::OnStatus, nullptr);
    // The interval counts from the request, not the reply, so a failed one is repeated only after
    // the full 5 s.
    m_fLastCheckTime = now;
}

// Results other than these two leave the last known battery information in place.
void WiiPad::OnStatus(s32 result, const remote::LinkStatus& status)
{
    if (result == remote::Result_Ok)
    {
        m_WPADInfo = status;
        m_bWPADInfoValid = 1;
    }
    else if (result == remote::Result_NoController)
    {
        m_bWPADInfoValid = 0;
    }
}

WiiPad::BatteryState WiiPad::batteryState() const
{
    // Status replies write these fields under the same lock. It is not recursive, so the caller
    // must not hold it already.
    std::lock_guard<std::mutex> guard(m_owner->m_callbackLock);
    if (!m_bWPADInfoValid)
        return Battery_NoInfo;
    return m_WPADInfo.batteryLow ? Battery_Low : Battery_Normal;
}

} // namespace QAN
