/*
 * Keeps the per-frame state of the remotes and answers the engine's queries from it.
 * updateAllInputState advances the remotes once, updates each pad and passes connection changes to
 * the speaker; the queries then read what that left in the pads. Connection and status callbacks
 * go through m_callbackLock instead of the pad lock m_kpadMutex, and takeConnectChange hands a
 * recorded connection change over. Where locks nest, s_liveLock comes before m_callbackLock, and
 * the digest's lock before m_kpadMutex.
 */
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/math/vec3d.h"
#include "platform/os/os.h"

namespace QAN
{

// Guards s_live, through which OnStatus finds the adapter, since its own context argument is
// ignored.
std::mutex InputAdapter_WII::s_liveLock;
InputAdapter_WII* InputAdapter_WII::s_live = nullptr;

// The adapter built last becomes the live one and receives the status replies. All pads start from
// the same time value, read once.
InputAdapter_WII::InputAdapter_WII(ButtonMode buttonMode) : InputAdapter(buttonMode)
{
    {
        std::lock_guard<std::mutex> live(s_liveLock);
        s_live = this;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_kpadMutex);
        const f64 now = currentTime();
        for (u32 i = 0; i < PAD_COUNT; ++i)
            m_pads[i].Init(s32(i), this, now);
        m_speaker.ProcessStart();
    }
    // Outside the pad lock: the digest folds the pads under its own lock and
    // then takes the pad lock, so the two are always taken in that order.
    m_digestStream = digest::addStream("input", &InputAdapter_WII::foldDigest, this);
}

// Tears down in dependency order: digest fold, live pointer, then speakers and pads. The pad lock
// is a local of the body, so it is released before the mutex itself is destroyed.
InputAdapter_WII::~InputAdapter_WII()
{
    // Must come before the pad lock is taken, to keep the digest-then-pad lock order described in
    // the constructor.
    digest::removeFold(m_digestStream);
    {
        std::lock_guard<std::mutex> live(s_liveLock);
        // A newer adapter may have taken the place already, and its pointer must survive this
        // destructor.
        if (s_live == this)
            s_live = nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_kpadMutex);
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        m_speaker.TurnOff(s32(i));
        // Each speaker is turned off and waited for before its pad is closed.
        m_speaker.WaitForShutdown(s32(i));
        m_pads[i].Close();
    }
    m_speaker.ProcessStop();
}

// ---------------------------------------------------------------- frame read

void InputAdapter_WII::updateAllInputState()
{
    std::lock_guard<std::recursive_mutex> guard(m_kpadMutex);
    // One frame of the remotes: connection changes, samples, status replies.
    remote::advanceFrame();
    applyKeyboardLine(remote::takeKeyboardLine());
    u32 valid = 0;
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        WiiPad& pad = m_pads[i];
        // Sampled before Update, which may change it; the speaker is told only when the two values
        // differ. A link lost and regained within one Update therefore goes unnoticed here.
        const bool wasConnected = pad.isConnected();
        pad.Update();
        const bool connected = pad.isConnected();
        if (connected)
            ++valid;
        if (connected && !wasConnected)
            m_speaker.Connect(s32(i));
        else if (!connected && wasConnected)
            m_speaker.Disconnect(s32(i));
    }
    // Stored once after the loop, so the member never holds a partial count.
    m_numValidPads = valid;
}

void InputAdapter_WII::applyKeyboardLine(const remote::KeyboardLine& line)
{
    if (line.kind == remote::Keyboard_None)
        return;
    // The console's keyboard is a dialog of its own: what is typed while it
    // is not open goes nowhere.
    if (VKeyboardGetCurrentState() != VK_state_open)
    {
        QAN_LOG_INFO("InputAdapter_WII: a keyboard line while the virtual keyboard is not open is ignored");
        return;
    }
    // Typed text replaces the dialog's text and leaves it open. Any other kind closes the dialog,
    // with true passed only for a cancel.
    if (line.kind == remote::Keyboard_Type)
        VKeyboardSetText(String8(line.text.c_str()));
    else
        VKeyboardClose(line.kind == remote::Keyboard_Cancel);
}

