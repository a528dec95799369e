#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorRef.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

class QK_Timeline_Component;

// Plays one kind of timeline item (pictograms, lyrics, moves, karaoke regions
// or gold moves) of a timeline scene on a conductor score. The data side is
// the scene's timeline component; the brick keeps where its range starts and
// ends and the next item to begin. Without a component a brick only registers
// and unregisters itself.
class QK_TimelineBrick : public ConductorBrick
{
public:
    enum PlayState : s32
    {
        PlayState_Idle = 0,
        PlayState_Playing = 1,
    };

    static constexpr u32 InvalidIndex = 0xFFFFFFFFu;

    QK_TimelineBrick() { Clear(); }
    ~QK_TimelineBrick() override = default;

    void Clear();
    void init(ObjectRef sceneUID, TimelineItemType type);

    // The timeline component of the scene, found through the timeline manager
    // when the cached actor is gone; null when there is none.
    QK_Timeline_Component* getComponent() const;

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void seekBrick(f32 beat) override;
    bool isBrickSeekFinished() const override { return isBrickReady(); }
    bool isBrickReady() const override;
    void discardBrick() override;
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 beat) override;
    String8 getBrickName() const override;
    String8 getBrickInfos() const override;

    void setCurrentIndexAt(const QK_Timeline_Component& component, f32 beat);

    // Beats of the gameplay track's beat map in 0.1 s: moves are judged that
    // late. 0 while the gameplay metronome has no track.
    static f32 getMoveLatency();

    bool isPlaying() const { return m_playState == PlayState_Playing; }
    ObjectRef getSceneUID() const { return m_sceneUID; }
    TimelineItemType getType() const { return m_type; }
    s32 getStartTime() const { return m_startTime; }
    s32 getEndTime() const { return m_endTime; }
    s32 getAbsoluteTime() const { return m_absoluteTime; }
    u32 getCurrentIdx() const { return m_currentIdx; }
    void setCurrentIdx(u32 index) { m_currentIdx = index; }
    void setAllowSendRemainingMoveEvents(bool allow) { m_allowSendRemainingMoveEvents = allow ? 1 : 0; }
    bool getAllowSendRemainingMoveEvents() const { return m_allowSendRemainingMoveEvents != 0; }

private:
    PlayState m_playState = PlayState_Idle;
    ObjectRef m_sceneUID;
    mutable ActorRef m_timelineActor;
    s32 m_startTime = 0;
    s32 m_endTime = 0;
    s32 m_absoluteTime = 0;
    TimelineItemType m_type = TimelineItemType_Picto;
    u32 m_currentIdx = 0;
    s32 m_allowSendRemainingMoveEvents = 1;
};

// "Picto", "Lyric", "Move", "Karaoke", "Goldmove", else "Unknown".
const char* TimelineItemTypeToChar(TimelineItemType type);

} // namespace QAN
