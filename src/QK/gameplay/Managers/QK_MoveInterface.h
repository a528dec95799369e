#pragma once

#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class MoveClip;
class QK_AchievementScoring;

// One move clip being danced: when it began on the gameplay score and the
// remote captured for each player.
class QK_MoveInstance
{
public:
    QK_MoveInstance();

    f32 m_absoluteStartTime = 0.0f;
    MoveClip* m_moveClip = nullptr;
    // By player id; u64(-1) for a player not captured.
    u64 m_devices[PLAYER_ID_COUNT];
};

// One player's result of one move, waiting to be broadcast.
class QK_MoveFeedback
{
public:
    MoveClip* m_moveClip = nullptr;
    QK_PlayerId m_playerId = PLAYER_NONE;
    // The rating, 0 to 1.
    f32 m_feedback = 0.0f;
    f32 m_energy = 0.0f;
    f32 m_energyFactor = 0.0f;
};

// Turns the song timeline's move clips into ratings: at a clip's begin it
// starts a gesture capture on the remote of every player dancing the clip's
// coach, feeds the captures the clip's progress every frame, and at the
// clip's end rates each player's move, applies the bonus and malus rules,
// feeds the horoscope and the achievement counters, and broadcasts the
// ratings at the next update. Listeners of QK_EventMoveFeedback register
// here. Main thread only.
class QK_MoveInterface : public EventBroadcaster, private QK_HoroscopeSource
{
public:
    // Bits of m_bonusMalusFlags.
    static constexpr u32 FLAG_NO_MOVE_MALUS = 1u << 0;
    static constexpr u32 FLAG_CHARITY_BONUS = 1u << 1;
    static constexpr u32 FLAG_PERFECT_MALUS = 1u << 2;
    static constexpr u32 FLAG_GOLD_MOVE = 1u << 4;
    static constexpr u32 FLAGS_BONUS_MALUS =
        FLAG_NO_MOVE_MALUS | FLAG_CHARITY_BONUS | FLAG_PERFECT_MALUS | FLAG_GOLD_MOVE;

    // The beat of an evaluated move that was never updated.
    static constexpr f32 NO_BEAT = -1.0f;

    struct EvaluatedMove
    {
        QK_MoveInstance* m_moveInstance = nullptr;
        f32 m_curBeat = NO_BEAT;
        f32 m_progressRatio = 0.0f;
    };

    static void create();
    static void destroy();
    static QK_MoveInterface* get() { return s_instance; }

    QK_MoveInterface();
    ~QK_MoveInterface() override;

    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // Bonus and malus rules on when the configuration asks for them.
    virtual void init();
    // Feeds the running captures, ends captures whose remote belongs to no
    // player, then broadcasts the ratings waiting since the last update.
    virtual void update(f32 dt);

    void resetAchievementScoring();
    void resetHoroscope();
    void computeFinalHoroscope();
    u32 getHoroscope(QK_PlayerId player) const;

    QK_Horoscope& getHoroscopeCounters() { return *m_Horoscope; }
    QK_AchievementScoring& getAchievementScoring() { return *m_achievemetScoring; }
    u32 getBonusMalusFlags() const { return m_bonusMalusFlags; }
    u32 getMoveInstanceCount() const { return m_moveInstances.size(); }
    u32 getPendingFeedbackCount() const { return m_moveFeedback.size(); }

private:
    // The horoscope reads the running game from the game manager.
    f32 getGameplayProgressRatio() const override;
    bool getPlayerCoach(u32 player, QK_CoachId& coach) const override;
    u32 getCoachMaxMoves(QK_CoachId coach) const override;
    const HoroscopeParams& getHoroscopeParams() const override;

    void gestureMoveEvaluationStart(QK_MoveInstance& instance);
    void gestureMoveEvaluationUpdate(EvaluatedMove& evaluated);
    void gestureMoveEvaluationResult(QK_MoveInstance& instance);
    // The rating of one ended capture, after every bonus and malus rule.
    f32 rateMove(u64 device, const MoveClip& clip, QK_PlayerId player, f32& energy, f32& factor);
    void endOrphanCaptures();
    void sendMoveFeedback(QK_MoveFeedback* feedback);
    // True when a move still playing holds a capture on `device`.
    bool isDeviceCaptured(u64 device, const QK_MoveInstance& except) const;
    void removeInstance(QK_MoveInstance* instance);

    static QK_MoveInterface* s_instance;

    u32 m_bonusMalusFlags = 0;
    vector<EvaluatedMove> m_evaluatedMoves;
    vector<QK_MoveFeedback*> m_moveFeedback;
    vector<QK_MoveInstance*> m_moveInstances;
    QK_Horoscope* m_Horoscope = nullptr;
    QK_AchievementScoring* m_achievemetScoring = nullptr;
};

} // namespace QAN
