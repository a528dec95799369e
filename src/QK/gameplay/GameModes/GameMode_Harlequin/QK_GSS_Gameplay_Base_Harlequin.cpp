/*
 * Lays a block-based dance mode onto the gameplay music score and keeps its points. The add
 * methods put bricks on the conductor for audio, coach, moves, pictos, fades and launched events,
 * and processEvent routes brick, block and sequence events to their handlers. Bricks share a
 * user-counted pool of scene batches: requestBatch gives one or queues the brick, dropBatchUser
 * hands it back, and deleteScenebatchWaitingConductor releases it once the conductor no longer
 * uses it. For scoring, queueBlockValues appends a block's move counts and move value, and
 * processScore takes the next entry when the current block's moves run out.
 */
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GameplayMusicScore.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GS_Gameplay_Base_Harlequin.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "core/Log.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/LegacyBrick.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/musicband/VexoBrick.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"

namespace QAN
{

namespace QK_GSS_Gameplay_Base_HarlequinImpl
{

const QK_Timeline_Component* timelineOf(const String8& songName)
{
    const QK_TimelineManager* timelines = QK_TimelineManager::get();
    return timelines ? timelines->getTimelineBySongName(songName) : nullptr;
}

u32 newBlock(Conductor*& conductor)
{
    return QK_GSS_Gameplay_Base_Harlequin::newScoreBlock(conductor);
}

BrickDescriptor span(s32 absoluteStart, s32 localStart, s32 duration)
{
    return QK_GSS_Gameplay_Base_Harlequin::beatSpan(absoluteStart, localStart, duration);
}

QK_TimelineBrick* addTimeline(Conductor* conductor, u32 blockId, const BrickDescriptor& descriptor, ObjectRef scene,
                              TimelineItemType type)
{
    return QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(conductor, blockId, descriptor, scene, type);
}

// Copies the front element before the erase invalidates it, and returns the given fallback when
// the queue is empty.
template <typename T>
T takeFirst(vector<T>& queue, T empty)
{
    if (queue.empty())
        return empty;
    const T first = queue[0];
    queue.erase(queue.begin());
    return first;
}

// One line per brick announcement, so a run's log tells each block's
// loading story and when, on the gameplay score, each step came:
// "blocks: RetroStep@8 (candidate) ready at beat 0".
void logBrickEvent(const char* what, const QK_HarlequinBrick* brick)
{
    if (!brick)
        return;
    // Indexed by the numeric value of the brick type, so the order here has to follow
    // QK_HarlequinBrickType.
    static const char* const s_types[] = {"main",    "candidate", "preview",     "free",
                                          "next",    "current",   "main unused", "unused"};
    // The unsigned cast turns a negative type into a huge number, so the single upper-bound test
    // below covers both ends and prints "?".
    const u32 type = u32(brick->m_brickType);
    const Conductor* conductor = Conductor::getptr();
    QAN_LOG_INFO("blocks: %s@%d (%s) %s at beat %d", brick->getBrickInfos().cStr(), brick->m_absoluteStartBeat,
                 type < sizeof(s_types) / sizeof(s_types[0]) ? s_types[type] : "?", what,
                 conductor ? conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay) : 0);
}

} // namespace QK_GSS_Gameplay_Base_HarlequinImpl

u32 QK_GSS_Gameplay_Base_Harlequin::newScoreBlock(Conductor*& conductor)
{
    return QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
}

BrickDescriptor QK_GSS_Gameplay_Base_Harlequin::beatSpan(s32 absoluteStart, s32 localStart, s32 duration)
{
    return QK_GameplayMusicScore::span(absoluteStart, localStart, duration);
}

// The conductor must not be null here; callers test it after creating the block. Returns null when
// the conductor adds no brick.
QK_TimelineBrick* QK_GSS_Gameplay_Base_Harlequin::addTimelineBrick(Conductor* conductor, u32 blockId,
                                                                   const BrickDescriptor& descriptor, ObjectRef scene,
                                                                   TimelineItemType type)
{
    QK_TimelineBrick* brick = conductor->addBrick<QK_TimelineBrick>(MusicScoreType_Gameplay, blockId, descriptor);
    if (brick)
        brick->init(scene, type);
    return brick;
}

