/*
 * Decides where the recap leads once it is left: the constructor declares both exits, and
 * prepare() picks one of them from the gameplay module that the game manager reports.
 */
#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_QuitChoice.h"

#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"
#include "QK/gameplay/Managers/QK_GameManager.h"

namespace QAN
{

QK_GameModule_Recap_QuitChoice::QK_GameModule_Recap_QuitChoice(const char* name, QK_GameModule* owner)
    : QK_GM_FlowNodeChoice(name, owner)
{
    addConnection(StringID(QK_GameModule_Recap::s_ToMain));
    addConnection(StringID(QK_GameModule_Recap::s_ToGvx));
}

bool QK_GameModule_Recap_QuitChoice::prepare()
{
    // Drops the pick of an earlier pass, so that just one exit is chosen.
    m_chosenConnections.clear();
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a game manager the main menu is taken.
    const bool online = game && game->getCurrentGameplayModule() == EGameModule_GP_Gavelox;
    choose(StringID(online ? QK_GameModule_Recap::s_ToGvx : QK_GameModule_Recap::s_ToMain));
    return QK_GM_FlowNodeChoice::prepare();
}

} // namespace QAN
