#pragma once

#include "QK/gameplay/QK_BattleRules.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Base.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/QK_CoachId.h"
#include "core/container/vector.h"

namespace QAN
{

class MoveClip;
class QK_GS_Gameplay_Battle;
class QK_ScenesBatch_Gameplay;

enum AIDifficulty : u32
{
    AIDIFFICULTY_EASY = 0,
    AIDIFFICULTY_MEDIUM = 1,
    AIDIFFICULTY_HARD = 2,
};

// The referee of a battle, from the first beat to the end of the outro.
// Both coaches' teams dance at once; every few beats the side whose players
// rated lower on average loses life in proportion to the moves the other
// side completed. A beat before a round's music ends, the side with more
// life wins the round and, after a transition, dances its next round; the
// first side to win three plays its outro. A computer dancer stands in for
// a side nobody dances. At the end each player's summed ratings become a
// ratio of the most their side could score.
class QK_GSS_Gameplay_Battle : public QK_GSS_Gameplay_Base
{
public:
    static constexpr u32 SCORE_SLOTS = 7;
    // Beats between two hit evaluations.
    static constexpr s32 HIT_WINDOW = 4;
    // Seconds without a player on a side before the computer takes it.
    static constexpr f32 AI_JOIN_DELAY = 2.0f;
    static constexpr const char* s_strRumbleType = "MediumMedium";

    QK_GSS_Gameplay_Battle();
    ~QK_GSS_Gameplay_Battle() override = default;

    String8 getName() const override { return String8("QK_GSS_Gameplay_Battle"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void processScore(QK_EventMoveFeedback* event) override;
    void evaluateMoveValue() override;
    Scene* getMoveValueSongScene() const override;
    Scene* getAudioSongScene() const override;
    void computeSongTimeRef() override;
    void computeGameplayProgressRatio() override;

    void onRoundStart();
    void onRoundStop();
    void PrepareNextRound(s32 lastRoundEndBeat);
    void PrepareTransition(s32 transitionBeat);
    void onTransitionStart();
    void onMoveClipEnd(const MoveClip* clip);

    void updateHits();
    f32 computeCoachScoreAverage(u32 coach) const;
    f32 computeAIScore();
    void computeFinalPlayerSongScore();
    void askCoachHitTape();
    void addTapePlayBrick(s32 startBeat, const char* tapeName, int randomSeek, int loop);
    QK_ScenesBatch_Gameplay* getFreeScenebatch();
    void releaseScenebatch(QK_ScenesBatch_Gameplay* batch);
    void removeScenebatch();
    void reset();

    // The computer is on a side once it waited long enough.
    bool isAIConnected() const { return m_AICoachId != COACH_NONE && m_AITimer >= AI_JOIN_DELAY; }
    // The most the players of a side could score over `moves` moves: each
    // move after the fifth weighs the on-fire factor.
    static f32 maxCoachScore(u32 moves, f32 onFire);

    QK_GS_Gameplay_Battle* m_gameScreenBattle = nullptr;
    vector<QK_ScenesBatch_Gameplay*> m_freeSceneBatch;
    vector<QK_ScenesBatch_Gameplay*> m_UsedSceneBatch;
    vector<QK_ScenesBatch_Gameplay*> m_RemovingSceneBatch;
    s32 m_lastRoundAbsoluteEndBeat = 0;
    s32 m_curRoundAbsoluteStartBeat = 0;
    s32 m_curRoundLocalStartBeat = 0;
    QK_ScenesBatch_Gameplay* curRoundData = nullptr;
    QK_ScenesBatch_Gameplay* nextRoundData[2] = {};
    u32 m_curRound[2] = {};
    MoveClip* m_lastMove[2] = {};
    f32 m_lastcoachScore[2][SCORE_SLOTS] = {};
    s32 m_curAbsoluteBeat = 0;
    s32 m_lastScoreLocalBeat = 0;
    f32 m_coachLifeRatio[2] = {1.0f, 1.0f};
    int m_isFighting = 0;
    QK_CoachId m_AICoachId = COACH_NONE;
    f32 m_AITimer = 0.0f;
    AIDifficulty m_AIDifficulty = AIDIFFICULTY_MEDIUM;
    f32 m_AITotalScore[2] = {};
    s32 m_curHitDuration = HIT_WINDOW;
    f32 m_curLocalBeat = 0.0f;
    u32 m_winRoundNumber = 0;
    int m_outro = 0;
    u32 m_nbCoachScore[2] = {};
    // Set when the outro played out: only such a battle counts in the
    // statistics, a cancelled one never.
    int m_endedNormally = 0;
    // The computer's rating of its current move: one object, filled again
    // for each move and delivered synchronously.
    QK_MoveFeedback m_AIFeedback;

protected:
    // The move clips of `coach` in the current round between two beats of
    // its timeline.
    virtual u32 countRoundMoves(u32 coach, s32 from, s32 to) const;

private:
    void clearScoreSlots();
    // The module manager's listeners hear of the computer joining or leaving.
    static void announceAI(int connected, QK_CoachId coach);
};

} // namespace QAN
