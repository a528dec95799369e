#pragma once

#include "extern/KNT_LIB/AbstractSignal.h"

namespace KNT_LIB
{

// Margin of progress at each end of a move that belongs to no part, and the
// width of one part.
constexpr f32 fPartMargin = 0.01667f;
constexpr f32 fPartWidth(u8 partCount) { return (1.0f - 2.0f * fPartMargin) / static_cast<f32>(partCount); }

// The mean of a signal over part K of PARTS equal windows of progress. The
// measures of one signal share one running average, which each part restarts
// when the move reaches it; the measure then follows the average until the
// move leaves its window, so after the move it holds the part's mean.
template <u8 K, u8 PARTS>
class Measure_ValueInPart final : public AbstractSignal
{
    static_assert(K >= 1 && K <= PARTS);

public:
    Measure_ValueInPart(AbstractSignal* measured, const AbstractSignal* progress);
    ~Measure_ValueInPart() override;

    void ResetParamsOwn() override;
    void UpdateSpeciallyForFirstTime() override;
    void Update() override;

private:
    AbstractSignal* m_pMeasured;
    const AbstractSignal* m_pProgress;
    u8 m_ucPartReached = 0;
    f32 m_fPartStart;
    f32 m_fPartEnd;
};

// Builds the measure of one part (1 to ucPartCount) through the allocation
// hooks; null for another part or when the hook fails.
AbstractSignal* pCreateMeasureValueInPart(u8 part, AbstractSignal* measured, const AbstractSignal* progress);

} // namespace KNT_LIB
