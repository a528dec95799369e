/*
 * Brings microphones up and down and plays the singer's voice back while handing the same samples
 * to a scorer. A periodic alarm wakes the microphone thread, and each pass moves every slot
 * through probe, open, start, run and close. Arriving packets go into a playback ring read by a
 * looping voice, and, for the active slot, into one of two karaoke buffers that the reader swaps.
 * The audio frame callback watches that the voice does not overtake the writer. Device state sits
 * under the state lock, samples and voices under the data lock; code that needs both takes the
 * state lock first. init must succeed before anything else has an effect.
 */
#include "MicAdapter_WII.h"

#include "platform/ax/ax.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/QAN_THREAD_EVENT.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "platform/mic/mic.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace QAN
{

// Per microphone slot. The connection fields belong to the microphone thread
// (and to mute and volume calls, under the state lock); the ring and the
// voice are shared with the data and audio frame callbacks under the data
// lock; state and mute are read by the data callback without it.
struct MicAdapter_WII::Slot
{
    // Zero means no open device. Error handling may zero it in the middle of a pass, so code that
    // has called into the library tests it again before the next use.
    nmic::Handle nmicHandle = 0;
    nmic::Desc nmicDesc;
    // Written by the library's error callback and taken with an exchange by the next pass, so one
    // report is acted on once.
    std::atomic<s32> nmicTransferErr{0};
    std::atomic<s32> nmicState{NMIC_STATE_NONE};
    // State seen on the last pass; a difference clears the busy timestamp below.
    s32 nmicOldState = NMIC_STATE_NONE;
    s32 nmicTimeOutErr = 0;
    // In the device's own units, and changed only after the device accepted the new value.
    s32 nmicVolume = 0;
    // Cleared and set again by each pass. ReCheck_Mic_Icons runs before the clearing, so it judges
    // by the pass before.
    s32 bWorking = 0;
    // Set while the volume sits at its minimum. It is kept apart from the player's mute so that
    // raising the volume brings back whatever the player had chosen.
    std::atomic<s32> bOverwriteMute{0};
    // What the device was last told.
    bool deviceMuted = false;
    // The player's request, starting as muted. It is kept while no device is open and applied when
    // one starts.
    std::atomic<s32> nmicMute{1};
    // Nonzero while the device still has to be told the mute state; it also forces the call when
    // the wanted state equals deviceMuted.
    s32 nmicSetMute = 1;
    u64 nmicErrorRetry = 0;
    // Holds the slot in the NONE state without probing until the reconnection delay has run out.
    s32 bReconnect = 0;
    // Zero means the delay has been asked for but its start not yet stamped.
    u64 nmicReconnectRetry = 0;
    // Playback ring in the audio arena, read by a looping voice.
    u8* voiceBuffer = nullptr;
    ax::Voice* nmicStream = nullptr;
    std::atomic<s32> voiceState{VOICE_STATE_NONE};
    u32 nmicBufferWriteOffset = 1;
    // Bytes received since the last rewind, capped at the ring size. It does not fall as the voice
    // plays; it only decides when playback may start.
    u32 bytesInRing = 0;
    // Byte offsets of the voice inside the ring at this audio frame and the one before. A smaller
    // value now means the voice has looped.
    u32 curr_ptr = 0;
    u32 prev_ptr = 0;
    // Laps of the reading voice and of the writer. Offsets alone cannot tell a reader just behind
    // from one nearly a lap behind; the two counts can.
    u32 voiceCnt = 0;
    u32 bufferCnt = 0;
};

struct MicAdapter_WII::Shared
{
    // Connection state: the thread's pass, mute and volume calls.
    std::recursive_mutex stateLock;
    // Rings, voices and the karaoke buffers: data callback, audio frame
    // callback and the reader.
    std::mutex dataLock;
    Slot slots[MAX_MICS];
    // The data callback fills the active one while the reader works on the other, so decimation
    // needs no lock.
    u8* karaokeBuffer[2] = {};
    u32 karaokeBufferSize[2] = {};
    u32 karaokeActiveBufferIdx = 0;
    // Host order samples handed out by getKaraokeBuffer.
    s16* karaokeOut[2] = {};
    u32 karaokeOutIdx = 0;
    // Memory the microphone library works in, so it is freed only after nmic::quit.
    u8* work = nullptr;
    ax::FrameCallback prevCBAudioFrame = nullptr;
    bool frameCallbackSet = false;
};

namespace
{

// The library and audio callbacks carry no adapter pointer and reach the slots through this. Null
// means not started, and the queries below then give their empty answers.
MicAdapter_WII::Shared* s_micShared = nullptr;
// What a fast exit left behind: kept in reach until the process ends, which
// follows at once.
MicAdapter_WII::Shared* s_micAbandoned = nullptr;

u64 micNowMs() { return u64(os::ticksToMilliseconds(os::getTime())); }

// Errors that mean the device behind the handle is gone, so repeating the call is pointless and
// the slot has to reconnect.
bool micHandleLost(s32 error)
{
    return error == nmic::Err_NoDevice || error == nmic::Err_Invalid || error == nmic::Err_InvalidDevice;
}

} // namespace

// Slot whose samples feed the karaoke buffers, or -1 for none.
std::atomic<s32> MicAdapter_WII::s_iMicSlots{-1};

// Handshake between the alarm and the microphone thread. Each change of pending from false to true
// is matched by one workDone, given by the thread after the pass or by Thread_Stop for a pass that
// did not run.
struct MicAdapter_WII::Pacer
{
    // Also serves as the thread's stop signal, so a wake-up does not prove that a pass is due.
    QAN_THREAD_EVENT passDue;
    os::Alarm alarm;
    // A pass was asked for and has not run yet.
    std::atomic<bool> pending{false};
    // Counts the asked passes, so a fixed-step frame waits for its pass.
    os::WorkLane* lane = os::workLane("microphone");
};

namespace MicAdapterWiiImpl
{
void onPassAlarm(os::Alarm* /*alarm*/, void* context)
{
    auto* pacer = static_cast<MicAdapter_WII::Pacer*>(context);
    // One pass at a time: a tick that comes while one waits is absorbed.
    if (!pacer->pending.exchange(true))
        os::workQueued(pacer->lane);
    // Set even for an absorbed tick. If the tick came during a pass, the thread wakes once more,
    // finds pending false and goes back to waiting.
    pacer->passDue.set();
}
} // namespace MicAdapterWiiImpl

MicAdapter_WII::MicAdapter_WII() = default;

MicAdapter_WII::~MicAdapter_WII()
{
    // The alarm and the thread use the pacer, so they are stopped before it is deleted.
    destroy();
    deleteCategory(m_pacer);
}

void MicAdapter_WII::init()
{
    // A refused firmware is final for this adapter, while any other library failure leaves both
    // flags clear and a later init tries again.
    if (m_bMicInit || m_firmwareRefused)
        return;
    const u32 workSize = nmic::getWorkSize(MAX_MICS);
    u8* work = new u8[workSize]();
    const nmic::Err err = nmic::init(work, MAX_MICS);
    if (err == nmic::Err_FirmwareVersion)
    {
        // The console stopped here; the host plays on without singing.
        QAN_LOG_ERROR("MicAdapter_WII: the microphone firmware is not supported; playing without a microphone");
        delete[] work;
        m_firmwareRefused = true;
        return;
    }
    if (err != nmic::Err_Ok)
    {
        QAN_LOG_ERROR("MicAdapter_WII: the microphone library did not start (%d)", s32(err));
        delete[] work;
        return;
    }
    // Rings left by an earlier fast exit go back to the arena before new ones are taken from it.
    freeShared(s_micAbandoned);
    s_micAbandoned = nullptr;
    s_micShared = new Shared;
    Shared& sh = *s_micShared;
    sh.work = work;
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
    {
        // The callback only records the code. The reaction waits for the next pass, which holds
        // the state lock.
        nmic::setErrorCallback(slot, [](nmic::Err error, s32 port) {
            if (s_micShared && port >= 0 && port < s32(MAX_MICS))
                s_micShared->slots[port].nmicTransferErr.store(error);
        });
        // A null ring is tolerated: the slot then gets no voice and no playback, but its samples
        // still reach the karaoke buffer.
        u8* ring = static_cast<u8*>(ax::arenaAlloc(RING_BYTES));
        if (ring)
            std::memset(ring, 0, RING_BYTES);
        sh.slots[slot].voiceBuffer = ring;
    }
    for (u32 i = 0; i < 2; ++i)
    {
        sh.karaokeBuffer[i] = new u8[KARAOKE_BYTES]();
        sh.karaokeOut[i] = new s16[KARAOKE_BYTES / 2]();
    }
    {
        // The new callback may run on the audio thread as soon as it is set:
        // the one it chains to is stored under the same lock first.
        const u32 level = ax::lockInterrupts();
        sh.prevCBAudioFrame = ax::setFrameCallback(&MicAdapter_WII::AXcallbackAudioFrame);
        sh.frameCallbackSet = true;
        ax::restoreInterrupts(level);
    }
    s_iMicSlots.store(-1);
    // Set before the thread starts, because Mic() returns at once while it is false.
    m_bMicInit = true;
    MicAdapter::init();
    Thread_Start();
}

bool MicAdapter_WII::Thread_Start()
{
    if (m_pMicThread)
        return true;
    ThreadManager* threads = ThreadManager::getptr();
    if (!threads)
        return false;
    // The pacer outlives Thread_Stop and is reused by the next start. It must exist before the
    // thread does, as the thread's main function dereferences it straight away.
    if (!m_pacer)
    {
        m_pacer = new (MemoryId::mId_Microphone) Pacer();
        m_pacer->passDue.init("MicPassDue", 1);
        os::createAlarm(m_pacer->alarm);
    }
    m_pMicThread = threads->createThread(&MicAdapter_WII::MicThreadMainFunction, this,
                                         ThreadSettings::m_settings[eThreadId_Mic]);
    if (!m_pMicThread)
        return false;
    // A stop request wakes the thread from its wait for the next pass.
    m_pMicThread->setWakeEvent(&m_pacer->passDue);
    // The alarm is armed last, so a failed thread creation leaves no ticks queuing work that
    // nobody would finish.
    const os::Tick period = os::millisecondsToTicks(THREAD_PERIOD_MS);
    os::setPeriodicAlarm(m_pacer->alarm, os::getTime(), period, &MicAdapterWiiImpl::onPassAlarm, m_pacer);
    return true;
}

void MicAdapter_WII::Thread_Stop()
{
    if (!m_pMicThread)
        return;
    // The member is cleared first, which makes a second stop return early. Cancelling the alarm
    // before the thread ends keeps new passes from being queued behind it.
    Thread* stopping = m_pMicThread;
    m_pMicThread = nullptr;
    os::cancelAlarm(m_pacer->alarm);
    ThreadManager* threads = ThreadManager::getptr();
    if (threads)
        threads->unregisterThread(stopping);
    stopping->requestStop();
    if (threads)
        threads->destroyThread(stopping);
    else
        deleteCategory(stopping);
    // A pass asked for and never run must not hold a fixed-step frame.
    if (m_pacer->pending.exchange(false))
        os::workDone(m_pacer->lane);
}

u32 MicAdapter_WII::MicThreadMainFunction(void* adapter)
{
    auto* self = static_cast<MicAdapter_WII*>(adapter);
    Pacer& pacer = *self->m_pacer;
    while (!Thread::isCurrentThreadStopRequested())
    {
        pacer.passDue.wait();
        // Checked again because a stop request sets the same event; without this the thread would
        // go on waiting or run one more pass.
        if (Thread::isCurrentThreadStopRequested())
            break;
        if (!pacer.pending.load())
            continue;
        self->Mic();
        // Cleared after the pass, not before, so ticks during a long pass are absorbed and the
        // work lane counts the pass as done only when it has finished.
        pacer.pending.store(false);
        os::workDone(pacer.lane);
    }
    return 0;
}

void MicAdapter_WII::destroy() { release(true); }

void MicAdapter_WII::fastDestroy() { release(false); }

// Shared teardown of both exits. They differ only at the end: destroy frees the buffers at once,
// fastDestroy parks them. A second call finds m_bMicInit false and does nothing.
void MicAdapter_WII::release(bool freeMemory)
{
    if (!m_bMicInit)
        return;
    // Nothing may still write into the buffers once they go: the thread
    // first, then the devices (no more data callbacks), then the frame
    // callback and the voices that read the rings.
    Thread_Stop();
    Shared& sh = *s_micShared;
    {
        std::lock_guard<std::recursive_mutex> state(sh.stateLock);
        for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
        {
            Slot& s = sh.slots[slot];
            if (s.nmicHandle)
                nmic::close(s.nmicHandle);
            s.nmicHandle = 0;
            s.nmicState.store(NMIC_STATE_NONE);
            nmic::setErrorCallback(slot, nullptr);
        }
    }
    nmic::quit();
    // Puts back the callback that init displaced, so the chain works without this adapter.
    if (sh.frameCallbackSet)
        ax::setFrameCallback(sh.prevCBAudioFrame);
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
        freeVoice(slot);
    m_bMicInit = false;
    MicAdapter::destroy();
    Shared* gone = s_micShared;
    // Cleared before the memory goes, so later queries see null instead of freed slots.
    s_micShared = nullptr;
    if (!freeMemory)
    {
        // A fast exit does not spend time freeing; the process ends next
        // (a host process that carries on frees the older set).
        freeShared(s_micAbandoned);
        s_micAbandoned = gone;
        return;
    }
    freeShared(gone);
}

// Call only once the library has quit and the voices are freed, since both use this memory. Null
// is accepted.
void MicAdapter_WII::freeShared(Shared* gone)
{
    if (!gone)
        return;
    for (Slot& s : gone->slots)
        ax::arenaFree(s.voiceBuffer);
    for (u32 i = 0; i < 2; ++i)
    {
        delete[] gone->karaokeBuffer[i];
        delete[] gone->karaokeOut[i];
    }
    delete[] gone->work;
    delete gone;
}

// ---------------------------------------------------------------- state machine

void MicAdapter_WII::ReCheck_Mic_Icons()
{
    // Keeps the current slot while it works, so the singer's slot does not jump. Otherwise the
    // lowest working slot takes over: with slot 1 current but idle and slot 0 working, the result
    // is 0; with none working it is -1.
    Shared& sh = *s_micShared;
    s32 current = s_iMicSlots.load();
    if (current >= 0 && !sh.slots[current].bWorking)
        current = -1;
    if (current < 0)
    {
        for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
            if (sh.slots[slot].bWorking)
            {
                current = slot;
                break;
            }
    }
    s_iMicSlots.store(current);
}

void MicAdapter_WII::ReconnectStart(s32 slot)
{
    // Only the state changes here; callers close or clear the handle themselves. The zeroed
    // timestamp makes the delay count from the next pass that finds the slot in NONE.
    Slot& s = s_micShared->slots[slot];
    s.nmicState.store(NMIC_STATE_NONE);
    s.bReconnect = 1;
    s.nmicReconnectRetry = 0;
}

void MicAdapter_WII::ReconnectStop(s32 slot)
{
    Slot& s = s_micShared->slots[slot];
    s.bReconnect = 0;
    s.nmicReconnectRetry = 0;
}

void MicAdapter_WII::Show_ReConnect_Error_Message()
{
    // One box per outage: it comes back only after a microphone has worked.
    if (m_reconnectShown)
        return;
    m_reconnectShown = true;
    if (TRCManagerAdapter* trc = TRCManagerAdapter::getptr())
        trc->addMessage(MIC_TimeoutError);
}

void MicAdapter_WII::Show_Fatal_Error_Message()
{
    // Unlike the reconnection flag, this one is not cleared when a microphone starts, so a second
    // fatal error shows no box.
    if (m_fatalShown)
        return;
    m_fatalShown = true;
    if (TRCManagerAdapter* trc = TRCManagerAdapter::getptr())
        trc->addMessage(MIC_FatalError);
}

void MicAdapter_WII::broadcastMicrophone(s32 enabled)
{
    QAN_LOG_VERBOSE("MicAdapter_WII: QK_UIEventKaraokeMicrophone %d (a microphone %s)", enabled,
                    enabled ? "started" : "was closed");
    // Called from Mic() on the microphone thread with the state lock held. That lock is recursive,
    // so a listener running on this thread may call the mute and volume methods.
    EventManager* events = Singletons::get() ? Singletons::get()->m_EventManager : nullptr;
    if (!events)
        return;
    QK_UIEventKaraokeMicrophone event;
    event.m_micEnabled = enabled;
    events->broadcastEvent(&event);
}

// A handle given up after an error is still closed, or the library would
// keep the device open and answer busy to every later open.
void MicAdapter_WII::dropHandle(Slot& s)
{
    if (s.nmicHandle)
        nmic::close(s.nmicHandle);
    s.nmicHandle = 0;
}

// Common reaction to a failed library call. True means the handle was given up and the slot sent
// to reconnection; false means handle and state are unchanged, so the step can be repeated.
// Callers must not use the old handle after true.
bool MicAdapter_WII::handleCallError(s32 slot, s32 error)
{
    Slot& s = s_micShared->slots[slot];
    switch (error)
    {
    case nmic::Err_Busy:
        // Only the first busy answer is stamped. The state stays, so the next pass repeats the
        // same step.
        if (s.nmicErrorRetry == 0)
            s.nmicErrorRetry = micNowMs();
        return false;
    case nmic::Err_Timeout:
        // Makes the next pass start the reconnection delay afresh before it is stamped.
        s.nmicTimeOutErr = 1;
        [[fallthrough]];
    case nmic::Err_UsbAborted:
        Show_ReConnect_Error_Message();
        ReconnectStart(slot);
        dropHandle(s);
        return true;
    case nmic::Err_Fatal:
        Show_Fatal_Error_Message();
        return false;
    default:
        if (micHandleLost(error))
        {
            ReconnectStart(slot);
            dropHandle(s);
            return true;
        }
        return false;
    }
}

// One pass. A slot takes at most one step: a new device is probed in the first pass, opened in the
// second, started in the third, and counts as working from the fourth.
void MicAdapter_WII::Mic()
{
    if (!m_bMicInit)
        return;
    Shared& sh = *s_micShared;
    std::lock_guard<std::recursive_mutex> state(sh.stateLock);
    ReCheck_Mic_Icons();
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
    {
        Slot& s = sh.slots[slot];
        s.bWorking = 0;
        // A pass that finds a reported error only picks the new state; the step for that state
        // runs in the next pass. Codes not listed below are taken and dropped.
        const s32 transferErr = s.nmicTransferErr.exchange(0);
        if (transferErr != 0)
        {
            if (transferErr == nmic::Err_InvalidDevice || transferErr == nmic::Err_UsbAborted)
                s.nmicState.store(NMIC_STATE_CLOSE);
            else if (transferErr == nmic::Err_Busy)
                s.nmicState.store(NMIC_STATE_OPEN);
        }
        else
        {
            // Taken once: a flag left set would restart the reconnection
            // delay on every pass and the microphone would never come back.
            if (s.nmicTimeOutErr)
            {
                s.nmicTimeOutErr = 0;
                ReconnectStart(slot);
            }
            if (s.nmicState.load() != s.nmicOldState)
                s.nmicErrorRetry = 0;
            s.nmicOldState = s.nmicState.load();
            switch (s.nmicState.load())
            {
            case NMIC_STATE_NONE:
            {
                if (s.bReconnect)
                {
                    // The first pass stamps the time and later ones compare with it. The pass that
                    // ends the delay still breaks out, so the probe comes one pass later.
                    const u64 now = micNowMs();
                    if (s.nmicReconnectRetry == 0)
                        s.nmicReconnectRetry = now;
                    else if (now - s.nmicReconnectRetry > RECONNECT_DELAY_MS)
                        ReconnectStop(slot);
                    break;
                }
                // One microphone at a time: no probe while another slot is in use.
                bool otherInUse = false;
                // Slots are visited in order, so slot 0 moving to CONNECT in this pass already
                // keeps slot 1 from probing.
                for (s32 other = 0; other < s32(MAX_MICS); ++other)
                {
                    const s32 st = sh.slots[other].nmicState.load();
                    if (other != slot && st != NMIC_STATE_NONE && st != NMIC_STATE_CLOSE)
                        otherInUse = true;
                }
                if (otherInUse)
                    break;
                // The probe also fills nmicDesc, from which the volume range and the button type
                // are read later.
                const nmic::Err err = nmic::probe(slot, &s.nmicDesc);
                if (err == nmic::Err_Ok)
                {
                    s.nmicState.store(NMIC_STATE_CONNECT);
                    s.nmicSetMute = 0;
                }
                else if (err == nmic::Err_Busy)
                    handleCallError(slot, err);
                else if (err == nmic::Err_NoDevice)
                {
                    s.nmicTimeOutErr = 0;
                    // An empty port is probed again only after the delay, not on every pass.
                    ReconnectStart(slot);
                }
                break;
            }
            case NMIC_STATE_CONNECT:
            {
                nmic::OpenParam param;
                // 50 ms at 48000 mono 16-bit samples a second is 2400 samples, or 4800 bytes. The
                // voice's resampling ratio and the three-to-one decimation both count on this
                // rate.
                param.bufferMilliseconds = 50;
                param.samplingFreq = 48000;
                param.bitResolution = 16;
                param.channels = 1;
                const nmic::Err err = nmic::open(slot, param, &s.nmicHandle);
                if (err == nmic::Err_Ok)
                    s.nmicState.store(NMIC_STATE_OPEN);
                else
                    handleCallError(slot, err);
                break;
            }
            case NMIC_STATE_OPEN:
            {
                const nmic::Err err = nmic::start(s.nmicHandle, &MicAdapter_WII::NMICCallback, slot);
                if (err == nmic::Err_Ok)
                {
                    m_reconnectShown = false;
                    broadcastMicrophone(1);
                    s.bufferCnt = 0;
                    // Must come before setMute, which talks to the device only in this state.
                    // NMICCallback likewise ignores packets until it is set.
                    s.nmicState.store(NMIC_STATE_START);
                    s.voiceState.store(VOICE_STATE_INIT);
                    // The device starts unmuted: the stored request decides.
                    s.deviceMuted = false;
                    // Without this an unmuted request would equal deviceMuted, and setMute would
                    // skip telling the device.
                    s.nmicSetMute = 1;
                    setMute(slot, s.nmicMute.load() != 0);
                    s32 expected = -1;
                    // Takes the active place only if no slot holds it; a working microphone is not
                    // displaced.
                    s_iMicSlots.compare_exchange_strong(expected, slot);
                    // Includes the slot just started, so every open microphone begins again from
                    // an empty ring.
                    for (s32 other = 0; other < s32(MAX_MICS); ++other)
                        if (sh.slots[other].nmicHandle)
                            restartPlayback(other);
                }
                else if (err == nmic::Err_Busy || micHandleLost(err))
                    handleCallError(slot, err);
                break;
            }
            case NMIC_STATE_START:
            {
                if (!s.nmicHandle)
                    break;
                s.bWorking = 1;
                if (s.nmicDesc.type == nmic::Type_ButtonsWired || s.nmicDesc.type == nmic::Type_ButtonsWireless)
                {
                    u8 button = nmic::Button_None;
                    nmic::getButton(s.nmicHandle, &button);
                    if (button == nmic::Button_1 || button == nmic::Button_2)
                    {
                        m_bPrevVolumeButtonPressed[slot] = true;
                        Volume_Change(button == nmic::Button_1 ? +1 : -1);
                    }
                    else if (m_bPrevVolumeButtonPressed[slot])
                    {
                        m_bPrevVolumeButtonPressed[slot] = false;
                        // Releasing the button ends the hold-off, so a quick second press acts at
                        // once.
                        m_fVolumeIncTimer = 0;
                    }
                }
                // The volume step above may have failed and dropped this handle.
                if (!s.nmicHandle)
                    break;
                // Repeats an unmute that the device answered with busy.
                if (s.nmicSetMute && s.nmicMute.load() == 0)
                    setMute(slot, false);
                if (s.nmicHandle && nmic::getAvailableBytes(s.nmicHandle) < 0)
                {
                    // A negative count is an error answer. The device is closed in the next pass,
                    // while the voice is stopped and freed at the end of this one.
                    s.nmicState.store(NMIC_STATE_CLOSE);
                    s.voiceState.store(VOICE_STATE_STOP);
                }
                break;
            }
            case NMIC_STATE_CLOSE:
            {
                // A slot without a handle is treated as a lost device, so it still announces the
                // closing and goes on to reconnection.
                const nmic::Err err = s.nmicHandle ? nmic::close(s.nmicHandle) : nmic::Err_NoDevice;
                if (err == nmic::Err_Ok || micHandleLost(err) || err == nmic::Err_NotOpen)
                {
                    broadcastMicrophone(0);
                    ReconnectStart(slot);
                    s.nmicHandle = 0;
                    if (s_iMicSlots.load() == slot)
                        s_iMicSlots.store(-1);
                }
                else
                    handleCallError(slot, err);
                break;
            }
            default:
                break;
            }
        }
        // INIT is spared because the pass that starts a microphone leaves bWorking at 0; without
        // the exception its playback would be cancelled at once.
        if (!s.bWorking && s.voiceState.load() != VOICE_STATE_INIT)
            s.voiceState.store(VOICE_STATE_STOP);
    }
    // Runs after all slots have moved, so a microphone started in this pass gets its voice in the
    // same pass.
    manageVoices();
}

// ---------------------------------------------------------------- playback

void MicAdapter_WII::freeVoice(s32 slot)
{
    Shared& sh = *s_micShared;
    ax::Voice* voice = nullptr;
    {
        // The pointer is taken out under the lock, after which neither callback can reach the
        // voice, and the voice itself is freed with the lock released.
        std::lock_guard<std::mutex> data(sh.dataLock);
        voice = sh.slots[slot].nmicStream;
        sh.slots[slot].nmicStream = nullptr;
    }
    if (voice)
        ax::freeVoice(voice);
}

void MicAdapter_WII::manageVoices()
{
    // Carries out what the voice states ask for: NONE keeps the counters clear, INIT obtains a
    // voice, STOP frees it. Nothing here sets a voice running; NMICCallback does that once enough
    // samples are in.
    Shared& sh = *s_micShared;
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
    {
        Slot& s = sh.slots[slot];
        switch (s.voiceState.load())
        {
        case VOICE_STATE_NONE:
        {
            std::lock_guard<std::mutex> data(sh.dataLock);
            s.nmicBufferWriteOffset = 1;
            s.bytesInRing = 0;
            s.voiceCnt = s.bufferCnt = 0;
            s.curr_ptr = s.prev_ptr = 0;
            break;
        }
        case VOICE_STATE_INIT:
        {
            // A voice already held is just waiting for samples. If none can be acquired, the state
            // stays INIT and the next pass tries again.
            if (s.nmicStream || !s.voiceBuffer)
                break;
            ax::Voice* voice = ax::acquireVoice(ax::PRIORITY_HIGHEST, nullptr, nullptr);
            if (!voice)
                break;
            // Voice addresses count 16-bit samples, not bytes: a ring at byte offset 4096 starts
            // at sample 2048. The end address below is the last sample itself, hence the minus
            // one.
            const u32 start = ax::arenaOffset(s.voiceBuffer) / 2;
            ax::Addresses addresses;
            addresses.looping = true;
            addresses.format = ax::SampleFormat_Pcm16;
            addresses.loop = start;
            addresses.current = start;
            addresses.end = start + RING_BYTES / 2 - 1;
            ax::setVoiceAddresses(voice, addresses);
            ax::Mix mix;
            mix.left = ax::UNITY;
            mix.right = ax::UNITY;
            ax::setVoiceMix(voice, mix);
            ax::Envelope envelope;
            envelope.volume = 0x2000;
            ax::setVoiceEnvelope(voice, envelope);
            // Consumes 1.5 input samples per output sample, which fits 48000 Hz input to a 32000
            // Hz mixer.
            ax::setVoiceResampling(voice, ax::Resampling_Linear, 1.5f);
            std::lock_guard<std::mutex> data(sh.dataLock);
            std::memset(s.voiceBuffer, 0, RING_BYTES);
            s.nmicBufferWriteOffset = 1;
            s.bytesInRing = 0;
            s.curr_ptr = s.prev_ptr = 0;
            // Published last and under the lock, because the data callback may start the voice as
            // soon as it sees the pointer.
            s.nmicStream = voice;
            break;
        }
        case VOICE_STATE_STOP:
            freeVoice(slot);
            s.voiceState.store(VOICE_STATE_NONE);
            break;
        default:
            break;
        }
    }
}

// Puts a slot's playback back to silence; the voice restarts once enough
// samples have arrived again. Called with the data lock held.
void MicAdapter_WII::rewindRing(Slot& s)
{
    if (s.nmicStream)
    {
        // Stopped before its address moves. The voice is kept, so playback can resume without
        // acquiring another.
        ax::setVoiceState(s.nmicStream, ax::VoiceState_Stopped);
        ax::setVoiceCurrentAddress(s.nmicStream, ax::arenaOffset(s.voiceBuffer) / 2);
    }
    if (s.voiceBuffer)
        std::memset(s.voiceBuffer, 0, RING_BYTES);
    s.voiceState.store(VOICE_STATE_INIT);
    // Write offset, lap counts and voice offsets go back together; the frame check compares them,
    // and a stale one would look like an overrun.
    s.nmicBufferWriteOffset = 1;
    s.bytesInRing = 0;
    s.voiceCnt = s.bufferCnt = 0;
    s.curr_ptr = s.prev_ptr = 0;
}

void MicAdapter_WII::restartPlayback(s32 slot)
{
    Slot& s = s_micShared->slots[slot];
    // Flushed before the rewind, so samples the library held do not refill the cleared ring.
    if (s.nmicHandle)
        nmic::flush(s.nmicHandle);
    std::lock_guard<std::mutex> data(s_micShared->dataLock);
    rewindRing(s);
}

void MicAdapter_WII::NMICCallback(const void* data, u32 size, s32 slot)
{
    Shared* sh = s_micShared;
    if (!sh || slot < 0 || slot >= s32(MAX_MICS) || !data)
        return;
    Slot& s = sh->slots[slot];
    // A muted packet is dropped for playback and scoring alike. These flags are atomics, so the
    // test needs no lock.
    if (s.nmicState.load() != NMIC_STATE_START || s.nmicMute.load() != 0 || s.bOverwriteMute.load() != 0)
        return;
    std::lock_guard<std::mutex> lock(sh->dataLock);
    const u8* bytes = static_cast<const u8*>(data);
    if (s.voiceBuffer)
    {
        // Only the newest ring's worth of a packet can be heard.
        u32 keep = size;
        const u8* from = bytes;
        if (keep > RING_BYTES)
        {
            from += keep - RING_BYTES;
            keep = RING_BYTES;
        }
        // Splits a packet at the ring's end. With 300 bytes left and a packet of 480, 300 go to
        // the end and 180 to the start, and the write offset becomes 180.
        const u32 first = std::min(keep, RING_BYTES - s.nmicBufferWriteOffset);
        std::memcpy(s.voiceBuffer + s.nmicBufferWriteOffset, from, first);
        if (first < keep)
        {
            std::memcpy(s.voiceBuffer, from + first, keep - first);
            ++s.bufferCnt;
        }
        s.nmicBufferWriteOffset = (s.nmicBufferWriteOffset + keep) % RING_BYTES;
        s.bytesInRing = std::min(RING_BYTES, s.bytesInRing + keep);
    }
    // Only the active slot feeds the scorer, so two microphones are not mixed in one buffer.
    if (slot == s_iMicSlots.load() && sh->karaokeBuffer[sh->karaokeActiveBufferIdx])
    {
        u32& filled = sh->karaokeBufferSize[sh->karaokeActiveBufferIdx];
        u32 keep = size;
        const u8* from = bytes;
        if (keep > KARAOKE_BYTES)
        {
            from += keep - KARAOKE_BYTES;
            keep = KARAOKE_BYTES;
        }
        // The scorer fell behind: what it did not read is dropped.
        if (filled + keep > KARAOKE_BYTES)
            filled = 0;
        std::memcpy(sh->karaokeBuffer[sh->karaokeActiveBufferIdx] + filled, from, keep);
        filled += keep;
    }
    // Waiting for more than PLAY_START_BYTES gives the voice a lead to read from, so it does not
    // run into the writer at the first late packet.
    if (s.voiceState.load() == VOICE_STATE_INIT && s.nmicStream && s.bytesInRing > PLAY_START_BYTES)
    {
        s.voiceState.store(VOICE_STATE_PLAY);
        s.voiceCnt = s.bufferCnt = 0;
        s.curr_ptr = s.prev_ptr = 0;
        ax::setVoiceState(s.nmicStream, ax::VoiceState_Running);
    }
}

void MicAdapter_WII::AXcallbackAudioFrame()
{
    Shared* sh = s_micShared;
    ax::FrameCallback previous = sh ? sh->prevCBAudioFrame : nullptr;
    // The audio thread never waits on the microphone: a frame that finds the
    // rings busy skips its check.
    if (sh && sh->dataLock.try_lock())
    {
        bool fault = false;
        for (Slot& s : sh->slots)
        {
            if (s.voiceState.load() != VOICE_STATE_PLAY || !s.nmicStream)
                continue;
            const u32 base = ax::arenaOffset(s.voiceBuffer);
            const u32 addressBytes = ax::getVoiceCurrentAddress(s.nmicStream) * 2;
            // Turns the absolute sample address into a byte offset in the ring; an address below
            // the ring counts as its start.
            s.curr_ptr = addressBytes >= base ? addressBytes - base : 0;
            if (s.curr_ptr < s.prev_ptr)
                ++s.voiceCnt;
            // More laps than the writer means the voice is reading old samples.
            const bool ahead = s.voiceCnt > s.bufferCnt;
            // On the same lap the voice must stay at least 450 bytes behind, which is 225 samples
            // or about 4.7 ms. With the writer at 1000, a voice at 500 passes and one at 600 is a
            // fault.
            const bool caughtUp = s.voiceCnt == s.bufferCnt &&
                                  (s.curr_ptr > s.nmicBufferWriteOffset || s.nmicBufferWriteOffset - s.curr_ptr < 450);
            if (ahead || caughtUp)
                fault = true;
            s.prev_ptr = s.curr_ptr;
        }
        // One fault rewinds every playing slot, not just the late one.
        if (fault)
            for (Slot& s : sh->slots)
                if (s.voiceState.load() == VOICE_STATE_PLAY)
                    rewindRing(s);
        sh->dataLock.unlock();
    }
    // Called whether or not the check ran, and after the unlock, so the chained callback does not
    // run under the data lock.
    if (previous)
        previous();
}

// ---------------------------------------------------------------- karaoke buffer

void MicAdapter_WII::decimate(const u8* bytes, u32 byteCount, s16* out, s32& count)
{
    // Averages each group of three samples, turning 48000 Hz into 16000. Samples 300, 330 and 360
    // give 330. A remainder is dropped, not carried over: 3200 bytes are 1600 samples, giving 533
    // results with one left.
    const u32 samples = byteCount / 2;
    count = s32(samples / 3);
    for (s32 k = 0; k < count; ++k)
    {
        // Three 16-bit samples can add up to 98304 in size, too much for 16 bits.
        s32 sum = 0;
        for (u32 j = 0; j < 3; ++j)
        {
            // The device sends the least significant byte first.
            const u8* at = bytes + 2 * (3 * u32(k) + j);
            // The cast through u16 to s16 restores the sign: bytes FE FF become 0xFFFE, which is
            // -2.
            sum += s16(u16(at[0] | at[1] << 8));
        }
        out[k] = s16(sum / 3);
    }
}

s16* MicAdapter_WII::getKaraokeBuffer(s32& count)
{
    // Meant for a single reader. A second call during decimation would swap back and let the
    // callback write into the buffer being read. The returned samples last until the call after
    // the next, which reuses the same output; an empty buffer gives a valid pointer with a count
    // of 0.
    count = 0;
    Shared* sh = s_micShared;
    if (!sh)
        return nullptr;
    u32 previous = 0;
    u32 bytes = 0;
    {
        // The swap is what hands the buffer over: after it the callback only
        // writes the other one.
        std::lock_guard<std::mutex> lock(sh->dataLock);
        previous = sh->karaokeActiveBufferIdx;
        sh->karaokeActiveBufferIdx ^= 1u;
        // The buffer that becomes active was read by the previous call, so its old contents are
        // discarded.
        sh->karaokeBufferSize[sh->karaokeActiveBufferIdx] = 0;
        bytes = sh->karaokeBufferSize[previous];
    }
    if (!sh->karaokeBuffer[previous])
        return nullptr;
    s16* out = sh->karaokeOut[previous];
    decimate(sh->karaokeBuffer[previous], bytes, out, count);
    return out;
}

u32 MicAdapter_WII::getKaraokeBufferSize() const
{
    Shared* sh = s_micShared;
    if (!sh)
        return 0;
    std::lock_guard<std::mutex> lock(sh->dataLock);
    // Measures the buffer being filled, so it starts again from zero after each getKaraokeBuffer.
    return sh->karaokeBufferSize[sh->karaokeActiveBufferIdx] / getBytesPerSample();
}

// ---------------------------------------------------------------- mute and volume

void MicAdapter_WII::setMute(s32 slot, bool mute)
{
    if (!m_bMicInit || slot < 0 || slot >= s32(MAX_MICS))
        return;
    Shared& sh = *s_micShared;
    // Recursive because the pass and the volume methods call this while already holding the lock.
    std::lock_guard<std::recursive_mutex> state(sh.stateLock);
    Slot& s = sh.slots[slot];
    if (s.nmicState.load() == NMIC_STATE_START && s.nmicHandle)
    {
        // The minimum volume mutes whatever the player asked.
        const bool effective = s.bOverwriteMute.load() != 0 || mute;
        // Unmuting flushes what the library had queued; muting silences the ring. As packets are
        // ignored while muted, the voice then stays stopped.
        if (!effective)
            nmic::flush(s.nmicHandle);
        else
        {
            std::lock_guard<std::mutex> data(sh.dataLock);
            rewindRing(s);
        }
        s.nmicMute.store(mute ? 1 : 0);
        // Skips the device call when nothing would change, unless a request is still outstanding.
        if (effective != s.deviceMuted || s.nmicSetMute)
        {
            s.nmicSetMute = 1;
            const nmic::Err err = nmic::setMute(s.nmicHandle, effective);
            if (err == nmic::Err_Ok)
            {
                s.nmicSetMute = 0;
                s.deviceMuted = effective;
            }
            else if (!handleCallError(slot, err) && err != nmic::Err_Busy)
                s.nmicSetMute = 0;
        }
    }
    // Stored for slots without a running device too; the pass that starts one applies it.
    s.nmicMute.store(mute ? 1 : 0);
}

void MicAdapter_WII::setMuteAll(bool mute)
{
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
        setMute(slot, mute);
}

void MicAdapter_WII::mute(s32 slot)
{
    MicAdapter::mute(slot);
    slot == ALL_MICS ? setMuteAll(true) : setMute(slot, true);
}

void MicAdapter_WII::unmute(s32 slot)
{
    MicAdapter::unmute(slot);
    slot == ALL_MICS ? setMuteAll(false) : setMute(slot, false);
}

void MicAdapter_WII::applyVolume(s32 slot, s32 newVolume)
{
    // Needs the state lock held and a started slot with a handle. After a failure the handle may
    // be gone, so callers check it before going on.
    Slot& s = s_micShared->slots[slot];
    const s32 minVolume = s.nmicDesc.minVolume;
    const s32 maxVolume = s.nmicDesc.maxVolume;
    const s32 range = maxVolume - minVolume;
    newVolume = std::clamp(newVolume, minVolume, maxVolume);
    // Within 2 % of an end counts as the end, so the buttons can reach it.
    if (newVolume - minVolume < range * 2 / 100)
        newVolume = minVolume;
    else if (maxVolume - newVolume < range * 2 / 100)
        newVolume = maxVolume;
    const s32 oldVolume = s.nmicVolume;
    const nmic::Err err = nmic::setVolume(s.nmicHandle, s16(newVolume));
    if (err != nmic::Err_Ok)
    {
        if (!handleCallError(slot, err) && err != nmic::Err_Busy)
            s.nmicSetMute = 0;
        return;
    }
    s.nmicVolume = newVolume;
    // Acts only when the minimum is reached or left. The player's request is passed on unchanged;
    // setMute combines it with the flag set here.
    if (newVolume == minVolume && oldVolume != minVolume)
    {
        s.bOverwriteMute.store(1);
        setMute(slot, s.nmicMute.load() != 0);
    }
    else if (oldVolume == minVolume && newVolume != minVolume)
    {
        s.bOverwriteMute.store(0);
        setMute(slot, s.nmicMute.load() != 0);
    }
}

void MicAdapter_WII::Volume_Change(s32 step)
{
    const u64 now = micNowMs();
    if (m_fVolumeIncTimer != 0)
    {
        // A held button steps again once the hold-off has passed.
        if (now - m_fVolumeIncTimer >= VOLUME_HOLD_OFF_MS)
            m_fVolumeIncTimer = 0;
        return;
    }
    // Zero is reserved for no hold-off, so a clock reading of 0 is stored as 1.
    m_fVolumeIncTimer = now == 0 ? 1 : now;
    Shared& sh = *s_micShared;
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
    {
        Slot& s = sh.slots[slot];
        if (s.nmicState.load() != NMIC_STATE_START || !s.nmicHandle)
            continue;
        const s32 range = s.nmicDesc.maxVolume - s.nmicDesc.minVolume;
        // One press moves every started microphone by 5 % of its own range: a range of 256 gives
        // 12 units.
        applyVolume(slot, s.nmicVolume + step * (range * 5 / 100));
        if (!s.nmicHandle)
            break;
    }
}

void MicAdapter_WII::setVolume(f32 level, s32 /*slot*/)
{
    if (!m_bMicInit)
        return;
    Shared& sh = *s_micShared;
    std::lock_guard<std::recursive_mutex> state(sh.stateLock);
    for (s32 slot = 0; slot < s32(MAX_MICS); ++slot)
    {
        Slot& s = sh.slots[slot];
        if (s.nmicState.load() != NMIC_STATE_START || !s.nmicHandle)
            continue;
        // The level is a fraction of the device's range from its minimum, so
        // setVolume(getVolume()) keeps the volume and 1.0 is the maximum.
        const s32 range = s.nmicDesc.maxVolume - s.nmicDesc.minVolume;
        // With a range of -100 to 100, a level of 0.25 gives -100 + 50 = -50. Levels outside 0 to
        // 1 are clamped below.
        const s32 target = s.nmicDesc.minVolume + s32(std::lround(f64(level) * range));
        const s32 clamped = std::clamp(target, s32(s.nmicDesc.minVolume), s32(s.nmicDesc.maxVolume));
        if (clamped != s.nmicVolume)
            applyVolume(slot, clamped);
    }
}

// The starting level comes from the given slot, but the result is applied to every started
// microphone.
void MicAdapter_WII::setVolumeRelative(f32 delta, s32 slot) { setVolume(getVolume(slot) + delta, slot); }

f32 MicAdapter_WII::getVolume(s32 slot) const
{
    if (!m_bMicInit)
        return 0.f;
    if (slot < 0 || slot >= s32(MAX_MICS))
        slot = s_iMicSlots.load() >= 0 ? s_iMicSlots.load() : 0;
    Shared& sh = *s_micShared;
    std::lock_guard<std::recursive_mutex> state(sh.stateLock);
    const Slot& s = sh.slots[slot];
    const s32 range = s.nmicDesc.maxVolume - s.nmicDesc.minVolume;
    // The inverse of setVolume: -50 in a range of -100 to 100 gives 50 / 200 = 0.25. The range
    // test avoids a division by zero before a probe has filled the description.
    return range > 0 ? f32(s.nmicVolume - s.nmicDesc.minVolume) / f32(range) : 0.f;
}

u32 MicAdapter_WII::getActiveMicCount() const
{
    if (!s_micShared)
        return 0;
    u32 count = 0;
    // Reads only atomics and takes no lock, so the count may be out of date once the thread moves
    // on.
    for (const Slot& s : s_micShared->slots)
        if (s.nmicState.load() == NMIC_STATE_START)
            ++count;
    return count;
}

s32 MicAdapter_WII::getState(s32 slot) const
{
    return s_micShared && slot >= 0 && slot < s32(MAX_MICS) ? s_micShared->slots[slot].nmicState.load()
                                                             : s32(NMIC_STATE_NONE);
}

s32 MicAdapter_WII::getVoiceState(s32 slot) const
{
    return s_micShared && slot >= 0 && slot < s32(MAX_MICS) ? s_micShared->slots[slot].voiceState.load()
                                                             : s32(VOICE_STATE_NONE);
}

bool MicAdapter_WII::isMuted(s32 slot) const
{
    if (!s_micShared || slot < 0 || slot >= s32(MAX_MICS))
        return true;
    const Slot& s = s_micShared->slots[slot];
    // The same two flags by which NMICCallback drops packets, so a microphone at minimum volume
    // reports muted even if the player unmuted it.
    return s.nmicMute.load() != 0 || s.bOverwriteMute.load() != 0;
}

} // namespace QAN
