/*
 * Computes the interpolation curves and maps an Easing::Type to one of them. Easing::Functor takes
 * the function pointer from the table once, then calls it for each evaluation. The curves keep no
 * state: most scale t to a fraction of d, shape it, then multiply by c and add b. They neither
 * clamp t nor check d, so t belongs within 0 to d and d must not be zero.
 */
#include "engine/animation/Easing.h"

#include <cmath>

namespace QAN
{

namespace
{
// Every constant is the f32 nearest to its value.
constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kHalfPi = 1.57079632679490f;
constexpr f32 kTwoPi = 6.28318530717959f;
constexpr f32 kBack = 1.70158f;
constexpr f32 kBackPlusOne = 2.70158f;
// This is 1.70158 × 1.525. Each plus-one constant must stay exactly one above its base, or the
// Back curves miss their end value.
constexpr f32 kBackInOut = 2.5949095f;
constexpr f32 kBackInOutPlusOne = 3.5949095f;
// 2.75 squared, so that the first arc of BounceOut reaches 1 at t = 1 / 2.75.
constexpr f32 kBounce = 7.5625f;

// Powers, sines and cosines are worked out in double and kept as f32.
f32 power(f32 x, f32 n)
{
    return f32(std::pow(double(x), double(n)));
}
f32 sine(f32 x)
{
    return f32(std::sin(double(x)));
}
f32 cosine(f32 x)
{
    return f32(std::cos(double(x)));
}
} // namespace

namespace EasingFunctions
{

f32 Linear(f32 t, f32 b, f32 c, f32 d)
{
    return c * t / d + b;
}

// Holds the begin value even at t = d, so unlike the other curves it does not arrive at b + c.
f32 Step(f32, f32 b, f32, f32)
{
    return b;
}

f32 QuadIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    return c * power(t, 2) + b;
}

f32 QuadOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    return -c * t * (t - 2.f) + b;
}

f32 QuadInOut(f32 t, f32 b, f32 c, f32 d)
{
    // Time runs from 0 to 2 here, one unit for each half; both halves give c / 2 where they meet.
    t = t / (d / 2.f);
    if (t < 1.f)
        return c / 2.f * power(t, 2) + b;
    t = t - 1.f;
    return -c / 2.f * (t * (t - 2.f) - 1.f) + b;
}

f32 CubicIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    return c * power(t, 3) + b;
}

f32 CubicOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d - 1.f;
    return c * (power(t, 3) + 1.f) + b;
}

f32 CubicInOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / (d / 2.f);
    if (t < 1.f)
        return c / 2.f * power(t, 3) + b;
    t = t - 2.f;
    return c / 2.f * (power(t, 3) + 2.f) + b;
}

f32 QuartIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    return c * power(t, 4) + b;
}

f32 QuartOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d - 1.f;
    // An even power loses the sign of t, hence the negated c: halfway, -(0.0625 - 1) gives 0.9375
    // of the change.
    return -c * (power(t, 4) - 1.f) + b;
}

f32 QuartInOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / (d / 2.f);
    if (t < 1.f)
        return c / 2.f * power(t, 4) + b;
    t = t - 2.f;
    return -c / 2.f * (power(t, 4) - 2.f) + b;
}

f32 QuintIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    return c * power(t, 5) + b;
}

f32 QuintOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d - 1.f;
    return c * (power(t, 5) + 1.f) + b;
}

f32 QuintInOut(f32 t, f32 b, f32 c, f32 d)
{
    t = 2.f * (t / d);
    if (t < 1.f)
        return c / 2.f * power(t, 5) + b;
    t = t - 2.f;
    return c / 2.f * (power(t, 5) + 2.f) + b;
}

// Four arcs of one parabola, split at 1, 2 and 2.5 over 2.75. The later arcs are centred on their
// low points, at 0.75, 0.9375 and 0.984375 of the change, and neighbouring arcs meet at 1. The
// last also ends there: 7.5625 × 0.04545² + 0.984375 = 1.
f32 BounceOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    if (t < 0.36363637f)
        return c * (kBounce * t * t) + b;
    if (t < 0.72727275f)
    {
        t = t - 0.54545456f;
        return c * (kBounce * t * t + 0.75f) + b;
    }
    if (t < 0.90909094f)
    {
        t = t - 0.8181818f;
        return c * (kBounce * t * t + 0.9375f) + b;
    }
    t = t - 0.95454544f;
    return c * (kBounce * t * t + 0.984375f) + b;
}

f32 BounceIn(f32 t, f32 b, f32 c, f32 d)
{
    // BounceOut mirrored in time and value; begin goes in as 0 because b is added after the
    // mirroring.
    return c - BounceOut(d - t, 0.f, c, d) + b;
}

f32 BounceInOut(f32 t, f32 b, f32 c, f32 d)
{
    // Each half plays a whole curve at double speed and half height, and both give c / 2 at the
    // middle.
    if (t < d / 2.f)
        return BounceIn(t * 2.f, 0.f, c, d) * 0.5f + b;
    return BounceOut(t * 2.f - d, 0.f, c, d) * 0.5f + c * 0.5f + b;
}

