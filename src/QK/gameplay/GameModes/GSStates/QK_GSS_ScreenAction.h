#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

enum EGSS_ScreenAction : u32
{
    EGSS_ScreenAction_Activate = 0,
    EGSS_ScreenAction_Deactivate = 1,
    EGSS_ScreenAction_Unprepare = 2,
};

// Activates, deactivates or unprepares the flow node of the screen.
class QK_GSS_ScreenAction : public QK_GSState
{
public:
    explicit QK_GSS_ScreenAction(EGSS_ScreenAction action) : m_action(action) {}
    String8 getName() const override { return String8("QK_GSS_ScreenAction"); }
    // Failure without a node.
    EGSState_ReturnValue process(f32 dt) override;

    EGSS_ScreenAction m_action;
};

} // namespace QAN
