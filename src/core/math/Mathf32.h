#pragma once

#include "core/Types.h"

// Single-precision scalar helpers. They sit under every vector, matrix and
// curve operation, so they stay inline and use compiler builtins rather than
// pulling <cmath> into every translation unit.

namespace QAN
{

inline constexpr f32 MTH_PI = 3.14159265358979323846f;
inline constexpr f32 MTH_PIBY2 = 1.57079632679489661923f;
inline constexpr f32 MTH_3PIBY2 = 4.71238898038468985769f;
inline constexpr f32 MTH_2PI = 6.28318530717958647692f;
inline constexpr f32 MTH_1BY2PI = 0.15915494309189533577f;
// Largest finite float.
inline constexpr f32 MTH_HUGE = 3.40282346638528859812e+38f;

inline f32 f32_Abs(f32 x)
{
    return __builtin_fabsf(x);
}

inline f32 f32_NAbs(f32 x)
{
    return -__builtin_fabsf(x);
}

// Branch-free select of the original processor: a NaN condition is not >= 0
// and so picks b. The explicit compare keeps that on every host.
inline f32 f32_Sel(f32 c, f32 a, f32 b)
{
    return c >= 0.0f ? a : b;
}

inline f32 f32_Min(f32 a, f32 b)
{
    return f32_Sel(a - b, b, a);
}

inline f32 f32_Max(f32 a, f32 b)
{
    return f32_Sel(a - b, a, b);
}

// hi wins when lo > hi; a NaN x gives lo.
inline f32 f32_Clamp(f32 x, f32 lo, f32 hi)
{
    return f32_Min(hi, f32_Max(x, lo));
}

inline f32 f32_Sign(f32 x)
{
    return f32_Sel(x, 1.0f, -1.0f);
}

inline f32 f32_Inv(f32 x)
{
    return 1.0f / x;
}

namespace MathPrivate
{
#if defined(__SSE__)
typedef float V4sf __attribute__((vector_size(16)));
// The host's reciprocal-square-root estimate instruction (about 12 bits).
inline f32 invSqrtEstimate(f32 x)
{
    const V4sf v = {x, 0.0f, 0.0f, 0.0f};
    return __builtin_ia32_rsqrtss(v)[0];
}
#else
inline f32 invSqrtEstimate(f32 x)
{
    return 1.0f / __builtin_sqrtf(x);
}
#endif
} // namespace MathPrivate

// Estimate refined by exactly one Newton-Raphson step; not correctly rounded.
// 0 gives no finite result.
inline f32 f32_InvSqrt(f32 x)
{
    const f32 e = MathPrivate::invSqrtEstimate(x);
    return 0.5f * e * (3.0f - x * e * e);
}

// 0 gives exactly 0 (the select avoids 0 * infinity).
inline f32 f32_Sqrt(f32 x)
{
    return f32_Sel(f32_NAbs(x), 0.0f, x * f32_InvSqrt(x));
}

inline f32 f32_Lerp(f32 a, f32 b, f32 t)
{
    return a + t * (b - a);
}

// The blend of two values by t, as one multiply-add; t is not clamped.
inline f32 Interpolate(const f32& a, const f32& b, const f32& t)
{
    return __builtin_fmaf(b - a, t, a);
}

inline f32 f32_LerpClamp(f32 a, f32 b, f32 t)
{
    return f32_Lerp(a, b, f32_Min(1.0f, f32_Max(t, 0.0f)));
}

inline f32 f32_Floor(f32 x)
{
    return __builtin_floorf(x);
}

inline f32 f32_Round(f32 x)
{
    return __builtin_floorf(x + 0.5f);
}

// Arc cosine that tolerates inputs pushed slightly out of [-1, 1] by rounding.
f32 f32_ACos(f32 x);

// Remainder in [0, m); results on either edge collapse to 0.
inline f32 f32_Modulo(f32 x, f32 m)
{
    f32 n = __builtin_truncf(x / m);
    if (x < 0.0f)
        n -= 1.0f;
    const f32 r = x - m * n;
    if (r <= 0.0f || r >= m)
        return 0.0f;
    return r;
}

namespace MathPrivate
{
// Brings any angle to [0, 2pi) for ordinary inputs: w = x - 2pi * n with a
// single rounding, as a fused multiply-subtract would give. The product of
// two floats is exact in double, and the double difference rounded to float
// was checked equal to the fused result for every finite float, without
// calling the C library's fmaf on hosts lacking the instruction. The
// truncation stays in float so that huge or NaN angles give garbage rather
// than undefined behaviour.
inline f32 reduceAngle(f32 x)
{
    f32 q = x * MTH_1BY2PI;
    if (q < 0.0f)
        q -= 1.0f;
    const f32 n = __builtin_truncf(q);
    return static_cast<f32>(static_cast<f64>(x) - static_cast<f64>(MTH_2PI) * static_cast<f64>(n));
}

inline f32 sinPolyAccurate(f32 u)
{
    const f32 s = u * u;
    f32 p = -2.39e-8f;
    p = p * s + 2.7526e-6f;
    p = p * s + -0.000198409f;
    p = p * s + 0.008333332f;
    p = p * s + -0.16666667f;
    p = p * s + 1.0f;
    return u * p;
}

inline f32 cosPolyAccurate(f32 u)
{
    const f32 s = u * u;
    f32 p = -2.605e-7f;
    p = p * s + 2.47609e-5f;
    p = p * s + -0.0013888397f;
    p = p * s + 0.04166664f;
    p = p * s + -0.5f;
    p = p * s + 1.0f;
    return p;
}

inline f32 sinPolyFast(f32 u)
{
    const f32 s = u * u;
    return u * ((0.00761f * s + -0.16605f) * s + 1.0f);
}

inline f32 cosPolyFast(f32 u)
{
    const f32 s = u * u;
    return (0.03705f * s + -0.4967f) * s + 1.0f;
}

// Quadrant folding shared by the pair functions: u in [0, pi/2] and the signs
// to apply to S(u) and C(u).
inline f32 foldPair(f32 w, f32& sinSign, f32& cosSign)
{
    if (w <= MTH_PIBY2)
    {
        sinSign = 1.0f;
        cosSign = 1.0f;
        return w;
    }
    if (w <= MTH_PI)
    {
        sinSign = 1.0f;
        cosSign = -1.0f;
        return MTH_PIBY2 - (w - MTH_PIBY2);
    }
    if (w <= MTH_3PIBY2)
    {
        sinSign = -1.0f;
        cosSign = -1.0f;
        return w - MTH_PI;
    }
    sinSign = -1.0f;
    cosSign = 1.0f;
    return MTH_PIBY2 - (w - MTH_3PIBY2);
}

// The scalar functions split at pi first, so exactly 3pi/2 lands in the last
// quadrant (unlike the pair functions).
inline f32 foldScalar(f32 w, f32& sinSign, f32& cosSign)
{
    if (w <= MTH_PI)
    {
        sinSign = 1.0f;
        if (w <= MTH_PIBY2)
        {
            cosSign = 1.0f;
            return w;
        }
        cosSign = -1.0f;
        return MTH_PIBY2 - (w - MTH_PIBY2);
    }
    sinSign = -1.0f;
    if (w < MTH_3PIBY2)
    {
        cosSign = -1.0f;
        return w - MTH_PI;
    }
    cosSign = 1.0f;
    return MTH_PIBY2 - (w - MTH_3PIBY2);
}
} // namespace MathPrivate

inline f32 f32_Sin(f32 x)
{
    f32 sinSign, cosSign;
    const f32 u = MathPrivate::foldScalar(MathPrivate::reduceAngle(x), sinSign, cosSign);
    return MathPrivate::sinPolyAccurate(u) * sinSign;
}

inline f32 f32_Cos(f32 x)
{
    f32 sinSign, cosSign;
    const f32 u = MathPrivate::foldScalar(MathPrivate::reduceAngle(x), sinSign, cosSign);
    return MathPrivate::cosPolyAccurate(u) * cosSign;
}

// Cosine and sine of any angle from one reduction; accurate polynomials.
inline void CosSin_0_2pi_a(f32 angle, f32* cosOut, f32* sinOut)
{
    f32 sinSign, cosSign;
    const f32 u = MathPrivate::foldPair(MathPrivate::reduceAngle(angle), sinSign, cosSign);
    *cosOut = MathPrivate::cosPolyAccurate(u) * cosSign;
    *sinOut = MathPrivate::sinPolyAccurate(u) * sinSign;
}

// Same with the short polynomials (sine within 1.7e-4, cosine within 1.2e-3):
// for visuals only.
inline void CosSin_0_2pi_f(f32 angle, f32* cosOut, f32* sinOut)
{
    f32 sinSign, cosSign;
    const f32 u = MathPrivate::foldPair(MathPrivate::reduceAngle(angle), sinSign, cosSign);
    *cosOut = MathPrivate::cosPolyFast(u) * cosSign;
    *sinOut = MathPrivate::sinPolyFast(u) * sinSign;
}

} // namespace QAN
