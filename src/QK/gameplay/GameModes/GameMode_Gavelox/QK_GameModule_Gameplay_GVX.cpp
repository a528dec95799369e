#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"

#include <algorithm>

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

const QK_GameModule_Gameplay_GVX::AvatarUnlock QK_GameModule_Gameplay_GVX::s_avatarUnlockList[22] = {
    {1, 43},    {20, 62},   {50, 14},   {100, 19},  {150, 45},  {200, 23},  {250, 26},  {300, 27},
    {350, 56},  {400, 1},   {450, 29},  {500, 40},  {550, 47},  {600, 54},  {650, 57},  {700, 66},
    {750, 4},   {800, 11},  {850, 7},   {900, 71},  {950, 32},  {1000, 69}};

u64 QK_GameModule_Gameplay_GVX::checkAvatarUnlocked(u32 stars)
{
    u64 last = ~u64(0);
    QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    if (!avatars)
        return last;
    for (const AvatarUnlock& unlock : s_avatarUnlockList)
    {
        if (unlock.m_stars > stars)
            break;
        const u64 id = avatars->makeCurrentQKAvatarUniqueID(unlock.m_avatar);
        const QK_AvatarDatabaseEntry* entry = avatars->getAvatarDbEntry(id);
        if (!entry || entry->m_avatarStatus == StatusUnlocked)
            continue;
        avatars->setAvatarStatus(id, StatusUnlocked);
        last = id;
    }
    return last;
}

int QK_GameModule_Gameplay_GVX::onSaving(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    if (const QK_Playlist* playlist = QK_Playlist::getptr(); playlist && playlist->hasPlaylist())
    {
        m_lastNbCurrentStars = playlist->hasUnlockData() ? playlist->getNbStarsNew() : playlist->getNbStarsCurrent();
        m_lastSongIdUnlocked = playlist->getUnlockedSongId();
        if (playlist->hasVantorInfo())
            m_lastNbTotalStars = playlist->vantor_GetNbTotalStars();
    }
    GVX_PartyStats& stats = m_currentPartyStats;
    if (stats.m_endTime > -1.0)
    {
        stats.m_savedNbCountriesMet = std::max(stats.m_savedNbCountriesMet, u32(stats.m_countriesMet.size()));
        stats.m_savedLevelUp = std::max(stats.m_savedLevelUp, stats.m_levelUp);
        stats.m_savedStars = std::max(stats.m_savedStars, stats.m_stars);
        stats.m_savedNbMaps = std::max(stats.m_savedNbMaps, stats.m_mapsCount);
        stats.m_savedDuration = std::max(stats.m_savedDuration, f32(stats.m_endTime - stats.m_startTime));
    }
    u32 version = SAVE_VERSION;
    archive->serialize(version);
    archive->serialize(m_playerKnowsNavigation);
    archive->serialize(m_playerKnowsWorldMap);
    archive->serialize(m_playerKnowsGVX);
    archive->serialize(m_lastNbCurrentStars);
    archive->serialize(m_lastNbTotalStars);
    archive->serialize(m_lastSongIdUnlocked);
    archive->serialize(stats.m_savedNbCountriesMet);
    archive->serialize(stats.m_savedLevelUp);
    archive->serialize(stats.m_savedStars);
    archive->serialize(stats.m_savedDuration);
    archive->serialize(stats.m_savedNbMaps);
    return archive->hasError() ? 0 : 1;
}

int QK_GameModule_Gameplay_GVX::onLoading(ArchiveMemory* archive)
{
    if (!archive)
        return 0;
    u32 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version < 1 || version > SAVE_VERSION)
        return 0;
    // Read aside: the module changes only once the whole record is in.
    int navigation = m_playerKnowsNavigation, worldMap = m_playerKnowsWorldMap, knowsGVX = m_playerKnowsGVX;
    u64 current = m_lastNbCurrentStars, total = 0, unlocked = 0;
    u32 countries = 0, levelUps = 0, stars = 0, maps = 0;
    f32 duration = 0.0f;
    if (version >= 4)
    {
        archive->serialize(navigation);
        archive->serialize(worldMap);
    }
    if (version >= 3)
        archive->serialize(knowsGVX);
    if (version >= 2)
        archive->serialize(current);
    archive->serialize(total);
    archive->serialize(unlocked);
    archive->serialize(countries);
    archive->serialize(levelUps);
    archive->serialize(stars);
    archive->serialize(duration);
    archive->serialize(maps);
    if (archive->hasError())
        return 0;
    m_playerKnowsNavigation = navigation;
    m_playerKnowsWorldMap = worldMap;
    m_playerKnowsGVX = knowsGVX;
    m_lastNbCurrentStars = current;
    m_lastNbTotalStars = total;
    m_lastSongIdUnlocked = unlocked;
    GVX_PartyStats& saved = m_currentPartyStats;
    saved.m_savedNbCountriesMet = countries;
    saved.m_savedLevelUp = levelUps;
    saved.m_savedStars = stars;
    saved.m_savedDuration = duration;
    saved.m_savedNbMaps = maps;
    return 1;
}

} // namespace QAN
