/*
 * Passes animation markers through two forms: the compact binary one of track files and the event
 * system's generic one. createEvent makes a default marker from a type code, the virtual serialize
 * fills it, and clone copies it with its concrete type. Overrides of serialize run the base part
 * first, so common fields precede the kind's own.
 */
#include "engine/animation/AnimMarkerEvent.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

void serializeAnimId(ArchiveMemory& archive, StringID& id)
{
    // Loaded before the call and stored after it, so the same code serves an archive that reads or
    // writes.
    u32 value = id.getId();
    archive.serialize(value);
    id = StringID(value);
}

namespace
{
// T is the static type of the argument, so each kind needs its own clone; an inherited one would
// slice the copy.
template <typename T>
AnimMarkerEvent* copyOf(const T& event)
{
    return new (MemoryId::mId_Animation) T(event);
}
} // namespace

QAN_IMPLEMENT_EVENT(AnimMarkerEvent)
void AnimMarkerEvent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Event);
    QAN_SERIALIZE_MEMBER(m_Name);
    QAN_SERIALIZE_MEMBER(m_PosLocal);
}

void AnimMarkerEvent::serialize(ArchiveMemory& archive)
{
    // The order is the file layout. World position and m_animFriendly are left out, being filled
    // in on sent copies.
    serializeAnimId(archive, m_Name);
    archive.serialize(m_PosLocal.m_x);
    archive.serialize(m_PosLocal.m_y);
    archive.serialize(m_boneParent);
}

AnimMarkerEvent* AnimMarkerEvent::clone() const
{
    return copyOf(*this);
}

AnimMarkerEvent* AnimMarkerEvent::createEvent(s32 type)
{
    switch (type)
    {
    case AnimEvt_FX:
        return new (MemoryId::mId_Animation) AnimFXEvent();
    case AnimEvt_Animation:
        return new (MemoryId::mId_Animation) AnimAnimationEvent();
    case AnimEvt_Gameplay:
        return new (MemoryId::mId_Animation) AnimGameplayEvent();
    case AnimEvt_Polyline:
        return new (MemoryId::mId_Animation) AnimPolylineEvent();
    case AnimEvt_Partition:
        return new (MemoryId::mId_Animation) AnimPartitionEvent();
    default:
        // Also reached by AnimEvt_Marker (-1) and 0, so callers must test for null.
        return nullptr;
    }
}

// The kinds add nothing of their own to the generic form.
#define QAN_IMPLEMENT_MARKER_KIND(ClassName)                                  \
    QAN_IMPLEMENT_EVENT(ClassName)                                            \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)   \
    {                                                                         \
        QAN_SERIALIZE_PARENT(AnimMarkerEvent);                                \
    }                                                                         \
    AnimMarkerEvent* ClassName::clone() const                                 \
    {                                                                         \
        return copyOf(*this);                                                 \
    }

QAN_IMPLEMENT_MARKER_KIND(AnimFXEvent)
QAN_IMPLEMENT_MARKER_KIND(AnimAnimationEvent)
QAN_IMPLEMENT_MARKER_KIND(AnimGameplayEvent)
QAN_IMPLEMENT_MARKER_KIND(AnimPolylineEvent)
QAN_IMPLEMENT_MARKER_KIND(AnimPartitionEvent)

void AnimFXEvent::serialize(ArchiveMemory& archive)
{
    AnimMarkerEvent::serialize(archive);
    archive.serialize(m_action);
}

void AnimPolylineEvent::serialize(ArchiveMemory& archive)
{
    AnimMarkerEvent::serialize(archive);
    // Only the id is stored; the points stay null until setPoints is called on a copy.
    serializeAnimId(archive, m_polylineID);
}

void AnimPartitionEvent::serialize(ArchiveMemory& archive)
{
    AnimMarkerEvent::serialize(archive);
    archive.serialize(m_percent);
}

} // namespace QAN
