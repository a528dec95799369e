/*
 * Keeps a signal's mean over one window of a move's progress, and picks the class for a part
 * number known only at run time. Measures of one signal share its running average, so they must be
 * updated after it and in rising part order.
 */
#include "extern/KNT_LIB/Measure_ValueInPart.h"

#include "extern/KNT_LIB/KNT_Memory.h"

namespace KNT_LIB
{

template <u8 K, u8 PARTS>
Measure_ValueInPart<K, PARTS>::Measure_ValueInPart(AbstractSignal* measured, const AbstractSignal* progress)
    : m_pMeasured(measured), m_pProgress(progress)
{
    const f32 width = fPartWidth(PARTS);
    // With ten parts the width is 0.096666: part 1 runs from 0.01667 to 0.113336 and part 10 ends
    // at 0.98333.
    m_fPartStart = fPartMargin + static_cast<f32>(K - 1) * width;
    m_fPartEnd = m_fPartStart + width;
}

template <u8 K, u8 PARTS>
Measure_ValueInPart<K, PARTS>::~Measure_ValueInPart() = default;

template <u8 K, u8 PARTS>
void Measure_ValueInPart<K, PARTS>::ResetParamsOwn()
{
    m_ucPartReached = 0;
}

// Runs in place of Update on a move's first sample when an input has no normal first value; that
// sample neither sets the value nor marks the part as reached.
template <u8 K, u8 PARTS>
void Measure_ValueInPart<K, PARTS>::UpdateSpeciallyForFirstTime()
{
}

template <u8 K, u8 PARTS>
void Measure_ValueInPart<K, PARTS>::Update()
{
    const f32 progress = m_pProgress->m_fValue;
    // Both ends belong to the part; a progress that compares false with
    // both (not a number) belongs to none.
    if (!(progress >= m_fPartStart && progress <= m_fPartEnd))
        return;
    if (!m_ucPartReached)
    {
        // The average ran over the earlier parts: restart it from this sample.
        m_ucPartReached = 1;
        // A progress on a shared edge lies in two parts: the earlier one has already read the
        // average when the later one restarts it here.
        m_pMeasured->Reset();
        m_pMeasured->Update();
    }
    m_fValue = m_pMeasured->m_fValue;
}

namespace
{
template <u8 K>
AbstractSignal* pCreateMeasurePart(AbstractSignal* measured, const AbstractSignal* progress)
{
    return pNewWithHooks<Measure_ValueInPart<K, ucPartCount>>(measured, progress);
}
} // namespace

AbstractSignal* pCreateMeasureValueInPart(u8 part, AbstractSignal* measured, const AbstractSignal* progress)
{
    switch (part)
    {
    case 1: return pCreateMeasurePart<1>(measured, progress);
    case 2: return pCreateMeasurePart<2>(measured, progress);
    case 3: return pCreateMeasurePart<3>(measured, progress);
    case 4: return pCreateMeasurePart<4>(measured, progress);
    case 5: return pCreateMeasurePart<5>(measured, progress);
    case 6: return pCreateMeasurePart<6>(measured, progress);
    case 7: return pCreateMeasurePart<7>(measured, progress);
    case 8: return pCreateMeasurePart<8>(measured, progress);
    case 9: return pCreateMeasurePart<9>(measured, progress);
    case 10: return pCreateMeasurePart<10>(measured, progress);
    default: return nullptr;
    }
}

} // namespace KNT_LIB
