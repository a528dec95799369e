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

    // Back to the seed: the same draws again.
    void Reset() { m_value = m_seed; }

    // The next value, which also becomes the state.
    u32 GetU32()
    {
        m_value = m_value * 1664525u + 1013904223u;
        return m_value;
    }

    // The next value modulo max + 1, a number in [0, max]. The whole 32-bit
    // range takes the value itself (max + 1 would be 0).
    u32 GetU32(u32 max)
    {
        const u32 value = GetU32();
        return max == 0xFFFFFFFFu ? value : value % (max + 1u);
    }
    // A number in [min, max], both included; min, without a draw, when the
    // two are equal. max must not be below min.
    u32 GetU32(u32 min, u32 max) { return min == max ? min : min + GetU32(max - min); }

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

    // min + (max - min) * v / 32768 with v the next value of the process's
    // 15-bit generator, not of any instance: in [min, max) when max > min,
    // min when they are equal. The host C library's rand() is not used: its
    // range is not 15 bits everywhere, which would overshoot max.
    static u32 GetUnseededU32(u32 min, u32 max);

    // The engine's shared generator, seeded on first use with the system
    // adapter's whole seconds (0 before there is one), so runs on a
    // fixed-step clock repeat.
    static Seeder& getSharedSeeder();

    u32 m_seed = 0;
    u32 m_value = 0;
};

} // namespace QAN