// Both bricks take the same block and span, so the picture and the consumer reading from the same
// scene start and stop together.
void QK_GSS_Gameplay_Base_Harlequin::addCoachVideoBricks(Conductor* conductor, u32 blockId,
                                                         const BrickDescriptor& descriptor, ObjectRef scene)
{
    if (auto* video = conductor->addBrick<VexoBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        video->setSceneUID(scene);
    if (auto* consumer = conductor->addBrick<LegacyBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        consumer->selectProvider(scene, TrackType_VideoConsumer);
}

// True for a song with exactly one coach. A song the database does not know also counts as showing
// its coach, while an entry without a descriptor does not.
bool QK_GSS_Gameplay_Base_Harlequin::showsBlockCoach(const String8& songName)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(songName, SongGameMode_Max, SongVersion_Any) : nullptr;
    if (!entry)
        return true;
    const QK_SongDescTemplate* desc = entry->getDescriptor();
    return desc && desc->m_nbCoach == 1;
}

EGSState_ReturnValue QK_GSS_Gameplay_Base_Harlequin::init()
{
    m_musicIsStarted = 0;
    m_scenesBatchWaitingCondutor.clear();
    m_nextMoveValue.clear();
    m_nextNumberOfMoves.clear();
    m_nextNumberOfGoldMoves.clear();
    m_mainSongSceneId = ObjectRef();
    // With m_maxBlock at 0, computeGameplayProgressRatio reports nothing until a block count has
    // been set.
    m_maxSceneBatch = 0;
    m_currentNbMovesCount = 0;
    m_currentNumberOfMoves = 0;
    m_currentNumberOfGoldMoves = 0;
    m_curSequence = 0;
    m_nextSequence = 0;
    m_curBlock = 0;
    m_maxBlock = 0;
    m_currentMoveValue = 0.0f;
    m_blockMaxScore = 0.0f;
    m_sequenceMaxScore = 1.0f;
    // Used as a divisor by the progress ratio, hence one sequence rather than none as the starting
    // value.
    m_maxSequence = 1;
    m_blockFlowComponent = nullptr;
    m_lastTimeLineBrick = nullptr;
    // Stays null when the screen is of another class, since DynamicCast checks the type.
    m_gameScreenHarlequin = DynamicCast<QK_GS_Gameplay_Base_Harlequin>(m_gameScreen);
    return QK_GSS_Gameplay_Base::init();
}

EGSState_ReturnValue QK_GSS_Gameplay_Base_Harlequin::terminate()
{
    m_scenesBatchWaitingCondutor.clear();
    m_blockFlowComponent = nullptr;
    return QK_GSS_Gameplay_Base::terminate();
}

EGSState_ReturnValue QK_GSS_Gameplay_Base_Harlequin::cancel()
{
    m_scenesBatchWaitingCondutor.clear();
    m_blockFlowComponent = nullptr;
    return QK_GSS_Gameplay_Base::cancel();
}

// The base class sees every event first. After that the event types are tried in turn and at most
// one handler runs.
void QK_GSS_Gameplay_Base_Harlequin::processEvent(Event* event)
{
    using QK_GSS_Gameplay_Base_HarlequinImpl::logBrickEvent;
    QK_GSS_Gameplay_Base::processEvent(event);
    if (auto* ready = DynamicCast<QK_GameModuleEvent_Harlequin_BrickReady>(event))
    {
        // Logged before the handler runs, so the line shows the brick as it was when the event
        // arrived. The same order holds for the other brick events below.
        logBrickEvent("ready", ready->m_harlequinBrick);
        onHarlequinBrickReady(ready->m_harlequinBrick);
    }
    else if (auto* request = DynamicCast<QK_GameModuleEvent_Harlequin_SceneBatchRequest>(event))
    {
        logBrickEvent("request", request->m_harlequinBrick);
        onHarlequinBrickScenebatchRequest(request->m_harlequinBrick);
    }
    else if (auto* end = DynamicCast<QK_GameModuleEvent_Harlequin_BrickEnd>(event))
    {
        logBrickEvent("end", end->m_harlequinBrick);
        onHarlequinBrickFinish(end->m_harlequinBrick);
    }
    else if (auto* video = DynamicCast<QK_GameModuleEvent_Harlequin_AddVideoBrick>(event))
    {
        logBrickEvent("add-video", video->m_harlequinBrick);
        onHarlequinBrickAddCoach(video->m_harlequinBrick);
    }
    else if (auto* blockEnd = DynamicCast<QK_GameModuleEvent_PartyMaster_EndBlock>(event))
        onBlockEnd(blockEnd->m_blockNumber);
    else if (auto* blockStart = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginBlock>(event))
        onBlockStart(blockStart->m_blockNumber);
    else if (auto* sequenceEnd = DynamicCast<QK_GameModuleEvent_PartyMaster_EndSequence>(event))
        onSequenceEnd(sequenceEnd->m_sequenceNumber);
    else if (auto* sequenceStart = DynamicCast<QK_GameModuleEvent_PartyMaster_BeginSequence>(event))
        onSequenceStart(sequenceStart->m_sequenceNumber, sequenceStart->m_blockMaxNumber);
}

// A song without a timeline counts as having no moves, which queueBlockValues later turns into a
// move value of 0.
u32 QK_GSS_Gameplay_Base_Harlequin::countMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    const QK_Timeline_Component* timeline = QK_GSS_Gameplay_Base_HarlequinImpl::timelineOf(songName);
    return timeline ? timeline->getNbMoveClip(f32(firstBeat), f32(lastBeat)) : 0;
}

