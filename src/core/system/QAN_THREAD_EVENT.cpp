#include "core/system/QAN_THREAD_EVENT.h"

#include "core/system/csAutoLock.h"

namespace QAN
{

// The condition is ready from construction: an event waited on before init is
// then a plain manual-reset event instead of undefined behaviour.
QAN_THREAD_EVENT::QAN_THREAD_EVENT() { os::initCond(m_cond); }

QAN_THREAD_EVENT::~QAN_THREAD_EVENT() { os::destroyCond(m_cond); }

void QAN_THREAD_EVENT::init(const char* /*name*/, bbool autoReset)
{
    csAutoLock lock(m_mutex);
    m_signaled = 0;
    m_autoreset = autoReset ? 1 : 0;
}

void QAN_THREAD_EVENT::set()
{
    csAutoLock lock(m_mutex);
    m_signaled = 1;
    os::signalCond(m_cond);
}

void QAN_THREAD_EVENT::reset()
{
    csAutoLock lock(m_mutex);
    m_signaled = 0;
}

void QAN_THREAD_EVENT::wait()
{
    csAutoLock lock(m_mutex);
    while (!m_signaled)
        os::waitCond(m_cond, m_mutex.native());
    if (m_autoreset)
        m_signaled = 0;
}

bool QAN_THREAD_EVENT::waitTimeout(u32 milliseconds)
{
    // A deadline, not a per-wait time-out: wakes that find the flag already
    // taken by another waiter must not extend the total wait. Real time: a
    // fixed-step game clock stands still while this thread waits.
    const os::Tick deadline = os::getRealTime() + os::millisecondsToTicks(milliseconds);
    csAutoLock lock(m_mutex);
    while (!m_signaled)
    {
        const os::Tick left = deadline - os::getRealTime();
        if (left <= 0)
            return false;
        os::waitCondTimeout(m_cond, m_mutex.native(), left);
    }
    if (m_autoreset)
        m_signaled = 0;
    return true;
}

bool QAN_THREAD_EVENT::isSignaled()
{
    csAutoLock lock(m_mutex);
    return m_signaled != 0;
}

} // namespace QAN
