#include "engine/karaoke/SmoothSignalSynthesizer.h"

#include "engine/karaoke/SignalAnalysis.h"

#include <cmath>

namespace KaraokeScoring
{

SmoothSignalSynthesizer::SmoothSignalSynthesizer(s32 meanWindowWidth, f32 variationThreshold)
    : m_meanWindowWidth(meanWindowWidth)
    , m_variationThreshold(variationThreshold)
    , m_containedValues(meanWindowWidth)
{
}

void SmoothSignalSynthesizer::reset()
{
    m_variation = 0.0f;
    m_sum = 0.0f;
    m_mean = 0.0f;
    m_smoothZoneLength = 0;
    m_highVariationZone = 0;
    m_containedValues.clear();
    m_inputsProcessed = 0;
    m_onHighVariationZone = 0;
    m_smoothZonesEncountered = 0;
}

f32 SmoothSignalSynthesizer::process(f32 x)
{
    const s32 w = m_meanWindowWidth;
    SimpleQueue& ring = m_containedValues;
    // A ring that could not be made never fills: nothing to smooth with.
    if (w <= 0 || ring.m_allocatedSize == 0)
        return 0.0f;

    if (ring.size() < w)
    {
        ring.push(x);
        m_sum += x;
        m_inputsProcessed += 1;
        m_mean = m_sum / static_cast<f32>(m_inputsProcessed);
        return 0.0f;
    }

    const f32 last = ring.newest();
    ring.pop();
    ring.push(x);
    m_inputsProcessed += 1;
    m_variation = SignalAnalysis::PitchDifferenceInSemitones(x, last);
    const bool jump = std::fabs(m_variation) > m_variationThreshold;

    if (m_onHighVariationZone)
    {
        if (jump)
        {
            m_smoothZoneLength = 0;
            m_highVariationZone += 1;
            return 0.0f;
        }
        m_smoothZoneLength += 1;
        if (m_smoothZoneLength < w)
            return 0.0f;
        // W calm steps: the ring holds only values of the new stretch.
        m_onHighVariationZone = 0;
        m_highVariationZone = 0;
        m_smoothZonesEncountered += 1;
        f32 sum = 0.0f;
        for (s32 i = 0; i < ring.size(); ++i)
            sum += ring.at(i);
        m_mean = sum / static_cast<f32>(w);
        return m_mean;
    }

    if (jump)
    {
        // One jump may be a glitch; the second in a row starts a zone.
        m_highVariationZone += 1;
        if (m_highVariationZone > 1)
        {
            m_onHighVariationZone = 1;
            m_smoothZoneLength = 0;
        }
        return m_mean;
    }

    // Unvoiced windows (pitch 0) do not pull the mean down.
    f32 sum = 0.0f;
    s32 voiced = 0;
    for (s32 i = 0; i < ring.size(); ++i)
    {
        const f32 v = ring.at(i);
        if (v > 0.0f)
        {
            sum += v;
            ++voiced;
        }
    }
    m_mean = voiced > 0 ? sum / static_cast<f32>(voiced) : 0.0f;
    m_smoothZoneLength += 1;
    if (m_smoothZoneLength == w)
        m_smoothZonesEncountered += 1;
    m_highVariationZone = 0;
    return m_mean;
}

} // namespace KaraokeScoring
