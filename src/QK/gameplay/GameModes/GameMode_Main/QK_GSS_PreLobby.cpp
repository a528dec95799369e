#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_PreLobby.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_PreLobby::init()
{
    if (m_gameScreen)
    {
        m_gameScreen->setChainStartingStatus("Leave", EGSStatus_Leave, 1);
        m_gameScreen->setChainStartingStatus("LeaveLobby", EGSStatus_None, 0);
    }
    return QK_GSS_PopupPageHandler::init();
}

void QK_GSS_PreLobby::processConnection(const String8& name, bool isBack)
{
    const bool wasValidated = m_connectionValidated;
    QK_GSS_PopupPageHandler::processConnection(name, isBack);
    // Only the connection this call validated chooses the way out: a later
    // "next" cannot turn a leave already under way into the lobby's.
    if (wasValidated || !m_connectionValidated || isBack || name != "next" || !m_gameScreen)
        return;
    m_gameScreen->setChainStartingStatus("LeaveLobby", EGSStatus_Leave, 1);
    m_gameScreen->setChainStartingStatus("Leave", EGSStatus_None, 0);
}

} // namespace QAN
