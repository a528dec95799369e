#include "extern/KNT_LIB/Signal_Derivative.h"

namespace KNT_LIB
{

Signal_Derivative::Signal_Derivative(const AbstractSignal* numerator, const AbstractSignal* denominator)
    : m_pNumerator(numerator), m_pDenominator(denominator)
{
}

Signal_Derivative::~Signal_Derivative() = default;

void Signal_Derivative::UpdateSpeciallyForFirstTime()
{
    m_fPreviousNumerator = m_pNumerator->m_fValue;
    m_fPreviousDenominator = m_pDenominator->m_fValue;
}

void Signal_Derivative::Update()
{
    const f32 numerator = m_pNumerator->m_fValue;
    const f32 denominator = m_pDenominator->m_fValue;
    const f32 step = denominator - m_fPreviousDenominator;
    // Raw readings may repeat a progress value. Dividing by a zero step would
    // put an infinity into every average built on this signal, so the value
    // is kept and the step is measured from the last distinct sample.
    if (step == 0.0f)
        return;
    m_fValue = (numerator - m_fPreviousNumerator) / step;
    m_fPreviousNumerator = numerator;
    m_fPreviousDenominator = denominator;
}

} // namespace KNT_LIB