// Gold moves are counted for the first coach only, the same coach whose maxima evaluateMoveValue
// raises.
u32 QK_GSS_Gameplay_Base_Harlequin::countGoldMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    const QK_Timeline_Component* timeline = QK_GSS_Gameplay_Base_HarlequinImpl::timelineOf(songName);
    return timeline ? timeline->getNbGoldMoveClip(f32(firstBeat), f32(lastBeat), COACH_0) : 0;
}

// Appends one entry to each of three parallel queues; evaluateMoveValue takes them off together,
// so they must always grow together. The move value is chosen so that a perfect block earns
// m_blockMaxScore. With 10 moves of which 2 are gold, the weight is 8 + 5 * 2 = 18; a block
// maximum of 900 then gives 50 per normal move and 250 per gold one, and 8 * 50 + 2 * 250 is 900
// again.
void QK_GSS_Gameplay_Base_Harlequin::queueBlockValues(u32 moves, u32 gold)
{
    m_nextNumberOfMoves.push_back(moves);
    m_nextNumberOfGoldMoves.push_back(gold);
    // A gold move weighs as much as five normal ones.
    const u32 weight = u32(f32(s32(moves) - s32(gold)) + GOLD_MOVE_FACTOR * f32(gold));
    // A block without moves has a weight of 0, and the test avoids dividing by it.
    m_nextMoveValue.push_back(weight ? m_blockMaxScore / f32(weight) : 0.0f);
}

void QK_GSS_Gameplay_Base_Harlequin::computeBlockScoringData(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    queueBlockValues(countMovesInBlock(songName, firstBeat, lastBeat),
                     countGoldMovesInBlock(songName, firstBeat, lastBeat));
}

