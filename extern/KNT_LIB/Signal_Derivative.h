#pragma once

#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

// Derivative of one signal with respect to another (acceleration per
// progress), from the current and the previous sample.
class Signal_Derivative final : public AbstractSignal
{
public:
    Signal_Derivative(const AbstractSignal* numerator, const AbstractSignal* denominator);
    ~Signal_Derivative() override;

    // The first sample only remembers the inputs: there is no previous one.
    void UpdateSpeciallyForFirstTime() override;
    void Update() override;

private:
    const AbstractSignal* m_pNumerator;
    const AbstractSignal* m_pDenominator;
    f32 m_fPreviousNumerator = 0.0f;
    f32 m_fPreviousDenominator = 0.0f;
};

} // namespace KNT_LIB
