/*
 * Turns the timeline's move clips into a rating per player. A begin event creates a move instance
 * and starts a gesture capture on the remote of each player dancing the clip's coach; update()
 * feeds those captures the clip's progress; the end event closes them, rates them and queues the
 * feedback, which a later update() broadcasts. The m_devices slots of an instance, indexed by
 * player id, record which captures belong to it, and both the progress and the rating rely on
 * them. Ratings also feed the horoscope and the achievement scoring on the way.
 */
#include "QK/gameplay/Managers/QK_MoveInterface.h"

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/Scoring/QK_AchievementScoring.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/musicband/Conductor.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <cfloat>

namespace QAN
{

namespace QK_MoveInterfaceImpl
{

constexpr u64 NO_DEVICE = ~u64(0);
// Ratings under this count as a missed move.
constexpr f32 MISSED_BELOW = 0.25f;
// Lies below MISSED_BELOW on purpose of order: rateMove applies it after the missed-move cut, so
// it is not zeroed again.
constexpr f32 CHARITY_RATING = 0.1f;
constexpr f32 PERFECT_FROM = 0.75f;
// Just under PERFECT_FROM, so the move drops out of the top band and into the next one in
// sendMoveFeedback.
constexpr f32 PERFECT_MALUS_RATING = 0.74f;

// Looked up again at each call, so a configuration that arrives later replaces the defaults from
// then on.
const QK_GameManagerConfig_Template& config()
{
    static const QK_GameManagerConfig_Template defaults;
    const QK_GameManager* game = QK_GameManager::getptr();
    return game && game->getConfigTemplate() ? *game->getConfigTemplate() : defaults;
}

f32 gameplayBeat()
{
    const Conductor* conductor = Conductor::getptr();
    return conductor ? conductor->getCurrentAbsoluteFBeat(MusicScoreType_Gameplay) : 0.0f;
}

// Guards the arrays indexed by player id, such as m_devices, against ids outside 0 to
// PLAYER_ID_COUNT - 1.
bool validPlayer(QK_PlayerId id)
{
    return id >= 0 && id < PLAYER_ID_COUNT;
}

bool isCapturing(const GestureAdapter& adapter, u64 device)
{
    const int count = adapter.getGestureCaptureCount();
    for (int i = 0; i < count; ++i)
        if (adapter.getGestureCaptureDeviceId(i) == device)
            return true;
    return false;
}

} // namespace QK_MoveInterfaceImpl

QK_MoveInterface* QK_MoveInterface::s_instance = nullptr;

QK_MoveInstance::QK_MoveInstance()
{
    // Free slots need the marker: a slot left at 0 would be read as a capture on device 0.
    for (u64& device : m_devices)
        device = QK_MoveInterfaceImpl::NO_DEVICE;
}

void QK_MoveInterface::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_MoveInterface();
}

void QK_MoveInterface::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

QK_MoveInterface::QK_MoveInterface() : EventBroadcaster(String8("QK_MoveInterface"))
{
    // The timeline manager has to exist by now; without it the constructor subscribes to nothing
    // and no move clip reaches onEvent through it.
    if (QK_TimelineManager* timeline = QK_TimelineManager::get())
    {
        timeline->registerEvent(QK_EventMoveClip_Begin::GetClassCRCStatic(), this);
        timeline->registerEvent(QK_EventMoveClip_End::GetClassCRCStatic(), this);
    }
    m_Horoscope = new (MemoryId::mId_MoveGesture) QK_Horoscope(*this);
    m_achievemetScoring = new (MemoryId::mId_MoveGesture) QK_AchievementScoring();
}

QK_MoveInterface::~QK_MoveInterface()
{
    if (QK_TimelineManager* timeline = QK_TimelineManager::get())
    {
        timeline->unregisterEvent(QK_EventMoveClip_Begin::GetClassCRCStatic(), this);
        timeline->unregisterEvent(QK_EventMoveClip_End::GetClassCRCStatic(), this);
    }
    // Ratings still queued are freed without being sent.
    for (QK_MoveFeedback* feedback : m_moveFeedback)
        deleteCategory(feedback);
    m_moveFeedback.clear();
    // Moves still playing when the game goes are dropped unrated; their
    // captures end so the adapter's slots are free for the next game.
    GestureAdapter* adapter = GestureAdapter::getptr();
    for (QK_MoveInstance* instance : m_moveInstances)
    {
        if (adapter)
            for (u64 device : instance->m_devices)
                if (device != QK_MoveInterfaceImpl::NO_DEVICE)
                    adapter->endGestureCapture(device);
        deleteCategory(instance);
    }
    m_moveInstances.clear();
    m_evaluatedMoves.clear();
    deleteCategory(m_Horoscope);
    deleteCategory(m_achievemetScoring);
}

