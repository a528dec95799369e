#pragma once

#include "core/Types.h"

namespace QAN
{

// A xorshift generator over 96 bits of state, kept in exact 32-bit
// arithmetic so that a seed gives the same draws on every host.
class MarsagliaSeeder
{
public:
    MarsagliaSeeder() { reset(0, 0); }

    // The generator's fixed start, moved by `a` and `b` (wrapping).
    void reset(u32 a, u32 b);
    // One step of the generator; bit 7 of the new state becomes bit 31 of
    // the answer, the rest is the state shifted right by one.
    u32 GetU32();
    // 0 to `max`, both included.
    u32 GetU32(u32 max);

    u32 m_z = 0;
    u32 m_y = 0;
    u32 m_x = 0;
};

} // namespace QAN
