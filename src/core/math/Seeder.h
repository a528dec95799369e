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

    // A float in [0, 1) from the top 24 bits of the next value.
    f32 GetFloat() { return f32(GetU32() >> 8) * (1.0f / 16777216.0f); }

    // The engine's shared generator, seeded on first use from the console
    // clock, so runs on a fixed-step clock repeat.
    static Seeder& getSharedSeeder();

    u32 m_seed = 0;
    u32 m_value = 0;
};

} // namespace QAN
