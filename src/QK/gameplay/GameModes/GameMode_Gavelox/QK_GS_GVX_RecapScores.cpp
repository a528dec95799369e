/*
 * Fills in a page that shows the session's players and pays their end-of-song mojo once, after a
 * short wait. Entering finds the picto component on the page, sets the map scroll and background,
 * and zeroes the timer. Each process frame copies the game manager's players into plain
 * LocalPlayer values, so that updateMojo works on its arguments and not on the manager. Leaving
 * hides the pictos first, and the map events are sent once the page is gone.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_RecapScores.h"

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_RecapScores, mId_GameplayMisc)

void QK_GS_GVX_RecapScores::activate(int active)
{
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
    {
        if (active)
            tags->tagPlayerRecap.m_TSCORE->startTimer();
        else
            tags->tagPlayerRecap.m_TSCORE->stopTimer();
    }
    QK_GS_GVX_SingleGSS::activate(active);
}

EGSState_ReturnValue QK_GS_GVX_RecapScores::gss_beforeEnter(f32)
{
    m_playerPictoComponent = nullptr;
    m_vortaPopupTriggered = 0;
    // The loop does not stop at a match, so with several picto components among the children the
    // last one is kept. With no page or no match the pointer stays null, which the later calls
    // test for.
    if (const Actor* page = getRelatedPage())
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
            if (Actor* child = ActorRef(ref).getActor())
                if (auto* pictos = child->GetComponent<QK_GVX_PlayerPictoComponent>())
                    m_playerPictoComponent = pictos;
    if (m_playerPictoComponent)
        m_playerPictoComponent->UpdatePlayerPictoList(QK_GVX_WorldMap_RecapSession);
    QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(1);
    QK_GameModulesManager::broadcastToModules(scroll);
    QK_GameModuleEvent_GVX_Background background(backgroundState_EnterPartyRecap);
    QK_GameModulesManager::broadcastToModules(background);
    m_mojoDisplayTimer = 0.0f;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapScores::gss_process(f32 dt)
{
    vector<LocalPlayer> players;
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (const QK_Player& player : game->getPlayerVector())
        {
            LocalPlayer& p = players.emplace_back();
            p.m_inGame = player.m_state == QK_Player::PLAYER_INGAME;
            p.m_songScore = player.m_songScore;
        }
    updateMojo(dt, players);
    return EGSState_ReturnRunning;
}

u32 QK_GS_GVX_RecapScores::updateMojo(f32 dt, const vector<LocalPlayer>& players)
{
    // The timer is its own latch. At 1.99 with a dt of 0.02 it becomes 2.01 and passes both tests,
    // so the grant runs; on the next frame this first test returns 0.
    if (m_mojoDisplayTimer >= MOJO_DELAY)
        return 0;
    m_mojoDisplayTimer += dt;
    if (m_mojoDisplayTimer < MOJO_DELAY)
        return 0;
    u32 sum = 0;
    for (const LocalPlayer& player : players)
    {
        if (!player.m_inGame)
            continue;
        sum += QK_MojoManager::getMojoGainFromSongScoreRatio(player.m_songScore);
        // The first in-game player with a score above zero opens the popup. Later players still
        // add to the sum but skip this part.
        if (m_vortaPopupTriggered || player.m_songScore <= 0.0f)
            continue;
        m_vortaPopupTriggered = 1;
        if (const Actor* page = getRelatedPage())
            for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
                if (Actor* child = ActorRef(ref).getActor())
                    if (QK_VortaPopup* popup = child->GetComponent<QK_VortaPopup>())
                    {
                        QK_TriggerVortaReward reward(QK_TriggerVortaReward::eRewardGVX);
                        popup->onEvent(&reward);
                    }
    }
    // A zero sum leaves the modules untouched. Otherwise the amount is added before the displayed
    // value is refreshed, and the sum is returned even when no gameplay module is running.
    if (sum != 0)
    {
        if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
            module->AddMojo(eMojoGainType_SongPlayerScore, sum);
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        {
            modules->increaseMojoValue();
            modules->setCurrentMojoAmount();
        }
    }
    return sum;
}

EGSState_ReturnValue QK_GS_GVX_RecapScores::gss_beforeLeave(f32)
{
    if (m_playerPictoComponent)
        m_playerPictoComponent->HidePlayerPictos();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_RecapScores::gss_afterLeave(f32)
{
    // Turns off the scroll that gss_beforeEnter turned on and moves the background on to the
    // interlude.
    QK_GameModuleEvent_GVX_EnableWorldMapScroll scroll(0);
    QK_GameModulesManager::broadcastToModules(scroll);
    QK_GameModuleEvent_GVX_Background background(backgroundState_EnterInterlude);
    QK_GameModulesManager::broadcastToModules(background);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
