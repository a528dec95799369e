#pragma once

#include "core/Types.h"
#include "platform/os/os.h"

namespace QAN
{

// The OS mutex as the engine's locks use it: recursive (its owner may take it
// again; each lock needs its unlock). Ready from construction and released by
// the destructor, so owners need no separate init or destroy step.
class OSMutex
{
public:
    OSMutex();
    ~OSMutex();
    OSMutex(const OSMutex&) = delete;
    OSMutex& operator=(const OSMutex&) = delete;

    void lock();
    void unlock();
    // True when the mutex was taken (or taken again by its owner).
    bool tryLock();

    // For the condition variables that wait on this mutex.
    os::Mutex& native() { return m_mutex; }

private:
    os::Mutex m_mutex;
};

} // namespace QAN
