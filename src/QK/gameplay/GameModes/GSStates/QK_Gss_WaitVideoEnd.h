#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// Waits for the end of the screen's video, which the engine announces to the
// screen's module; skippable from pad 0 after a time.
class QK_Gss_WaitVideoEnd : public QK_GSState
{
public:
    QK_Gss_WaitVideoEnd() = default;
    String8 getName() const override { return String8("QK_Gss_WaitVideoEnd"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    int m_videoEnded = 0;
    int m_skipable = 1;
    f32 m_timeToSkip = 0.0f;
    f32 m_timeElapsed = 0.0f;
};

} // namespace QAN