// Makes the oldest queued block the current one. Blocks are therefore scored in the order in which
// they were queued, whatever their beats.
void QK_GSS_Gameplay_Base_Harlequin::evaluateMoveValue()
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    // With nothing queued, the counts and values drop to zero so that the last block's move value
    // cannot be paid again.
    if (m_nextNumberOfMoves.empty())
    {
        m_currentNbMovesCount = 0;
        m_currentNumberOfMoves = 0;
        m_currentNumberOfGoldMoves = 0;
        m_currentMoveValue = 0.0f;
        for (f32& value : m_coachMoveValues)
            value = 0.0f;
        return;
    }
    m_currentNumberOfMoves = takeFirst(m_nextNumberOfMoves, 0u);
    // The signed copy is the countdown that processScore lowers; m_currentNumberOfMoves keeps the
    // block's full count.
    m_currentNbMovesCount = s32(m_currentNumberOfMoves);
    m_currentMoveValue = takeFirst(m_nextMoveValue, 0.0f);
    m_currentNumberOfGoldMoves = takeFirst(m_nextNumberOfGoldMoves, 0u);
    // Every coach slot gets the same value, so points do not depend on which coach a move clip
    // belongs to.
    for (f32& value : m_coachMoveValues)
        value = m_currentMoveValue;
    // The maxima grow when a block becomes current and not when it is queued, so a block that is
    // never reached does not raise them.
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        game->addCoachMaxMoves(COACH_0, m_currentNumberOfMoves);
        game->addCoachMaxGoldMoves(COACH_0, m_currentNumberOfGoldMoves);
    }
}

// Turns one move's feedback into points. The first player's feedback drives the block countdown,
// while the other players are scored against the block that is current at that moment.
void QK_GSS_Gameplay_Base_Harlequin::processScore(QK_EventMoveFeedback* event)
{
    const QK_MoveFeedback* feedback = event ? event->m_feedback : nullptr;
    if (!feedback)
        return;
    // Has to come before the points are computed: the first move after a finished block must
    // already be paid at the next block's value.
    if (m_currentNbMovesCount <= 0 && feedback->m_playerId == PLAYER_0)
        evaluateMoveValue();
    const MoveClip* clip = feedback->m_moveClip;
    if (!clip || m_currentNbMovesCount <= 0)
        return;
    // A coach outside the six value slots earns nothing (no on-fire weight
    // in these modes).
    const f32 rating = feedback->m_feedback;
    // The rating scales the move's value: 0.8 on a 50-point move gives 40. On a gold move the same
    // rating gives 200 if it reaches GOLD_MOVE_MIN_RATING, and nothing if it falls short.
    f32 points = rating * getCoachMoveValue(clip->m_coachId);
    if (clip->m_goldMove)
        points = rating >= GOLD_MOVE_MIN_RATING ? points * GOLD_MOVE_FACTOR : 0.0f;
    m_scoreValue = points;
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->addPlayerMoveEval(feedback->m_playerId, points);
    // Counting only the first player's feedback lowers the countdown once per move, however many
    // players dance it.
    if (feedback->m_playerId == PLAYER_0)
        --m_currentNbMovesCount;
}

// Finished sequences plus the finished share of the current one. At sequence 1 of 4 and block 2 of
// 4 this is 1/4 + (2/4)/4 = 0.375. Both maxima are divisors, so nothing is reported while either
// is zero.
void QK_GSS_Gameplay_Base_Harlequin::computeGameplayProgressRatio()
{
    if (!m_maxSequence || !m_maxBlock)
        return;
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setGameplayProgressRatio(f32(m_curSequence) / f32(m_maxSequence) +
                                       (f32(m_curBlock) / f32(m_maxBlock)) / f32(m_maxSequence));
}

// Releases the handed-back batches that the conductor has stopped using. The others stay in the
// list, so this has to be called again until they are free.
void QK_GSS_Gameplay_Base_Harlequin::deleteScenebatchWaitingConductor()
{
    // Walking from the end keeps the indices still to be visited valid when an entry is erased.
    for (u32 i = m_scenesBatchWaitingCondutor.size(); i-- > 0;)
    {
        QK_ScenesBatch_Gameplay* batch = m_scenesBatchWaitingCondutor[i];
        if (!batch || batch->isUsedByConductor())
            continue;
        const Conductor* conductor = Conductor::getptr();
        QAN_LOG_INFO("blocks: the batch of %s handed back at beat %d", batch->m_name.cStr(),
                     conductor ? conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay) : 0);
        // Built in a separate string because the format reads the batch's old name while the new
        // one is written. The "[D]" prefix marks the batch as handed back.
        String8 name;
        name.setTextFormat("[D] %s", batch->m_name.cStr());
        batch->m_name = name;
        batch->release(1);
        m_scenesBatchWaitingCondutor.erase(m_scenesBatchWaitingCondutor.begin() + i);
    }
}

