#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"
#include "core/math/vec2d.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/ConductorBrick.h"
#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"

namespace QAN
{

class Conductor;
class QK_BlockFlowComponent;
class QK_EventLauncherBrick;
class QK_GS_Gameplay_Base_Harlequin;
class QK_ScenesBatch_Gameplay;
class QK_TimelineBrick;

// The running state of the alternating-block modes: a song is a chain of
// blocks cut from several songs, each scored with its own move value. The
// modes queue each block's scoring data before it is danced; the first
// player's move count moves scoring from one block to the next. The
// harlequin bricks' announcements reach the hooks below, which each mode
// answers.
class QK_GSS_Gameplay_Base_Harlequin : public QK_GSS_Gameplay_Base
{
public:
    QK_GSS_Gameplay_Base_Harlequin() = default;
    ~QK_GSS_Gameplay_Base_Harlequin() override = default;

    EGSState_ReturnValue init() override;
    // Every mode has its own.
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnSuccess; }
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void processScore(QK_EventMoveFeedback* event) override;
    void evaluateMoveValue() override;
    Scene* getAudioSongScene() const override { return nullptr; }
    void computeSongTimeRef() override {}
    void computeGameplayProgressRatio() override;

    virtual void onBlockStart(u32 blockNumber) { m_curBlock = blockNumber; }
    virtual void onBlockEnd(u32) {}
    virtual void onSequenceStart(u32 sequenceNumber, u32 blockMaxNumber)
    {
        m_curSequence = sequenceNumber;
        m_maxBlock = blockMaxNumber;
    }
    virtual void onSequenceEnd(u32) {}
    virtual void onHarlequinBrickFinish(QK_HarlequinBrick*) {}
    virtual void onHarlequinBrickScenebatchRequest(QK_HarlequinBrick*) {}
    virtual void onHarlequinBrickReady(QK_HarlequinBrick*) {}
    virtual void onHarlequinBrickAddCoach(QK_HarlequinBrick*) {}

