/*
 * Lets a chain wait for, or release, the pictures held by the popups screen. Both init() methods
 * find that screen through findPopupScreen() and keep it in m_popupScreen; the waiting state then
 * polls it from process(). Without such a screen the states succeed and do nothing.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_Popups.h"

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

namespace QAN
{

namespace QK_GSS_PopupsImpl
{

// The state's own screen when it is the popups screen, else the manager's.
QK_GS_Popups* findPopupScreen(QK_GameScreen* own)
{
    // A null screen casts to null as well, so it also falls through to the manager.
    if (QK_GS_Popups* screen = dynamic_cast<QK_GS_Popups*>(own))
        return screen;
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? dynamic_cast<QK_GS_Popups*>(
                             modules->getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen_Popups))
                   : nullptr;
}

} // namespace QK_GSS_PopupsImpl

EGSState_ReturnValue QK_GSS_WaitPopupAssets::init()
{
    m_popupScreen = QK_GSS_PopupsImpl::findPopupScreen(m_gameScreen);
    if (m_popupScreen)
        m_popupScreen->requestAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_WaitPopupAssets::process(f32)
{
    if (!m_popupScreen)
        return EGSState_ReturnSuccess;
    if (!m_popupScreen->areAssetsReady())
        return EGSState_ReturnRunning;
    // Runs once per wait, since the success returned right after it ends the polling.
    m_popupScreen->patchAssets();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_ReleasePopupAssets::init()
{
    m_popupScreen = QK_GSS_PopupsImpl::findPopupScreen(m_gameScreen);
    if (m_popupScreen)
        m_popupScreen->releaseAssets();
    return EGSState_ReturnSuccess;
}

} // namespace QAN