// Sets one user count per batch index of the game screen, all at zero. The size is also the search
// limit: batchIndex and findFreeBatch do not look past it, and index 0 has to be included in the
// count.
void QK_GSS_Gameplay_Base_Harlequin::setBatchPoolSize(u32 count)
{
    m_sceneBatchRefCount.clear();
    for (u32 i = 0; i < count; ++i)
        m_sceneBatchRefCount.push_back(0);
}

// Forgets the waiting bricks and zeroes the user counts, but keeps the pool's size. Batches
// already queued for release are left in their own list.
void QK_GSS_Gameplay_Base_Harlequin::clearBatchPool()
{
    m_bricksWaitingBatch.clear();
    for (u32& users : m_sceneBatchRefCount)
        users = 0;
}

// Null without a game screen, and also when the batch at that index is not a gameplay batch.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Base_Harlequin::batchAt(u32 index) const
{
    return m_gameScreen ? dynamic_cast<QK_ScenesBatch_Gameplay*>(m_gameScreen->getSceneBatchAt(index)) : nullptr;
}

// Returns -1 for a null batch or one outside the pool, so callers must test the result before
// using it as an index.
s32 QK_GSS_Gameplay_Base_Harlequin::batchIndex(const QK_ScenesBatch_Gameplay* batch) const
{
    for (u32 i = 0; batch && i < m_sceneBatchRefCount.size(); ++i)
        if (batchAt(i) == batch)
            return s32(i);
    return -1;
}

u32 QK_GSS_Gameplay_Base_Harlequin::getBatchUsers(const QK_ScenesBatch_Gameplay* batch) const
{
    const s32 index = batchIndex(batch);
    return index >= 0 ? m_sceneBatchRefCount[u32(index)] : 0;
}

// Free means that nothing is loaded or loading in the batch, as its status tells; the user counts
// are not consulted. Returns null when every candidate is taken.
QK_ScenesBatch_Gameplay* QK_GSS_Gameplay_Base_Harlequin::findFreeBatch(const QK_ScenesBatch_Gameplay* mainBatch) const
{
    // Index 0 is the stage's.
    for (u32 i = 1; i < m_sceneBatchRefCount.size(); ++i)
    {
        QK_ScenesBatch_Gameplay* batch = batchAt(i);
        if (batch && batch != mainBatch && batch->getStatus() == EGSLoadingStatus_None)
            return batch;
    }
    return nullptr;
}

// Hands the brick the batch picked by chooseBatch and counts it as a user. On false, neither the
// brick nor the pool has changed, so the call can be repeated later.
bool QK_GSS_Gameplay_Base_Harlequin::giveBatch(QK_HarlequinBrick* brick)
{
    QK_ScenesBatch_Gameplay* batch = chooseBatch(brick);
    if (!batch)
        return false;
    // A batch handed back but not yet released serves again with what it holds.
    for (u32 i = 0; i < m_scenesBatchWaitingCondutor.size(); ++i)
        if (m_scenesBatchWaitingCondutor[i] == batch)
        {
            // Left in this list, the batch could be released by deleteScenebatchWaitingConductor
            // while the new brick relies on it.
            m_scenesBatchWaitingCondutor.erase(m_scenesBatchWaitingCondutor.begin() + i);
            break;
        }
    if (const s32 index = batchIndex(batch); index >= 0)
        ++m_sceneBatchRefCount[u32(index)];
    brick->setScenesBatch(batch);
    return true;
}

