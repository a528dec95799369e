#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Gameplay_Base_Harlequin.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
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

template <typename T>
T takeFirst(vector<T>& queue, T empty)
{
    if (queue.empty())
        return empty;
    const T first = queue[0];
    queue.erase(queue.begin());
    return first;
}

} // namespace QK_GSS_Gameplay_Base_HarlequinImpl

EGSState_ReturnValue QK_GSS_Gameplay_Base_Harlequin::init()
{
    m_musicIsStarted = 0;
    m_scenesBatchWaitingCondutor.clear();
    m_nextMoveValue.clear();
    m_nextNumberOfMoves.clear();
    m_nextNumberOfGoldMoves.clear();
    m_mainSongSceneId = ObjectRef();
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
    m_maxSequence = 1;
    m_blockFlowComponent = nullptr;
    m_lastTimeLineBrick = nullptr;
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

void QK_GSS_Gameplay_Base_Harlequin::processEvent(Event* event)
{
    QK_GSS_Gameplay_Base::processEvent(event);
    if (auto* ready = DynamicCast<QK_GameModuleEvent_Harlequin_BrickReady>(event))
        onHarlequinBrickReady(ready->m_harlequinBrick);
    else if (auto* request = DynamicCast<QK_GameModuleEvent_Harlequin_SceneBatchRequest>(event))
        onHarlequinBrickScenebatchRequest(request->m_harlequinBrick);
    else if (auto* end = DynamicCast<QK_GameModuleEvent_Harlequin_BrickEnd>(event))
        onHarlequinBrickFinish(end->m_harlequinBrick);
    else if (auto* video = DynamicCast<QK_GameModuleEvent_Harlequin_AddVideoBrick>(event))
        onHarlequinBrickAddCoach(video->m_harlequinBrick);
}

u32 QK_GSS_Gameplay_Base_Harlequin::countMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    const QK_Timeline_Component* timeline = QK_GSS_Gameplay_Base_HarlequinImpl::timelineOf(songName);
    return timeline ? timeline->getNbMoveClip(f32(firstBeat), f32(lastBeat)) : 0;
}

u32 QK_GSS_Gameplay_Base_Harlequin::countGoldMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    const QK_Timeline_Component* timeline = QK_GSS_Gameplay_Base_HarlequinImpl::timelineOf(songName);
    return timeline ? timeline->getNbGoldMoveClip(f32(firstBeat), f32(lastBeat), COACH_0) : 0;
}

void QK_GSS_Gameplay_Base_Harlequin::queueBlockValues(u32 moves, u32 gold)
{
    m_nextNumberOfMoves.push_back(moves);
    m_nextNumberOfGoldMoves.push_back(gold);
    // A gold move weighs as much as five normal ones.
    const u32 weight = u32(f32(s32(moves) - s32(gold)) + GOLD_MOVE_FACTOR * f32(gold));
    m_nextMoveValue.push_back(weight ? m_blockMaxScore / f32(weight) : 0.0f);
}

void QK_GSS_Gameplay_Base_Harlequin::computeBlockScoringData(const String8& songName, s32 firstBeat, s32 lastBeat)
{
    queueBlockValues(countMovesInBlock(songName, firstBeat, lastBeat),
                     countGoldMovesInBlock(songName, firstBeat, lastBeat));
}

void QK_GSS_Gameplay_Base_Harlequin::evaluateMoveValue()
{
    using namespace QK_GSS_Gameplay_Base_HarlequinImpl;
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
    m_currentNbMovesCount = s32(m_currentNumberOfMoves);
    m_currentMoveValue = takeFirst(m_nextMoveValue, 0.0f);
    m_currentNumberOfGoldMoves = takeFirst(m_nextNumberOfGoldMoves, 0u);
    for (f32& value : m_coachMoveValues)
        value = m_currentMoveValue;
    if (QK_GameManager* game = QK_GameManager::getptr())
    {
        game->addCoachMaxMoves(COACH_0, m_currentNumberOfMoves);
        game->addCoachMaxGoldMoves(COACH_0, m_currentNumberOfGoldMoves);
    }
}

void QK_GSS_Gameplay_Base_Harlequin::processScore(QK_EventMoveFeedback* event)
{
    const QK_MoveFeedback* feedback = event ? event->m_feedback : nullptr;
    if (!feedback)
        return;
    if (m_currentNbMovesCount <= 0 && feedback->m_playerId == PLAYER_0)
        evaluateMoveValue();
    const MoveClip* clip = feedback->m_moveClip;
    if (!clip || m_currentNbMovesCount <= 0)
        return;
    // A coach outside the six value slots earns nothing (no on-fire weight
    // in these modes).
    const f32 rating = feedback->m_feedback;
    f32 points = rating * getCoachMoveValue(clip->m_coachId);
    if (clip->m_goldMove)
        points = rating >= GOLD_MOVE_MIN_RATING ? points * GOLD_MOVE_FACTOR : 0.0f;
    m_scoreValue = points;
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->addPlayerMoveEval(feedback->m_playerId, points);
    if (feedback->m_playerId == PLAYER_0)
        --m_currentNbMovesCount;
}

void QK_GSS_Gameplay_Base_Harlequin::computeGameplayProgressRatio()
{
    if (!m_maxSequence || !m_maxBlock)
        return;
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->setGameplayProgressRatio(f32(m_curSequence) / f32(m_maxSequence) +
                                       (f32(m_curBlock) / f32(m_maxBlock)) / f32(m_maxSequence));
}

void QK_GSS_Gameplay_Base_Harlequin::deleteScenebatchWaitingConductor()
{
    for (u32 i = m_scenesBatchWaitingCondutor.size(); i-- > 0;)
    {
        QK_ScenesBatch_Gameplay* batch = m_scenesBatchWaitingCondutor[i];
        if (!batch || batch->isUsedByConductor())
            continue;
        String8 name;
        name.setTextFormat("[D] %s", batch->m_name.cStr());
        batch->m_name = name;
        batch->release(1);
        m_scenesBatchWaitingCondutor.erase(m_scenesBatchWaitingCondutor.begin() + i);
    }
}

} // namespace QAN
