/*
 * Carries one danced song from its start to its booked results, for the mode states that add their
 * own `process`. `init` clears the session and works out what a move of each coach is worth; every
 * move feedback that then reaches `processEvent` is turned into points by `processScore`, credited
 * to the player and broadcast with its value. `updateSongMusic` sets `m_musicIsStarted`, and until
 * then pausing by screen, system or pad does nothing. `terminate` and `cancel` both end in
 * `writePlayerResults`, which closes the clocks `init` started.
 */
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"

#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Events/QK_TerminateLiveControlRegulationEvent.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

namespace QK_GSS_Gameplay_BaseImpl
{

// Both the move values and the points go through this one factor, which is what lets a perfect
// dance add up to 1.0. Without a game or its configuration, the default scoring parameters are
// used in both places.
f32 onFireFactor(const QK_GameManager* game)
{
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->m_scoringParams.onFire() : ScoringParams().onFire();
}

// Calories as the statistics count them: whole, never below 0 (nor a NaN
// turned into an arbitrary count).
bool validCoach(s32 coach)
{
    // The coach id comes from clip data, so both ends are tested before it indexes the value
    // slots: 0 and 5 pass, -1 and 6 do not.
    return coach >= 0 && coach < s32(QK_GSS_Gameplay_Base::COACH_MOVE_VALUES);
}

} // namespace QK_GSS_Gameplay_BaseImpl

EGSState_ReturnValue QK_GSS_Gameplay_Base::init()
{
    // The flags are cleared here as well as by the member defaults, so a state that is entered
    // again starts its music, its log line and its end transition afresh.
    m_isFinished = 0;
    m_playedOutLogged = false;
    m_transitionSend = 0;
    m_musicIsStarted = 0;

    QK_GameManager* game = QK_GameManager::getptr();
    if (game)
        game->resetGameplaySession();
    if (QK_MoveInterface* moves = QK_MoveInterface::get())
    {
        moves->resetHoroscope();
        moves->resetAchievementScoring();
    }
    // The song's scene and timeline must be available by now: the values are worked out here,
    // before any rating arrives, and `processScore` multiplies each rating by them.
    evaluateMoveValue();
    if (game)
        game->resetPlayerScores();
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->resetScore();

    if (game)
        if (const auto* entry = game->getCurrentSongEntry())
        {
            // The queue hands the entry out read-only; its play counts are
            // the song database's own bookkeeping.
            const_cast<QK_SongDatabaseEntry*>(entry)->incPlayCount(
                    QK_GameManager::gameplayModuleToSongGameMode(game->getCurrentGameplayModule()), 1);
        }

    QK_HUDManager* hud = QK_HUDManager::getptr();
    if (hud)
        hud->resetLeadSystem();
    // The gains the recap shows are those since this start.
    if (QK_MojoManager* mojo = QK_MojoManager::getptr())
        mojo->notifySongStart();
    if (hud)
        hud->resetGameplay();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processMapStart();
    if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
        stats->startGameplayTimer();
    // The score has not been resumed by `updateSongMusic` yet, so the beat taken here is the one
    // the song's progress is counted from.
    computeSongTimeRef();

    QK_SweatManager* sweat = QK_SweatManager::getptr();
    if (sweat)
        sweat->resetEnergyTotalMap();
    // Read once for all dancers, so that what a card is told at its start and whether its workout
    // clock runs agree.
    const bool workout = sweat && sweat->isActive();

    // Every dancer with a card starts the song's clocks.
    if (game)
    {
        const vector<QK_Player> players = game->getPlayerVector();
        for (const QK_Player& player : players)
            if (QK_Dancercard* card = game->getDancercard(player.m_dancercardID))
            {
                card->startMap(workout);
                card->m_totalTimePlayed.start();
                if (workout)
                    card->m_totalTimePlayedInSweat.start();
            }
    }
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Gameplay_Base::terminate()
{
    if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
        stats->stopGameplayTimer();
    // Set before the results are written, as in `cancel`, so the state already counts as finished
    // whichever way the dance ends.
    m_isFinished = 1;
    m_transitionSend = 0;
    terminateLiveControl();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processLevelEnd();
    writePlayerResults();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GSS_Gameplay_Base::cancel()
{
    m_isFinished = 1;
    terminateLiveControl();
    // Here the song is cut short, so a score that is still playing is reset; `terminate` leaves
    // the score alone.
    if (Conductor* conductor = Conductor::getptr())
        if (conductor->isPlaying(MusicScoreType_Gameplay))
            conductor->reset(MusicScoreType_Gameplay);
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->reset();
    writePlayerResults();
    QK_GSState::cancel();
    return EGSState_ReturnSuccess;
}

void QK_GSS_Gameplay_Base::writePlayerResults()
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    // Results are booked in a first pass and the clocks stopped in a second, so the minutes handed
    // to the achievements are read while the clock still runs.
    const vector<QK_Player> players = game->getPlayerVector();
    QK_MoveInterface* moves = QK_MoveInterface::get();
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    for (const QK_Player& player : players)
    {
        QK_Dancercard* card = game->getDancercard(player.m_dancercardID);
        // A dancer without a card or without a player slot books nothing, but the second pass
        // below still stops the clocks of a card whose player has no slot, because `init` started
        // them too.
        if (!card || player.m_playerId == PLAYER_NONE)
            continue;
        // The calories of this song.
        const f32 energy = sweat ? sweat->getEnergyTotalMap(player.m_playerId) : 0.0f;
        // The card receives the energy with its fraction, while the statistics get whole calories.
        // Without a sweat manager both receive 0.
        card->addCaloriesBurned(energy);
        if (stats)
            stats->setPlayerStatsOnMapQuit(player.m_playerId, wholeCalories(energy));
        if (moves)
            moves->getAchievementScoring().updateSweatVals(card->m_totalTimePlayed.getMinutes(), energy,
                                                           u32(player.m_playerId));
    }
    for (const QK_Player& player : players)
        if (QK_Dancercard* card = game->getDancercard(player.m_dancercardID))
        {
            // Both clocks are stopped whether or not the song was a workout, although `init`
            // starts the second one for workouts only.
            card->m_totalTimePlayed.stop();
            card->m_totalTimePlayedInSweat.stop();
        }
}

void QK_GSS_Gameplay_Base::terminateLiveControl()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_TerminateLiveControlRegulationEvent event;
        modules->broadcastEvent(&event);
    }
}

