#include "core/system/ThreadInfo.h"

#include "core/system/ThreadLocalStorage.h"

namespace QAN
{

// Constant-initialised without a slot, so that a static initialiser of another
// file that asks for the index before this file's initialiser has run finds a
// valid (empty) object; the slots are taken on first use at the latest.
constinit ThreadLocalStorage ThreadInfo::m_threadEngineIndex{ThreadLocalStorage::Deferred{}};
constinit ThreadLocalStorage ThreadInfo::m_threadEngineIndexValid{ThreadLocalStorage::Deferred{}};

namespace
{
void takeSlots()
{
    static const bool taken = [] {
        ThreadInfo::m_threadEngineIndex.take();
        ThreadInfo::m_threadEngineIndexValid.take();
        return true;
    }();
    (void)taken;
}

// Takes the slots before main, as the rest of start-up expects.
const bool s_slotsTakenAtStart = (takeSlots(), true);
} // namespace

void ThreadInfo::registerThreadEngineIndex(s32 index)
{
    takeSlots();
    m_threadEngineIndex.setValue(static_cast<u32>(index));
    m_threadEngineIndexValid.setValue(VALID_MARKER);
}

void ThreadInfo::unregisterThreadEngineIndex()
{
    takeSlots();
    m_threadEngineIndex.setValue(static_cast<u32>(-1));
    m_threadEngineIndexValid.setValue(0);
}

s32 ThreadInfo::getThreadEngineIndex()
{
    takeSlots();
    if (m_threadEngineIndexValid.getValue() != VALID_MARKER)
        return -1;
    return static_cast<s32>(m_threadEngineIndex.getValue());
}

} // namespace QAN
