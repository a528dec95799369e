/*
 * Runs a popup over a live page as a state machine. showPopupPage() and hidePopupPage() only move
 * m_currentState; the connection work is done by process(), at most one step per call, before it
 * passes on to the base page's update. Events and the back action come in through the overridden
 * base methods and end in the same two requests. m_currentConnection names the popup throughout,
 * so it has to stay the same until the state is idle again.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_PopupPageHandler.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

Actor* QK_GSS_PopupPageHandler::pageActor() const
{
    return m_pageComponent ? m_pageComponent->GetActor() : nullptr;
}

bool QK_GSS_PopupPageHandler::showPopupPage(const String8& name)
{
    if (m_currentState != State_Idle || name.isEmpty())
        return false;
    // The page's help bar would show through the popup.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->temporaryHideHelpWidget();
    // The overload without arguments passes m_currentConnection itself, so this can be a
    // self-assignment.
    m_currentConnection = name;
    m_currentState = State_PreparePopup;
    return true;
}

bool QK_GSS_PopupPageHandler::hidePopupPage()
{
    if (m_currentState != State_PopupReady || m_currentConnection.isEmpty())
        return false;
    // The help bar's hiding ends with the request, before the next process() call deactivates the
    // popup.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->stopTemporaryHideHelpWidget(0);
    m_currentState = State_DeactivatePopup;
    return true;
}

void QK_GSS_PopupPageHandler::setConnectionName(const String8& name)
{
    // process() and terminate() look the popup up by this name at each step; a change midway would
    // deactivate another connection than the one activated.
    if (m_currentState == State_Idle)
        m_currentConnection = name;
}

bool QK_GSS_PopupPageHandler::isInputDisabled() const
{
    return m_currentState == State_DisableInput || m_currentState == State_PopupReady ||
           m_currentState == State_DeactivatePopup;
}

EGSState_ReturnValue QK_GSS_PopupPageHandler::process(f32 dt)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const char* name = m_currentConnection.cStr();
    if (m_gameScreen)
    {
        // With a connection that is ready and active at once, opening takes five calls (1 to 2, 3,
        // 4, 5, then 6) and closing two (7 to 8, then 0).
        switch (m_currentState)
        {
        case State_PreparePopup:
            m_gameScreen->prepareConnection(name);
            m_currentState = State_PreparingPopup;
            break;
        case State_PreparingPopup:
            // Stays in this state, with no time limit, until the connection is ready; activation
            // waits for the next call.
            if (m_gameScreen->isConnectionReady(name, 0))
                m_currentState = State_ActivatePopup;
            break;
        case State_ActivatePopup:
            m_gameScreen->activateConnection(name, 1, nullptr);
            m_currentState = State_ActivatingPopup;
            break;
        case State_ActivatingPopup:
            if (m_gameScreen->isConnectionActive(name))
                m_currentState = State_DisableInput;
            break;
        case State_DisableInput:
            // The page underneath stops taking input while the popup shows.
            if (modules)
                modules->unregisterPage(pageActor());
            m_currentState = State_PopupReady;
            break;
        // Closing mirrors the opening: the popup's connection goes first, and the page is
        // registered for input again one call later.
        case State_DeactivatePopup:
            m_gameScreen->activateConnection(name, 0, nullptr);
            m_currentState = State_EnableInput;
            break;
        case State_EnableInput:
            if (modules)
                modules->registerPage(pageActor());
            m_currentState = State_Idle;
            break;
        case State_Idle:
        case State_PopupReady:
            break;
        }
    }
    return QK_GSS_UpdatePage::process(dt);
}

void QK_GSS_PopupPageHandler::processEvent(Event* event)
{
    // The class check is what makes the cast below valid.
    if (event && event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
    {
        const QK_UIEventBase* ui = static_cast<const QK_UIEventBase*>(event);
        // A show event opens the stored connection, and its m_UserData is not read; a hide event
        // counts if it names that connection or none.
        if (ui->m_Tag == QK_UIEventBase::s_ShowPopup)
            showPopupPage();
        else if (ui->m_Tag == QK_UIEventBase::s_HidePopup &&
                 (ui->m_UserData.isEmpty() || ui->m_UserData == m_currentConnection))
            hidePopupPage();
    }
    QK_GSS_UpdatePage::processEvent(event);
}

bool QK_GSS_PopupPageHandler::processBackConnection()
{
    if (m_currentState == State_PopupReady)
    {
        if (!m_blockBackConnection)
            hidePopupPage();
        // True means the back action is used up, so the page does not leave, even when
        // m_blockBackConnection keeps the popup open.
        return true;
    }
    if (m_currentState != State_Idle)
        return true;
    return QK_GSS_UpdatePage::processBackConnection();
}

EGSState_ReturnValue QK_GSS_PopupPageHandler::terminate()
{
    // Does in one go, for an open popup, the connection and input steps that process() spreads
    // over State_DeactivatePopup and State_EnableInput.
    if (m_currentState == State_PopupReady)
    {
        if (m_gameScreen)
            m_gameScreen->activateConnection(m_currentConnection.cStr(), 0, nullptr);
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->registerPage(pageActor());
        m_currentState = State_Idle;
    }
    return EGSState_ReturnSuccess;
}

} // namespace QAN