void QK_GSS_Gameplay_Base::onPauseSwitch(int paused)
{
    Conductor* conductor = Conductor::getptr();
    if (!m_musicIsStarted || !conductor)
        return;
    // The conductor's own state decides, not a remembered flag: a request that matches it, such as
    // a second pause, returns early and leaves the HUD icon untouched.
    const bool playing = conductor->isPlaying(MusicScoreType_Gameplay);
    if (paused && playing)
        conductor->pause(MusicScoreType_Gameplay);
    else if (!paused && !playing)
        conductor->resume(MusicScoreType_Gameplay);
    else
        return;
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->showPauseIcon(paused);
    QAN_LOG_VERBOSE("gameplay: the song's score %s at beat %.3f", paused ? "pauses" : "resumes",
                    double(conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay)));
}

// Meant to be called each frame while the screen is not paused. A score halted by `onPauseSwitch`
// also reads as not playing, so a call made during a pause would return true as if the song were
// over.
bool QK_GSS_Gameplay_Base::updateSongMusic()
{
    Conductor* conductor = Conductor::getptr();
    if (!m_musicIsStarted)
    {
        if (conductor && conductor->isReady(MusicScoreType_Gameplay))
        {
            conductor->resume(MusicScoreType_Gameplay);
            m_musicIsStarted = 1;
            QAN_LOG_VERBOSE("gameplay: the song's score starts");
        }
        // Also returned on the frame that starts the score, so the played-out test below is first
        // made on the next call.
        return false;
    }
    // The score stops by itself once its music has played out.
    if (conductor && conductor->isPlaying(MusicScoreType_Gameplay))
        return false;
    if (!m_playedOutLogged)
        QAN_LOG_VERBOSE("gameplay: the song's score has played out");
    // Only the log line is limited to once; the result stays true on each later call for as long
    // as the score is not playing.
    m_playedOutLogged = true;
    return true;
}

void QK_GSS_Gameplay_Base::checkSystemPause()
{
    const SystemAdapter* system = SystemAdapter::getptr();
    // An already paused screen is left alone, so calling this each frame during a system pause
    // does not open the pause screen again.
    if (!m_musicIsStarted || !system || !system->m_isInSystemPause || !m_gameScreen || m_gameScreen->isPaused())
        return;
    if (m_gameScreen->isConnectionReady("pause", 0))
        m_gameScreen->activateConnection("pause", 1, nullptr);
}

