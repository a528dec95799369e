#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

class ArchiveMemory;

// A name id in the animation files: its u32 hash.
void serializeAnimId(ArchiveMemory& archive, StringID& id);

// Type codes of the marker kinds in track files.
enum AnimEvtType : s32
{
    AnimEvt_Marker = -1, // the base, never stored
    AnimEvt_FX = 1,
    AnimEvt_Animation = 2,
    AnimEvt_Gameplay = 3,
    AnimEvt_Polyline = 4,
    AnimEvt_Partition = 5,
};

// A marker at a frame of an animation track, sent when playback crosses it.
// Markers read from a track belong to it and never change after the load:
// whoever sends one sends a copy (clone), which carries the world position,
// the playing animation's name and, for polylines, the points.
//
// Binary form in track files (big-endian): u32 name, f32 x, f32 y, u32 bone,
// then 4 bytes more for the FX, polyline and partition kinds.
class AnimMarkerEvent : public Event
{
    QAN_DECLARE_EVENT(AnimMarkerEvent, Event)

public:
    AnimMarkerEvent() = default;

    virtual AnimEvtType getEvtType() const { return AnimEvt_Marker; }
    virtual void serialize(ArchiveMemory& archive);
    // A heap copy (category mId_Animation) to send, owned by the caller.
    virtual AnimMarkerEvent* clone() const;

    // A new marker of the kind, with its defaults (category mId_Animation);
    // null for any code but 1 to 5.
    static AnimMarkerEvent* createEvent(s32 type);

    u32 m_boneParent = 0xFFFFFFFFu; // none: the root bone
    StringID m_Name;
    Vec2d m_PosLocal = Vec2d(0.f, 0.f);
    Vec2d m_Pos = Vec2d(0.f, 0.f); // world position, the sender's
    StringID m_animFriendly;       // the collector's
};

class AnimFXEvent : public AnimMarkerEvent
{
    QAN_DECLARE_EVENT(AnimFXEvent, AnimMarkerEvent)

public:
    enum FXAction : u32
    {
        FX_Stop = 0,
        FX_Start = 1,
    };

    AnimFXEvent() = default;
    AnimEvtType getEvtType() const override { return AnimEvt_FX; }
    void serialize(ArchiveMemory& archive) override;
    AnimMarkerEvent* clone() const override;

    u32 m_action = FX_Start;
};

class AnimAnimationEvent : public AnimMarkerEvent
{
    QAN_DECLARE_EVENT(AnimAnimationEvent, AnimMarkerEvent)

public:
    AnimAnimationEvent() = default;
    AnimEvtType getEvtType() const override { return AnimEvt_Animation; }
    AnimMarkerEvent* clone() const override;
};

class AnimGameplayEvent : public AnimMarkerEvent
{
    QAN_DECLARE_EVENT(AnimGameplayEvent, AnimMarkerEvent)

public:
    AnimGameplayEvent() = default;
    AnimEvtType getEvtType() const override { return AnimEvt_Gameplay; }
    AnimMarkerEvent* clone() const override;
};

class AnimPolylineEvent : public AnimMarkerEvent
{
    QAN_DECLARE_EVENT(AnimPolylineEvent, AnimMarkerEvent)

public:
    AnimPolylineEvent() = default;
    AnimEvtType getEvtType() const override { return AnimEvt_Polyline; }
    void serialize(ArchiveMemory& archive) override;
    AnimMarkerEvent* clone() const override;
    // Borrowed from the sender's polyline buffer; only ever set on a copy.
    void setPoints(const Vec2d* points, u32 count)
    {
        m_points = points;
        m_numPoints = count;
    }

    StringID m_polylineID;
    const Vec2d* m_points = nullptr;
    u32 m_numPoints = 0;
};

class AnimPartitionEvent : public AnimMarkerEvent
{
    QAN_DECLARE_EVENT(AnimPartitionEvent, AnimMarkerEvent)

public:
    AnimPartitionEvent() = default;
    AnimEvtType getEvtType() const override { return AnimEvt_Partition; }
    void serialize(ArchiveMemory& archive) override;
    AnimMarkerEvent* clone() const override;

    f32 m_percent = -1.f;
};

} // namespace QAN
