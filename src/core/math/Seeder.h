#pragma once

#include "core/Types.h"

namespace QAN
{

// State of a small per-object pseudo-random generator: a linear congruential
// step over 32 bits. Cheap, reproducible from its seed, and not meant for
// anything that must be hard to predict.
struct Seeder
{
    Seeder() = default;
    explicit Seeder(u32 seed) : m_seed(seed), m_value(seed) {}

    // The next value, which also becomes the state.
    u32 GetU32()
    {
        m_value = m_value * 1664525u + 1013904223u;
        return m_value;
    }

    u32 m_seed = 0;
    u32 m_value = 0;
};

} // namespace QAN
