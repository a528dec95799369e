#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_EnterChoice.h"

#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"

namespace QAN
{

QK_GameModule_Recap_EnterChoice::QK_GameModule_Recap_EnterChoice(const char* name, QK_GameModule* owner)
    : QK_GM_FlowNodeChoice(name, owner)
{
    addConnection(StringID(QK_GameModule_Recap::s_ToScore));
    addConnection(StringID(QK_GameModule_Recap::s_ToSweat));
}

bool QK_GameModule_Recap_EnterChoice::prepare()
{
    m_chosenConnections.clear();
    // The fitness recap follows the workout's free play; a programme's song
    // and every other dance get the score recap.
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    const bool freeWorkout = sweat && sweat->isActive() && sweat->isFreeMode();
    choose(StringID(freeWorkout ? QK_GameModule_Recap::s_ToSweat : QK_GameModule_Recap::s_ToScore));
    return QK_GM_FlowNodeChoice::prepare();
}

} // namespace QAN