// Folds the pads in index order under the pad lock, so a digest never mixes two frames. The order
// and width of the fields are part of the result: changing either changes every digest.
void InputAdapter_WII::foldDigest(digest::Hasher& out, void* context)
{
    const InputAdapter_WII* self = static_cast<const InputAdapter_WII*>(context);
    std::lock_guard<std::recursive_mutex> guard(const_cast<InputAdapter_WII*>(self)->m_kpadMutex);
    for (const WiiPad& pad : self->m_pads)
    {
        // What the engine reads: connection, the button states, the pad type,
        // and every accelerometer sample and the pointer of the frame.
        out.u8v(pad.isConnected() ? 1 : 0);
        // A disconnected pad adds just its 0 byte, so stale samples left in its buffers cannot
        // affect the digest.
        if (!pad.isConnected())
            continue;
        for (u32 b = 0; b < JOY_MAX_BUT; ++b)
            out.u8v(u8(pad.m_buttons[b]));
        out.s32v(s32(self->getPadType(u32(pad.m_chan))));
        // The sample count goes in ahead of the samples, so frames with different numbers of
        // samples stay distinct.
        out.s32v(pad.m_read);
        for (s32 i = 0; i < pad.m_read; ++i)
        {
            const remote::Sample& sample = pad.m_PadBuffsEX[i];
            out.f32v(sample.accX);
            out.f32v(sample.accY);
            out.f32v(sample.accZ);
        }
        const remote::PointerState& pointer = pad.m_PadStatus.pointer;
        out.f32v(pointer.x);
        out.f32v(pointer.y);
        out.f32v(pointer.distance);
    }
}

// Only records the change; the context must be the adapter. There is one slot per channel, so a
// second change before takeConnectChange overwrites the first reason.
void InputAdapter_WII::IO_ControllerConnectCallback(s32 chan, s32 reason, void* context)
{
    InputAdapter_WII* self = static_cast<InputAdapter_WII*>(context);
    if (!self || chan < 0 || u32(chan) >= PAD_COUNT)
        return;
    std::lock_guard<std::mutex> guard(self->m_callbackLock);
    self->m_connectStatus[chan].changed = 1;
    self->m_connectStatus[chan].reason = reason;
}

void InputAdapter_WII::OnStatus(s32 chan, s32 result, const remote::LinkStatus& status, void*)
{
    if (chan < 0 || u32(chan) >= PAD_COUNT)
        return;
    // Held until the pad has its status, so the destructor cannot get past clearing s_live while a
    // reply is being delivered.
    std::lock_guard<std::mutex> live(s_liveLock);
    if (!s_live)
        return;
    std::lock_guard<std::mutex> guard(s_live->m_callbackLock);
    s_live->m_pads[chan].OnStatus(result, status);
}

// Reads and clears the recorded change in one locked step, so each is reported once. With nothing
// recorded, reason is left as it was. Two callbacks with reasons 1 and then 2 yield a single true
// with reason 2.
bool InputAdapter_WII::takeConnectChange(s32 chan, s32& reason)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    ConnectStatus& status = m_connectStatus[chan];
    if (!status.changed)
        return false;
    status.changed = 0;
    reason = status.reason;
    return true;
}

// ---------------------------------------------------------------- environment

f64 InputAdapter_WII::currentTime() const
{
    // Rumble and connection delays follow the game clock, which stands still
    // while the game is frozen.
    if (SystemAdapter* system = SystemAdapter::getptr())
        return system->getTime();
    // Without a system adapter there is no game clock, so the platform's clock is used.
    return os::ticksToSeconds(os::getTime());
}

// An installed hook decides alone; the system pause flag counts only without one. With neither a
// hook nor a system adapter the answer is false.
bool InputAdapter_WII::isHomeMenuOpen() const
{
    if (m_environment.isHomeMenuOpen)
        return m_environment.isHomeMenuOpen(m_environment.context);
    const SystemAdapter* system = SystemAdapter::getptr();
    return system && system->m_isInSystemPause != 0;
}

bool InputAdapter_WII::isGamePaused() const
{
    // No hook means not paused.
    return m_environment.isGamePaused && m_environment.isGamePaused(m_environment.context);
}

bool InputAdapter_WII::isDisplayingError() const
{
    return m_environment.isDisplayingError && m_environment.isDisplayingError(m_environment.context);
}

void InputAdapter_WII::raiseLowBattery(s32 chan)
{
    if (m_environment.raiseSystemMessage)
        m_environment.raiseSystemMessage(ERROR_CONTEXT_PAD_LOW_BATTERY, m_environment.context);
    else
        QAN_LOG_WARNING("InputAdapter_WII: battery low on remote %d", chan);
}

// ---------------------------------------------------------------- queries

void InputAdapter_WII::getGamePadPos(u32, u32 pad, f32* axes, u32 count)
{
    // A remote alone has no stick.
    (void)pad;
    // Testing axes in the loop condition makes a null array a no-op.
    for (u32 i = 0; axes && i < count; ++i)
        axes[i] = 0.0f;
}

