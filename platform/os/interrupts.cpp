#include "platform/os/os.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace os
{

namespace
{
std::recursive_mutex& interruptLock()
{
    static std::recursive_mutex lock;
    return lock;
}
thread_local u32 t_interruptDepth = 0;
} // namespace

bool disableInterrupts()
{
    interruptLock().lock();
    return t_interruptDepth++ == 0;
}

void restoreInterrupts(bool)
{
    // Tolerates a restore without its disable: the lock is never released by
    // a thread that does not hold it.
    if (t_interruptDepth == 0)
        return;
    --t_interruptDepth;
    interruptLock().unlock();
}

u32 suspendInterruptsOff()
{
    const u32 depth = t_interruptDepth;
    for (u32 i = 0; i < depth; ++i)
        interruptLock().unlock();
    t_interruptDepth = 0;
    return depth;
}

void resumeInterruptsOff(u32 depth)
{
    for (u32 i = 0; i < depth; ++i)
        interruptLock().lock();
    t_interruptDepth = depth;
}

void panic(const char* source, const char* message)
{
    std::fprintf(stderr, "panic in %s: %s\n", source != nullptr ? source : "?", message != nullptr ? message : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace os
