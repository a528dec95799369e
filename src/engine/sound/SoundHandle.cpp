/*
 * Issues handles from one shared counter, returning the current value before stepping it and
 * wrapping to 1 past LastHandle.
 */
#include "engine/sound/SoundHandle.h"

namespace QAN
{

namespace
{
u32 s_soundHandleNext = 1;
} // namespace

SoundHandle SoundHandle::getNextAvailableHandle()
{
    const SoundHandle handle(s_soundHandleNext);
    ++s_soundHandleNext;
    if (s_soundHandleNext > LastHandle)
        s_soundHandleNext = 1;
    return handle;
}

void SoundHandle::setNextHandleForTests(u32 next) { s_soundHandleNext = (next == 0 || next > LastHandle) ? 1 : next; }

} // namespace QAN