// Does nothing for a brick that already holds a batch, so a repeated request does not count it as
// a user twice.
void QK_GSS_Gameplay_Base_Harlequin::requestBatch(QK_HarlequinBrick* brick, const char* modeName)
{
    if (!brick || brick->m_scenesBatch || giveBatch(brick))
        return;
    // A brick may ask again while it waits; one entry is enough, and a second would let
    // retryWaitingBricks serve it twice.
    for (const QK_HarlequinBrick* waiting : m_bricksWaitingBatch)
        if (waiting == brick)
            return;
    QAN_LOG_WARNING("%s: no free scene batch for the block of \"%s\" at beat %d; it waits for one", modeName,
                    brick->m_blockDescriptor ? brick->m_blockDescriptor->getSongName().cStr() : "",
                    brick->m_absoluteStartBeat);
    m_bricksWaitingBatch.push_back(brick);
}

// Tries the waiting bricks oldest first. One that still gets no batch keeps its place and does not
// hold up those behind it.
void QK_GSS_Gameplay_Base_Harlequin::retryWaitingBricks()
{
    for (u32 i = 0; i < m_bricksWaitingBatch.size();)
    {
        // After an erase the next brick sits at the same index, so the index advances only when
        // nothing was removed.
        if (giveBatch(m_bricksWaitingBatch[i]))
            m_bricksWaitingBatch.erase(m_bricksWaitingBatch.begin() + i);
        else
            ++i;
    }
}

// Ends a brick's use of its batch and returns true only if the batch was thereby queued for
// release. With two users, the first call lowers the count to 1 and returns false, and the second
// lowers it to 0 and returns true. The brick keeps its batch pointer, so call this once per brick.
bool QK_GSS_Gameplay_Base_Harlequin::dropBatchUser(QK_HarlequinBrick* brick, const QK_ScenesBatch_Gameplay* mainBatch)
{
    // The brick leaves the waiting queue even if it never got a batch; otherwise
    // retryWaitingBricks could later give one to a brick that is done.
    for (u32 i = 0; i < m_bricksWaitingBatch.size(); ++i)
        if (m_bricksWaitingBatch[i] == brick)
        {
            m_bricksWaitingBatch.erase(m_bricksWaitingBatch.begin() + i);
            break;
        }
    QK_ScenesBatch_Gameplay* batch = brick->m_scenesBatch;
    if (!batch)
        return false;
    const s32 index = batchIndex(batch);
    if (index >= 0 && m_sceneBatchRefCount[u32(index)] > 0)
        --m_sceneBatchRefCount[u32(index)];
    // The main batch is never queued here, and a shared one waits for its last user. A batch
    // outside the pool has no count and is queued at once.
    if (batch == mainBatch || (index >= 0 && m_sceneBatchRefCount[u32(index)] > 0))
        return false;
    // Queued rather than released directly, because the conductor may still be using its scenes.
    m_scenesBatchWaitingCondutor.push_back(batch);
    return true;
}

// Puts a block's own brick on the score, in a new score block. Null comes back when there is no
// conductor, no block descriptor or no brick, so callers must test the result.
QK_HarlequinBrick* QK_GSS_Gameplay_Base_Harlequin::addHarlequinBrick(QK_HarlequinBrickType type,
                                                                     const QK_BlockDescriptor* block, s32 prefetch,
                                                                     s32 absoluteStart)
{
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor || !block)
        return nullptr;
    // The song part runs from the block's first beat up to its last: beats 32 to 48 give a brick
    // of 16 beats.
    BrickDescriptor descriptor = QK_GameplayMusicScore::span(
            absoluteStart, block->getFrstBeat(), block->getLastBeat() - block->getFrstBeat());
    // The prefetch is how far ahead of its start the brick is woken, which leaves time to get and
    // load a scene batch.
    descriptor.m_prefetchDuration = prefetch;
    auto* brick = conductor->addBrick<QK_HarlequinBrick>(MusicScoreType_Gameplay, blockId, descriptor);
    if (brick)
    {
        brick->m_blockDescriptor = block;
        brick->m_brickType = type;
    }
    return brick;
}

