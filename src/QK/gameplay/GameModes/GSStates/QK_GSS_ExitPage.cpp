/*
 * Runs a page's exit and sends the flow on to the next screen. init starts the exit, process times
 * it or waits for the stop event noted by processEvent, and activateConnection does the leaving.
 * process may call activateConnection early for a cross-fade, and terminate calls it again, so it
 * has to bear repeated calls.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_ExitPage::init()
{
    m_debugTimer = 0.0f;
    m_pageGameScreen = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = m_pageGameScreen ? m_pageGameScreen->getPageComponent() : nullptr;
    m_animationStopped = false;
    // A page screen whose page is missing from the data still leaves where
    // it was sent, without an exit animation.
    if (!m_pageComponent)
    {
        m_transitionIsSkipped = true;
        return m_pageGameScreen ? EGSState_ReturnSuccess : EGSState_ReturnFailure;
    }
    m_transitionIsSkipped = !m_pageComponent->hasTransition(QK_UIPage::Transition_Exit);
    m_pageComponent->onExitBegin();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_ExitPage::process(f32 dt)
{
    // This path only waits; the connection is activated by terminate.
    if (m_transitionIsSkipped)
    {
        m_debugTimer += dt;
        return m_debugTimer > NO_TRANSITION_TIME ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
    }
    if (m_animationStopped)
        return EGSState_ReturnSuccess;
    if (!m_pageComponent)
        return EGSState_ReturnFailure;
    const f32 duration = m_pageComponent->getTransitionDuration(QK_UIPage::Transition_Exit);
    if (duration <= 0.0f)
        return activateConnection();
    // With a duration of 2 s and a ratio of 0.5, the connection is activated once playback is past
    // 1 s. The state keeps running until the stop event, so both screens overlap for the rest.
    if (m_crossFadeRatio >= 0.0f &&
        m_pageComponent->getTransitionPlaybackTime(QK_UIPage::Transition_Exit) > duration * m_crossFadeRatio)
        activateConnection();
    return EGSState_ReturnRunning;
}

void QK_GSS_ExitPage::processEvent(Event* event)
{
    if (!m_pageComponent || !event || !event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
        return;
    const QK_UIEventBase* ui = static_cast<const QK_UIEventBase*>(event);
    if (ui->m_Tag == QK_UIEventBase::s_AnimationPageStopped &&
        ui->m_TapePlayer == m_pageComponent->getTransitionPlayer(QK_UIPage::Transition_Exit))
        m_animationStopped = true;
}

EGSState_ReturnValue QK_GSS_ExitPage::terminate()
{
    // Comes before the fields are cleared, because activateConnection reads them. With a negative
    // ratio and a transition of some length, this is the call that leaves the page.
    activateConnection();
    m_pageComponent = nullptr;
    m_pageGameScreen = nullptr;
    m_animationStopped = false;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_ExitPage::activateConnection()
{
    if (!m_pageGameScreen)
        return EGSState_ReturnFailure;
    // During a cross-fade neither flag is set, so the page and its scenes stay up while the next
    // screen starts.
    if (m_pageComponent && (m_animationStopped || m_transitionIsSkipped))
    {
        m_pageComponent->onExitEnd();
        m_pageGameScreen->activateScenesBatches(0, 1);
    }
    QK_GM_FlowNode* node = m_pageGameScreen->getCurrentGMAttach().m_flowNode;
    // The way back wins over a named connection. If it is not ready, the named one is tried
    // instead.
    if (m_pageGameScreen->m_isBackToProcess && node && node->isBackConnectionReady())
    {
        node->activateBackConnection();
        if (m_pageComponent)
            m_pageComponent->m_blockInputs = 1;
        return EGSState_ReturnSuccess;
    }
    const String8 name = m_pageGameScreen->getConnectionToProcess();
    // An empty, unknown, active or unready connection is no failure: nothing is activated. One
    // that was not ready is tried again by the next call, and an active one is not activated
    // twice.
    if (name.isEmpty() || !m_pageGameScreen->connectionExists(name.cStr()) ||
        m_pageGameScreen->isConnectionActive(name.cStr()) || !m_pageGameScreen->isConnectionReady(name.cStr(), 0))
        return EGSState_ReturnSuccess;
    // The way back is set on the destination unless it has one already.
    QK_GM_FlowNode* destination = m_pageGameScreen->getDestinationNode(name.cStr());
    QK_GM_FlowNode* backNode =
        m_pageGameScreen->m_setAsBackConnection && destination && !destination->hasBackConnection() ? node : nullptr;
    m_pageGameScreen->activateConnection(name.cStr(), 1, backNode);
    m_pageGameScreen->resetConnectionToProcess();
    if (m_pageComponent)
        m_pageComponent->m_blockInputs = 1;
    return EGSState_ReturnSuccess;
}

} // namespace QAN
