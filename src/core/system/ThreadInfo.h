#pragma once

#include "core/Types.h"

namespace QAN
{

class ThreadLocalStorage;

// The calling thread's engine index, kept in two thread-local slots: the index
// and a marker that makes it valid. A thread whose marker is not set (a host
// thread the engine did not start, a row without TLS, a finished thread)
// reports -1.
class ThreadInfo
{
public:
    static constexpr u32 VALID_MARKER = 0xDF567129u;

    // Records `index` as the calling thread's engine index (valid marker set).
    static void registerThreadEngineIndex(s32 index);
    // Clears the calling thread's index and marker (it then reports -1).
    static void unregisterThreadEngineIndex();
    // The calling thread's row of the thread table, 0 for the main thread,
    // -1 for threads the engine did not start or that do not use TLS.
    static s32 getThreadEngineIndex();

    static ThreadLocalStorage m_threadEngineIndex;
    static ThreadLocalStorage m_threadEngineIndexValid;
};

} // namespace QAN
