#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"

namespace QAN
{

// Moves the screen to the status after its current one (a custom status
// counts as its range's own); the change happens as the state terminates, so
// the chain holding it has moved on when the new status starts other chains.
class QK_GSS_GotoNextScreenStatus : public QK_GSState
{
public:
    QK_GSS_GotoNextScreenStatus() = default;
    String8 getName() const override { return String8("QK_GSS_GotoNextScreenStatus"); }
    EGSState_ReturnValue init() override;
    // A preparing screen waits for its resources.
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;

    EGSStatus m_nextStatus = EGSStatus_None;
};

} // namespace QAN
