#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "core/container/vector.h"

namespace QAN
{

class MoveClip;
class QK_EventMoveFeedback;
class Scene;

// The running-dance state every mode's song state derives from: it resets
// the song's bookkeeping when the dance starts, values each coach's moves
// once per song, turns each move rating into points and broadcasts them,
// pauses the music with the screen, opens the pause screen on the first
// player's Start, starts the end-of-song transition on the score's end event
// and books each dancer's results when the dance ends. When the song is over
// is each mode's own `process`.
class QK_GSS_Gameplay_Base : public QK_GSState
{
public:
    static constexpr u32 COACH_MOVE_VALUES = 6;
    // A gold move pays five times when rated at least half.
    static constexpr f32 GOLD_MOVE_FACTOR = 5.0f;
    static constexpr f32 GOLD_MOVE_MIN_RATING = 0.5f;
    // Move values before the on-fire weight applies.
    static constexpr u32 MOVES_BEFORE_ON_FIRE = 5;

    // The autodance recording's times; recorded elsewhere.
    struct Record
    {
        f32 m_start = 0.0f;
        f32 m_end = 0.0f;
    };

    QK_GSS_Gameplay_Base() = default;
    ~QK_GSS_Gameplay_Base() override = default;

    String8 getName() const override { return String8("QK_GSS_Gameplay_Base"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override = 0;
    EGSState_ReturnValue cancel() override;
    EGSState_ReturnValue terminate() override;
    void onLoadDone(QK_ScenesBatch*) override {}
    void onPauseSwitch(int paused) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    virtual void processScore(QK_EventMoveFeedback* event);
    virtual void evaluateMoveValue();
    virtual Scene* getMoveValueSongScene() const;
    virtual Scene* getAudioSongScene() const { return getMoveValueSongScene(); }
    virtual void computeSongTimeRef();
    virtual void computeGameplayProgressRatio();
    virtual void terminateLiveControl();

    // A system pause (the HOME menu) opens the pause screen once the music runs.
    void checkSystemPause();
    // Resumes the song's score the first frame it is ready; true once the
    // score has stopped after having started (its music played out).
    bool updateSongMusic();

    // One move's value for a coach dancing `clips` in order, so that rating
    // 1.0 on each, on fire from the sixth on, totals 1.0; 0 without clips.
    static f32 computeMoveValue(const vector<MoveClip*>& clips, f32 onFire, u32& count, u32& gold);
    // A song's calories as the statistics count them: whole, never negative,
    // saturated at the top of the range.
    static u32 wholeCalories(f32 energy);
    // The value of one move of `coach`; 0 for a coach outside 0 to 5.
    f32 getCoachMoveValue(s32 coach) const;
    bool isTransitionOver() const { return m_transitionOver.isOver() || !m_transitionSend; }

    // The input action of the menu's Start button.
    static constexpr u32 MENU_START_ACTION = 0x035CC0DBu;

    int m_musicIsStarted = 0;
    f32 m_scoreValue = 0.0f;
    f32 m_coachMoveValues[COACH_MOVE_VALUES] = {};
    int m_bIsRecordingAutodance = 0;
    int m_iNbAutodanceVideo = 0;
    f32 m_fAutodanceClipRecordingDuration = 0.0f;
    vector<Record> m_AutodanceRecordingTimes;
    int m_recordAutodanceRemoteAsked = 0;
    f64 m_timerStopVideo = 0.0;
    int m_isFinished = 0;
    f32 m_absoluteStart = 0.0f;
    s32 m_duration = 0;
    // Read "over" while no end-of-song transition plays; the transition
    // screen holds it while one does.
    QK_TransitionToken m_transitionOver;
    int m_transitionSend = 0;

private:
    void writePlayerResults();
    // Coach of a clip from cooked data that has no value slot: logged once.
    bool m_badCoachLogged = false;
    bool m_playedOutLogged = false;
};

} // namespace QAN
