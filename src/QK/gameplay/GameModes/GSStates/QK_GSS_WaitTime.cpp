/*
 * Measures the wait as the difference between two clock readings instead of summing dt, so init
 * must run before process to set the start.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitTime.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"

namespace QAN
{

namespace
{
f64 consoleTime()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}
} // namespace

EGSState_ReturnValue QK_GSS_WaitTime::init()
{
    m_startTime = consoleTime();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_WaitTime::process(f32 /*dt*/)
{
    const f64 elapsed = consoleTime() - m_startTime;
    if (elapsed >= f64(m_timeToWait))
        return EGSState_ReturnSuccess;
    // With a wait of 10 and a skip time of 3, a press at 2 is ignored and one at 4 ends the wait.
    if (m_skipable && elapsed >= f64(m_timeToSkip) && QK_GSState::anyPadJustPressed(0xFFFFFFFFu))
        return EGSState_ReturnSuccess;
    return EGSState_ReturnRunning;
}

} // namespace QAN
