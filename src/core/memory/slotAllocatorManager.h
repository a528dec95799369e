#pragma once

#include "core/Types.h"
#include "platform/os/os.h"

namespace QAN
{

class slotAllocator;

// Owner of the engine's slot allocators (fixed-size object pools) and of the
// mutex they share. Nothing in the foundation creates one; the application
// framework's teardown releases whichever exists.
class slotAllocatorManager
{
public:
    // Makes the manager (when none exists) and answers it.
    static slotAllocatorManager* create();
    // Releases the existing manager, if any, and clears m_this.
    static void destroy();

    slotAllocatorManager();
    ~slotAllocatorManager();
    slotAllocatorManager(const slotAllocatorManager&) = delete;
    slotAllocatorManager& operator=(const slotAllocatorManager&) = delete;

    static slotAllocatorManager* m_this;

    // The two lists of slot allocators (heads of intrusive lists); the
    // allocators belong to their users, the lists only know them.
    slotAllocator* m_lists[2] = {};
    os::Mutex m_slotMutex{};
};

} // namespace QAN
