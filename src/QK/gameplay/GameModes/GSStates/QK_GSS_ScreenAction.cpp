/*
 * Applies one action to the flow node the screen is attached to, within a single process() call
 * and without waiting for its effect.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ScreenAction::process(f32 /*dt*/)
{
    // Read from the current attachment at each call, not stored, so a changed attachment is
    // followed.
    QK_GM_FlowNode* node = m_gameScreen ? m_gameScreen->getCurrentGMAttach().m_flowNode : nullptr;
    if (!node)
        return EGSState_ReturnFailure;
    switch (m_action)
    {
    case EGSS_ScreenAction_Activate: node->activate(1, nullptr); return EGSState_ReturnSuccess;
    case EGSS_ScreenAction_Deactivate: node->activate(0, nullptr); return EGSState_ReturnSuccess;
    case EGSS_ScreenAction_Unprepare: node->unprepare(1); return EGSState_ReturnSuccess;
    }
    return EGSState_ReturnFailure;
}

} // namespace QAN
