#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Waits a time on the system adapter's clock (seconds); when skippable, any
// button a pad has just pressed ends it once the skip time has passed.
class QK_GSS_WaitTime : public QK_GSState
{
public:
    explicit QK_GSS_WaitTime(f32 timeToWait) : m_timeToWait(timeToWait) {}
    String8 getName() const override { return String8("QK_GSS_WaitTime"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    int m_skipable = 0;
    f32 m_timeToSkip = 0.0f;
    f32 m_timeToWait;
    f64 m_startTime = 0.0;
};

} // namespace QAN
