/*
 * Holds the screen's entry back until its hud connection reports ready; without a screen it keeps
 * waiting.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_EnterDefault.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_Editor_EnterDefault::process(f32)
{
    return m_gameScreen && m_gameScreen->isConnectionReady("hud", 0) ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

} // namespace QAN
