#pragma once

#include "QK/gameplay/Managers/Timeline/NetworkObject.h"
#include "QK/gameplay/Managers/Timeline/TimelineTypes.h"

namespace QAN
{

// Anything placed on a song's beats: clips and blocks. Positions are beats of
// the song's music.
class TimelineItem : public NetworkObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TimelineItem, NetworkObject)
    QAN_DECLARE_CREATION()

public:
    // 32-bit layout recorded by the cooking pipeline in size words.
    static constexpr u32 s_cookedSize = 24;

    TimelineItem() = default;
    ~TimelineItem() override = default;

    // Items of this level store nothing; each kind has its own field order.
    void Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/) override {}

    // True when from <= start < to; the end plays no part.
    bool IsInside(f32 from, f32 to) const { return from <= m_startPosition && m_startPosition < to; }
    // Timeline order: by start, then by end. Equal items compare false both ways.
    static bool CompareTimelineItem(const TimelineItem* a, const TimelineItem* b);

    f32 getStartPosition() const { return m_startPosition; }
    f32 getEndPosition() const { return m_endPosition; }
    void setStartPosition(f32 beat) { m_startPosition = beat; }
    void setEndPosition(f32 beat) { m_endPosition = beat; }
    s32 getLayerID() const { return m_layerID; }
    void setLayerID(s32 id) { m_layerID = id; }
    TimelineClipState getState() const { return m_currentState; }
    void setState(TimelineClipState state) { m_currentState = state; }

    TimelineClipState m_currentState = TimelineClipState_ResourceUnloaded;
    f32 m_startPosition = -1.0f;
    f32 m_endPosition = -1.0f;
    s32 m_layerID = -1;
};

} // namespace QAN
