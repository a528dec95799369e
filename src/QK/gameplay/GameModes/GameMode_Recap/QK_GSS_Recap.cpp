/*
 * Books a finished song into the game's records, then holds the recap until somebody moves on.
 * init logs the scores, calls bookSong, announces the mojo and starts a save, in that order, so
 * that the announcement and the save come after the results are in. Input and UI events merely
 * raise m_NextScreen; process acts on it once the screen's "next" connection is ready. The booking
 * and tracking helpers are static and look up the managers themselves, skipping the work of a
 * manager that is absent. Tracking reaches bookSong as a function pointer, so a song can be booked
 * without it.
 */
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
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "core/strings/StringID.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>

namespace QAN
{

namespace QK_GSS_RecapImpl
{

// A score ratio as the high scores count it.
u32 points(f32 score)
{
    // A ratio of 1.0 gives 13333, and 0.75 gives 9999.75, cut to 9999.
    const f32 points = score * 13333.0f;
    // Written as a negated comparison so that a NaN also ends up as 0, along with zero and
    // negative scores.
    if (!(points > 0.0f))
        return 0;
    // Converting a float beyond the u32 range is undefined in C++, so large values are pinned to
    // the maximum first.
    return points >= 4294967295.0f ? 0xFFFFFFFFu : u32(points);
}

void sendRecord(PlayerTrackingEvent& event)
{
    if (QK_PlayerTrackingManager* tracking = QK_PlayerTrackingManager::getptr())
        tracking->broadcast(&event);
}

// The move statistics of a listed player, none for a slot beyond the table.
const QK_AchievementScoring* scoringOf(const QK_Player& player)
{
    // The table returned is shared by all players; callers index it with the player's id, which is
    // why the id is checked here. The cast to u32 turns a negative id into a huge one, so a single
    // comparison rejects both ends.
    QK_MoveInterface* moves = QK_MoveInterface::get();
    return moves && u32(player.m_playerId) < u32(PLAYER_ID_COUNT) ? &moves->getAchievementScoring() : nullptr;
}

// Needs a count of at least 1 and no larger than the list, since players[0] is read unchecked; the
// callers test the size beforehand. Players with 5, 3, 4 and 4 stars give 3.
u32 fewestStars(const vector<QK_Player>& players, u32 count)
{
    u32 fewest = getNumStars(players[0].m_songScore);
    for (u32 i = 1; i < count; ++i)
        fewest = std::min(fewest, getNumStars(players[i].m_songScore));
    return fewest;
}

// An entry that is null or has no descriptor unlocks nothing. The avatar is found by the map name,
// so an album's entry works just as a song's does.
void unlockAvatarOf(QK_AvatarDatabase& avatars, const QK_SongDatabaseEntry* entry)
{
    if (const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr)
        avatars.setAvatarStatus(song->getMapName(), StatusUnlocked);
}

} // namespace QK_GSS_RecapImpl

// Counts only players in the PLAYER_INGAME state, unlike bookSong, whose count takes in everyone
// listed. init passes this number on to the recap music.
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

// SongGameMode_Max is the answer when there is no game manager. Without a song descriptor the
// module's own mode stands unchanged.
SongGameMode QK_GSS_Recap::playedSongGameMode()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return SongGameMode_Max;
    SongGameMode mode = QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule());
    const auto* entry = game->getCurrentSongEntry();
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    // Both conditions on the descriptions matter: a song described for Classic and Sweat stays
    // Classic, and one with neither also stays Classic.
    if (song && mode == SongGameMode_Classic && !song->getGameModeDesc(SongGameMode_Classic) &&
        song->getGameModeDesc(SongGameMode_Sweat))
        mode = SongGameMode_Sweat;
    return mode;
}

// bookSong runs this before it passes the song to setMapStats, so the test for zero played songs
// is made ahead of that step. The two rewards are independent: a five-star first song broadcasts
// both. With two players listed, the first-song reward is broadcast once for each.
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
    // A song that belongs to albums unlocks the albums' avatars and not its own: with two albums,
    // two map names are unlocked. Only a song without albums unlocks under its own name.
    if (entry->getAlbums().empty())
        QK_GSS_RecapImpl::unlockAvatarOf(*avatars, entry);
    for (const QK_SongDatabaseEntry* album : entry->getAlbums())
        QK_GSS_RecapImpl::unlockAvatarOf(*avatars, album);
}