    // Queues the values of a block of `songName` between two beats: its move
    // and gold-move counts and the value of one perfect normal move (a gold
    // move weighs five), 0 for a block without moves.
    void computeBlockScoringData(const String8& songName, s32 firstBeat, s32 lastBeat);
    // The same from counts: `moves` clips of which `gold` are gold moves.
    void queueBlockValues(u32 moves, u32 gold);
    // The move clips (any coach), or the first coach's gold moves, of the
    // loaded timeline of that song within the block's beats; 0 without one.
    static u32 countMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat);
    static u32 countGoldMovesInBlock(const String8& songName, s32 firstBeat, s32 lastBeat);
    // Releases the handed-back batches the conductor no longer reads.
    void deleteScenebatchWaitingConductor();

    // The score builders: each adds a block of its own (removed once
    // played) to the gameplay score and its bricks to it.
    QK_HarlequinBrick* addHarlequinBrick(QK_HarlequinBrickType type, const QK_BlockDescriptor* block, s32 prefetch,
                                         s32 absoluteStart);
    // The main song's music, and the karaoke events of `timelineScene`.
    void addMainBlockAudio(s32 absoluteStart, s32 localStart, s32 duration, ObjectRef timelineScene);
    // A block of a song's coaches: video, video consumer and moves, the
    // pictos and gold moves ahead by the picto offset (shortened by a beat,
    // or, chained to the previous block, a beat earlier with the previous
    // block's open moves left running), and the coach placed on the main
    // channel.
    void addBlockCoach(s32 absoluteStart, s32 localStart, s32 duration, ObjectRef scene, const Vec2d& offset,
                       f32 scale, int chained);
    // A silent small video of a coming block on "Preview<slot>".
    void addPreviewBlockCoach(u32 previewSlot, s32 absoluteStart, s32 duration, ObjectRef scene, const Vec2d& offset,
                              f32 scale);
    // The main channel faded in from `beat` and out in the beat before it.
    void addFadeBricks(s32 beat, s32 duration, f32 fadeInStopOffset, f32 fadeOutStartOffset);
    // The map transition's end announced at `beat`.
    void addTransitionEndBrick(s32 beat);
    // The start and stop of the next sequence, of `blockMaxNumber` blocks,
    // announced over its beats; each call numbers one sequence more.
    void addSequenceBrick(s32 absoluteStart, s32 duration, u32 blockMaxNumber);
    // An event launcher broadcasting through the module manager, alone in a
    // block of its own; a negative prefetch keeps the default. The caller
    // adds its events.
    static QK_EventLauncherBrick* addEventLauncherBrick(s32 absoluteStart, s32 duration, s32 prefetch);

    // A song shows its coach in a block unless the song database lists it
    // with other than exactly one coach (or without a description).
    static bool showsBlockCoach(const String8& songName);
    // A new block of the gameplay score, removed once played; 0 and a null
    // conductor when there is none.
    static u32 newScoreBlock(Conductor*& conductor);
    // Beats of a brick; the prefetch keeps its default.
    static BrickDescriptor beatSpan(s32 absoluteStart, s32 localStart, s32 duration);
    static QK_TimelineBrick* addTimelineBrick(Conductor* conductor, u32 blockId, const BrickDescriptor& descriptor,
                                              ObjectRef scene, TimelineItemType type);
    // The coach video of `scene` and its video consumer over the descriptor's
    // beats.
    static void addCoachVideoBricks(Conductor* conductor, u32 blockId, const BrickDescriptor& descriptor,
                                    ObjectRef scene);

    // The pool of scene batches the bricks load their songs into: the
    // screen's batches but the stage's (index 0) and the main song's. A
    // batch counts the bricks holding it and goes to the waiting list (for
    // the conductor to let go) when the last one is done. A brick whose
    // request finds the pool exhausted waits, logged once, and is served
    // again each frame until a batch frees or the brick stops.
    void setBatchPoolSize(u32 count);
    QK_ScenesBatch_Gameplay* batchAt(u32 index) const;
    s32 batchIndex(const QK_ScenesBatch_Gameplay* batch) const;
    // How many bricks hold the batch.
    u32 getBatchUsers(const QK_ScenesBatch_Gameplay* batch) const;
    // The first pool batch that is not `mainBatch` and holds nothing.
    QK_ScenesBatch_Gameplay* findFreeBatch(const QK_ScenesBatch_Gameplay* mainBatch) const;
    // The batch a brick's request gets (the main song's, or one named after
    // its content); null when the pool is exhausted.
    virtual QK_ScenesBatch_Gameplay* chooseBatch(QK_HarlequinBrick*) { return nullptr; }
    // Gives the brick its batch and counts it, or queues the brick.
    void requestBatch(QK_HarlequinBrick* brick, const char* modeName);
    void retryWaitingBricks();
    // The brick leaves the queue and counts off its batch; true when the
    // batch, not `mainBatch`, has no user left and went to the waiting list.
    bool dropBatchUser(QK_HarlequinBrick* brick, const QK_ScenesBatch_Gameplay* mainBatch);
    void clearBatchPool();

    static constexpr const char* MAIN_CHANNEL = "MainChannel";
    static constexpr f32 COACH_RENDER_RATIO = 16.0f / 9.0f;
    static constexpr s32 PREVIEW_PREFETCH = 12;

    vector<QK_ScenesBatch_Gameplay*> m_scenesBatchWaitingCondutor;
    ObjectRef m_mainSongSceneId;
    u32 m_maxSceneBatch = 0;
    f32 m_currentMoveValue = 0.0f;
    s32 m_currentNbMovesCount = 0;
    vector<f32> m_nextMoveValue;
    u32 m_currentNumberOfMoves = 0;
    vector<u32> m_nextNumberOfMoves;
    u32 m_currentNumberOfGoldMoves = 0;
    vector<u32> m_nextNumberOfGoldMoves;
    f32 m_blockMaxScore = 0.0f;
    f32 m_sequenceMaxScore = 0.0f;
    QK_BlockFlowComponent* m_blockFlowComponent = nullptr;
    u32 m_maxSequence = 1;
    u32 m_curSequence = 0;
    u32 m_nextSequence = 0;
    u32 m_curBlock = 0;
    u32 m_maxBlock = 0;
    QK_TimelineBrick* m_lastTimeLineBrick = nullptr;
    QK_GS_Gameplay_Base_Harlequin* m_gameScreenHarlequin = nullptr;
    vector<QK_HarlequinBrick*> m_bricksWaitingBatch;

private:
    bool giveBatch(QK_HarlequinBrick* brick);

    vector<u32> m_sceneBatchRefCount;
};

} // namespace QAN
