#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

struct MusicTrackStructure;

// The floor's song player: it plays the song the shared playlist plays now,
// in step with the server. Batch 1 holds the song's audio alone (heard under
// the menus), batch 2 the whole map (video and dance), switched by the
// start-song event.
class QK_GS_GVX_Song : public QK_GS_Gameplay_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Song, QK_GS_Gameplay_Base)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 BATCH_AUDIO = 1;
    static constexpr u32 BATCH_ALL = 2;

    void createFlowConnections(QK_GM_FlowNode* node) override;
    void createSceneBatches() override;
    void setupStateChains() override;
};

// Selects the playlist's current song and loads its audio scene.
class QK_GSS_GVX_GetSong : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_GetSong"); }
    EGSState_ReturnValue process(f32 dt) override;
};

// Waits until the conductor knows the full map's music.
class QK_GSS_GVX_CheckSong : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_GVX_CheckSong"); }
    EGSState_ReturnValue process(f32 dt) override;
};

// Builds the score from the position the playlist has reached, starts the
// music when the playlist gets there and ends when the score stops.
class QK_GSS_GVX_PlaySong : public QK_GSState
{
public:
    struct BrickDescData
    {
        BrickDescriptor m_brickDesc;
        ObjectRef m_sceneId;
        u32 m_blockId = 0;
    };

    // Where a song joined at `songTime` (seconds, negative before the
    // song) starts. The second of lead leaves time to prefetch the bricks;
    // the offset is truncated to whole beats.
    struct StartPlan
    {
        f64 m_startTime = 0.0;
        s32 m_offset = 0;
        s32 m_startBeat = 0;
        s32 m_duration = 0;
        s32 m_endLimit = 0;
        bool m_alreadyOver = false;
    };
    static StartPlan planStart(const MusicTrackStructure& structure, f64 songTime);

    String8 getName() const override { return String8("QK_GSS_GVX_PlaySong"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;

    int m_conductorIsInitialized = 0;
    int m_songIsStarted = 0;
    BrickDescData m_gvxVideoDescData;
    f64 m_serverStartSongTime = 0.0;

private:
    EGSState_ReturnValue buildScore();
    // True once the song has handed over to "transition".
    bool endSong(bool tracked);
};

} // namespace QAN
