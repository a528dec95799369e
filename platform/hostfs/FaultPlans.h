#pragma once

#include "core/Types.h"

#include <mutex>

namespace hostfs
{

// Failures a test asks a stand-in to inject: each point answers its result
// for its next `count` calls. It keeps its own lock, so a point can be taken
// on any thread whether or not the stand-in's lock is held.
template <int Points>
class FaultPlans
{
public:
    // Out-of-range points are ignored.
    void set(int point, u32 count, s32 result)
    {
        if (point < 0 || point >= Points)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_plans[point].count = count;
        m_plans[point].result = result;
    }

    // True, with the injected result, when the point fires on this call.
    bool take(int point, s32& result)
    {
        if (point < 0 || point >= Points)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        Plan& plan = m_plans[point];
        if (plan.count == 0)
            return false;
        --plan.count;
        result = plan.result;
        return true;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Plan& plan : m_plans)
            plan = Plan();
    }

private:
    struct Plan
    {
        u32 count = 0;
        s32 result = 0;
    };
    std::mutex m_mutex;
    Plan m_plans[Points];
};

} // namespace hostfs
