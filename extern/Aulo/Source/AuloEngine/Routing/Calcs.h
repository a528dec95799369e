#pragma once

// Small numeric helpers shared by the routing and filter code.

#include "core/Types.h"

namespace aulo
{

struct Calcs
{
    // The filter design was tuned with this truncated value of 2 pi; the
    // full-precision constant would shift every coefficient slightly.
    static constexpr f64 ms_twoTimesPiDouble = 6.283185307179;
    static constexpr f64 ms_log2Double = 0.69314718055994530942;

    template <typename T>
    static T clamp(T value, T low, T high)
    {
        return value < low ? low : (value > high ? high : value);
    }
    template <typename T>
    static T getMin(T a, T b)
    {
        return b < a ? b : a;
    }
    // Whole part of x, saturated to the s32 range, NaN as the lowest value:
    // cooked floats may hold anything, and a cast out of range is undefined.
    static s32 saturateToS32(f32 x)
    {
        // The largest float below 2^31; -2^31 is exact.
        constexpr f32 highest = 2147483520.0f;
        constexpr f32 lowest = -2147483648.0f;
        if (!(x >= lowest))
            return static_cast<s32>(lowest);
        return x > highest ? static_cast<s32>(highest) : static_cast<s32>(x);
    }
    // Moves from a to b by equal ratios: the natural path for frequencies.
    static f32 exponentialInterpolation(f32 a, f32 b, f32 t);
};

// A float kept as a whole number of steps of 1 / multiplier, so that tiny
// changes below one step do not count as changes.
class FloatIntValue
{
public:
    FloatIntValue(f32 minValue, f32 maxValue, f32 multiplier, f32 initial)
        : m_multiplier(multiplier), m_intValue(toSteps(initial)), m_intMax(toSteps(maxValue)),
          m_intMin(toSteps(minValue))
    {
    }
    void setValue(f32 x) { m_intValue = Calcs::clamp(toSteps(x), m_intMin, m_intMax); }
    f32 getValue() const { return static_cast<f32>(m_intValue) / m_multiplier; }
    s32 getIntValue() const { return m_intValue; }
    bool operator!=(f32 x) const { return toSteps(x) != m_intValue; }
    bool operator==(const FloatIntValue& other) const { return m_intValue == other.m_intValue; }
    bool operator!=(const FloatIntValue& other) const { return m_intValue != other.m_intValue; }

private:
    s32 toSteps(f32 x) const { return Calcs::saturateToS32(x * m_multiplier); }

    f32 m_multiplier;
    s32 m_intValue;
    s32 m_intMax;
    s32 m_intMin;
};

struct Flags
{
    u32 m_flags = 0;
    u32 getFlag(u32 mask) const { return m_flags & mask; }
    void setFlag(u32 mask) { m_flags |= mask; }
    void clear() { m_flags = 0; }
};

} // namespace aulo
