#include "core/math/Rand15.h"

#include <atomic>

namespace QAN
{

namespace
{
// Trees of several owners may draw from worker threads; the step is one
// atomic exchange so no draw is lost or repeated.
std::atomic<u32> s_rand15State{1u};
} // namespace

u32 rand15()
{
    u32 state = s_rand15State.load(std::memory_order_relaxed);
    u32 next = 0;
    do
        next = state * 1103515245u + 12345u;
    while (!s_rand15State.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return (next / 65536u) % 32768u;
}

void rand15Reset()
{
    s_rand15State.store(1u, std::memory_order_relaxed);
}

u32 rand15Index(u32 n)
{
    const f64 r = static_cast<f64>(rand15()) / 32768.0;
    return static_cast<u32>(static_cast<f64>(n) * r);
}

u32 rand15Range(u32 min, u32 max)
{
    const f64 span = static_cast<f64>(max) + 1.0 - static_cast<f64>(min);
    return min + static_cast<u32>(span * static_cast<f64>(rand15()) / 32768.0);
}

} // namespace QAN
