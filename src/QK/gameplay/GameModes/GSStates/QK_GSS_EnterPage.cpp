/*
 * Runs the enter side of a page, from onEnterBegin in init to onEnterEnd in terminate. init finds
 * the page and hides the scenes; process then waits for the stop event that processEvent records,
 * or for a fixed time when there is no enter transition. A screen that is no page screen, or has
 * no page, finishes at once.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

void QK_GSS_EnterPage::activateScenes()
{
    m_scenesActive = true;
    m_pageGameScreen->activateScenesBatches(1, 1);
}

EGSState_ReturnValue QK_GSS_EnterPage::init()
{
    m_debugTimer = 0.0f;
    m_scenesActive = false;
    m_pageGameScreen = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = m_pageGameScreen ? m_pageGameScreen->getPageComponent() : nullptr;
    if (m_pageGameScreen)
        m_pageGameScreen->activateScenesBatches(0, 1);
    // Cleared before onEnterBegin, so a stop event that arrives from then on is kept.
    m_animationStopped = false;
    if (!m_pageGameScreen || !m_pageComponent)
        return EGSState_ReturnSuccess;
    m_transitionIsSkipped = !m_pageComponent->hasTransition(QK_UIPage::Transition_Enter);
    if (!m_transitionIsSkipped && !m_delayActivation)
        activateScenes();
    if (!m_pageComponent->isReady())
        m_pageComponent->checkIsReady(1);
    m_pageComponent->onEnterBegin();
    // Drops a connection chosen earlier, which QK_GSS_ExitPage would otherwise follow on the way
    // out.
    m_pageGameScreen->resetConnectionToProcess();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_EnterPage::process(f32 dt)
{
    if (!m_pageComponent)
        return EGSState_ReturnSuccess;
    if (m_transitionIsSkipped)
    {
        m_debugTimer += dt;
        // The first call with a positive dt shows the delayed scenes.
        if (m_delayActivation && !m_scenesActive && m_debugTimer > 0.0f)
            activateScenes();
        // The comparison is strict: with steps of 0.25 s the timer reads 0.25, 0.5, 0.75, and the
        // third call finishes.
        return m_debugTimer > NO_TRANSITION_TIME ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
    }
    // A transition of zero length counts as started, since its playback time may never rise above
    // 0.
    if (m_delayActivation && !m_scenesActive &&
        (m_pageComponent->getTransitionDuration(QK_UIPage::Transition_Enter) == 0.0f ||
         m_pageComponent->getTransitionPlaybackTime(QK_UIPage::Transition_Enter) > 0.0f))
        activateScenes();
    return m_animationStopped ? EGSState_ReturnSuccess : EGSState_ReturnRunning;
}

void QK_GSS_EnterPage::processEvent(Event* event)
{
    if (!m_pageComponent || !event || !event->IsClassCRC(QK_UIEventBase::GetClassCRCStatic()))
        return;
    const QK_UIEventBase* ui = static_cast<const QK_UIEventBase*>(event);
    // The tape player is compared too, so the end of another animation does not finish this state.
    if (ui->m_Tag == QK_UIEventBase::s_AnimationPageStopped &&
        ui->m_TapePlayer == m_pageComponent->getTransitionPlayer(QK_UIPage::Transition_Enter))
        m_animationStopped = true;
}

EGSState_ReturnValue QK_GSS_EnterPage::terminate()
{
    if (m_pageComponent)
        m_pageComponent->onEnterEnd();
    m_pageComponent = nullptr;
    m_pageGameScreen = nullptr;
    return EGSState_ReturnSuccess;
}

} // namespace QAN
