#pragma once

namespace QAN
{

class OSMutex;

// Holds an OS mutex for the lifetime of a scope.
class csAutoLock
{
public:
    explicit csAutoLock(OSMutex& mutex);
    // A null pointer holds nothing, so optional locks need no branch at the call.
    explicit csAutoLock(OSMutex* mutex);
    virtual ~csAutoLock();
    csAutoLock(const csAutoLock&) = delete;
    csAutoLock& operator=(const csAutoLock&) = delete;

    // The mutex held, null when none.
    OSMutex* held() const { return p_tcs; }

private:
    OSMutex* p_tcs;
};

} // namespace QAN
