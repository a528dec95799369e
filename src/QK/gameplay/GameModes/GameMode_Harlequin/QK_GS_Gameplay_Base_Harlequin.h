#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "core/math/vec2d.h"

namespace QAN
{

class MusicTrackPrefetch;
class QK_BlockFlowComponent;
class QK_ScenesBatch;
class QK_UIWidgetGroupHUD;
class TapeCase_Component;

// The screen base of the alternating-block modes: it finds the stage parts
// those modes drive through the registration components, holds the audio
// prefetches of song switches and places coach videos on screen. Each
// mode's screen creates its own batches and chains.
class QK_GS_Gameplay_Base_Harlequin : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Gameplay_Base_Harlequin, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    static const StringID s_pmGenericStageTCC;
    static const StringID s_pmWdgNextMove;

    ~QK_GS_Gameplay_Base_Harlequin() override;

    void createSceneBatches() override {}
    void processEvent(Event* event) override;

    // The modes' batches: "AlternateMap0" and on, every view, fully loaded.
    void createAlternateMapBatches(u32 count);
    // The modes' chains over `count` batches: the generic stage of that
    // name into batch 0 and the preparation on "Prepare", then `running`
    // through the song, and every batch unloaded on "Unprepare".
    void setupAlternatingChains(u32 count, const char* genericStage, QK_GSState* prepare, QK_GSState* running);

    // Asks the registration components for the generic stage's tape case,
    // then for the next-move widget.
    void askForComponentsRegistration();
    bool isNeededElementReady() const { return m_genericStageTCC != nullptr; }
    // Prefetches the music of the batch's song from `startBeat`, when the
    // conductor knows that song's track.
    void prefetchSongSwitch(QK_ScenesBatch* batch, s32 startBeat);
    // Hands every prefetch back, in the order they were asked for.
    void deleteSongSwitch();
    // One block on the gameplay score holding a video channel at an offset,
    // scale and render-quad ratio over the given beats.
    static void addVideoModifierBricks(const String8& channel, s32 absoluteStart, s32 duration, const Vec2d& offset,
                                       f32 scale, f32 renderQuadRatio);

    QK_BlockFlowComponent* m_blockFlowComponent = nullptr;
    s32 m_prepareOffset = 0;
    s32 m_firstBlockDuration = 0;
    TapeCase_Component* m_genericStageTCC = nullptr;
    TapeCase_Component* m_pmTCCNextMove = nullptr;
    QK_UIWidgetGroupHUD* m_pmWdgNextMove = nullptr;
    vector<MusicTrackPrefetch*> m_SoundPrefetch;

private:
    void onRegistration(const StringID& tag, Actor* actor, bool registered);
};

} // namespace QAN
