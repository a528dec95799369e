#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/Log.h"
#include "core/strings/StringID.h"

namespace QAN
{

u32 QK_GSS_Recap::logFinalScores()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return 0;
    u32 count = 0;
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        if (player.m_state != QK_Player::PLAYER_INGAME)
            continue;
        QAN_LOG_INFO("recap: PLAYER_%d final score %.6f", s32(player.m_playerId), f64(player.m_songScore));
        ++count;
    }
    if (!count)
        QAN_LOG_INFO("recap: nobody danced");
    return count;
}

EGSState_ReturnValue QK_GSS_Recap::init()
{
    m_NextScreen = 0;
    const auto* page = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = page ? page->getPageComponent() : nullptr;
    const u32 dancers = logFinalScores();
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        music->enterScoreRecap(dancers, QK_UIMenuMusicManager::RecapMode_Classic);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Recap::process(f32)
{
    if (!m_NextScreen || !m_gameScreen || !m_gameScreen->isConnectionReady("next", 1))
        return EGSState_ReturnRunning;
    m_gameScreen->activateConnection("next", 1, nullptr);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Recap::terminate()
{
    m_NextScreen = 0;
    m_pageComponent = nullptr;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (auto* main = DynamicCast<QK_GameModule_Main>(modules->getGameModule(EGameModule_MainMenu)))
            main->m_backFromRecapAutoDance = 1;
    return EGSState_ReturnSuccess;
}

void QK_GSS_Recap::processEvent(Event* event)
{
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == QK_UIEventBase::s_NextPageID && !(m_pageComponent && m_pageComponent->m_blockInputs))
        m_NextScreen = 1;
}

void QK_GSS_Recap::receiveInput(const QK_PlayerId& player, PadType, f32, const StringID& action)
{
    if (action.getId() == MENU_VALID_ACTION && player == PLAYER_0 &&
        !(m_pageComponent && m_pageComponent->m_blockInputs))
        m_NextScreen = 1;
}

} // namespace QAN
