/*
 * Compares filter settings and blends between them. A blend to or from no filter goes through a
 * related inactive setting of the same type, so mix calls itself with two settings of one type and
 * interpolates their frequency and quality by equal ratios.
 */
#include "AuloEngine/Routing/FilterParams.h"

#include <cmath>

namespace aulo
{

f32 Calcs::exponentialInterpolation(f32 a, f32 b, f32 t)
{
    // Both ends must be non-zero and share a sign. Halfway from 100 to 10000 is 1000, not 5050.
    return a * std::exp(t * std::log(b / a));
}

FilterParams::FilterParams(Type type, f32 frequency, f32 quality) : m_type(type), m_quality(quality)
{
    m_frequency.setValue(frequency);
}

f32 FilterParams::getInactiveFrequencyForFilterType(Type type)
{
    return (type == lowPass || type == bandPass) ? ms_maxFrequency : ms_minFrequency;
}

FilterParams FilterParams::getRelatedInactiveFilterParams() const
{
    FilterParams inactive = *this;
    if (m_type == lowPass || m_type == highPass)
    {
        inactive.setFrequency(getInactiveFrequencyForFilterType(m_type));
        inactive.m_quality = 0.55f;
    }
    else if (m_type == bandPass)
    {
        // A band-pass keeps its frequency and becomes very wide instead.
        inactive.m_quality = 0.01f;
    }
    return inactive;
}

// Orders by type first, then by how much the filter cuts: a low-pass at 500 ranks above one at
// 2000, a high-pass the other way round.
bool FilterParams::operator>(const FilterParams& other) const
{
    if (m_type != other.m_type)
        return m_type > other.m_type;
    switch (m_type)
    {
    case lowPass:
        return m_frequency.getIntValue() < other.m_frequency.getIntValue();
    case highPass:
    case bandPass:
        return m_frequency.getIntValue() > other.m_frequency.getIntValue();
    default:
        return false;
    }
}

bool FilterParams::operator==(const FilterParams& other) const
{
    // Frequencies compare in whole steps, but quality must match exactly.
    return m_type == other.m_type && m_frequency == other.m_frequency && m_quality == other.m_quality;
}

FilterParams FilterParams::mix(const FilterParams& from, const FilterParams& to, f32 t)
{
    if (t <= 0.0f)
        return from;
    if (t >= 1.0f)
        return to;
    if (from.m_type == to.m_type)
    {
        if (from.m_type == off)
            return from;
        FilterParams result = from;
        result.setFrequency(Calcs::exponentialInterpolation(from.getFrequency(), to.getFrequency(), t));
        result.m_quality = Calcs::exponentialInterpolation(from.m_quality, to.m_quality, t);
        return result;
    }
    // Just above 0 the result stays off, and the mirrored case below switches to off from 0.99.
    if (from.m_type == off)
        return t <= 0.01f ? from : mix(to.getRelatedInactiveFilterParams(), to, t);
    if (to.m_type == off)
        return t < 0.99f ? mix(from, from.getRelatedInactiveFilterParams(), t) : to;
    // Two audible types: fade the first out over the first half, the second
    // in over the other.
    if (t < 0.5f)
        return mix(from, from.getRelatedInactiveFilterParams(), 2.0f * t);
    // Stretches the second half to the full range: t = 0.75 gives 0.5.
    return mix(to.getRelatedInactiveFilterParams(), to, 2.0f * (t - 0.5f));
}

} // namespace aulo
