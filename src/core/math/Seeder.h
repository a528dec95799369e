#pragma once

#include "core/Types.h"

#include <cstring>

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

    // A float in [0, 1): the top 23 bits of the next value as the mantissa
    // of a float in [1, 2), less 1.
    f32 GetFloat()
    {
        const u32 bits = 0x3F800000u | (GetU32() >> 9);
        f32 value;
        std::memcpy(&value, &bits, sizeof value);
        return value - 1.0f;
    }
    f32 GetFloat(f32 min, f32 max) { return min + (max - min) * GetFloat(); }

    // The engine's shared generator, seeded on first use from the console
    // clock, so runs on a fixed-step clock repeat.
    static Seeder& getSharedSeeder();

    u32 m_seed = 0;
    u32 m_value = 0;
};

} // namespace QAN
