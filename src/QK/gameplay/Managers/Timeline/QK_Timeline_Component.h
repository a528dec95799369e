#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"
#include "QK/gameplay/QK_CoachId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class IEventListener;
class MoveClip;
class QK_Timeline_Template;
class QK_TimelineBrick;
class String8;
class TimelineItem;
struct TimelineKaraokeScoringData;

// The component of a song's timeline scene: the data side of the timeline
// bricks. It finds the items around a beat, loads their resources ahead of
// time, keeps each item's play state and has the timeline manager send the
// begin and end events. Pictograms and moves follow the beat; lyric lines,
// karaoke regions and gold moves are announced all at once when their brick
// starts. Registered with the timeline manager from the end of its load until
// it starts being destroyed.
//
// Indexes refer to the template's list for an item type: pictos, lyrics, the
// moves of the current move type, karaoke blocks, gold-move blocks.
class QK_Timeline_Component : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_Timeline_Component, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 InvalidIndex = 0xFFFFFFFFu;

    QK_Timeline_Component() = default;
    ~QK_Timeline_Component() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;

    // Hand-only on this console; full-body only on the platforms with a
    // full-body camera.
    static MoveType getMoveType();

    const QK_Timeline_Template* getTimelineTemplate() const;
    // The root scene of the actor's world; invalid without one.
    ObjectRef getId() const;
    ObjectRef getSceneUID() const { return m_sceneUID; }
    const String8& getSong() const;
    u32 getNbCoachs() const;
    const TimelineKaraokeScoringData* getKaraokeScoringConstData() const;
    void RefreshFriendlyName();

    // The list of an item type.
    u32 getNbItems(TimelineItemType type) const;
    TimelineItem* getItem(TimelineItemType type, u32 index) const;
    // First index whose item starts at or after `beat`, else InvalidIndex.
    u32 getFirstIndex(TimelineItemType type, f32 beat) const;
    // Moves to the next index: false at the end of the list, else whether the
    // item there starts in [0, beat).
    bool getNextIdx(TimelineItemType type, u32& index, f32 beat) const;

    u32 getFirstPictoClipIndex(f32 beat) const { return getFirstIndex(TimelineItemType_Picto, beat); }
    u32 getFirstLyricClipIndex(f32 beat) const { return getFirstIndex(TimelineItemType_Lyric, beat); }
    u32 getFirstMoveClipIndex(MoveType type, f32 beat) const;
    u32 getFirstEventKaraokeIndex(f32 beat) const { return getFirstIndex(TimelineItemType_EventKaraoke, beat); }
    u32 getFirstEventGoldmoveIndex(f32 beat) const { return getFirstIndex(TimelineItemType_EventGoldmove, beat); }
    bool getNextMoveClipIdx(MoveType type, u32& index, f32 beat) const;

    // Follow the beat: end the started items whose end is passed, begin the
    // loaded ones the beat reached.
    void SendPictoEvents(QK_TimelineBrick& brick, f32 beat);
    void SendMoveEvents(QK_TimelineBrick& brick, f32 beat, MoveType moveType);
    // Announce every begin of [start, end) at once, without play states.
    void sendEventLyrics(const QK_TimelineBrick& brick, f32 start, f32 end) const;
    void sendEventEventsKaraoke(const QK_TimelineBrick& brick, f32 start, f32 end) const;
    void sendEventEventsGoldmove(const QK_TimelineBrick& brick, f32 start, f32 end) const;
    // Ends every move of the brick's range still playing.
    void sendRemainingMoveStopEvents(QK_TimelineBrick& brick);
    bool tryStartPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 beat, TimelineItemType type) const;
    bool tryStopPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 beat, TimelineItemType type) const;
    bool forceStopPlaying(const QK_TimelineBrick& brick, TimelineItem& item, f32 beat, TimelineItemType type) const;

    bool isDataLoaded(TimelineItemType type, f32 start, f32 end) const;
    void loadResources(TimelineItemType type, f32 start, f32 end);
    void unloadResources(TimelineItemType type, f32 start, f32 end);

    u32 getNbMoveClip() const { return getNbMoveClip(getMoveType()); }
    u32 getNbMoveClip(MoveType type) const;
    // Moves of the current type starting in [start, end).
    u32 getNbMoveClip(f32 start, f32 end) const;
    u32 getNbMoveClip(f32 start, f32 end, QK_CoachId coach) const;
    u32 getNbGoldMoveClip(f32 start, f32 end, QK_CoachId coach) const;
    MoveClip* getMoveClip(u32 index) const { return getMoveClip(getMoveType(), index); }
    MoveClip* getMoveClip(MoveType type, u32 index) const;
    void getMovesForCoach(vector<MoveClip*>& list, QK_CoachId coach, f32 start, f32 end) const;

    // A listener newly registered on the timeline manager for lyric, karaoke
    // or gold-move begins receives, alone, those of this scene's running
    // bricks.
    void onNewRegistration(u32 crc, IEventListener* listener);

private:
    // Items starting in [start, end) of a list, in order.
    template <typename Visit>
    void forEachInRange(TimelineItemType type, f32 start, f32 end, Visit&& visit) const;
    void sendBegins(const QK_TimelineBrick& brick, TimelineItemType type, f32 start, f32 end) const;
    void followBeat(QK_TimelineBrick& brick, TimelineItemType type, f32 beat);

    ObjectRef m_sceneUID;
};

} // namespace QAN