// The music comes from the main song's scene and the karaoke from the given timeline scene, both
// over the same span. m_mainSongSceneId must be set before this is called.
void QK_GSS_Gameplay_Base_Harlequin::addMainBlockAudio(s32 absoluteStart, s32 localStart, s32 duration,
                                                       ObjectRef timelineScene)
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    const BrickDescriptor descriptor = QK_GameplayMusicScore::span(absoluteStart, localStart, duration);
    if (auto* music = conductor->addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, blockId, descriptor))
        music->setSceneUID(m_mainSongSceneId);
    addTimeline(conductor, blockId, descriptor, timelineScene, TimelineItemType_EventKaraoke);
}

// Adds everything seen of a block's coach: video, moves, pictos, gold-move effects and the
// placement of the picture. Call it in playing order, since chaining always refers to the block
// added just before.
void QK_GSS_Gameplay_Base_Harlequin::addBlockCoach(s32 absoluteStart, s32 localStart, s32 duration, ObjectRef scene,
                                                   const Vec2d& offset, f32 scale, int chained)
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    const BrickDescriptor coach = span(absoluteStart, localStart, duration);
    addCoachVideoBricks(conductor, blockId, coach, scene);
    // Chained to the previous block, the moves still open there go on here.
    if (m_lastTimeLineBrick && chained)
        m_lastTimeLineBrick->setAllowSendRemainingMoveEvents(false);
    // Replaced only after the previous brick has been told about the chaining above, as this
    // pointer is the only link to it.
    m_lastTimeLineBrick = addTimeline(conductor, blockId, coach, scene, TimelineItemType_Move);
    const QK_GameManager* game = QK_GameManager::getptr();
    // Pictos start ahead of their moves by the track offset. With an offset of 4, a block at beat
    // 100 has its pictos start at beat 96.
    BrickDescriptor pictos =
            QK_GameplayMusicScore::span(absoluteStart - (game ? game->getPictoTrackOffset() : 0), localStart, duration);
    if (!chained)
    {
        // An unchained block gives up its last picto beat, which is the beat a chained follower
        // takes over. With an offset of 4, a 16-beat block at 84 shows pictos from 80 to 95.
        pictos.m_duration -= 1;
    }
    else
    {
        // Starts one beat early to fill the beat left by the previous block: at 100 with an offset
        // of 4, this one runs from 95 to 111. The local start moves by the same beat so that
        // pictos stay aligned with the song.
        pictos.m_absoluteStartBeat -= 1;
        pictos.m_localStartBeat -= 1;
    }
    addTimeline(conductor, blockId, pictos, scene, TimelineItemType_Picto);
    addTimeline(conductor, blockId, pictos, scene, TimelineItemType_EventGoldmove);
    QK_GS_Gameplay_Base_Harlequin::addVideoModifierBricks(String8(MAIN_CHANNEL), absoluteStart, duration, offset, scale,
                                                          COACH_RENDER_RATIO);
}

// Shows a coach's video on a channel of its own, with no moves, pictos or sound added.
void QK_GSS_Gameplay_Base_Harlequin::addPreviewBlockCoach(u32 previewSlot, s32 absoluteStart, s32 duration,
                                                          ObjectRef scene, const Vec2d& offset, f32 scale)
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    const MusicTrackData* track = conductor->getSceneData<MusicTrackData>(scene);
    // The preview starts at the track's own first beat, or at 0 when the scene has no music track
    // data.
    BrickDescriptor descriptor =
            QK_GameplayMusicScore::span(absoluteStart, track ? track->m_structure.m_startBeat : 0, duration);
    descriptor.m_prefetchDuration = PREVIEW_PREFETCH;
    // Slot 2 plays on channel "Preview2". The video brick and the modifier bricks must carry the
    // same name for the offset and scale to apply to this picture.
    String8 channel;
    channel.setTextFormat("Preview%u", previewSlot);
    if (auto* video = conductor->addBrick<VexoBrick>(MusicScoreType_Gameplay, blockId, descriptor))
    {
        video->setSceneUID(scene);
        video->setChannelID(channel);
    }
    QK_GS_Gameplay_Base_Harlequin::addVideoModifierBricks(channel, absoluteStart, duration, offset, scale, 1.0f);
}

