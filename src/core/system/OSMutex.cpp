/*
 * Forwards locking to the platform layer, tying the native mutex's lifetime to the object's own.
 */
#include "core/system/OSMutex.h"

namespace QAN
{

OSMutex::OSMutex() { os::initMutex(m_mutex); }

OSMutex::~OSMutex() { os::destroyMutex(m_mutex); }

void OSMutex::lock() { os::lockMutex(m_mutex); }

void OSMutex::unlock() { os::unlockMutex(m_mutex); }

bool OSMutex::tryLock() { return os::tryLockMutex(m_mutex); }

} // namespace QAN
