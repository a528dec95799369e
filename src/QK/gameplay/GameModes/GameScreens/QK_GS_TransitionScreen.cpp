/*
 * Covers the change between two menus with a full-screen page and reports through a token shared
 * with the requester. startTransition links token and screen to each other and raises
 * m_transitionWanted; update then enters from Specific. transitionOver marks the token, lets go of
 * it and allows the delay to run, after which update starts Leave. Because the link goes both
 * ways, whichever side ends first has to clear the other's pointer. The game module being played
 * selects which of two pages is used.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_TransitionScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/Log.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_TransitionScreen, mId_Serialization)

namespace QK_GS_TransitionScreenImpl
{

bool gaveloxPlaying()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game && game->getCurrentGameplayModule() == EGameModule_GP_Gavelox;
}

Path uiScene(const char* name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getUiScene(name) : Path();
}

} // namespace QK_GS_TransitionScreenImpl

QK_GS_TransitionScreen::~QK_GS_TransitionScreen()
{
    // The token may outlive the screen, so its pointer back is cleared before the screen goes.
    if (m_transitionOver)
        m_transitionOver->m_screen = nullptr;
    m_transitionOver = nullptr;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterListener(this);
}

void QK_GS_TransitionScreen::init()
{
    QK_GS_Page::init();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerEvent(QK_UIEventBase::GetClassCRCStatic(), this);
    m_transitionWanted = 0;
    // A token still linked from an earlier run is released without being marked over.
    if (m_transitionOver)
        m_transitionOver->m_screen = nullptr;
    m_transitionOver = nullptr;
    m_delay = 0.0f;
}

void QK_GS_TransitionScreen::createSceneBatches()
{
    // The order matters: setupStateChains and activateScenesBatches take batch 0 as the default
    // page and batch 1 as the Gavelox page.
    createSceneBatch<QK_ScenesBatch>("UI_Transition_Default", View::MASKID_ALL, 0);
    createSceneBatch<QK_ScenesBatch>("UI_Transition_GVX", View::MASKID_ALL, 0);
}

void QK_GS_TransitionScreen::setupStateChains()
{
    QK_GameScreen::setupStateChains();
    auto* defaultPage = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(0));
    defaultPage->addScenePath(QK_GS_TransitionScreenImpl::uiScene("transition_screen"));
    addStateToChain("Init", defaultPage);
    auto* gaveloxPage = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(1));
    gaveloxPage->addScenePath(QK_GS_TransitionScreenImpl::uiScene("gvx_qktransition"));
    // Set on the second load only, the last state of the Init chain, since Specific is the status
    // in which update starts accepting requests.
    gaveloxPage->m_statusOnLoad = EGSStatus_Specific;
    addStateToChain("Init", gaveloxPage);
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_TransitionScreen());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoScreenStatus(EGSStatus_Specific));
}

void QK_GS_TransitionScreen::activateScenesBatches(int activate, int all)
{
    if (!activate)
    {
        QK_GameScreen::activateScenesBatches(activate, all);
        return;
    }
    // The same test picks the page in getRelatedPage, so the batch switched on is the one that
    // holds the page being looked up.
    const u32 shown = QK_GS_TransitionScreenImpl::gaveloxPlaying() ? 1 : 0;
    for (u32 i = 0; i < getSceneBatchCount() && i < 2; ++i)
        getSceneBatchAt(i)->activate(i == shown ? 1 : 0);
}

Actor* QK_GS_TransitionScreen::getRelatedPage() const
{
    const StringID name(QK_GS_TransitionScreenImpl::gaveloxPlaying() ? "ui_pag_transition_gvx" : "UI_Page_Transition");
    auto it = m_relatedPages.find(name);
    return it != m_relatedPages.end() ? it->second : nullptr;
}

void QK_GS_TransitionScreen::onEvent(Event* event)
{
    if (DynamicCast<QK_UIEventBase>(event))
        QK_GS_Page::processEvent(event);
}

void QK_GS_TransitionScreen::startTransition(QK_TransitionToken* token, int delayed)
{
    if (!token)
        return;
    // A token replaced by a newer request is cut off, and its m_over is left as it was. Passing
    // the same token again keeps the link.
    if (m_transitionOver && m_transitionOver != token)
        m_transitionOver->m_screen = nullptr;
    m_transitionOver = token;
    token->m_screen = this;
    token->m_over = 0;
    // This stays set until update starts Leave, so a request made while an earlier page is still
    // leaving is not lost: the screen enters again once it is back in Specific.
    m_transitionWanted = 1;
    m_overReported = false;
    QAN_LOG_VERBOSE("transition: asked for%s", delayed ? " (delayed)" : "");
    m_delay = delayed ? DELAY_SECONDS : 0.0f;
}

void QK_GS_TransitionScreen::transitionOver()
{
    if (!m_transitionWanted)
        return;
    // Noted even without a token, so the page can still leave when the token was forgotten before
    // the report came.
    m_overReported = true;
    QAN_LOG_VERBOSE("transition: the page covers the screen");
    if (!m_transitionOver)
        return;
    m_transitionOver->m_over = 1;
    m_transitionOver->m_screen = nullptr;
    m_transitionOver = nullptr;
}

void QK_GS_TransitionScreen::forgetToken(const QK_TransitionToken* token)
{
    // Compared first, so an old token going away does not unlink the one that replaced it.
    if (m_transitionOver == token)
        m_transitionOver = nullptr;
}

void QK_GS_TransitionScreen::update(f32 dt)
{
    QK_GS_Page::update(dt);
    if (m_status == EGSStatus_Specific && m_transitionWanted)
    {
        changeStatus(EGSStatus_Enter);
        return;
    }
    // The delay runs once the requester has reported (the token let go of);
    // a requester that went away without reporting never ends it.
    if (isActive() && m_transitionWanted && m_overReported)
    {
        // Without a delay the first active update after the report already gives zero or less and
        // leaves. With 0.9 s and frames of 0.25 s, the values 0.65, 0.4, 0.15 and -0.1 make it the
        // fourth.
        m_delay -= dt;
        if (m_delay <= 0.0f)
        {
            // Cleared as Leave starts; otherwise the return to Specific would enter the page again
            // with no new request.
            m_transitionWanted = 0;
            changeStatus(EGSStatus_Leave);
        }
    }
}

} // namespace QAN