void QK_GSS_Gameplay_Base::receiveInput(const QK_PlayerId& player, PadType, f32, const StringID& action)
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!m_musicIsStarted || !game || !m_gameScreen || !game->isPauseEnable() || m_gameScreen->isPaused())
        return;
    if (game->isDelayPause() || action.getId() != MENU_START_ACTION || player != PLAYER_0)
        return;
    // A pad that the game reports as moved cannot open the pause screen, even when its Start press
    // passed the tests above.
    if (game->padIsMoved(game->getDeviceId(QK_Player::DeviceType(0), PLAYER_0)))
        return;
    if (m_gameScreen->isConnectionReady("pause", 0))
        m_gameScreen->activateConnection("pause", 1, nullptr);
}

void QK_GSS_Gameplay_Base::processEvent(Event* event)
{
    if (!event)
        return;
    // Matched by exact class, which is what allows the static cast below; an event class derived
    // from it would not enter this branch.
    if (event->GetObjectClassCRC() == QK_EventMoveFeedback::GetClassCRCStatic())
    {
        auto* feedbackEvent = static_cast<QK_EventMoveFeedback*>(event);
        // Has to run before the broadcast is filled in, because it leaves this move's points in
        // `m_scoreValue`.
        processScore(feedbackEvent);
        const QK_MoveFeedback* feedback = feedbackEvent->m_feedback;
        // A feedback without its move says nothing the HUD could show.
        if (!feedback || !feedback->m_moveClip)
            return;
        QK_EventMoveScore score;
        score.m_feedback = feedbackEvent->m_feedback;
        score.m_moveScore = m_scoreValue;
        score.m_moveValue = getCoachMoveValue(feedback->m_moveClip->m_coachId);
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->broadcastEvent(&score);
        return;
    }
    // The cast also accepts classes derived from the UI event, so the tag alone picks the
    // end-of-song event. `m_transitionSend` keeps a repeated event from starting a second
    // transition, and makes `isTransitionOver` wait for the token.
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
        if (ui->m_Tag == QK_UIEventBase::s_TranstionEndMap && !m_transitionSend)
        {
            m_transitionSend = 1;
            if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
                modules->startTransition(&m_transitionOver, 0);
        }
}

f32 QK_GSS_Gameplay_Base::getCoachMoveValue(s32 coach) const
{
    return QK_GSS_Gameplay_BaseImpl::validCoach(coach) ? m_coachMoveValues[coach] : 0.0f;
}

void QK_GSS_Gameplay_Base::processScore(QK_EventMoveFeedback* event)
{
    const QK_MoveFeedback* feedback = event ? event->m_feedback : nullptr;
    if (!feedback)
        return;
    const MoveClip* clip = feedback->m_moveClip;
    // Cleared before the clip is tested, so a feedback without a clip cannot leave the previous
    // move's points behind.
    m_scoreValue = 0.0f;
    if (!clip)
        return;
    // A bad coach id is only reported here; scoring goes on with a value of 0, so the move is
    // still passed to the game, with 0 points.
    if (!QK_GSS_Gameplay_BaseImpl::validCoach(clip->m_coachId) && !m_badCoachLogged)
    {
        m_badCoachLogged = true;
        QAN_LOG_WARNING("gameplay: move \"%s\" names coach %d, outside 0 to 5; it earns nothing",
                        clip->m_moveName.cStr(), s32(clip->m_coachId));
    }
    const f32 rating = feedback->m_feedback;
    const f32 value = getCoachMoveValue(clip->m_coachId);
    QK_GameManager* game = QK_GameManager::getptr();
    f32 factor = 1.0f;
    if (const QK_Player* player = game ? game->getPlayerById(feedback->m_playerId) : nullptr)
        if (player->isOnFire())
            factor = QK_GSS_Gameplay_BaseImpl::onFireFactor(game);
    // A plain move pays in proportion to its rating: with a value of 0.1 and a factor of 2 while
    // on fire, a rating of 0.5 gives 0.1 * (2 * 0.5) = 0.1.
    m_scoreValue = value * (factor * rating);
    if (clip->m_goldMove)
        m_scoreValue = rating >= GOLD_MOVE_MIN_RATING ? m_scoreValue * GOLD_MOVE_FACTOR : 0.0f;
    if (game)
        game->addPlayerMoveEval(feedback->m_playerId, m_scoreValue);
}

