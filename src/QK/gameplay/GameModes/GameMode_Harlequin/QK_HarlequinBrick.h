#pragma once

#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

class QK_BlockDescriptor;
class QK_ScenesBatch_Gameplay;

// The role of a block in an alternating-block mode. The brick itself tells
// only a preview from the rest.
enum QK_HarlequinBrickType : u32
{
    Block_Main = 0,
    Block_Candidate = 1,
    Block_Preview = 2,
    Block_Free = 3,
    Block_Next = 4,
    Block_Current = 5,
    Block_Main_Unused = 6,
    Block_Unused = 7,
};

// The herald of one block of a mash-up or party-master song: no media of its
// own, it asks for a scene batch ahead of its block, loads the block's scenes
// into the batch it is given, and announces (through the module manager, at
// once) when that batch is loaded, two beats later that the block's coach
// may be added, and its own end. It never holds the music score up.
class QK_HarlequinBrick : public ConductorBrick
{
public:
    // Local beats between the ready announcement and the coach's.
    static constexpr f32 VIDEO_DELAY_BEATS = 2.0f;

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void stopBrick() override;
    void updateBrick(f32 localBeat) override;
    String8 getBrickName() const override { return String8("QK_Harlequin"); }
    String8 getBrickInfos() const override;

    // Given by the mode in answer to the request, or null to take the batch
    // back (which does nothing else). A batch that is not loading yet gets
    // the block's scenes and starts loading; either way the score's beat of
    // the load is recorded.
    void setScenesBatch(QK_ScenesBatch_Gameplay* batch);
    // Back to a new brick's values for reuse; the beat of the last load stays.
    void reset();

    void sendSceneBatchRequest();
    void sendEventReady();
    void sendEventVideoBrick();
    void sendEventFinish();

    u32 m_brickSlot = 0;
    s32 m_absoluteStartBeat = 0;
    int m_ready = 0;
    int m_videoSent = 0;
    f32 m_beatReady = 0.0f;
    QK_HarlequinBrickType m_brickType = Block_Unused;
    const QK_BlockDescriptor* m_blockDescriptor = nullptr;
    QK_ScenesBatch_Gameplay* m_scenesBatch = nullptr;
    s32 m_startLoad = 0;
};

} // namespace QAN