String8 QK_MoveInterface::getListenerName() const
{
    return String8("QK_MoveInterface");
}

void QK_MoveInterface::init()
{
    // Bonuses and maluses are switched together: the configuration turns on the whole
    // FLAGS_BONUS_MALUS set or none of it. Gold moves depend on m_bonusMalusFlags too, through
    // FLAG_GOLD_MOVE.
    m_bonusMalusFlags = QK_MoveInterfaceImpl::config().m_scoringParams.m_useBonusMalus ? FLAGS_BONUS_MALUS : 0u;
}

void QK_MoveInterface::onEvent(Event* event)
{
    if (auto* begin = DynamicCast<QK_EventMoveClip_Begin>(event))
    {
        if (!begin->m_moveClip)
            return;
        auto* instance = new (MemoryId::mId_GameplayMisc) QK_MoveInstance();
        instance->m_moveClip = begin->m_moveClip;
        // Progress is measured from the beat at which the event arrives, not from the clip's own
        // start position, so a begin event that comes late starts at 0 too.
        instance->m_absoluteStartTime = QK_MoveInterfaceImpl::gameplayBeat();
        m_moveInstances.push_back(instance);
        gestureMoveEvaluationStart(*instance);
    }
    else if (auto* end = DynamicCast<QK_EventMoveClip_End>(event))
    {
        // The end event is paired with its instance by clip pointer. An end whose begin was not
        // seen matches nothing and is ignored.
        for (QK_MoveInstance* instance : m_moveInstances)
            if (instance->m_moveClip == end->m_moveClip)
            {
                // The call removes the instance from the list being walked and frees it, so the
                // loop has to be left at once.
                gestureMoveEvaluationResult(*instance);
                return;
            }
    }
}

// Looks at the slots of the other instances still in the list, not at the adapter, so a remote
// stays taken until the move that captured it gets its end event.
bool QK_MoveInterface::isDeviceCaptured(u64 device, const QK_MoveInstance& except) const
{
    for (const QK_MoveInstance* other : m_moveInstances)
    {
        if (other == &except)
            continue;
        for (u64 d : other->m_devices)
            if (d == device)
                return true;
    }
    return false;
}

void QK_MoveInterface::gestureMoveEvaluationStart(QK_MoveInstance& instance)
{
    GestureAdapter* adapter = GestureAdapter::getptr();
    if (!adapter)
        return;
    // NO_BEAT forces the first update through, whatever the beat. The entry is added before the
    // resource check, so a move without a classifier is tracked as well, with its device slots
    // empty.
    m_evaluatedMoves.push_back(EvaluatedMove{&instance, NO_BEAT, 0.0f});
    const MoveGestureResource* resource = instance.m_moveClip->getResource();
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!resource || !game)
        return;
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        const u64 device = player.getDeviceId(QK_Player::DEVICE_MAIN);
        // A player takes part if they dance the clip's coach, have a main device and have an id
        // that fits the slots.
        if (player.m_coachId != instance.m_moveClip->m_coachId || device == QK_MoveInterfaceImpl::NO_DEVICE ||
            !QK_MoveInterfaceImpl::validPlayer(player.m_playerId))
            continue;
        // A remote captures one move at a time: when the coach's previous
        // move still plays, this overlapping one is left unrated for the
        // player rather than given the other move's result.
        if (isDeviceCaptured(device, instance))
            continue;
        adapter->startGestureCapture(device, *resource);
        // A classifier the adapter refused (downloaded data) starts nothing:
        // the move goes unrated, as one without a classifier, rather than
        // handing out the result this remote's previous move left behind.
        if (!QK_MoveInterfaceImpl::isCapturing(*adapter, device))
            continue;
        // Filled in only once the capture is confirmed. An empty slot is what makes the update and
        // the rating pass over this player.
        instance.m_devices[player.m_playerId] = device;
    }
}

