/*
 * Runs a battle: two sides dance the same round, the weaker one loses life at intervals, and the
 * winner's next round is brought onto the score until one side has won enough. Each frame process
 * reads the beat, recycles batches, settles hits and keeps a computer dancer on an empty side.
 * Events drive the change of round: PrepareNextRound loads a round for both sides,
 * PrepareTransition names the winner, onTransitionStart queues the winner's round and onRoundStart
 * opens the fight again. They share m_curRound, nextRoundData and the screen's m_curCoach, so they
 * must come in that order.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GSS_Gameplay_Battle.h"

#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GS_Gameplay_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModule_Gameplay_Battle.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "engine/actors/Actor.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace QK_GSS_Gameplay_BattleImpl
{

// Coach index of a coach id: 1 for any non-zero coach.
u32 side(s32 coach)
{
    return coach ? 1u : 0u;
}

Scene* rootOf(const QK_ScenesBatch* batch)
{
    const World* world = batch ? batch->m_world : nullptr;
    return world ? world->getRootScene() : nullptr;
}

// Falls back to the default scoring parameters when no configuration is loaded, so the final
// scores can still be worked out.
f32 onFireFactor()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->m_scoringParams.onFire() : ScoringParams().onFire();
}

// Fills the hole with the last entry, so nothing is shifted but the order of the list changes. The
// index must lie inside the list, which therefore cannot be empty.
void removeUnordered(vector<QK_ScenesBatch_Gameplay*>& list, u32 index)
{
    list[index] = list[list.size() - 1];
    list.pop_back();
}

const char* const TAG_HIT_TAPE = "HitTape";

} // namespace QK_GSS_Gameplay_BattleImpl

QK_GSS_Gameplay_Battle::QK_GSS_Gameplay_Battle()
{
    reset();
}

// Called after each hit and at each change of round, so a comparison weighs only the feedback
// gathered since the last one.
void QK_GSS_Gameplay_Battle::clearScoreSlots()
{
    for (auto& coach : m_lastcoachScore)
        for (f32& slot : coach)
            slot = 0.0f;
}

// Returns the battle's own bookkeeping to its start: both lives full, no round won, no computer
// dancer. The batch lists are emptied without releasing the batches, which belong to the screen.
// m_duration, m_absoluteStart and m_musicIsStarted are not touched here.
void QK_GSS_Gameplay_Battle::reset()
{
    m_gameScreenBattle = nullptr;
    for (u32 coach = 0; coach < 2; ++coach)
    {
        m_coachLifeRatio[coach] = 1.0f;
        m_curRound[coach] = 0;
        nextRoundData[coach] = nullptr;
        m_lastMove[coach] = nullptr;
        m_nbCoachScore[coach] = 0;
        m_AITotalScore[coach] = 0.0f;
    }
    clearScoreSlots();
    m_isFighting = 0;
    m_freeSceneBatch.clear();
    m_UsedSceneBatch.clear();
    m_RemovingSceneBatch.clear();
    m_lastRoundAbsoluteEndBeat = 0;
    m_curRoundAbsoluteStartBeat = 0;
    curRoundData = nullptr;
    m_curAbsoluteBeat = 0;
    m_lastScoreLocalBeat = 0;
    m_curRoundLocalStartBeat = 0;
    m_outro = 0;
    m_winRoundNumber = 0;
    m_AICoachId = COACH_NONE;
    m_AITimer = 0.0f;
    m_AIDifficulty = AIDIFFICULTY_MEDIUM;
    m_curHitDuration = HIT_WINDOW;
    m_curLocalBeat = 0.0f;
    m_endedNormally = 0;
}

EGSState_ReturnValue QK_GSS_Gameplay_Battle::init()
{
    using Screen = QK_GS_Gameplay_Battle;
    reset();
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->enableKaraoke(0);
    // Null when the state runs on another kind of screen. The rest of the class checks this
    // pointer before using it.
    m_gameScreenBattle = DynamicCast<QK_GS_Gameplay_Battle>(m_gameScreen);
    if (m_gameScreenBattle)
    {
        curRoundData = m_gameScreenBattle->getBattleBatch(Screen::BATCH_FIRST_ROUND);
        // The first round's batch is already loaded, so it starts in the used list;
        // releaseScenebatch would otherwise not find it when the round is over.
        if (curRoundData)
            m_UsedSceneBatch.push_back(curRoundData);
        // The batches from BATCH_POOL_FIRST up form the pool that later rounds are loaded into.
        for (u32 index = Screen::BATCH_POOL_FIRST; index < Screen::BATCH_COUNT; ++index)
            if (QK_ScenesBatch_Gameplay* batch = m_gameScreenBattle->getBattleBatch(index))
                m_freeSceneBatch.push_back(batch);
    }
    m_isFighting = 1;
    if (TapeCase_Component* stage = m_gameScreenBattle ? m_gameScreenBattle->m_genericStageTCC : nullptr)
    {
        stage->play(String8("Init"));
        stage->playOnBrick(String8("K2000"), MusicScoreType_Gameplay);
        stage->playOnBrick(String8("PULSE_FLARE"), MusicScoreType_Gameplay);
        addTapePlayBrick(2, "TR_VS", 0, 0);
    }
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processBattleStart();
    if (m_gameScreenBattle)
    {
        m_gameScreenBattle->prefetchTransitionSound(Screen::BATCH_TRANSITION_COACH0);
        m_gameScreenBattle->prefetchTransitionSound(Screen::BATCH_TRANSITION_COACH1);
    }
    askCoachHitTape();
    // The base comes after curRoundData is chosen, because getAudioSongScene, which this class
    // overrides, reads it.
    const EGSState_ReturnValue result = QK_GSS_Gameplay_Base::init();
    for (u32 coach = 0; coach < 2; ++coach)
        m_nbCoachScore[coach] += countRoundMoves(coach, 0, m_duration);
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->computeHudPosition();
    return result;
}

u32 QK_GSS_Gameplay_Battle::countRoundMoves(u32 coach, s32 from, s32 to) const
{
    // Counts in whichever round is current, so the answer changes once onTransitionStart has
    // swapped curRoundData. Without a loaded scene it is 0.
    const Scene* scene = QK_GSS_Gameplay_BattleImpl::rootOf(curRoundData);
    return scene ? QK_GS_Gameplay_Battle::countMovesInRange(scene->getUID(), from, to, coach) : 0;
}

void QK_GSS_Gameplay_Battle::announceAI(int connected, QK_CoachId coach)
{
    QK_EventBattleAIConnect event(connected, coach);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&event);
}

// Beats are read first, since the hits below depend on them. Batches and hits are handled even on
// a frame that then ends early through m_inputReturnValue; the music and the computer dancer are
// not.
EGSState_ReturnValue QK_GSS_Gameplay_Battle::process(f32)
{
    Conductor* conductor = Conductor::getptr();
    if (conductor)
    {
        m_curAbsoluteBeat = conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay);
        m_curLocalBeat = conductor->getCurrentBeat(MusicScoreType_Gameplay).m_referenceLocalBeat;
    }
    removeScenebatch();
    updateHits();
    if (m_inputReturnValue != EGSState_ReturnNA)
        return m_inputReturnValue;
    if (!m_musicIsStarted)
    {
        // The score is resumed once, on the first frame it reports itself ready; until then each
        // frame tries again.
        if (conductor && conductor->isReady(MusicScoreType_Gameplay))
        {
            conductor->resume(MusicScoreType_Gameplay);
            m_musicIsStarted = 1;
        }
    }
    else if (!(conductor && conductor->isPlaying(MusicScoreType_Gameplay)) && m_transitionSend)
    {
        // The outro's music sent the end of the map and played out.
        m_endedNormally = 1;
        return EGSState_ReturnSuccess;
    }

    // A side is free when no dancing player is on it.
    bool free[2] = {true, true};
    if (const QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            // The coach id is used as an index into `free`, so any id but the two sides is kept
            // out here.
            if (player.m_state == QK_Player::PLAYER_INGAME &&
                (player.m_coachId == COACH_0 || player.m_coachId == COACH_1))
                free[player.m_coachId] = false;
        }
    // A player has taken the computer's side. The computer is withdrawn, with an announcement only
    // if it had really joined, and its timer starts over, so the block below may already begin
    // counting for the other side on this frame.
    if (m_AICoachId != COACH_NONE && !free[QK_GSS_Gameplay_BattleImpl::side(m_AICoachId)])
    {
        if (isAIConnected())
        {
            if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
                {
                    const int coachesFree[2] = {free[0] ? 1 : 0, free[1] ? 1 : 0};
                    tracking->processBattleAIAssignmentChange(coachesFree);
                }
            announceAI(0, m_AICoachId);
        }
        m_AICoachId = COACH_NONE;
        m_AITimer = 0.0f;
    }
    // Once the delay has run out this block is skipped and the computer keeps its side until a
    // player takes it. While it counts, the first free side is chosen anew each frame, coach 0
    // before coach 1.
    if (m_AITimer < AI_JOIN_DELAY)
    {
        const QK_CoachId candidate = free[0] ? COACH_0 : free[1] ? COACH_1 : COACH_NONE;
        if (candidate != COACH_NONE)
        {
            m_AICoachId = candidate;
            // Counted in frames of the console's rate, so a fixed-step run
            // always joins on the same frame.
            SystemAdapter* system = SystemAdapter::getptr();
            const f32 fps = system ? system->getfPs() : 0.0f;
            // A rate of zero would mean a division by zero; the timer simply does not advance on
            // such a frame. At 60 frames a second each frame adds about 0.0167 seconds.
            if (fps > 0.0f)
                m_AITimer += 1.0f / fps;
            // The timer crosses the delay once per wait, so the arrival is tracked and announced
            // once.
            if (m_AITimer >= AI_JOIN_DELAY)
            {
                if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
                    {
                    const int coachesFree[2] = {free[0] ? 1 : 0, free[1] ? 1 : 0};
                    tracking->processBattleAIAssignmentChange(coachesFree);
                }
                announceAI(1, candidate);
            }
        }
        else
            m_AITimer = 0.0f;
    }
    checkSystemPause();
    computeGameplayProgressRatio();
    return EGSState_ReturnRunning;
}

// Compares the two sides when a hit window has passed and takes life from the weaker one. The
// strength of the blow depends on how many moves the other side danced in the window, not on the
// gap between the scores.
void QK_GSS_Gameplay_Battle::updateHits()
{
    if (!m_isFighting)
        return;
    const s32 start = m_curRoundLocalStartBeat;
    const s32 last = m_lastScoreLocalBeat;
    // The start beat stands on both sides of the comparison, so the test comes down to the local
    // beat reaching the last hit's beat plus the window. With a last hit at 40 and a window of 16,
    // nothing happens before beat 56.
    if (m_curLocalBeat - f32(start) < f32(last - start + m_curHitDuration))
        return;
    const s32 now = s32(std::floor(m_curLocalBeat));
    u32 moves[2];
    // Beats are made relative to the round's start, and the range runs from the last hit to the
    // current whole beat.
    for (u32 coach = 0; coach < 2; ++coach)
        moves[coach] = countRoundMoves(coach, last - start, now - start);
    if (!moves[0] || !moves[1])
    {
        // Both sides must have danced for a comparison: the window stays open.
        m_curHitDuration += HIT_WINDOW;
        return;
    }
    // Dividing by the number of moves lets sides with different move counts be compared. It is
    // safe from zero because of the check above.
    const f32 average0 = computeCoachScoreAverage(0) / f32(moves[0]);
    const f32 average1 = computeCoachScoreAverage(1) / f32(moves[1]);
    u32 hit;
    // Equal averages are settled by a draw on the screen, or go against coach 0 without one.
    // Otherwise the lower average takes the hit.
    if (average0 == average1)
        hit = m_gameScreenBattle ? u32(m_gameScreenBattle->randomCoach()) : 0u;
    else
        hit = average0 > average1 ? 1u : 0u;
    const u32 striker = 1u - hit;
    // The life lost is the striker's moves in the window over its moves in the round. With 4 moves
    // out of 16 the other side falls from 1.0 to 0.75. A round without moves takes nothing.
    const u32 roundMoves = m_gameScreenBattle ? m_gameScreenBattle->getCurRoundMaxMoves(striker) : 0;
    if (roundMoves)
        m_coachLifeRatio[hit] -= f32(moves[striker]) / f32(roundMoves);
    clearScoreSlots();
    if (const QK_GameManager* game = QK_GameManager::getptr())
        if (PadRumbleManager* rumble = PadRumbleManager::s_instance)
            for (u32 i = 0; i < game->getPlayerCount(); ++i)
            {
                const QK_Player& player = game->getPlayerByIndex(i);
                // Only pads of dancers on the side that was hit rumble.
                if (player.m_state == QK_Player::PLAYER_INGAME && player.m_coachId == QK_CoachId(hit))
                    rumble->startRumble(StringID(s_strRumbleType),
                                        u32(player.getDeviceId(QK_Player::DEVICE_MAIN)));
            }
    QAN_LOG_INFO("battle: coach %u is hit at beat %d; its life %.3f", hit + 1, int(m_curAbsoluteBeat),
                 double(m_coachLifeRatio[hit]));
    QK_EventCoachHit event(QK_CoachId(hit), m_coachLifeRatio[hit]);
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->broadcastEvent(&event);
    // The next window opens at this beat and at its normal width, even if this one had to be
    // widened.
    m_lastScoreLocalBeat = now;
    m_curHitDuration = HIT_WINDOW;
}

// Averages over the slots that scored, so a side with more dancers gains nothing by numbers. Slots
// of 3 and 5 with the rest empty give 4; a side with no positive slot gives 0, as does an index
// above 1.
f32 QK_GSS_Gameplay_Battle::computeCoachScoreAverage(u32 coach) const
{
    if (coach > 1)
        return 0.0f;
    f32 sum = 0.0f;
    u32 count = 0;
    for (f32 slot : m_lastcoachScore[coach])
        if (slot > 0.0f)
        {
            sum += slot;
            ++count;
        }
    return count ? sum / f32(count) : 0.0f;
}

// Sets the computer's skill by the state of the fight, then draws the value of one move. The
// computer eases off when it is ahead and presses when it is behind, which keeps the lives close.
f32 QK_GSS_Gameplay_Battle::computeAIScore()
{
    const u32 ai = m_AICoachId != COACH_NONE && m_AICoachId != COACH_0 ? 1u : 0u;
    // Positive when the computer is behind. With its life at 0.5 against 0.75 the lead is 0.25, so
    // it plays on hard.
    const f32 lead = m_coachLifeRatio[1 - ai] - m_coachLifeRatio[ai];
    if (lead <= -0.15f)
        m_AIDifficulty = AIDIFFICULTY_EASY;
    else if (lead >= 0.15f)
        m_AIDifficulty = AIDIFFICULTY_HARD;
    else
        m_AIDifficulty = AIDIFFICULTY_MEDIUM;
    const f32 r = m_gameScreenBattle ? m_gameScreenBattle->random().GetFloat()
                                     : Seeder::getSharedSeeder().GetFloat();
    struct Bounds
    {
        f32 best;
        f32 middle;
    };
    // Each row holds upper bounds for the draw: up to `best` gives 0.75, up to `middle` 0.5,
    // anything above 0.25. A draw of 0.3 is worth 0.5 with the first row but 0.75 with the last.
    static const Bounds table[] = {{0.1f, 0.5f}, {0.4f, 0.9f}, {0.7f, 0.9f}};
    if (u32(m_AIDifficulty) > AIDIFFICULTY_HARD)
        return 0.0f;
    const Bounds& bounds = table[m_AIDifficulty];
    return r <= bounds.best ? 0.75f : r <= bounds.middle ? 0.5f : 0.25f;
}

// The highest score a number of moves can bring: one point each up to MOVES_BEFORE_ON_FIRE, then
// `onFire` points each. If the threshold were 5 and the factor 2, 8 moves would give 5 + 3 * 2 =
// 11.
f32 QK_GSS_Gameplay_Battle::maxCoachScore(u32 moves, f32 onFire)
{
    return moves < MOVES_BEFORE_ON_FIRE ? f32(moves)
                                        : f32(MOVES_BEFORE_ON_FIRE) + f32(moves - MOVES_BEFORE_ON_FIRE) * onFire;
}

// Turns raw totals into a share of the best possible score. The players' m_songScore is
// overwritten in place, so running it twice would divide twice.
void QK_GSS_Gameplay_Battle::computeFinalPlayerSongScore()
{
    using namespace QK_GSS_Gameplay_BattleImpl;
    const f32 onFire = onFireFactor();
    // The totals cover every round counted so far, for both sides, and so match scores gathered
    // over the whole battle.
    const f32 most[2] = {maxCoachScore(m_nbCoachScore[0], onFire), maxCoachScore(m_nbCoachScore[1], onFire)};
    // A side that had no move scores nothing rather than dividing by zero.
    auto ratio = [&](f32 score, u32 index) { return most[index] > 0.0f ? score / most[index] : 0.0f; };
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (QK_Player& player : game->getPlayerVector())
            if (player.m_state == QK_Player::PLAYER_INGAME)
                player.m_songScore = ratio(player.m_songScore, side(player.m_coachId));
    if (m_AICoachId == COACH_NONE || !m_gameScreenBattle)
        return;
    if (auto* module =
                DynamicCast<QK_GameModule_Gameplay_Battle>(m_gameScreenBattle->getCurrentGMAttach().m_gameModule))
    {
        const u32 index = side(m_AICoachId);
        // Left on the module because this state's own total is wiped by reset when it ends.
        module->m_AIScore = ratio(m_AITotalScore[index], index);
    }
}

// Closes a battle that ran its course or was stopped; m_endedNormally tells them apart. Everything
// that reads the rounds won, the screen or the computer's side must come before reset, which
// clears them all.
EGSState_ReturnValue QK_GSS_Gameplay_Battle::terminate()
{
    QAN_LOG_INFO("battle: %s; rounds won %u to %u", m_endedNormally ? "over" : "cancelled", m_curRound[0],
                 m_curRound[1]);
    if (m_endedNormally)
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->setBattleStats();
    if (m_gameScreenBattle)
    {
        m_gameScreenBattle->sendBattleEnd(m_curRound);
        m_gameScreenBattle->deleteTransitionPrefetch();
        m_gameScreenBattle->deleteRoundPrefetch();
    }
    // Must run before the tracking below, which reports the ratios this leaves in the players and
    // the module.
    computeFinalPlayerSongScore();
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
    {
        // Each side's final ratio for the report: its best dancer's, or the
        // computer's on the side it danced.
        f32 sides[2] = {0.0f, 0.0f};
        if (const QK_GameManager* game = QK_GameManager::getptr())
            for (u32 i = 0; i < game->getPlayerCount(); ++i)
            {
                const QK_Player& player = game->getPlayerByIndex(i);
                if (player.m_state == QK_Player::PLAYER_INGAME &&
                    (player.m_coachId == COACH_0 || player.m_coachId == COACH_1))
                {
                    f32& side = sides[QK_GSS_Gameplay_BattleImpl::side(player.m_coachId)];
                    side = std::max(side, player.m_songScore);
                }
            }
        // The computer's ratio is read back from the module, where computeFinalPlayerSongScore has
        // just stored it.
        if (m_AICoachId != COACH_NONE && m_gameScreenBattle)
            if (auto* module = DynamicCast<QK_GameModule_Gameplay_Battle>(
                        m_gameScreenBattle->getCurrentGMAttach().m_gameModule))
                sides[QK_GSS_Gameplay_BattleImpl::side(m_AICoachId)] = module->m_AIScore;
        tracking->processBattleEnd(m_endedNormally ? 1 : 0, sides);
    }
    // Undoes the switch made in init; cancel does the same, so karaoke scoring comes back by
    // either way out.
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->enableKaraoke(1);
    reset();
    return QK_GSS_Gameplay_Base::terminate();
}

// Shares the clean-up of terminate but works out no final scores and records neither statistics
// nor tracking.
EGSState_ReturnValue QK_GSS_Gameplay_Battle::cancel()
{
    if (m_gameScreenBattle)
    {
        m_gameScreenBattle->sendBattleEnd(m_curRound);
        m_gameScreenBattle->deleteTransitionPrefetch();
        m_gameScreenBattle->deleteRoundPrefetch();
    }
    if (QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get())
        karaoke->enableKaraoke(1);
    reset();
    return QK_GSS_Gameplay_Base::cancel();
}

void QK_GSS_Gameplay_Battle::processEvent(Event* event)
{
    // The base sees every event first, a null one included; the check below protects only this
    // class's own handling.
    QK_GSS_Gameplay_Base::processEvent(event);
    if (!event)
        return;
    // The battle's own events are matched by a cast, the last two by comparing the class CRC
    // before a static cast.
    if (DynamicCast<QK_GameModuleEvent_Battle_RoundStart>(event))
        onRoundStart();
    else if (DynamicCast<QK_GameModuleEvent_Battle_RoundStop>(event))
        onRoundStop();
    else if (const auto* prepare = DynamicCast<QK_GameModuleEvent_Battle_PrepareNextRound>(event))
        PrepareNextRound(prepare->m_lastRoundEndBeat);
    else if (DynamicCast<QK_GameModuleEvent_Battle_TransitionStart>(event))
        onTransitionStart();
    else if (const auto* next = DynamicCast<QK_GameModuleEvent_Battle_PrepareNextTransition>(event))
        PrepareTransition(next->m_transitionBeat);
    else if (event->GetObjectClassCRC() == QK_EventMoveClip_End::GetClassCRCStatic())
        onMoveClipEnd(static_cast<QK_EventMoveClip_End*>(event)->m_moveClip);
    else if (event->GetObjectClassCRC() == QK_EventRegistrationReply::GetClassCRCStatic())
    {
        const auto* reply = static_cast<QK_EventRegistrationReply*>(event);
        // Replies to other requests come through here too, so the tag decides; a reply without an
        // actor is dropped.
        if (reply->m_tag != StringID(QK_GSS_Gameplay_BattleImpl::TAG_HIT_TAPE) || !reply->m_actor)
            return;
        if (TapeCase_Component* tapes = reply->m_actor->GetComponent<TapeCase_Component>())
            tapes->playOnBrick(String8("MOVE_DUMMIES"), MusicScoreType_Gameplay);
        // Answered once: the actor stays quiet at the next requests.
        if (QK_RegistrationComponent* registration = reply->m_actor->GetComponent<QK_RegistrationComponent>())
            registration->m_active = 0;
    }
}

// Files a move's feedback under its side and dancer for the next hit. The side comes from the clip
// and not from the player, so feedback without a clip or with another coach is left out after the
// base has had it.
void QK_GSS_Gameplay_Battle::processScore(QK_EventMoveFeedback* event)
{
    QK_GSS_Gameplay_Base::processScore(event);
    const QK_MoveFeedback* feedback = event ? event->m_feedback : nullptr;
    const MoveClip* clip = feedback ? feedback->m_moveClip : nullptr;
    if (!clip || (clip->m_coachId != COACH_0 && clip->m_coachId != COACH_1))
        return;
    // Shifted by one so that an id of -1 falls into slot 0 and player 0 into slot 1; the range
    // check keeps any other id out of the array.
    const s32 slot = s32(feedback->m_playerId) + 1;
    if (slot < 0 || slot >= s32(SCORE_SLOTS))
        return;
    m_lastcoachScore[clip->m_coachId][slot] += feedback->m_feedback;
    // PLAYER_NONE marks the computer's feedback, as onMoveClipEnd sends it. Its total is kept
    // here, as it has no player to hold a song score.
    if (feedback->m_playerId == PLAYER_NONE && m_AICoachId != COACH_NONE)
        m_AITotalScore[QK_GSS_Gameplay_BattleImpl::side(m_AICoachId)] += feedback->m_feedback;
}

void QK_GSS_Gameplay_Battle::evaluateMoveValue()
{
    // One point per move on both sides, the same unit maxCoachScore counts in; the two must change
    // together.
    m_coachMoveValues[0] = 1.0f;
    m_coachMoveValues[1] = 1.0f;
}

Scene* QK_GSS_Gameplay_Battle::getMoveValueSongScene() const
{
    // Stays on the first round's batch through the whole battle, whereas getAudioSongScene follows
    // the current round.
    return QK_GameplayMusicScore::getRootScene(m_gameScreen, QK_GS_Gameplay_Battle::BATCH_FIRST_ROUND);
}

Scene* QK_GSS_Gameplay_Battle::getAudioSongScene() const
{
    return QK_GSS_Gameplay_BattleImpl::rootOf(curRoundData);
}

// Measures the current round: its length without the beats before the song's start, and the
// absolute beat it is measured from. A track of 200 beats with a start beat of 8 gives 192.
// Without a track the old values stay.
void QK_GSS_Gameplay_Battle::computeSongTimeRef()
{
    const MusicTrackData* track = QK_GameplayMusicScore::getMusicTrack(getAudioSongScene());
    if (!track)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    const Conductor* conductor = Conductor::getptr();
    m_duration = track->m_structure.getDuration() - (game ? game->getSongStartBeat() : 0);
    m_absoluteStart = conductor ? f32(conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay)) : 0.0f;
}

void QK_GSS_Gameplay_Battle::computeGameplayProgressRatio()
{
    const Conductor* conductor = Conductor::getptr();
    QK_GameManager* game = QK_GameManager::getptr();
    // A length of zero or less would spoil the division below, so no progress is reported then.
    if (!conductor || !game || m_duration <= 0 || !QK_GameplayMusicScore::getMusicTrack(getAudioSongScene()))
        return;
    // Four rounds at most make a battle; the bar never goes back.
    const f32 progress =
            0.25f * (f32(m_winRoundNumber) +
                     (conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) - m_absoluteStart) / f32(m_duration));
    if (progress >= game->getGameplayProgressRatio())
        game->setGameplayProgressRatio(progress);
}

// Loads the next round of both sides, because the winner is not known yet; onTransitionStart later
// keeps one and releases the other. It has to run before PrepareTransition raises m_curRound, or
// the winner's round would be one too far. Nothing is loaded once the current coach has the
// winning number of rounds.
void QK_GSS_Gameplay_Battle::PrepareNextRound(s32 lastRoundEndBeat)
{
    if (!m_gameScreenBattle || m_curRound[m_gameScreenBattle->m_curCoach ? 1 : 0] >= QK_BATTLE_WINNING_ROUNDS)
        return;
    using Screen = QK_GS_Gameplay_Battle;
    for (u32 coach = 0; coach < 2; ++coach)
    {
        // Takes a batch from the pool for each side. An empty pool hands loadRound a null batch,
        // and the side's entry must then be expected to be null later.
        nextRoundData[coach] = m_gameScreenBattle->loadRound(coach, m_curRound[coach] + 1, getFreeScenebatch());
        if (!nextRoundData[coach])
            QAN_LOG_WARNING("battle: no free batch for round %u of coach %u; it will not be played",
                            m_curRound[coach] + 1, coach);
    }
    // Kept for onTransitionStart, which places the next round on the score from this beat.
    m_lastRoundAbsoluteEndBeat = lastRoundEndBeat;
    m_gameScreenBattle->prefetchRoundSound(Screen::BATCH_AUDIO_COACH0,
                                           m_gameScreenBattle->getRoundLocalStartBeat(0, m_curRound[0] + 1));
    m_gameScreenBattle->prefetchRoundSound(Screen::BATCH_AUDIO_COACH1,
                                           m_gameScreenBattle->getRoundLocalStartBeat(1, m_curRound[1] + 1));
    m_gameScreenBattle->playSoundBeginTransition();
}

// Decides the round from the lives left and counts it for the winner.
void QK_GSS_Gameplay_Battle::PrepareTransition(s32 transitionBeat)
{
    // Cleared before the early return, so no more hits land between the end of a round and the
    // start of the next.
    m_isFighting = 0;
    if (!m_gameScreenBattle || m_curRound[m_gameScreenBattle->m_curCoach ? 1 : 0] >= QK_BATTLE_WINNING_ROUNDS)
        return;
    u32 winner;
    // The lives are compared before they are refilled below; equal lives are settled by a draw.
    if (m_coachLifeRatio[0] == m_coachLifeRatio[1])
        winner = u32(m_gameScreenBattle->randomCoach());
    else
        winner = m_coachLifeRatio[0] > m_coachLifeRatio[1] ? 0u : 1u;
    // From here on m_curCoach is the winner of this round, which onRoundStop, onTransitionStart
    // and onRoundStart all rely on.
    m_gameScreenBattle->setCurCoach(winner);
    m_coachLifeRatio[0] = m_coachLifeRatio[1] = 1.0f;
    clearScoreSlots();
    ++m_curRound[winner];
    QAN_LOG_INFO("battle: coach %u wins the round; rounds won %u to %u; transition at beat %d", winner + 1,
                 m_curRound[0], m_curRound[1], int(transitionBeat));
    m_gameScreenBattle->addTransitionBrickToConductor(winner, transitionBeat);
    QK_EventBattleCoachWin event{QK_CoachId(winner)};
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->broadcastEvent(&event);
}

void QK_GSS_Gameplay_Battle::onRoundStop()
{
    using Screen = QK_GS_Gameplay_Battle;
    if (!m_gameScreenBattle)
        return;
    // Shows the transition of the side that has just won; onRoundStart turns both transitions off
    // again.
    const u32 index =
            m_gameScreenBattle->m_curCoach ? Screen::BATCH_TRANSITION_COACH1 : Screen::BATCH_TRANSITION_COACH0;
    if (QK_ScenesBatch* batch = m_gameScreenBattle->getSceneBatchAt(index))
        batch->activate(1);
    // The higher of the two counts feeds the progress bar in computeGameplayProgressRatio.
    m_winRoundNumber = m_curRound[0] > m_curRound[1] ? m_curRound[0] : m_curRound[1];
}

// Makes the winner's loaded round the current one and puts it on the score behind the transition.
// When the winner has reached the winning number of rounds, what was loaded is the outro, and
// m_outro blocks any further change of round.
void QK_GSS_Gameplay_Battle::onTransitionStart()
{
    if (!m_gameScreenBattle)
        return;
    const u32 current = m_gameScreenBattle->m_curCoach ? 1u : 0u;
    if (m_curRound[current] >= QK_BATTLE_WINNING_ROUNDS + 1 || m_outro)
        return;
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processBattleNewRound();
    // The finished round and the loser's unused one go back towards the pool. They are only queued
    // here, as the conductor may still be playing from them.
    releaseScenebatch(curRoundData);
    releaseScenebatch(nextRoundData[1 - current]);
    curRoundData = nextRoundData[current];
    // Both entries are cleared so that a batch already released, or now current, cannot be taken
    // up a second time.
    nextRoundData[0] = nextRoundData[1] = nullptr;
    m_outro = m_curRound[current] >= QK_BATTLE_WINNING_ROUNDS ? 1 : 0;
    if (m_outro && m_gameScreenBattle->m_genericStageTCC)
        m_gameScreenBattle->m_genericStageTCC->stop(String8("PULSE_FLARE"));
    if (!curRoundData)
    {
        QAN_LOG_WARNING("battle: coach %u has no next round loaded; the battle stops here", current);
        return;
    }
    curRoundData->activate(1);
    const MusicTrackData* track =
            QK_GameplayMusicScore::getMusicTrack(QK_GSS_Gameplay_BattleImpl::rootOf(curRoundData));
    if (!track)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    // Worked out from the new track, since m_duration still describes the old round until
    // onRoundStart calls computeSongTimeRef.
    const s32 duration = track->m_structure.getDuration() - (game ? game->getSongStartBeat() : 0);
    // The round begins when the transition ends. With the last round ending at beat 180 and a
    // transition of 8 beats it starts at 188, and a length of 192 puts its end at 380.
    const s32 start = m_lastRoundAbsoluteEndBeat + m_gameScreenBattle->m_lastTransitionDuration;
    m_gameScreenBattle->addAudioBrickToConductor(current, m_curRound[current], start, duration, m_outro);
    m_gameScreenBattle->addRoundBrickToConductor(curRoundData, start, duration, m_outro);
    QAN_LOG_INFO("battle: coach %u's %s on the score at beat %d for %d beats", current + 1,
                 m_outro ? "outro" : "next round", int(start), int(duration));
    m_gameScreenBattle->switchBackground(current);
    // The HUD gets the absolute beat at which the round ends.
    QK_EventSetRoundEndBeat event(start + duration);
    if (QK_HUDManager* hud = QK_HUDManager::getptr())
        hud->broadcastEvent(&event);
}

void QK_GSS_Gameplay_Battle::onRoundStart()
{
    using Screen = QK_GS_Gameplay_Battle;
    // Lets updateHits work again; the beat of the last hit goes back to zero with it, as local
    // beats belong to one round.
    m_isFighting = 1;
    m_curRoundAbsoluteStartBeat = m_lastRoundAbsoluteEndBeat;
    m_lastScoreLocalBeat = 0;
    if (!m_gameScreenBattle)
        return;
    m_curRoundLocalStartBeat = m_gameScreenBattle->getCurRoundLocalStartBeat();
    QAN_LOG_INFO("battle: coach %u's round starts; the last one ended at beat %d",
                 m_gameScreenBattle->m_curCoach ? 2u : 1u, int(m_curRoundAbsoluteStartBeat));
    for (u32 index : {Screen::BATCH_TRANSITION_COACH0, Screen::BATCH_TRANSITION_COACH1})
        if (QK_ScenesBatch* batch = m_gameScreenBattle->getSceneBatchAt(index))
            batch->activate(0);
    if (m_gameScreenBattle->m_genericStageTCC)
        addTapePlayBrick(m_curRoundAbsoluteStartBeat + 2, "TR_VS", 0, 0);
    // Must follow the change of curRoundData and come before the count below, which reads the new
    // m_duration.
    computeSongTimeRef();
    m_gameScreenBattle->deleteRoundPrefetch();
    for (u32 coach = 0; coach < 2; ++coach)
        m_nbCoachScore[coach] += countRoundMoves(coach, 0, m_duration);
    // Asked again for each round, since an actor that has already answered stays quiet.
    askCoachHitTape();
}

// Plays the computer's part: each time a move clip of its side ends, feedback is made up and
// broadcast like a dancer's. Clips of the other side, or any clip before the computer has joined,
// are ignored.
void QK_GSS_Gameplay_Battle::onMoveClipEnd(const MoveClip* clip)
{
    if (!isAIConnected() || !clip || clip->m_coachId != m_AICoachId)
        return;
    // The screen's own generator comes first; the shared one is only a fallback.
    Seeder& random = m_gameScreenBattle ? m_gameScreenBattle->random() : Seeder::getSharedSeeder();
    m_AIFeedback.m_moveClip = const_cast<MoveClip*>(clip);
    m_AIFeedback.m_playerId = PLAYER_NONE;
    m_AIFeedback.m_feedback = computeAIScore();
    // A whole number from 0 to 499 divided by 100 gives 0.00 to 4.99; a draw of 250 gives 2.5.
    m_AIFeedback.m_energyFactor = f32(random.GetU32() % 500u) / 100.0f;
    m_AIFeedback.m_energy = f32(random.GetU32() % 500u) / 100.0f;
    QK_EventMoveFeedback event(&m_AIFeedback);
    if (QK_MoveInterface* moves = QK_MoveInterface::get())
        moves->broadcastEvent(&event);
}

// Sends out a request by tag; the actor that carries the tape answers with a reply event, which
// processEvent takes up. No answer means no tape is started.
void QK_GSS_Gameplay_Battle::askCoachHitTape()
{
    QK_EventRegistrationRequest request;
    request.m_tag = StringID(QK_GSS_Gameplay_BattleImpl::TAG_HIT_TAPE);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&request);
}

void QK_GSS_Gameplay_Battle::addTapePlayBrick(s32 startBeat, const char* tapeName, int randomSeek, int loop)
{
    if (!m_gameScreenBattle)
        return;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    // The pointer is tested and not the block id, as it is the pointer that tells whether there is
    // a conductor.
    if (!conductor)
        return;
    TapeCase_Component* stage = m_gameScreenBattle->m_genericStageTCC;
    const Tape* tape = stage ? stage->getTape(String8(tapeName)) : nullptr;
    // The tape's ticks, 24 to a beat.
    const BrickDescriptor descriptor = QK_GameplayMusicScore::span(startBeat, 0, tape ? tape->getDuration() / 24 : 0);
    if (auto* brick = conductor->addBrick<QK_TapePlayBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        brick->setup(stage, String8(tapeName), randomSeek, loop);
}

// Moves a batch from the free list to the used one and hands it out. Null means the pool is empty,
// which the caller must expect. A batch is meant to be in one of the three lists at a time.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Battle::getFreeScenebatch()
{
    if (m_freeSceneBatch.empty())
        return nullptr;
    QK_ScenesBatch_Gameplay* batch = m_freeSceneBatch[0];
    m_UsedSceneBatch.push_back(batch);
    QK_GSS_Gameplay_BattleImpl::removeUnordered(m_freeSceneBatch, 0);
    return batch;
}

// Queues a batch for recycling. Only a batch in the used list is accepted, so a null one or one
// released before changes nothing.
void QK_GSS_Gameplay_Battle::releaseScenebatch(QK_ScenesBatch_Gameplay* batch)
{
    if (!batch)
        return;
    for (u32 i = 0; i < m_UsedSceneBatch.size(); ++i)
        if (m_UsedSceneBatch[i] == batch)
        {
            QK_GSS_Gameplay_BattleImpl::removeUnordered(m_UsedSceneBatch, i);
            m_RemovingSceneBatch.push_back(batch);
            return;
        }
}

// Finishes the recycling that releaseScenebatch began, once the conductor has let go of a batch.
// One still in use stays queued and is tried again on the next frame.
void QK_GSS_Gameplay_Battle::removeScenebatch()
{
    // Walks backwards, so that erasing an entry does not shift the ones still to be visited.
    for (u32 i = m_RemovingSceneBatch.size(); i-- > 0;)
    {
        QK_ScenesBatch_Gameplay* batch = m_RemovingSceneBatch[i];
        if (batch->isUsedByConductor())
            continue;
        m_freeSceneBatch.push_back(batch);
        batch->release(1);
        m_RemovingSceneBatch.erase(m_RemovingSceneBatch.begin() + i);
    }
}

} // namespace QAN
