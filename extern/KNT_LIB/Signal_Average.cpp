/*
 * Keeps a sum and a count of the input's values and divides them on each update; a reset restarts
 * both.
 */
#include "extern/KNT_LIB/Signal_Average.h"

namespace KNT_LIB
{

Signal_Average::Signal_Average(const AbstractSignal* input) : m_pInput(input) {}

Signal_Average::~Signal_Average() = default;

void Signal_Average::ResetParamsOwn()
{
    m_fSum = 0.0f;
    m_lCount = 0;
}

void Signal_Average::Update()
{
    // Counted first, so the divisor is at least 1.
    ++m_lCount;
    m_fSum += m_pInput->m_fValue;
    m_fValue = m_fSum / static_cast<f32>(m_lCount);
}

} // namespace KNT_LIB
