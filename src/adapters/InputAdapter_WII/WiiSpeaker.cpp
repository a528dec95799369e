/*
 * Streams the mixer's remote sound to the speakers in the remotes. A periodic alarm fetches each
 * channel's samples, encodes them and pushes the packets, and mutes speakers on which no sound is
 * counted. Switching on is a chain of commands in which each success callback sends the next
 * command or opens the stream. States are atomics, and callbacks move them only from the state
 * they expect, so a late answer cannot undo a newer change. One lock covers starting and stopping
 * the alarm, another the encoder state shared by the alarm and the play callback.
 */
#include "adapters/InputAdapter_WII/WiiSpeaker.h"

#include "core/Log.h"
#include "platform/ax/ax.h"
#include "platform/remote/remote.h"

namespace QAN
{

WiiSpeaker::~WiiSpeaker()
{
    // The alarm carries a pointer to this object, so it has to be cancelled before the object
    // goes.
    std::lock_guard<std::mutex> guard(m_alarmLock);
    if (_isAlarmOn.load())
        os::cancelAlarm(SpeakerAlarm);
    _isAlarmOn.store(0);
}

WiiSpeaker* WiiSpeaker::fromContext(void* context) { return static_cast<WiiSpeaker*>(context); }

WiiSpeaker::eState WiiSpeaker::getState(s32 chan) const
{
    // An invalid channel reads as a speaker that is off.
    return validChannel(chan) ? eState(_info[chan].state.load()) : State_OFF;
}

u32 WiiSpeaker::getMuteState(s32 chan) const { return validChannel(chan) ? _info[chan].u_MuteState.load() : 0; }

u32 WiiSpeaker::getUserAlive(s32 chan) const { return validChannel(chan) ? _info[chan].u_UserAlive.load() : 0; }

// ---------------------------------------------------------------- alarm

void WiiSpeaker::ProcessStart()
{
    // Held over both the check and the creation, so two remotes connecting together cannot set up
    // two alarms.
    std::lock_guard<std::mutex> guard(m_alarmLock);
    if (_isAlarmOn.load())
        return;
    for (Info& info : _info)
    {
        // A parked speaker comes back with the end of the HOME-button menu.
        if (info.state.load() == State_HOME_MENU)
            return;
        // Sound counts restart from zero with the alarm. Sounds counted earlier may still be
        // removed later, which is why RemoveSoundFromWiimoteSpeaker stops at zero.
        info.u_UserAlive.store(0);
        info.u_MuteState.store(Mute_Unmuted);
    }
    // The first period ends one period from now: its samples are not mixed
    // before that.
    const os::Tick period = os::nanosecondsToTicks(PERIOD_NANOSECONDS);
    os::createAlarm(SpeakerAlarm);
    os::setPeriodicAlarm(SpeakerAlarm, os::getTime() + period, period, &WiiSpeaker::AlarmHandler, this);
    _isAlarmOn.store(1);
}

void WiiSpeaker::ProcessStop()
{
    std::lock_guard<std::mutex> guard(m_alarmLock);
    if (!_isAlarmOn.load())
        return;
    // The alarm serves all channels, so one speaker still playing or turning off keeps it running.
    for (const Info& info : _info)
    {
        const u32 state = info.state.load();
        if (state != State_OFF && state != State_HOME_MENU)
            return;
    }
    os::cancelAlarm(SpeakerAlarm);
    _isAlarmOn.store(0);
}

void WiiSpeaker::AlarmHandler(os::Alarm*, void* context)
{
    if (WiiSpeaker* self = fromContext(context))
        self->Update();
}

void WiiSpeaker::Update()
{
    bool taken = false;
    for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
    {
        Info& info = _info[chan];
        // Samples are fetched for speakers that are off as well; they are dropped, and the shared
        // read position still moves on.
        const u32 n = ax::remoteGetSamples(u32(chan), AudioBuffer[chan], SAMPLES_PER_PERIOD);
        if (n > 0)
        {
            taken = true;
            if (info.state.load() != State_OFF)
            {
                // PlayCallback resets the encoder state under this lock, so a reset cannot fall in
                // the middle of a packet.
                std::lock_guard<std::mutex> guard(m_sendLock);
                if (remote::streamReady(chan))
                {
                    // Two samples share a byte, rounded up: 5 samples would need 3 bytes.
                    u8 packet[(SAMPLES_PER_PERIOD + 1) / 2];
                    u32 bytes = 0;
                    const u32 state = info.state.load();
                    // The first packet is encoded with the flag that begins a stream, later ones
                    // continue from encInfo. If the stream is not ready, the state stays
                    // PLAY_FIRST and the next period tries again.
                    if (state == State_PLAY_FIRST)
                    {
                        info.state.store(State_PLAYING);
                        info.u_MuteState.store(Mute_Unmuted);
                        bytes = remote::encodeSpeakerAdpcm(AudioBuffer[chan], n, packet, info.encInfo, true);
                    }
                    else if (state == State_PLAYING)
                        bytes = remote::encodeSpeakerAdpcm(AudioBuffer[chan], n, packet, info.encInfo, false);
                    // In the remaining states, such as turning on or parked, bytes is still 0 and
                    // nothing is sent.
                    if (bytes)
                        remote::pushSpeakerData(chan, packet, bytes);
                }
            }
        }
        // Checked even in a period without samples, so a speaker whose last sound has ended still
        // gets muted.
        if (info.state.load() == State_PLAYING)
            updateMute(chan);
    }
    // A period without samples leaves the read position where it is, so the
    // speakers lose nothing the mixer has not made yet.
    if (taken)
        ax::remoteAdvance(SAMPLES_PER_PERIOD);
}

void WiiSpeaker::updateMute(s32 chan)
{
    Info& info = _info[chan];
    const u32 mute = info.u_MuteState.load();
    const u32 alive = info.u_UserAlive.load();
    if (mute == Mute_Unmuted && alive == 0)
    {
        // Pending is set before the command goes out, because muteAnswered accepts an answer only
        // in that state. It also keeps the following periods from sending the command again.
        info.u_MuteState.store(Mute_Pending);
        remote::speakerCommand(chan, remote::SpeakerCommand_Mute, &WiiSpeaker::MuteOnCallback, this);
    }
    else if (mute == Mute_Muted && alive > 0)
    {
        info.u_MuteState.store(Mute_Pending);
        remote::speakerCommand(chan, remote::SpeakerCommand_Unmute, &WiiSpeaker::MuteOffCallback, this);
    }
}

// ---------------------------------------------------------------- state machine

bool WiiSpeaker::moveState(Info& info, u32 from, u32 to)
{
    // Changes the state only if it still equals from; otherwise it stays as it is and the result
    // is false.
    return info.state.compare_exchange_strong(from, to);
}

// Gives the speaker object only for a successful answer on a valid channel, and null otherwise, so
// callers need a single test.
WiiSpeaker* WiiSpeaker::succeeded(s32 chan, s32 result, void* context)
{
    WiiSpeaker* self = fromContext(context);
    return self && validChannel(chan) && result == remote::Result_Ok ? self : nullptr;
}

void WiiSpeaker::TurnOn(s32 chan)
{
    // Only a speaker that is off can start, so a second call during the start sends no second
    // command.
    if (!validChannel(chan) || !moveState(_info[chan], State_OFF, State_TURNING_ON))
        return;
    _info[chan].u_MuteState.store(Mute_Unmuted);
    remote::speakerCommand(chan, remote::SpeakerCommand_On, &WiiSpeaker::OnCallback, this);
}

void WiiSpeaker::OnCallback(s32 chan, s32 result, void* context)
{
    WiiSpeaker* self = succeeded(chan, result, context);
    // If the speaker was turned off or parked while the command was under way, the state no longer
    // matches and the chain ends here.
    if (!self || !moveState(self->_info[chan], State_TURNING_ON, State_PLAY_START))
        return;
    self->_info[chan].u_MuteState.store(Mute_Unmuted);
    remote::speakerCommand(chan, remote::SpeakerCommand_Play, &WiiSpeaker::PlayCallback, self);
}

void WiiSpeaker::PlayCallback(s32 chan, s32 result, void* context)
{
    WiiSpeaker* self = succeeded(chan, result, context);
    if (!self)
        return;
    // Update reads the state under the same lock, so it cannot see PLAY_FIRST before the encoder
    // state has been cleared.
    std::lock_guard<std::mutex> guard(self->m_sendLock);
    if (moveState(self->_info[chan], State_PLAY_START, State_PLAY_FIRST))
        self->_info[chan].encInfo = remote::SpeakerCodecState();
}

void WiiSpeaker::TurnOff(s32 chan)
{
    if (!validChannel(chan))
        return;
    Info& info = _info[chan];
    if (info.state.load() == State_OFF)
        return;
    // Set before the command, so that OffCallback finds the state it moves on from, however soon
    // it comes.
    info.state.store(State_TURNING_OFF);
    info.u_MuteState.store(Mute_Unmuted);
    // A remote no longer linked takes no command and sends no callback: its
    // speaker is off already.
    if (remote::speakerCommand(chan, remote::SpeakerCommand_Off, &WiiSpeaker::OffCallback, this) ==
        remote::Result_NoController)
        moveState(info, State_TURNING_OFF, State_OFF);
}

// The result is ignored: any answer to the off command counts as off.
void WiiSpeaker::OffCallback(s32 chan, s32, void* context)
{
    WiiSpeaker* self = fromContext(context);
    if (!self || !validChannel(chan))
        return;
    // A speaker parked for the HOME-button menu stays parked.
    moveState(self->_info[chan], State_TURNING_OFF, State_OFF);
}

bool WiiSpeaker::WaitForShutdown(s32 chan, u32 timeoutMs)
{
    if (!validChannel(chan))
        return true;
    // Polls about once a millisecond until the callback has set the state. With a timeout of 0 the
    // state is looked at once before giving up.
    const os::Tick deadline = os::getRealTime() + os::millisecondsToTicks(timeoutMs);
    while (_info[chan].state.load() != State_OFF)
    {
        if (os::getRealTime() >= deadline)
        {
            QAN_LOG_WARNING("WiiSpeaker: remote %d did not confirm its speaker off within %u ms; given up", chan,
                            timeoutMs);
            // Forced off, so that TurnOn, which starts only from this state, can work again.
            _info[chan].state.store(State_OFF);
            return false;
        }
        os::sleepMilliseconds(1);
    }
    return true;
}

void WiiSpeaker::muteAnswered(s32 chan, s32 result, void* context, u32 muteState)
{
    WiiSpeaker* self = succeeded(chan, result, context);
    // An answer that arrives after the speaker left PLAYING is dropped, since mute is set afresh
    // when it starts again.
    if (!self || self->_info[chan].state.load() != State_PLAYING)
        return;
    u32 expected = Mute_Pending;
    self->_info[chan].u_MuteState.compare_exchange_strong(expected, muteState);
}

void WiiSpeaker::MuteOnCallback(s32 chan, s32 result, void* context) { muteAnswered(chan, result, context, Mute_Muted); }

void WiiSpeaker::MuteOffCallback(s32 chan, s32 result, void* context)
{
    muteAnswered(chan, result, context, Mute_Unmuted);
}

// ---------------------------------------------------------------- connection and menu

void WiiSpeaker::Connect(s32 chan)
{
    if (!validChannel(chan) || _info[chan].state.load() == State_HOME_MENU)
        return;
    // A state left over from an earlier link would make TurnOn refuse, so it is cleared first.
    _info[chan].state.store(State_OFF);
    TurnOn(chan);
    ProcessStart();
}

// A parked speaker keeps its state, as HomeButtonFinish looks for it. The alarm is left running.
void WiiSpeaker::Disconnect(s32 chan)
{
    // The remote is gone: no command could reach it.
    if (validChannel(chan) && _info[chan].state.load() != State_HOME_MENU)
        _info[chan].state.store(State_OFF);
}

void WiiSpeaker::HomeButtonStart()
{
    for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
    {
        Info& info = _info[chan];
        // Speakers already off are not parked, so HomeButtonFinish does not switch them on.
        if (info.state.load() == State_OFF)
            continue;
        // Parked before the off command is sent: OffCallback then finds no TURNING_OFF to move
        // from and leaves the speaker parked.
        info.state.store(State_HOME_MENU);
        info.u_MuteState.store(Mute_Unmuted);
        remote::speakerCommand(chan, remote::SpeakerCommand_Off, &WiiSpeaker::OffCallback, this);
    }
    // By now each speaker is off or parked, which is what ProcessStop requires to cancel the
    // alarm.
    ProcessStop();
}

void WiiSpeaker::HomeButtonFinish()
{
    for (s32 chan = 0; chan < CHANNEL_COUNT; ++chan)
    {
        // Passes through OFF because TurnOn accepts no other state.
        if (moveState(_info[chan], State_HOME_MENU, State_OFF))
            TurnOn(chan);
    }
    // Has to follow the loop, since ProcessStart refuses while any speaker is still parked.
    ProcessStart();
}

// ---------------------------------------------------------------- sound counts

void WiiSpeaker::AddSoundOnWiimoteSpeaker(s32 chan)
{
    if (validChannel(chan))
        _info[chan].u_UserAlive.fetch_add(1);
}

void WiiSpeaker::RemoveSoundFromWiimoteSpeaker(s32 chan)
{
    if (!validChannel(chan))
        return;
    u32 count = _info[chan].u_UserAlive.load();
    // A failed exchange reloads count, so the zero test is repeated on the fresh value. A plain
    // subtraction at 0 would wrap to a huge count and keep the speaker unmuted.
    while (count > 0 && !_info[chan].u_UserAlive.compare_exchange_weak(count, count - 1))
    {
    }
}

} // namespace QAN