// Fades the main channel out and back in around a cut at the given beat. For beat 64 the fade-out
// covers the beat from 63 and the fade-in the beat from 64.
void QK_GSS_Gameplay_Base_Harlequin::addFadeBricks(s32 beat, s32, f32 fadeInStopOffset, f32 fadeOutStartOffset)
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    Conductor* conductor = nullptr;
    const u32 fadeInBlock = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    const u32 fadeOutBlock = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return;
    const String8 channel(MAIN_CHANNEL);
    if (auto* in = conductor->addBrick<QK_VideoFadeBrick>(MusicScoreType_Gameplay, fadeInBlock,
                                                          QK_GameplayMusicScore::span(beat, 0, 1)))
        in->setFade(channel, 0.0f, 1.0f, 0.0f, fadeInStopOffset);
    if (auto* out = conductor->addBrick<QK_VideoFadeBrick>(MusicScoreType_Gameplay, fadeOutBlock,
                                                           QK_GameplayMusicScore::span(beat - 1, 0, 1)))
        out->setFade(channel, 1.0f, 0.0f, fadeOutStartOffset, 0.0f);
}

// Creates a brick that sends events as it starts or stops; callers fill it through addEvent. A
// negative prefetch keeps the descriptor's default, while 0 is a real value and asks for none.
QK_EventLauncherBrick* QK_GSS_Gameplay_Base_Harlequin::addEventLauncherBrick(s32 absoluteStart, s32 duration,
                                                                            s32 prefetch)
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
    Conductor* conductor = nullptr;
    const u32 blockId = QK_GameplayMusicScore::addAutoRemovedBlock(conductor);
    if (!conductor)
        return nullptr;
    BrickDescriptor descriptor = span(absoluteStart, 0, duration);
    if (prefetch >= 0)
        descriptor.m_prefetchDuration = prefetch;
    auto* launcher = conductor->addBrick<QK_EventLauncherBrick>(MusicScoreType_Gameplay, blockId, descriptor);
    // Events go out through the modules manager, so the launcher needs this set before it runs.
    if (launcher)
        launcher->m_broadcaster = QK_GameModulesManager::getptr();
    return launcher;
}

// Announces a sequence's start, with its number of blocks, and its end, both carrying the same
// number. processEvent passes them to onSequenceStart and onSequenceEnd.
void QK_GSS_Gameplay_Base_Harlequin::addSequenceBrick(s32 absoluteStart, s32 duration, u32 blockMaxNumber)
{
    if (QK_EventLauncherBrick* launcher = addEventLauncherBrick(absoluteStart, duration, 0))
    {
        if (auto* begin = launcher->addEvent<QK_GameModuleEvent_PartyMaster_BeginSequence>(OnStart))
        {
            begin->m_sequenceNumber = m_nextSequence;
            begin->m_blockMaxNumber = blockMaxNumber;
        }
        if (auto* end = launcher->addEvent<QK_GameModuleEvent_PartyMaster_EndSequence>(OnStop))
            end->m_sequenceNumber = m_nextSequence;
    }
    // Advances even when no launcher could be made, so the numbers follow the calls and not the
    // bricks created.
    ++m_nextSequence;
}

// Sends the transition-end UI event as the given beat starts, from a one-beat brick with the
// default prefetch.
void QK_GSS_Gameplay_Base_Harlequin::addTransitionEndBrick(s32 beat)
{
    QK_EventLauncherBrick* launcher = addEventLauncherBrick(beat, 1, -1);
    if (!launcher)
        return;
    if (QK_UIEventBase* event = launcher->addEvent<QK_UIEventBase>(OnStart))
        event->m_Tag = QK_UIEventBase::s_TranstionEndMap;
}

} // namespace QAN