// The result is a bit mask, so one update can announce stars and avatars, each as a separate
// event. The bits are returned even when there is no modules manager to broadcast them.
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

// Works in three stages: per-player results in the loop, then the song's totals, then tracking.
// The loop builds the totals, so setMapStats has to come after it.
u32 QK_GSS_Recap::bookSong(SongGameMode forcedMode, SendTrackingEvents sendTracking)
{
    QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    // The change bits are dropped here and nothing is broadcast; announceProgression is the call
    // that announces changes.
    if (stats)
        stats->updateProgressionStats();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return 0;
    // This comes before the song is looked up, so a recap without a current song still counts as
    // reached.
    if (QK_PlayerJourney* journey = game->getPlayerJourney())
        journey->increaseReachedRecapsCount();

    const auto* entry = game->getCurrentSongEntry();
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    u32 playerCount = 0;
    if (song)
    {
        const u64 songId = song->getUniqueSongID();
        // SongGameMode_Max serves as "not forced". Any other value is taken as given, without the
        // workout correction in playedSongGameMode.
        const SongGameMode mode = forcedMode == SongGameMode_Max ? playedSongGameMode() : forcedMode;
        const QK_SongDescTemplate::GameModeDesc* classic = song->getGameModeDesc(SongGameMode_Classic);
        // The sub-flags belong to the Classic description, so other modes, or a song lacking that
        // description, book their high scores with 0.
        const u32 gameFlags = mode == SongGameMode_Classic && classic ? classic->m_subFlags : 0u;
        QK_MojoManager* mojo = QK_MojoManager::getptr();
        const QK_SweatManager* sweat = QK_SweatManager::getptr();
        const QK_MoveInterface* moves = QK_MoveInterface::get();
        QK_HighScoreManager* highScores = QK_HighScoreManager::getptr();

        f32 scoreSum = 0.0f;
        f32 energy = 0.0f;
        f32 best = 0.0f;
        // Held by value, so sendTracking receives the same list that the loop booked.
        const vector<QK_Player> players = game->getPlayerVector();
        for (const QK_Player& player : players)
        {
            // Counted before the state check below. With three players listed and one not in game,
            // playerCount is 3 while the score sum covers at most two.
            ++playerCount;
            const f32 score = player.m_songScore;
            calculateVortaRewards(player);
            QK_Dancercard* card = game->getDancercard(player.m_dancercardID);
            // A player who is not in game or has no dancer card adds nothing to the sums, mojo,
            // high scores or player statistics. The reward checks above have already run for them.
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
            // Without a move interface EHoroscope_Max is stored in place of a horoscope, both on
            // the card and in the statistics.
            const u32 horoscope = moves ? moves->getHoroscope(player.m_playerId) : u32(EHoroscope_Max);
            card->endMap(songId, score, horoscope, sweat && sweat->isActive(), false);
            if (highScores)
                highScores->addScore(StringID(song->getMapName()).getId(), mode, gameFlags, card->m_name.cStr(),
                                     QK_GSS_RecapImpl::points(score));
            if (stats)
                stats->setPlayerStats(player.m_playerId, player.m_coachId, score, horoscope);
        }
        // Karaoke is scored once for the whole song, so its mojo is booked to PLAYER_NONE and not
        // to one of the dancers.
        const QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get();
        const f32 karaokeScore = karaoke ? karaoke->getKaraokeSongScore() : 0.0f;
        if (mojo)
            mojo->addMojo(QK_MojoManager::getMojoGainFromSongScoreRatio(karaokeScore), eMojoGainType_KaraokeScore,
                          PLAYER_NONE);
        // Two dancers scoring 0.5 and 0.8 give a sum of 1.3 and a best of 0.8. The energy is also
        // a sum over the dancers, turned into whole calories only here.
        if (stats)
            stats->setMapStats(songId, mode, playerCount, scoreSum, karaokeScore,
                               QK_GSS_Gameplay_Base::wholeCalories(energy), best);
        // Set ahead of processScoreRecap and sendTracking, so the song is already marked complete
        // when they run.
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
    // Outside the song block on purpose: an entry without a descriptor can still unlock its
    // albums' avatars, and a null entry is turned away by the callee.
    unlockAvatarRelatedToMap(entry);
    return playerCount;
}

// The size tests guard the indexed reads in the helpers, as the count and the list arrive
// separately. The second chain adds to the first: one player in the Sweat module sends the finish,
// the title and the workout records.
void QK_GSS_Recap::sendTrackingEvents(u32 playerCount, const vector<QK_Player>& players)
{
    if (playerCount == 1 && !players.empty())
        sendSinglePlayerTrackingEvents(players[0]);
    else if (playerCount == 2 && players.size() >= 2)
        sendDuoPlayerTrackingEvents(players);
    else if (playerCount == 4 && players.size() >= 4)
        sendQuatroPlayerTrackingEvents(players);
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const EGameModule module = modules ? modules->getCurrentGameModule() : EGameModule_Max;
    if (module == EGameModule_GP_Sweat && !players.empty())
        sendSweatModeTrackingEvents(players[0]);
    else if (module == EGameModule_GP_Battle)
        sendBattleModeTrackingEvents();
}

void QK_GSS_Recap::sendSinglePlayerTrackingEvents(const QK_Player& player)
{
    const QK_AchievementScoring* scoring = QK_GSS_RecapImpl::scoringOf(player);
    const u32 id = u32(player.m_playerId);
    const s32 stars = s32(getNumStars(player.m_songScore));
    // Equal counts are enough, so a song with no gold moves, 0 of 0, also counts as all gold.
    const bool allGold = scoring && scoring->goldMoves(id) == scoring->totalGoldMoves(id);
    // A missing table gives 0, which also keeps the share below from reading through a null
    // pointer. That share is a fraction: 30 good moves out of 40 are sent as 0.75, not 75.
    const f32 total = scoring ? scoring->m_totalMoves[id] : 0.0f;
    PlayerTrackingEvent finish(String8("SongModeFinish"));
    finish.add(String8("SongsFinished"), s32(1));
    finish.add(String8("NumStars"), stars);
    finish.add(String8("AtLeastGoodMoves"), s32(scoring && scoring->badMoves(id) == 0.0f ? 1 : 0));
    finish.add(String8("AllGoldMoves"), s32(allGold ? 1 : 0));
    finish.add(String8("BestCombo"), s32(scoring ? scoring->bestCombo(id) : 0u));
    // A dancer who met no move has no share of good ones: 0, never a NaN
    // sent to the tracking servers.
    finish.add(String8("PerfectMovesPercentage"), total > 0.0f ? scoring->goodMoves(id) / total : 0.0f);
    QK_GSS_RecapImpl::sendRecord(finish);
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    // This second record is named after the song's title, or has an empty name when there is no
    // current song.
    PlayerTrackingEvent title(song ? song->m_title : String8());
    title.m_templateStat = 1;
    title.add(String8("NumStars"), stars);
    title.add(String8("AllGoldMoves"), s32(allGold ? 1 : 0));
    title.add(String8("NumPlayers"), s32(1));
    QK_GSS_RecapImpl::sendRecord(title);
}

// The pair is rated by its weaker dancer: 5 and 3 stars are sent as 3.
void QK_GSS_Recap::sendDuoPlayerTrackingEvents(const vector<QK_Player>& players)
{
    PlayerTrackingEvent duo(String8("DuoSongModeFinish"));
    duo.add(String8("NumStars"), s32(QK_GSS_RecapImpl::fewestStars(players, 2)));
    QK_GSS_RecapImpl::sendRecord(duo);
}

void QK_GSS_Recap::sendQuatroPlayerTrackingEvents(const vector<QK_Player>& players)
{
    // Stays true only if all four are in a combo when the recap starts; one missing table or one
    // broken combo settles it at false.
    bool allChaining = true;
    for (u32 i = 0; i < 4; ++i)
    {
        const QK_AchievementScoring* scoring = QK_GSS_RecapImpl::scoringOf(players[i]);
        allChaining = allChaining && scoring && scoring->doingCombo(u32(players[i].m_playerId));
    }
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* entry = game ? game->getCurrentSongEntry() : nullptr;
    const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
    PlayerTrackingEvent quatro(String8("QuatroSongModeFinish"));
    quatro.add(String8("NumStars"), s32(QK_GSS_RecapImpl::fewestStars(players, 4)));
    quatro.add(String8("LastMovePerfect"), s32(allChaining ? 1 : 0));
    quatro.add(String8("QuatroSongFinished"), s32(song && song->m_title == String8(QUATRO_SONG_TITLE) ? 1 : 0));
    QK_GSS_RecapImpl::sendRecord(quatro);
}

// The same time is sent under both time entries. Without statistics the record still goes out,
// with time and calories at 0.
void QK_GSS_Recap::sendSweatModeTrackingEvents(const QK_Player& player)
{
    const QK_AchievementScoring* scoring = QK_GSS_RecapImpl::scoringOf(player);
    const u32 id = u32(player.m_playerId);
    const f32 time = scoring ? f32(scoring->timeInSweatMode(id)) : 0.0f;
    PlayerTrackingEvent workout(String8("SweatModeFinish"));
    workout.add(String8("NumClasses"), s32(1));
    workout.add(String8("WorkoutTime"), time);
    workout.add(String8("TotalTimeInSweatMode"), time);
    workout.add(String8("Kcals"), scoring ? scoring->calsInSweatMode(id) : 0.0f);
    QK_GSS_RecapImpl::sendRecord(workout);
}

// Reports one battle won for each recap in the Battle module, without looking at the players or
// their scores.
void QK_GSS_Recap::sendBattleModeTrackingEvents()
{
    PlayerTrackingEvent battle(String8("BattleModeFinish"));
    battle.add(String8("BattlesWon"), s32(1));
    QK_GSS_RecapImpl::sendRecord(battle);
}

EGSState_ReturnValue QK_GSS_Recap::init()
{
    m_NextScreen = 0;
    const auto* page = dynamic_cast<QK_GS_Page*>(m_gameScreen);
    m_pageComponent = page ? page->getPageComponent() : nullptr;
    // The results page gives the input back once everything was shown; it
    // starts the recap music itself. After a battle its input stays open.
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // This can only be true when a page was found, so the write to m_pageComponent below needs no
    // null check of its own.
    const bool resultsPage = DynamicCast<QK_UIPage_Recap>(m_pageComponent) != nullptr;
    if (resultsPage && !(modules && modules->getCurrentGameModule() == EGameModule_GP_Battle))
        m_pageComponent->m_blockInputs = 1;
    const u32 dancers = logFinalScores();
    bookSong(SongGameMode_Max, &QK_GSS_Recap::sendTrackingEvents);
    // Sent after bookSong, when the mojo gains have been added, so that a page reading the amount
    // on this event gets the new one.
    if (modules)
    {
        QK_UIEventBase ready(QK_UIEventBase::s_RecapMojoReady, ObjectRef());
        modules->broadcastEvent(&ready);
    }
    // Has to follow bookSong, or the save would start without this song's results. The outcome is
    // only logged and does not hold up the recap.
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
    {
        const int result = saves->save();
        QAN_LOG_VERBOSE("recap: save started with result %d", result);
    }
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr(); music && !resultsPage)
        music->enterScoreRecap(dancers, QK_UIMenuMusicManager::RecapMode_Classic);
    return EGSState_ReturnSuccess;
}

