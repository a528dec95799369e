#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap_EnterChoice.h"

#include "QK/gameplay/GameModes/GameMode_Recap/QK_GameModule_Recap.h"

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
    // The fitness recap follows only the fitness mode's free play, which
    // no song of this game runs yet: every dance gets its score recap.
    choose(StringID(QK_GameModule_Recap::s_ToScore));
    return QK_GM_FlowNodeChoice::prepare();
}

} // namespace QAN
