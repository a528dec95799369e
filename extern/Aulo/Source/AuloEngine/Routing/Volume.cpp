/*
 * Converts volumes between decibels, linear gain and the loudness curve. The linear conversions
 * are computed directly and need no object. The curve has no simple inverse, so the constructor
 * samples it into one table and solves it by bisection for the other; lookups then interpolate.
 */
#include "AuloEngine/Routing/Volume.h"

#include "AuloEngine/System/AuloMemory.h"

#include <cmath>

namespace aulo
{

Volume* Volume::ms_singleton = nullptr;

namespace volume_detail
{
// ln(10) / 20: decibels to the natural exponent of a linear gain.
constexpr f32 kDecibelToNeper = static_cast<f32>(0.115129254758358);

// Expects a position of at least 0. From 255 on it returns the last entry, since there is no next
// one to blend with; 127.5 lies halfway between entries 127 and 128.
f32 interpolateTable(const f32* table, f32 position)
{
    const s32 index = static_cast<s32>(position);
    if (index >= static_cast<s32>(Volume::ms_tableSize) - 1)
        return table[Volume::ms_tableSize - 1];
    const f32 frac = position - static_cast<f32>(index);
    return table[index] + (table[index + 1] - table[index]) * frac;
}
} // namespace volume_detail

void Volume::createSingleton()
{
    if (!ms_singleton)
        ms_singleton = AuloHelperNew<Volume>();
}

void Volume::destroySingleton()
{
    AuloHelperDelete(ms_singleton);
    ms_singleton = nullptr;
}

// The end entries are pinned to exact values because the curve itself stops near -98.7 dB.
Volume::Volume()
{
    const u32 last = ms_tableSize - 1;
    m_decibelsFromPsychoLinearArray[0] = -100.0f;
    m_decibelsFromPsychoLinearArray[last] = 0.0f;
    for (u32 i = 1; i < last; ++i)
        m_decibelsFromPsychoLinearArray[i] = getDecibels(static_cast<f32>(i) / static_cast<f32>(last));

    m_psychoLinearFromDecibelsArray[0] = 1.0f;
    m_psychoLinearFromDecibelsArray[last] = 0.0f;
    for (u32 i = 1; i < last; ++i)
    {
        const f32 target = -100.0f * static_cast<f32>(i) / static_cast<f32>(last);
        // The curve rises with x, so halve the interval that holds the target.
        f32 low = 0.0f;
        f32 high = 1.0f;
        // Takes 20 halvings. Targets below the curve's lowest point settle next to 0.
        while (high - low >= 0.000001f)
        {
            const f32 mid = (low + high) * 0.5f;
            if (getDecibels(mid) < target)
                low = mid;
            else
                high = mid;
        }
        m_psychoLinearFromDecibelsArray[i] = (low + high) * 0.5f;
    }
}

// -20 dB gives 0.1; below -99 dB the result is true silence.
f32 Volume::getLinearVolumeFromDecibelVolume(f32 dB)
{
    if (dB < -99.0f)
        return 0.0f;
    return std::exp(volume_detail::kDecibelToNeper * dB);
}

f32 Volume::getDecibelVolumeFromLinearVolume(f32 linear)
{
    // Keeps zero and negative input away from the logarithm.
    if (linear < 0.00001f)
        return -100.0f;
    return std::log(linear) / volume_detail::kDecibelToNeper;
}

f32 Volume::getDecibels(f32 x)
{
    static const f32 cube = static_cast<f32>(1.2 * 1.2 * 1.2);
    const f32 shifted = 0.2f + x;
    return 0.56f / cube - 0.56f / (shifted * shifted * shifted) - 29.0f * (1.0f - x);
}

f32 Volume::getDecibelsFromPsychoLinear(f32 x) const
{
    if (x <= 0.0f)
        return -100.0f;
    if (x >= 1.0f)
        return 0.0f;
    return volume_detail::interpolateTable(m_decibelsFromPsychoLinearArray, 255.0f * x);
}

// This table runs downwards from 0 dB, so -50 dB reads position 127.5.
f32 Volume::getPsychoLinearFromDecibels(f32 dB) const
{
    if (dB <= -100.0f)
        return 0.0f;
    if (dB >= 0.0f)
        return 1.0f;
    return volume_detail::interpolateTable(m_psychoLinearFromDecibelsArray, 255.0f * dB / -100.0f);
}

} // namespace aulo
