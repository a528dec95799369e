#pragma once

#include "vexo/Facade.h"

namespace vexo
{

// Counts the commands handed to decoder threads for a client that waits
// for them at fixed points (see Facade::SetWorkTracker).
class Work
{
public:
    static WorkTracker* m_tracker;

    static void Queued(uint32_t count = 1)
    {
        if (WorkTracker* tracker = m_tracker)
            tracker->OnWorkQueued(count);
    }
    static void Done(uint32_t count = 1)
    {
        if (WorkTracker* tracker = m_tracker)
            tracker->OnWorkDone(count);
    }
};

} // namespace vexo
