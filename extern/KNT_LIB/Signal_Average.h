#pragma once

#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

// Running mean of one signal since the last reset.
class Signal_Average final : public AbstractSignal
{
public:
    explicit Signal_Average(const AbstractSignal* input);
    ~Signal_Average() override;

    void ResetParamsOwn() override;
    void Update() override;

private:
    const AbstractSignal* m_pInput;
    f32 m_fSum = 0.0f;
    s32 m_lCount = 0;
};

} // namespace KNT_LIB