// Fills all count entries: those past JOY_MAX_BUT, and all of them for a disconnected or
// out-of-range pad, read Released. The range test comes first so that m_pads is not indexed out of
// bounds.
void InputAdapter_WII::getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count)
{
    if (!out)
        return;
    const bool connected = pad < PAD_COUNT && m_pads[pad].isConnected();
    for (u32 i = 0; i < count; ++i)
        out[i] = (connected && i < JOY_MAX_BUT) ? m_pads[pad].m_buttons[i] : Released;
}

// Leaves acc untouched for a disconnected or out-of-range pad, so callers should initialise it.
void InputAdapter_WII::getPadAcc(u32 pad, Vec3d& acc)
{
    if (pad >= PAD_COUNT || !m_pads[pad].isConnected())
        return;
    const remote::Sample& s = m_pads[pad].m_PadStatus;
    acc.set(s.accX, s.accY, s.accZ);
}

// Unlike getPadAcc, this does not test the connection: a disconnected pad gives whatever its
// status still holds.
void InputAdapter_WII::getPointer(u32 pad, Vec3d* out)
{
    if (pad >= PAD_COUNT || !out)
        return;
    const remote::PointerState& p = m_pads[pad].m_PadStatus.pointer;
    out->set(p.x, p.y, p.distance);
}

// Hands out the samples in reverse buffer order: with m_read at 3, entries 2, 1, 0. The list is
// cleared first, so a bad index or no samples gives an empty one.
void InputAdapter_WII::getInputAccelsBatch(u32 pad, vector<Vec3d>& out) const
{
    out.clear();
    if (pad >= PAD_COUNT)
        return;
    const WiiPad& p = m_pads[pad];
    for (s32 i = p.m_read - 1; i >= 0; --i)
        out.push_back(Vec3d(p.m_PadBuffsEX[i].accX, p.m_PadBuffsEX[i].accY, p.m_PadBuffsEX[i].accZ));
}

// ---------------------------------------------------------------- pads

void InputAdapter_WII::setIsPadEnable(u32 pad, bool enable)
{
    if (pad >= PAD_COUNT)
        return;
    // Disabling also drops an existing link; enabling merely sets the flag.
    if (!enable && isPadConnected(pad))
        remote::dropLink(s32(pad));
    m_pads[pad].m_isEnable = enable ? 1 : 0;
}

bool InputAdapter_WII::getIsPadEnable(u32 pad) { return pad < PAD_COUNT && m_pads[pad].m_isEnable != 0; }

// Only the duration is used; the last two arguments have no effect. Requests for a Pad_WiiClassic
// are ignored.
void InputAdapter_WII::startRumble(u32 pad, f64 duration, f32, f32)
{
    if (pad >= PAD_COUNT || !m_pads[pad].isConnected() || getPadType(pad) == Pad_WiiClassic)
        return;
    m_pads[pad].RumbleSet(duration);
}

void InputAdapter_WII::stopRumble(u32 pad)
{
    if (pad < PAD_COUNT)
        m_pads[pad].StopMotor(false);
}

void InputAdapter_WII::pauseAllRumble(bool pause)
{
    // The system-message threads call this too: the lock keeps the motor
    // state consistent with the frame read.
    std::lock_guard<std::recursive_mutex> guard(m_kpadMutex);
    // Resuming only clears the flag; motors stopped by the pause are not restarted here.
    m_pauseRumble.store(pause ? 1 : 0);
    if (pause)
    {
        for (WiiPad& pad : m_pads)
            pad.StopMotor(true);
    }
}

void InputAdapter_WII::homeMenuStart()
{
    m_speaker.HomeButtonStart();
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        if (m_pads[i].isConnected())
            stopRumble(i);
    }
}

void InputAdapter_WII::homeMenuStop() { m_speaker.HomeButtonFinish(); }

// Bit i of the mask stands for remote i, so 5 adds the sound to remotes 0 and 2. Bits from
// PAD_COUNT up are ignored.
void InputAdapter_WII::addPlayingSoundInstance(u32 remoteMask)
{
    for (u32 i = 0; i < PAD_COUNT; ++i)
        if (remoteMask & (1u << i))
            m_speaker.AddSoundOnWiimoteSpeaker(s32(i));
}

// Takes the same mask as addPlayingSoundInstance; passing a different one would leave the two
// calls unbalanced for some remote.
void InputAdapter_WII::removePlayingSoundInstance(u32 remoteMask)
{
    for (u32 i = 0; i < PAD_COUNT; ++i)
        if (remoteMask & (1u << i))
            m_speaker.RemoveSoundFromWiimoteSpeaker(s32(i));
}

void InputAdapter_WII::onHBMHasReassignedControllers()
{
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        if (isPadConnected(i))
            remote::watchExtension(s32(i), nullptr, nullptr);
    }
}

} // namespace QAN
