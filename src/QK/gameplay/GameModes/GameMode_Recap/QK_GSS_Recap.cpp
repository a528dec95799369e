#include "QK/gameplay/GameModes/GameMode_Recap/QK_GSS_Recap.h"

#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventNewProgression.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_Recap.h"
#include "core/Log.h"
#include "core/strings/StringID.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

namespace QK_GSS_RecapImpl
{

// A score ratio as the high scores count it.
u32 points(f32 score)
{
    const f32 points = score * 13333.0f;
    if (!(points > 0.0f))
        return 0;
    return points >= 4294967295.0f ? 0xFFFFFFFFu : u32(points);
}

void unlockAvatarOf(QK_AvatarDatabase& avatars, const QK_SongDatabaseEntry* entry)
{
    if (const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr)
        avatars.setAvatarStatus(song->getMapName(), StatusUnlocked);
}

} // namespace QK_GSS_RecapImpl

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

SongGameMode QK_GSS_Recap::playedSongGameMode()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return SongGameMode_Max;
    SongGameMode mode = QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule());
    const auto* entry = game->getCurrentSongEntry();
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    if (song && mode == SongGameMode_Classic && !song->getGameModeDesc(SongGameMode_Classic) &&
        song->getGameModeDesc(SongGameMode_Sweat))
        mode = SongGameMode_Sweat;
    return mode;
}

void QK_GSS_Recap::calculateVortaRewards(const QK_Player& player)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (stats && stats->getPlayedSongNumber() == 0)
    {
        QK_TriggerVortaReward reward(QK_TriggerVortaReward::eRewardPlayFirstSong);
        modules->broadcastEvent(&reward);
    }
    if (getNumStars(player.m_songScore) == 5)
    {
        QK_TriggerVortaReward reward(QK_TriggerVortaReward::eFiveStars);
        modules->broadcastEvent(&reward);
    }
}

void QK_GSS_Recap::unlockAvatarRelatedToMap(const QK_SongDatabaseEntry* entry)
{
    QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
    if (!avatars || !entry)
        return;
    if (entry->getAlbums().empty())
        QK_GSS_RecapImpl::unlockAvatarOf(*avatars, entry);
    for (const QK_SongDatabaseEntry* album : entry->getAlbums())
        QK_GSS_RecapImpl::unlockAvatarOf(*avatars, album);
}

u32 QK_GSS_Recap::announceProgression()
{
    QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    const u32 changes = stats ? stats->updateProgressionStats() : 0u;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (modules && (changes & ProgressionStats::ENbStars))
    {
        QK_UIEventNewProgression event(ProgressionStats::ENbStars);
        modules->broadcastEvent(&event);
    }
    if (modules && (changes & ProgressionStats::ENbAvatarUnlocked))
    {
        QK_UIEventNewProgression event(ProgressionStats::ENbAvatarUnlocked);
        modules->broadcastEvent(&event);
    }
    return changes;
}

u32 QK_GSS_Recap::bookSong(SongGameMode forcedMode, SendTrackingEvents sendTracking)
{
    QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (stats)
        stats->updateProgressionStats();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return 0;
    if (QK_PlayerJourney* journey = game->getPlayerJourney())
        journey->increaseReachedRecapsCount();

    const auto* entry = game->getCurrentSongEntry();
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    u32 playerCount = 0;
    if (song)
    {
        const u64 songId = song->getUniqueSongID();
        const SongGameMode mode = forcedMode == SongGameMode_Max ? playedSongGameMode() : forcedMode;
        const QK_SongDescTemplate::GameModeDesc* classic = song->getGameModeDesc(SongGameMode_Classic);
        const u32 gameFlags = mode == SongGameMode_Classic && classic ? classic->m_subFlags : 0u;
        QK_MojoManager* mojo = QK_MojoManager::getptr();
        const QK_SweatManager* sweat = QK_SweatManager::getptr();
        const QK_MoveInterface* moves = QK_MoveInterface::get();
        QK_HighScoreManager* highScores = QK_HighScoreManager::getptr();

        f32 scoreSum = 0.0f;
        f32 energy = 0.0f;
        f32 best = 0.0f;
        const vector<QK_Player> players = game->getPlayerVector();
        for (const QK_Player& player : players)
        {
            ++playerCount;
            const f32 score = player.m_songScore;
            calculateVortaRewards(player);
            QK_Dancercard* card = game->getDancercard(player.m_dancercardID);
            if (player.m_state != QK_Player::PLAYER_INGAME || !card)
                continue;
            scoreSum += score;
            if (sweat)
                energy += sweat->getEnergyTotalMap(player.m_playerId);
            if (score > best)
                best = score;
            if (mojo)
                mojo->addMojo(QK_MojoManager::getMojoGainFromSongScoreRatio(score), eMojoGainType_SongPlayerScore,
                              player.m_playerId);
            const u32 horoscope = moves ? moves->getHoroscope(player.m_playerId) : u32(EHoroscope_Max);
            card->endMap(songId, score, horoscope, sweat && sweat->isActive(), false);
            if (highScores)
                highScores->addScore(StringID(song->getMapName()).getId(), mode, gameFlags, card->m_name.cStr(),
                                     QK_GSS_RecapImpl::points(score));
            if (stats)
                stats->setPlayerStats(player.m_playerId, player.m_coachId, score, horoscope);
        }
        const QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get();
        const f32 karaokeScore = karaoke ? karaoke->getKaraokeSongScore() : 0.0f;
        if (mojo)
            mojo->addMojo(QK_MojoManager::getMojoGainFromSongScoreRatio(karaokeScore), eMojoGainType_KaraokeScore,
                          PLAYER_NONE);
        if (stats)
            stats->setMapStats(songId, mode, playerCount, scoreSum, karaokeScore,
                               QK_GSS_Gameplay_Base::wholeCalories(energy), best);
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            tags->tagLevelStop.m_ISCOMPLETE->setValue(1);
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->processScoreRecap();
        if (sendTracking)
            sendTracking(playerCount, players);
        QAN_LOG_VERBOSE("recap: \"%s\" booked: %u songs played, mojo wallet %u (%u at the song's start)",
                        song->getMapName().cStr(), stats ? stats->getPlayedSongNumber() : 0u,
                        mojo ? mojo->getCurrentMojoAmount() : 0u, mojo ? mojo->getLastSongStartMojoAmount() : 0u);
    }
    unlockAvatarRelatedToMap(entry);
    return playerCount;
}

EGSState_ReturnValue QK_GSS_Recap::init()
{
    m_NextScreen = 0;
    const auto* page = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = page ? page->getPageComponent() : nullptr;
    // The results page gives the input back once everything was shown; it
    // starts the recap music itself.
    const bool resultsPage = DynamicCast<QK_UIPage_Recap>(m_pageComponent) != nullptr;
    if (resultsPage)
        m_pageComponent->m_blockInputs = 1;
    const u32 dancers = logFinalScores();
    bookSong();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (modules)
    {
        QK_UIEventBase ready(QK_UIEventBase::s_RecapMojoReady, ObjectRef());
        modules->broadcastEvent(&ready);
    }
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
    {
        const int result = saves->save();
        QAN_LOG_VERBOSE("recap: save started with result %d", result);
    }
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr(); music && !resultsPage)
        music->enterScoreRecap(dancers, QK_UIMenuMusicManager::RecapMode_Classic);
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Recap::process(f32)
{
    if (!m_NextScreen || !m_gameScreen || !m_gameScreen->isConnectionReady("next", 1))
        return EGSState_ReturnRunning;
    m_gameScreen->activateConnection("next", 1, nullptr);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processMapEnd();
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