void QK_MoveInterface::gestureMoveEvaluationUpdate(EvaluatedMove& evaluated)
{
    GestureAdapter* adapter = GestureAdapter::getptr();
    if (!adapter)
        return;
    const f32 beat = QK_MoveInterfaceImpl::gameplayBeat();
    // Several frames can fall on one beat value, for instance while the music stands still; the
    // adapter is then not fed the same progress twice.
    if (evaluated.m_curBeat != NO_BEAT && beat == evaluated.m_curBeat)
        return;
    evaluated.m_curBeat = beat;
    const QK_MoveInstance& instance = *evaluated.m_moveInstance;
    const MoveClip& clip = *instance.m_moveClip;
    const f32 length = clip.getEndPosition() - clip.getStartPosition();
    // A clip from beat 8 to 12 that began at beat 9 has a progress of (11 - 9) / 4 = 0.5 at beat
    // 11. The ratio is not clamped, so it passes 1 when the end event comes late. A clip without
    // length stays at 0 instead of dividing by zero.
    const f32 progress = length > FLT_EPSILON ? (beat - instance.m_absoluteStartTime) / length : 0.0f;
    evaluated.m_progressRatio = progress;
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return;
    for (u32 i = 0; i < game->getPlayerCount(); ++i)
    {
        const QK_Player& player = game->getPlayerByIndex(i);
        const u64 device = player.getDeviceId(QK_Player::DEVICE_MAIN);
        if (player.m_coachId != clip.m_coachId || device == QK_MoveInterfaceImpl::NO_DEVICE ||
            !QK_MoveInterfaceImpl::validPlayer(player.m_playerId))
            continue;
        // Only the capture this move started: an overlapping move of the
        // coach must not drive the progress of the one still being rated.
        if (instance.m_devices[player.m_playerId] == device)
            adapter->updateGestureCapture(device, progress);
    }
}

// Closes the capture, reads its results and turns the raw score into the final rating through a
// chain of corrections whose order matters: missed-move cut, stillness, shaking, direction, then
// charity or the perfect malus. The caller must have checked that the adapter exists and that the
// player id is valid, since neither is tested here.
f32 QK_MoveInterface::rateMove(u64 device, const MoveClip& clip, QK_PlayerId player, f32& energy, f32& factor)
{
    using namespace QK_MoveInterfaceImpl;
    GestureAdapter& adapter = *GestureAdapter::getptr();
    const ScoringParams& params = config().m_scoringParams;
    const u32 p = u32(player);

    adapter.endGestureCapture(device);
    f32 score = adapter.getGestureScore(device);
    energy = adapter.getGestureEnergy(device);
    factor = adapter.getGestureEnergyFactor(device);
    m_Horoscope->updateMovesCounter(p);
    m_achievemetScoring->updateMovesCounter(p);

    if (score < MISSED_BELOW)
        score = 0.0f;

    // Too little energy settles the move at 0 and skips the rest of the chain, so the charity
    // bonus cannot lift a player who stood still.
    if ((m_bonusMalusFlags & FLAG_NO_MOVE_MALUS) && energy < params.m_noMovePenaltyEnergyAmountCeil)
    {
        score = 0.0f;
    }
    else
    {
        const f32 shake = adapter.getGestureAutoCorrelationTime(device);
        m_Horoscope->updateShakeCounter(shake, p);
        // A negative value means no shaking was found; 0 and above zeroes the score. The direction
        // check is then skipped, but the charity test below still applies.
        if (shake >= 0.0f)
        {
            // Shaking the remote over and over is no dancing.
            score = 0.0f;
        }
        else
        {
            const s8 right = adapter.getGestureSureRightDirectionPartsCount(device);
            // -1 is the answer for an unsure direction: it is counted for the horoscope and costs
            // no points.
            if (right == -1)
            {
                m_Horoscope->updateNotSureDirectionCounter(p);
            }
            else
            {
                const s8 wrong = adapter.getGestureSureWrongDirectionPartsCount(device);
                // The cast drops the fraction toward zero. Two right parts and one wrong give 7 -
                // 0.5 - 5 = 1.5, so 1, a good direction. One right and two wrong give 3.5 - 1 - 5
                // = -2.5, so -2, a bad one. A result of 0 brings no penalty but does not count as
                // a good direction.
                const s32 tendency = s32(3.5f * f32(right) - 0.5f * f32(wrong) - 5.0f);
                m_Horoscope->updateDirectionCounter(tendency > 0 ? 1 : 0, p);
                // Maps tendency -1 to entry 0, -2 to entry 1 and so on. A tendency beyond the end
                // of the table brings no penalty.
                const s32 entry = -1 - tendency;
                if (tendency < 0 && entry < s32(ScoringParams::DIRECTION_TENDENCY_COUNT))
                {
                    const s32 penalty = params.m_penaltyByNegativePartsDirectionTendency[entry];
                    if (penalty != ScoringParams::NO_PENALTY)
                    {
                        // The sign of the percentage picks the rule. A value of 40 is a ceiling:
                        // 0.8 becomes 0.4 and 0.3 stays. A value of -20 is a deduction: 0.8
                        // becomes 0.6.
                        const f32 ratio = f32(penalty) / 100.0f;
                        const f32 before = score;
                        if (penalty >= 0 && score > ratio)
                            score = ratio;
                        else if (penalty < 0)
                            score += ratio;
                        // The missed-move cut ran before the penalty, so it is repeated here: a
                        // ceiling of 20 turns 0.8 into 0.2, which then counts as 0. It also brings
                        // a deduction that went below zero back to 0.
                        if (score != before && score < MISSED_BELOW)
                            score = 0.0f;
                    }
                }
            }
        }
        // A score of 0 with enough energy factor is raised to 0.1, while a score of 0.75 or more
        // with too little is held at 0.74. Scores in between pass unchanged.
        if (score == 0.0f && (m_bonusMalusFlags & FLAG_CHARITY_BONUS) && factor >= params.m_charityEnergyFactorFloor)
            score = CHARITY_RATING;
        else if (score >= PERFECT_FROM && (m_bonusMalusFlags & FLAG_PERFECT_MALUS) &&
                 factor < params.m_perfectMalusEnergyFactorCeil)
            score = PERFECT_MALUS_RATING;
    }

    // The trackers receive the corrected rating, so these calls have to stay after the chain. They
    // see it before sendMoveFeedback rounds gold moves to 0 or 1.
    m_Horoscope->updateEnergyLevel(factor, p);
    m_Horoscope->updateTotalEnergyWithPart(energy, p);
    m_Horoscope->updateScoreLevel(score, p);
    m_Horoscope->updateTotalScoreWithPart(score, p);
    m_Horoscope->preUpdateTwin(score, p);
    const int gold = ((m_bonusMalusFlags & FLAG_GOLD_MOVE) && clip.m_goldMove) ? 1 : 0;
    m_achievemetScoring->updateMove(score, gold, p);
    return score;
}

