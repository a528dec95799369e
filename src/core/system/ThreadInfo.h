#pragma once

#include "core/Types.h"

namespace QAN
{

// The calling thread's engine index, kept in two thread-local slots.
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
};

} // namespace QAN
