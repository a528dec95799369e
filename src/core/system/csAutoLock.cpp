/*
 * Locks an OSMutex on construction and unlocks it on destruction, skipping both when given a null
 * pointer.
 */
#include "core/system/csAutoLock.h"

#include "core/system/OSMutex.h"

namespace QAN
{

csAutoLock::csAutoLock(OSMutex& mutex)
    : p_tcs(&mutex)
{
    p_tcs->lock();
}

csAutoLock::csAutoLock(OSMutex* mutex)
    : p_tcs(mutex)
{
    if (p_tcs)
        p_tcs->lock();
}

csAutoLock::~csAutoLock()
{
    if (p_tcs)
        p_tcs->unlock();
}

} // namespace QAN