// A request made before the connection is ready is not lost: m_NextScreen stays set and is tested
// again on each call. Success is returned only after the connection has been activated.
EGSState_ReturnValue QK_GSS_Recap::process(f32)
{
    if (!m_NextScreen || !m_gameScreen || !m_gameScreen->isConnectionReady("next", 1))
        return EGSState_ReturnRunning;
    m_gameScreen->activateConnection("next", 1, nullptr);
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processMapEnd();
    return EGSState_ReturnSuccess;
}

// Clears the request and the page pointer so that a later init starts afresh, and leaves a flag on
// the main menu module saying that the player comes from a recap.
EGSState_ReturnValue QK_GSS_Recap::terminate()
{
    m_NextScreen = 0;
    m_pageComponent = nullptr;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        if (auto* main = DynamicCast<QK_GameModule_Main>(modules->getGameModule(EGameModule_MainMenu)))
            main->m_backFromRecapAutoDance = 1;
    return EGSState_ReturnSuccess;
}

// A next-page event that arrives while the page blocks input is dropped, not kept for later.
// Without a page nothing blocks it.
void QK_GSS_Recap::processEvent(Event* event)
{
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (ui && ui->m_Tag == QK_UIEventBase::s_NextPageID && !(m_pageComponent && m_pageComponent->m_blockInputs))
        m_NextScreen = 1;
}

// Follows the same blocking rule as processEvent, and accepts the action from PLAYER_0 alone.
void QK_GSS_Recap::receiveInput(const QK_PlayerId& player, PadType, f32, const StringID& action)
{
    if (action.getId() == MENU_VALID_ACTION && player == PLAYER_0 &&
        !(m_pageComponent && m_pageComponent->m_blockInputs))
        m_NextScreen = 1;
}

} // namespace QAN
