#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/QK_CoachId.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;
class MusicTrackPrefetch;
class QK_MenuAsset;
class QK_ScenesBatch_Gameplay;
class TapeCase_Component;
struct Seeder;

// The game screen of a battle. Each coach has an audio map cut into rounds
// by the start beats of its transition map's battle configuration, and each
// round has its own video, cinematic and timeline maps. The screen streams
// them through fourteen batches addressed by index, puts rounds, their music
// and the transitions between them on the gameplay score, loads the
// battle's menu assets, finds the stage's actors by registration and plays
// the transition sounds; its states referee the rounds.
class QK_GS_Gameplay_Battle : public QK_GS_Gameplay_Base, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Battle, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    // Batch indices.
    static constexpr u32 BATCH_STAGE = 0;
    static constexpr u32 BATCH_AUDIO_COACH0 = 2;
    static constexpr u32 BATCH_TRANSITION_COACH0 = 3;
    static constexpr u32 BATCH_AUDIO_COACH1 = 5;
    static constexpr u32 BATCH_TRANSITION_COACH1 = 6;
    static constexpr u32 BATCH_FIRST_ROUND = 8;
    static constexpr u32 BATCH_POOL_FIRST = 9;
    static constexpr u32 BATCH_COUNT = 14;
    // Beats before a round's end at which the next rounds load.
    static constexpr s32 PREPARE_NEXT_ROUND_BEATS = 20;

    QK_GS_Gameplay_Battle();
    ~QK_GS_Gameplay_Battle() override;

    void createSceneBatches() override;
    void setupStateChains() override;
    void processEvent(Event* event) override;
    void assetNotify(const QK_MenuAsset* asset) override;

    static String8 getBattleRoundName(u32 round);
    // Null when `batch` is.
    QK_ScenesBatch_Gameplay* loadRound(u32 coach, u32 round, QK_ScenesBatch_Gameplay* batch);
    void addRoundBrickToConductor(QK_ScenesBatch_Gameplay* batch, s32 startBeat, s32 duration, int isLast);
    void addAudioBrickToConductor(u32 coach, u32 round, s32 startBeat, s32 duration, int isLast);
    void addTransitionBrickToConductor(u32 winner, s32 startBeat);
    s32 getRoundLocalStartBeat(u32 coach, u32 round) const;
    s32 getCurRoundLocalStartBeat() const { return m_roundLocalStartBeat; }
    u32 getCurRoundMaxMoves(u32 coach) const { return coach < 2 ? m_nbMovesInRound[coach] : 0; }
    static u32 countMovesInRange(ObjectRef sceneUID, s32 from, s32 to, u32 coach);
    QK_CoachId randomCoach();
    void setCurCoach(u32 coach);
    void switchBackground(u32 coach);
    void prefetchTransitionSound(u32 batchIndex);
    void prefetchRoundSound(u32 batchIndex, s32 startBeat);
    void deleteTransitionPrefetch();
    void deleteRoundPrefetch();
    void loadAssets();
    void unloadAssets();
    void askForComponentsRegistration();
    void eventRegistrationReplyCB(Actor* actor, const StringID& tag);
    void eventUnregistrationCB(const StringID& tag);
    bool isNeededElementReady() const;
    void playSoundBeginTransition();
    void playSoundEndTransition();
    void sendBattleEnd(const unsigned int roundsWon[2]);
    void reset();

    QK_ScenesBatch_Gameplay* getBattleBatch(u32 index) const;
    // The scene of a batch's world root, or an invalid reference.
    ObjectRef getBatchSceneUID(u32 index) const;
    // Every draw of the battle (coach, computer ratings and energies) comes
    // from this generator; the engine's shared one unless a test gives its own.
    Seeder& random() const { return *m_random; }
    void setRandom(Seeder* random);

    QK_MenuAsset* m_backgroundAsset[2] = {};
    QK_MenuAsset* m_hudCoachAsset[2] = {};
    QK_MenuAsset* m_hudGaugeAsset = nullptr;
    s32 m_lastTransitionDuration = 0;
    u32 m_LastCoach = 0;
    u32 m_curCoach = 0;
    u32 m_curRoundHits = 0;
    u32 m_nbMovesInRound[2] = {};
    Actor* m_targetBackground = nullptr;
    Actor* m_soundBeginTransition = nullptr;
    Actor* m_soundEndTransition = nullptr;
    int m_backgroundAssetisReady[2] = {};
    int m_hudCoachAssetIsReady[2] = {};
    int m_hudGaugeAssetIsReady = 0;
    s32 m_roundLocalStartBeat = 0;
    TapeCase_Component* m_genericStageTCC = nullptr;
    vector<MusicTrackPrefetch*> m_transitionSoundPrefetch;
    vector<MusicTrackPrefetch*> m_roundSoundPrefetch;

private:
    void playTransitionSound(Actor* actor, const char* sound);
    Seeder* m_random = nullptr;
};

} // namespace QAN
