#pragma once

#include "core/Types.h"
#include "core/system/OSMutex.h"
#include "platform/os/os.h"

namespace QAN
{

// Hands work between threads: producers set, consumers wait. A manual-reset
// event stays signalled until reset; an auto-reset one lets exactly one wait
// through per set (every waiter wakes, the first clears the flag, the others
// wait again).
class QAN_THREAD_EVENT
{
public:
    QAN_THREAD_EVENT();
    ~QAN_THREAD_EVENT();
    QAN_THREAD_EVENT(const QAN_THREAD_EVENT&) = delete;
    QAN_THREAD_EVENT& operator=(const QAN_THREAD_EVENT&) = delete;

    // Not signalled afterwards. The name only helps a debugger: it is not kept.
    void init(const char* name, bbool autoReset);
    void set();
    void reset();
    // Blocks until signalled.
    void wait();
    // The same, giving up after `milliseconds`: false on time-out (an auto-reset
    // event stays as it was then).
    bool waitTimeout(u32 milliseconds);
    bool isSignaled();

    OSMutex m_mutex;
    os::Cond m_cond;
    bbool m_signaled = 0;
    bbool m_autoreset = 0;
};

} // namespace QAN
