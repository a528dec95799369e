#include "engine/vexo/VexoPlayer.h"

#include "engine/vexo/VexoClock.h"

namespace QAN
{

VexoPlayer::VexoPlayer() = default;

VexoPlayer::~VexoPlayer() = default;

void VexoPlayer::init(VexoClock* clock, const VexoPlayerParam& param)
{
    m_clock = clock;
    m_param = param;
    m_error = false;
}

void VexoPlayer::prepare(f64 clipStart, f64 clipDuration)
{
    m_clipStart = clipStart;
    m_clipDuration = clipDuration;
    m_seekPending = false;
    m_error = m_param.m_videoPath.isEmpty() && m_param.m_videoURL.isEmpty();
    m_state = State_Preparing;
}

bool VexoPlayer::isReady() const
{
    if (m_error || m_seekPending)
        return false;
    return m_state == State_Ready || m_state == State_Playing || m_state == State_Stopped;
}

void VexoPlayer::start()
{
    if (m_state != State_Ready && m_state != State_Stopped)
        return;
    if (m_clock)
        m_clock->start();
    m_state = State_Playing;
}

void VexoPlayer::stop()
{
    if (m_state != State_Playing)
        return;
    if (m_clock)
        m_clock->stop();
    m_state = State_Stopped;
}

void VexoPlayer::seek(f64 value)
{
    if (m_state == State_Idle || m_state == State_Discarding)
        return;
    if (m_clock)
    {
        m_clock->reset(static_cast<f32>(value));
        m_seekTime = m_clock->getTime();
    }
    m_seekPending = true;
}

void VexoPlayer::discard()
{
    if (m_state == State_Idle)
        return;
    m_seekPending = false;
    m_state = State_Discarding;
}

void VexoPlayer::update(f64 value)
{
    if (m_clock)
        m_clock->update(static_cast<f32>(value));
    if (m_state == State_Preparing && !m_error)
        m_state = State_Ready;
    else if (m_state == State_Discarding)
        m_state = State_Idle;
    m_seekPending = false;
}

} // namespace QAN