// The Elastic ends are exact: equal to the bounds, the sine is never worked.
f32 ElasticIn(f32 t, f32 b, f32 c, f32 d)
{
    if (t == 0.f)
        return b;
    t = t / d;
    if (t == 1.f)
        return b + c;
    const f32 p = 0.3f * d;
    // A quarter period of shift puts the sine at -1 when t - 1 reaches 0, so the curve runs into b
    // + c.
    const f32 s = p * 0.25f;
    t = t - 1.f;
    return -(c * power(2.f, 10.f * t)) * sine((t * d - s) * kTwoPi / p) + b;
}

f32 ElasticOut(f32 t, f32 b, f32 c, f32 d)
{
    if (t == 0.f)
        return b;
    t = t / d;
    if (t == 1.f)
        return b + c;
    const f32 p = 0.3f * d;
    const f32 s = p * 0.25f;
    return c * power(2.f, -10.f * t) * sine((t * d - s) * kTwoPi / p) + c + b;
}

f32 ElasticInOut(f32 t, f32 b, f32 c, f32 d)
{
    if (t == 0.f)
        return b;
    t = 2.f * (t / d);
    if (t == 2.f)
        return b + c;
    const f32 p = 1.5f * (0.3f * d);
    const f32 s = p * 0.25f;
    t = t - 1.f;
    // At t = 0, the middle, the sine is -1 and both branches give c / 2.
    if (t < 0.f)
        return -0.5f * (c * power(2.f, 10.f * t) * sine((t * d - s) * kTwoPi / p)) + b;
    return c * power(2.f, -10.f * t) * sine((t * d - s) * kTwoPi / p) * 0.5f + c + b;
}

f32 SineIn(f32 t, f32 b, f32 c, f32 d)
{
    return -c * cosine(t / d * kHalfPi) + c + b;
}

f32 SineOut(f32 t, f32 b, f32 c, f32 d)
{
    return c * sine(t / d * kHalfPi) + b;
}

f32 SineInOut(f32 t, f32 b, f32 c, f32 d)
{
    return -c / 2.f * (cosine(kPi * t / d) - 1.f) + b;
}

f32 BackIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    // The factor is negative while t is below about 0.63, so the value first moves away from the
    // target: at t = 0.5 it is about b - 0.088c.
    return c * power(t, 2) * (kBackPlusOne * t - kBack) + b;
}

f32 BackOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d - 1.f;
    return c * (power(t, 2) * (kBackPlusOne * t + kBack) + 1.f) + b;
}

f32 BackInOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / (d / 2.f);
    if (t < 1.f)
        return c / 2.f * (power(t, 2) * (kBackInOutPlusOne * t - kBackInOut)) + b;
    t = t - 2.f;
    return c / 2.f * (power(t, 2) * (kBackInOutPlusOne * t + kBackInOut) + 2.f) + b;
}

f32 CircIn(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d;
    // With t above 1 the root's argument is negative and the result is NaN. At t = 0.6 the root is
    // 0.8 and the value b + 0.2c.
    return -c * (std::sqrt(1.f - t * t) - 1.f) + b;
}

f32 CircOut(f32 t, f32 b, f32 c, f32 d)
{
    t = t / d - 1.f;
    return c * std::sqrt(1.f - t * t) + b;
}

f32 CircInOut(f32 t, f32 b, f32 c, f32 d)
{
    t = 2.f * (t / d);
    if (t < 1.f)
        return -c / 2.f * (std::sqrt(1.f - t * t) - 1.f) + b;
    t = t - 2.f;
    return c / 2.f * (std::sqrt(1.f - t * t) + 1.f) + b;
}

} // namespace EasingFunctions

namespace
{
// Indexed by Easing::Type.
constexpr Easing::Function s_functions[Easing::Count] = {
        EasingFunctions::Linear,      EasingFunctions::Step,        EasingFunctions::QuadIn,
        EasingFunctions::QuadOut,     EasingFunctions::QuadInOut,   EasingFunctions::CubicIn,
        EasingFunctions::CubicOut,    EasingFunctions::CubicInOut,  EasingFunctions::QuartIn,
        EasingFunctions::QuartOut,    EasingFunctions::QuartInOut,  EasingFunctions::QuintIn,
        EasingFunctions::QuintOut,    EasingFunctions::QuintInOut,  EasingFunctions::BounceIn,
        EasingFunctions::BounceOut,   EasingFunctions::BounceInOut, EasingFunctions::ElasticIn,
        EasingFunctions::ElasticOut,  EasingFunctions::ElasticInOut, EasingFunctions::SineIn,
        EasingFunctions::SineOut,     EasingFunctions::SineInOut,   EasingFunctions::BackIn,
        EasingFunctions::BackOut,     EasingFunctions::BackInOut,   EasingFunctions::CircIn,
        EasingFunctions::CircOut,     EasingFunctions::CircInOut,
};
} // namespace

// sanitize comes before the lookup, so a number of Count or above picks Linear instead of reading
// past the table. The table must keep the enum's order: entry 14 is BounceIn in both.
Easing::Functor::Functor(Type type) : m_function(s_functions[sanitize(type)]) {}

} // namespace QAN
