#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/math/Seeder.h"

namespace QAN
{

QK_GameModule_Gameplay_GVX* QK_GameModule_Gameplay_GVX::getRunning()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_GameModule* module = modules ? modules->getGameModule(EGameModule_GP_Gavelox) : nullptr;
    return module ? DynamicCast<QK_GameModule_Gameplay_GVX>(module) : nullptr;
}

void QK_GameModule_Gameplay_GVX::onEvent(Event* event)
{
    if (event)
    {
        if (DynamicCast<QK_GameModuleEvent_GVX_JoinSessionStart>(event))
            m_joiningParty = 1;
        else if (DynamicCast<QK_GameModuleEvent_GVX_LeaveSessionStart>(event))
        {
            resetOnlineCommunity();
            closePartyStats();
        }
        else if (DynamicCast<QK_GameModuleEvent_GVX_EndSong>(event))
            ++m_currentPartyStats.m_mapsCount;
        else if (const auto* quit = DynamicCast<QK_GameModuleEvent_GVX_QuitGVX>(event))
        {
            if (quit->m_fromState == eQuitGVX_From_Home)
                clearPartyStats();
            else if (quit->m_fromState == eQuitGVX_From_Deco)
                closePartyStats();
        }
    }
    QK_GameModule::onEvent(event);
}

void QK_GameModule_Gameplay_GVX::setOnlineCommunity(s32 id, const String8& songName)
{
    if (id == -1)
    {
        const QK_Playlist* playlist = QK_Playlist::getptr();
        if (playlist && playlist->getCurrentThemeType() == EPlaylistThemeType_CoachSelection)
            id = 0;
        else
            id = s32(Seeder::getSharedSeeder().GetU32() & 1u);
    }
    if (isOnlineCommunityValid() && m_communitySongName == songName)
        return;
    m_communityId = id >= 0 && id <= 3 ? EPlaylistCommunity(id) : EPlaylistCommunity_Unknown;
    m_communitySongName = songName;
}

void QK_GameModule_Gameplay_GVX::resetOnlineCommunity()
{
    m_communityId = EPlaylistCommunity_Unknown;
    m_communitySongName.clear();
}

EPlaylistCommunity QK_GameModule_Gameplay_GVX::getWinningCommunity() const
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (!playlist)
        return EPlaylistCommunity_Unknown;
    u32 count = 0;
    if (playlist->getCurrentThemeType() == EPlaylistThemeType_CommunitySelection)
        count = 2;
    else if (playlist->getCurrentThemeType() == EPlaylistThemeType_CoachSelection)
        count = playlist->getCurrentSongCoachCount();
    EPlaylistCommunity best = EPlaylistCommunity_Unknown;
    s32 bestScore = -1;
    for (u32 c = 0; c < count && c < 4; ++c)
    {
        const s32 score = playlist->getCommunityScore(c);
        if (score >= 0 && score > bestScore)
        {
            best = EPlaylistCommunity(c);
            bestScore = score;
        }
    }
    return best;
}

void QK_GameModule_Gameplay_GVX::initPartyStats()
{
    clearPartyStats();
    m_currentPartyStats.m_startTime = QK_Playlist::getLocalTime();
    m_currentPartyStats.m_ready = 1;
}

void QK_GameModule_Gameplay_GVX::clearPartyStats()
{
    GVX_PartyStats& stats = m_currentPartyStats;
    stats.m_startTime = -1.0;
    stats.m_endTime = -1.0;
    stats.m_stars = 0;
    stats.m_levelUp = 0;
    stats.m_mapsCount = 0;
    stats.m_countriesMet.clear();
    stats.m_ready = 0;
}

void QK_GameModule_Gameplay_GVX::closePartyStats() { m_currentPartyStats.m_endTime = QK_Playlist::getLocalTime(); }

void QK_GameModule_Gameplay_GVX::updatePartyStatsCountriesMet(u32 country)
{
    for (u32 met : m_currentPartyStats.m_countriesMet)
        if (met == country)
            return;
    m_currentPartyStats.m_countriesMet.push_back(country);
}

} // namespace QAN
