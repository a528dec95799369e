/*
 * Runs the page from which the player joins the session, goes to the ghost connection or leaves
 * the floor. processEvent turns UI events into request flags, and gss_process acts on them once
 * the needed connection is ready, so a request can arrive early without being lost. The page also
 * keeps the song banner current and reports to the module when the first player's cursor enters or
 * leaves the back button. The "informations" connection follows activate, but is switched later,
 * in update.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_MainLayer.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_MainLayer, mId_GameplayMisc)

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;
} // namespace

bool QK_GS_GVX_MainLayer::prepare(QK_GameModule* module, QK_GM_FlowNode* node)
{
    m_needToUpdateConnection = 0;
    return QK_GS_GVX_SingleGSS::prepare(module, node);
}

// Only notes the wanted value, since the connection may not be ready yet; update applies it on the
// first frame it can. Of several calls before that, the last one counts.
void QK_GS_GVX_MainLayer::activate(int on)
{
    QK_GS_GVX_SingleGSS::activate(on);
    m_needToUpdateConnection = 1;
    m_activateValue = on;
}

void QK_GS_GVX_MainLayer::update(f32 dt)
{
    QK_GS_GVX_SingleGSS::update(dt);
    if (m_needToUpdateConnection && isConnectionReady("informations", 0))
    {
        m_needToUpdateConnection = 0;
        activateConnection("informations", m_activateValue, nullptr);
    }
}

// Resolves the reference at each call, so a button whose actor is gone gives null instead of a
// stale pointer.
QK_UIWidgetGroupMenu_ChangePage* QK_GS_GVX_MainLayer::getBackButton() const
{
    const Actor* actor = m_backButton.getActor();
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_ChangePage>() : nullptr;
}

EGSState_ReturnValue QK_GS_GVX_MainLayer::gss_beforeEnter(f32)
{
    m_goToGhost = m_goToGameplay = m_exit = m_waitingQuit = 0;
    GVX* module = GVX::getRunning();
    m_wdg_bannerSong = ActorRef();
    if (Actor* banner = findPageChild("bannersong"))
    {
        m_wdg_bannerSong = ActorRef(banner->getRef());
        if (module)
            module->displayBannerSong(m_wdg_bannerSong);
    }
    m_backButton = ActorRef();
    Actor* back = findPageChild("SessionLeave");
    if (back && back->GetComponent<QK_UIWidgetGroupMenu_ChangePage>())
    {
        m_backButton = ActorRef(back->getRef());
        // m_backButton has to be set by now, because processEvent finds the button to disable
        // through it.
        QK_UIEventBase hide(GVX::s_HideBackBtn, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(hide);
        QK_UIWidgetGroupMenu_ChangePage* button = getBackButton();
        button->addOrChangeStateTransition(ST_Highlighted, ST_Disabled, String8("DISABLE"));
        button->playUITapeLabel(String8("IS_HOME"), false);
    }
    // Page and module both start from 0, as gss_process reports changes alone.
    m_cursorIsOverBackButton = 0;
    if (module)
        module->setCursorIsOverBackButton(0);
    return EGSState_ReturnSuccess;
}

// Serves requests in a fixed order: ghost, exit, gameplay. One whose connection isn't ready keeps
// its flag and lets the next be tried. Success means a connection was activated and the page is
// done.
EGSState_ReturnValue QK_GS_GVX_MainLayer::gss_process(f32)
{
    GVX* module = GVX::getRunning();
    if (const QK_UIWidgetGroupMenu_ChangePage* button = getBackButton())
    {
        const int over = button->hasCursorOver(PLAYER_0) ? 1 : 0;
        if (over != m_cursorIsOverBackButton)
        {
            m_cursorIsOverBackButton = over;
            if (module)
                module->setCursorIsOverBackButton(over);
        }
    }
    // After the quit request the other flags are ignored until gss_beforeEnter clears them.
    if (m_waitingQuit)
        return EGSState_ReturnRunning;
    if (m_goToGhost && isConnectionReady("ghost", 0))
    {
        m_goToGhost = 0;
        activateConnection("ghost", 1, nullptr);
        return EGSState_ReturnSuccess;
    }
    if (m_exit)
    {
        if (module)
            module->setWantQuit(true, nullptr);
        // Makes the request go out once; the page then keeps running until it is taken down from
        // outside.
        m_waitingQuit = 1;
        QAN_LOG_INFO("GVX: the main layer asks to leave the floor");
        return EGSState_ReturnRunning;
    }
    if (m_goToGameplay && isConnectionReady("interlude", 0))
    {
        // The join is announced before the interlude is activated, so modules hear of it first.
        QK_GameModuleEvent_GVX_JoinSessionStart join;
        QK_GameModulesManager::broadcastToModules(join);
        activateConnection("interlude", 1, nullptr);
        m_goToGameplay = 0;
        QAN_LOG_INFO("GVX: the main layer joins the session");
        return EGSState_ReturnSuccess;
    }
    // An end time of -1.0 or less keeps the banner on the song, refreshed each frame; 0.0, for
    // example, blanks the song name and theme instead.
    if (module && module->getPartyStats().m_endTime > -1.0)
    {
        const Actor* banner = m_wdg_bannerSong.getActor();
        if (QK_UIWidgetGroup* widget = banner ? banner->GetComponent<QK_UIWidgetGroup>() : nullptr)
        {
            widget->clearLabel(String8("BannerSong_SongName"));
            widget->clearLabel(String8("BannerSong_Theme"));
        }
    }
    else if (module)
        module->displayBannerSong(m_wdg_bannerSong);
    return EGSState_ReturnRunning;
}

void QK_GS_GVX_MainLayer::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    const QK_UIEventBase* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    QK_UIWidgetGroupMenu_ChangePage* button = getBackButton();
    if (ui->m_Tag == GVX::s_MainLayerGotoGameplayId)
    {
        m_goToGameplay = 1;
        // Closed at once rather than in gss_process, which may still have to wait for "interlude".
        if (isConnectionActive("informations"))
            activateConnection("informations", 0, nullptr);
    }
    else if (ui->m_Tag == GVX::s_MainLayerExitId)
        m_exit = 1;
    else if (ui->m_Tag == GVX::s_MainLayerGotoGhostId)
        m_goToGhost = 1;
    else if (ui->m_Tag == GVX::s_HideBackBtn)
    {
        if (button && button->isEnabled())
        {
            button->setEnable(false);
            button->resetPlayersOver();
        }
    }
    else if (ui->m_Tag == GVX::s_DisplayBackBtn || ui->m_Tag == GVX::s_DisplayQuitBtn)
    {
        // The label changes just while the button is disabled. Going from one label to the other
        // therefore takes a s_HideBackBtn in between; a display event on an enabled button does
        // nothing.
        if (button && !button->isEnabled())
        {
            button->playUITapeLabel(String8(ui->m_Tag == GVX::s_DisplayBackBtn ? "IS_GVX" : "IS_HOME"), false);
            button->setEnable(true);
        }
    }
}

} // namespace QAN