// Rates the players whose capture this move started and queues one feedback for each; nothing is
// broadcast here. Without an adapter or a game the move is dropped unrated. In both cases the
// instance is freed at the end, so the caller's reference is dead on return.
void QK_MoveInterface::gestureMoveEvaluationResult(QK_MoveInstance& instance)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    if (GestureAdapter::getptr() && game)
    {
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
        {
            const QK_PlayerId id = game->getPlayerByIndex(i).m_playerId;
            if (!QK_MoveInterfaceImpl::validPlayer(id))
                continue;
            // Uses the device recorded at the start, not the player's current one, so a remote
            // changed during the move does not redirect the rating to another capture.
            const u64 device = instance.m_devices[id];
            if (device == QK_MoveInterfaceImpl::NO_DEVICE)
                continue;
            auto* feedback = new (MemoryId::mId_GameplayMisc) QK_MoveFeedback();
            feedback->m_moveClip = instance.m_moveClip;
            feedback->m_playerId = id;
            feedback->m_feedback = rateMove(device, *instance.m_moveClip, id, feedback->m_energy, feedback->m_energyFactor);
            m_moveFeedback.push_back(feedback);
        }
        // Runs once after the loop, when each rated player has handed in a score through
        // preUpdateTwin.
        m_Horoscope->updateTwin();
    }
    removeInstance(&instance);
}

// Both lists are cleared of the instance before it is freed, because update() follows the pointers
// held in m_evaluatedMoves. Each removal moves the last element into the gap, so the lists keep no
// order.
void QK_MoveInterface::removeInstance(QK_MoveInstance* instance)
{
    for (u32 i = 0; i < m_evaluatedMoves.size(); ++i)
        if (m_evaluatedMoves[i].m_moveInstance == instance)
        {
            m_evaluatedMoves[i] = m_evaluatedMoves.back();
            m_evaluatedMoves.pop_back();
            break;
        }
    for (u32 i = 0; i < m_moveInstances.size(); ++i)
        if (m_moveInstances[i] == instance)
        {
            m_moveInstances[i] = m_moveInstances.back();
            m_moveInstances.pop_back();
            break;
        }
    deleteCategory(instance);
}

