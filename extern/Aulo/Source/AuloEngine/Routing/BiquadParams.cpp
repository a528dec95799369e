/*
 * Designs a second-order filter from type, frequency, quality and gain, and converts the result
 * for the voice. setFilterParams works out raw terms per type and divides them by a0, so the
 * stored set needs no a0 of its own. setBiquadParams then packs the five stored values as 16-bit
 * numbers, and does so whatever the filter type, even after setFilterOff.
 */
#include "AuloEngine/Routing/BiquadParams.h"

#include "platform/ax/ax.h"

#include <cmath>

namespace aulo
{

void BiquadParams::setFilterParams(FilterType type, f32 frequency, f32 quality, f32 decibelGain)
{
    m_filterType = type;
    m_frequency = frequency;
    m_decibelGain = decibelGain;
    // Quality must not be zero. A higher quality means a narrower band: 2 gives a bandwidth of
    // 0.5.
    m_bandwidth = 1.0f / quality;

    // A is the square root of the full amplitude gain: 40 dB gives A = 10, and a peak of A * A =
    // 100.
    const f64 A = std::pow(10.0, static_cast<f64>(decibelGain) / 40.0);
    const f64 w = Calcs::ms_twoTimesPiDouble * static_cast<f64>(frequency) / static_cast<f64>(m_samplingRate);
    const f64 sn = std::sin(w);
    const f64 cs = std::cos(w);
    const f64 alpha = sn * std::sinh(Calcs::ms_log2Double / 2.0 * static_cast<f64>(m_bandwidth) * w / sn);
    const f64 beta = std::sqrt(2.0 * A);

    f64 b0 = 0.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type)
    {
    case LowPass:
        b0 = (1.0 - cs) / 2.0, b1 = 1.0 - cs, b2 = (1.0 - cs) / 2.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        break;
    case HighPass:
        b0 = (1.0 + cs) / 2.0, b1 = -(1.0 + cs), b2 = (1.0 + cs) / 2.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        break;
    case BandPass:
        b0 = alpha, b1 = 0.0, b2 = -alpha;
        a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        break;
    case Notch:
        b0 = 1.0, b1 = -2.0 * cs, b2 = 1.0;
        a0 = 1.0 + alpha, a1 = -2.0 * cs, a2 = 1.0 - alpha;
        break;
    // At 0 dB A is 1, the b and a terms match, and the signal passes unchanged.
    case PeakBandEq:
        b0 = 1.0 + alpha * A, b1 = -2.0 * cs, b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A, a1 = -2.0 * cs, a2 = 1.0 - alpha / A;
        break;
    // Both shelves use beta in place of alpha, so quality has no effect on them.
    case LowShelf:
        b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta * sn);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
        b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta * sn);
        a0 = (A + 1.0) + (A - 1.0) * cs + beta * sn;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
        a2 = (A + 1.0) + (A - 1.0) * cs - beta * sn;
        break;
    case HighShelf:
        b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta * sn);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
        b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta * sn);
        a0 = (A + 1.0) - (A - 1.0) * cs + beta * sn;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
        a2 = (A + 1.0) - (A - 1.0) * cs - beta * sn;
        break;
    default:
        break;
    }
    // At frequency 0, w / sn is 0 / 0 and the types built on alpha get a NaN a0. That fails this
    // test, and the previous coefficients stay.
    if (a0 > 0.0)
    {
        m_B0 = b0 / a0;
        m_B1 = b1 / a0;
        m_B2 = b2 / a0;
        m_A1 = -a1 / a0;
        m_A2 = -a2 / a0;
    }
}

u16 BiquadParams::makeU16OutOfDouble(f64 coefficient)
{
    // 1.0 becomes 16384, and -1.0 becomes -16384 + 65536 = 49152. Values must lie from -2 to just
    // below 2, as 2.0 gives 32768, which reads back as -2.
    f64 v = 16384.0 * coefficient;
    if (v < 0.0)
        v += 65536.0;
    // The masked value is the whole part, so the difference is the fraction: 0.7 gives 11468.8 and
    // ends as 11469.
    if (v - static_cast<f64>(static_cast<s64>(v) & 0xFFFF) > 0.5)
        v += 1.0;
    return static_cast<u16>(static_cast<s64>(v));
}

void BiquadParams::setBiquadParams(ax::Biquad& block) const
{
    block.b0 = static_cast<s16>(makeU16OutOfDouble(m_B0));
    block.b1 = static_cast<s16>(makeU16OutOfDouble(m_B1));
    block.b2 = static_cast<s16>(makeU16OutOfDouble(m_B2));
    block.a1 = static_cast<s16>(makeU16OutOfDouble(m_A1));
    block.a2 = static_cast<s16>(makeU16OutOfDouble(m_A2));
}

} // namespace aulo