Scene* QK_GSS_Gameplay_Base::getMoveValueSongScene() const
{
    return QK_GameplayMusicScore::getRootScene(m_gameScreen, 0);
}

u32 QK_GSS_Gameplay_Base::wholeCalories(f32 energy)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, gives 0 along
    // with zero and negative energy.
    if (!(energy > 0.0f))
        return 0;
    // Converting a float beyond the range of u32 is undefined in C++, so large values are capped
    // first. Below the cap the fraction is dropped: 12.7 becomes 12.
    return energy >= 4294967295.0f ? 0xFFFFFFFFu : u32(energy);
}

// Adds up the weight of a perfect dance and returns its inverse. With an on-fire factor of 2, five
// plain moves and then a gold one weigh 5 * 1 + 5 * 2 = 15, so a move is worth 1/15; scored
// perfectly, they pay 5/15 + 10/15 = 1.
f32 QK_GSS_Gameplay_Base::computeMoveValue(const vector<MoveClip*>& clips, f32 onFire, u32& count, u32& gold)
{
    f32 total = 0.0f;
    count = 0;
    gold = 0;
    for (const MoveClip* clip : clips)
    {
        if (!clip)
            continue;
        // `count` is the number of real clips before this one, so the first five weigh 1 and null
        // entries do not bring the on-fire weight forward.
        const f32 weight = count < MOVES_BEFORE_ON_FIRE ? 1.0f : onFire;
        if (clip->m_goldMove)
        {
            total += GOLD_MOVE_FACTOR * weight;
            ++gold;
        }
        else
            total += weight;
        ++count;
    }
    // The test keeps an empty list from dividing by zero.
    return total > 0.0f ? 1.0f / total : 0.0f;
}

void QK_GSS_Gameplay_Base::evaluateMoveValue()
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* description = game ? game->getCurrentSongDescTemplate() : nullptr;
    const QK_TimelineManager* timelines = QK_TimelineManager::get();
    if (!description || !timelines)
        return;
    const QK_Timeline_Component* timeline = timelines->getTimelineBySongName(description->getMapName());
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(getMoveValueSongScene());
    // Without the song's timeline or music the values stay as they were.
    if (!timeline || !track)
        return;
    // The whole length of the music is searched from 0, whatever beat the song starts at.
    const f32 length = f32(track->m_structure.getDuration());
    const f32 onFire = QK_GSS_Gameplay_BaseImpl::onFireFactor(game);
    const u32 coaches = timeline->getNbCoachs();
    for (u32 coach = 0; coach < coaches; ++coach)
    {
        vector<MoveClip*> clips;
        timeline->getMovesForCoach(clips, QK_CoachId(coach), 0.0f, length);
        u32 count = 0;
        u32 gold = 0;
        const f32 value = computeMoveValue(clips, onFire, count, gold);
        // Coaches past the sixth have no slot for a value, yet their move counts are still
        // reported to the game below.
        if (coach < COACH_MOVE_VALUES)
            m_coachMoveValues[coach] = value;
        game->addCoachMaxMoves(QK_CoachId(coach), count);
        game->addCoachMaxGoldMoves(QK_CoachId(coach), gold);
    }
}

void QK_GSS_Gameplay_Base::computeSongTimeRef()
{
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(getMoveValueSongScene());
    const Conductor* conductor = Conductor::getptr();
    if (!track)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    // Length and start go together: with 300 of music and a start beat of 40, 260 remain. Without
    // a music track both keep their earlier values.
    m_duration = track->m_structure.getDuration() - (game ? game->getSongStartBeat() : 0);
    m_absoluteStart = conductor ? conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) : 0.0f;
}

void QK_GSS_Gameplay_Base::computeGameplayProgressRatio()
{
    const Scene* scene = getMoveValueSongScene();
    const Conductor* conductor = Conductor::getptr();
    QK_GameManager* game = QK_GameManager::getptr();
    // `m_duration` is the divisor below, so nothing is published until `computeSongTimeRef` has
    // found a positive length.
    if (!scene || !conductor || !game || !QK_GameplayMusicScore::getMusicTrack(scene) || m_duration <= 0)
        return;
    // With a start at beat 40 and a duration of 260, beat 170 gives (170 - 40) / 260 = 0.5. The
    // ratio is not clamped here, so a beat outside that span gives a value below 0 or above 1.
    game->setGameplayProgressRatio((conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) - m_absoluteStart) /
                                   f32(m_duration));
}

} // namespace QAN