// Ends the captures on devices that are no player's main device, such as a remote whose player has
// left. Without a game, each capture counts as orphaned.
void QK_MoveInterface::endOrphanCaptures()
{
    GestureAdapter* adapter = GestureAdapter::getptr();
    if (!adapter)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    // Each pass ends one capture and scans again; an adapter that kept a
    // capture it was told to end cannot hold the frame in this loop.
    int passes = adapter->getGestureCaptureCount() + 1;
    bool ended = true;
    // With three orphaned captures this takes four passes: three that end one each and a last one
    // that finds nothing. The scan restarts after each end because the adapter's indices may have
    // shifted.
    while (ended && passes-- > 0)
    {
        ended = false;
        const int count = adapter->getGestureCaptureCount();
        for (int i = 0; i < count; ++i)
        {
            const u64 device = adapter->getGestureCaptureDeviceId(i);
            if (!game || game->getPlayerId(QK_Player::DEVICE_MAIN, device) == PLAYER_NONE)
            {
                adapter->endGestureCapture(device);
                ended = true;
                break;
            }
        }
    }
}

void QK_MoveInterface::update(f32 /*dt*/)
{
    // Progress goes out first, then orphaned captures are ended, then the queued ratings are sent.
    for (EvaluatedMove& evaluated : m_evaluatedMoves)
        gestureMoveEvaluationUpdate(evaluated);
    endOrphanCaptures();
    // Listeners may act on the game while the ratings go out: the queue is
    // taken first so nothing they cause lands in the list being walked.
    vector<QK_MoveFeedback*> sending;
    sending.swap(m_moveFeedback);
    for (QK_MoveFeedback* feedback : sending)
    {
        sendMoveFeedback(feedback);
        // The feedback is freed as soon as its broadcast returns, so a listener that needs the
        // values later has to copy them and not keep the pointer.
        deleteCategory(feedback);
    }
}

void QK_MoveInterface::sendMoveFeedback(QK_MoveFeedback* feedback)
{
    if (!feedback || !feedback->m_moveClip)
        return;
    // Gold moves are all or nothing: 0.5 becomes 1 and 0.49 becomes 0, as does a charity rating of
    // 0.1. This comes before the tracking and the broadcast so that both see the same value.
    if ((m_bonusMalusFlags & FLAG_GOLD_MOVE) && feedback->m_moveClip->m_goldMove)
        feedback->m_feedback = feedback->m_feedback >= 0.5f ? 1.0f : 0.0f;
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
    {
        QK_TrackingTag_LEVEL_STOP& tag = tags->tagLevelStop;
        const f32 rating = feedback->m_feedback;
        // The bands are tested from the top down. A charity rating of 0.1 still falls in the
        // third; the last one takes what is below 0.01.
        QK_TrackingTagAttrib_PlayersI32* band = rating >= 0.75f  ? tag.m_ADVMOVEP
                                                : rating >= 0.5f ? tag.m_ADVMOVEG
                                                : rating >= 0.01f ? tag.m_ADVMOVEO
                                                                  : tag.m_ADVMOVEF;
        band->addPlayerValue(u32(feedback->m_playerId), 1);
    }
    QK_EventMoveFeedback event(feedback);
    broadcastEvent(&event);
}

void QK_MoveInterface::resetAchievementScoring()
{
    m_achievemetScoring->reset();
}

void QK_MoveInterface::resetHoroscope()
{
    m_Horoscope->init();
}

void QK_MoveInterface::computeFinalHoroscope()
{
    m_Horoscope->computeHoroscope(1);
}

u32 QK_MoveInterface::getHoroscope(QK_PlayerId player) const
{
    // An id out of range gets EHoroscope_Max instead of reaching the horoscope's per-player data.
    return QK_MoveInterfaceImpl::validPlayer(player) ? m_Horoscope->getFinalHoroscope(u32(player)) : u32(EHoroscope_Max);
}

f32 QK_MoveInterface::getGameplayProgressRatio() const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getGameplayProgressRatio() : 0.0f;
}

// On false, coach is left untouched, so the caller must test the result before using it.
bool QK_MoveInterface::getPlayerCoach(u32 player, QK_CoachId& coach) const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* record = game ? game->getPlayerById(QK_PlayerId(player)) : nullptr;
    if (!record)
        return false;
    coach = record->m_coachId;
    return true;
}

u32 QK_MoveInterface::getCoachMaxMoves(QK_CoachId coach) const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getCoachMaxMoves(coach) : 0u;
}

const HoroscopeParams& QK_MoveInterface::getHoroscopeParams() const
{
    return QK_MoveInterfaceImpl::config().m_horoscopeParams;
}

} // namespace QAN
