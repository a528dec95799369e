/*
 * Starts the connection and the refresh on the first process() after init(), then succeeds
 * whatever comes of them. init() clears m_logInRequested, so entering the state again asks again.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_OnlineLogIn.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_OnlineLogIn::init()
{
    m_logInRequested = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_OnlineLogIn::process(f32 /*dt*/)
{
    if (!m_logInRequested)
    {
        connect();
        m_logInRequested = 1;
    }
    // Outside the request guard, so the name is handed over on every process() call, not just the
    // first.
    if (m_setConnectionOnScreen)
        setConnection("next");
    return EGSState_ReturnSuccess;
}

void QK_GSS_OnlineLogIn::connect()
{
    if (QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr())
        connection->ConnectSilently();
    if (QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr())
        unlockables->refresh();
}

void QK_GSS_OnlineLogIn::setConnection(const char* name)
{
    // The cast gives null for a missing screen or one of another kind, and the name is then
    // dropped.
    if (QK_GS_Page* page = dynamic_cast<QK_GS_Page*>(m_gameScreen))
        page->setConnectionToProcess(String8(name));
}

} // namespace QAN
