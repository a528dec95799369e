/*
 * Serializes one named animation and turns its marker names into playing times in seconds.
 * resolveMarkers looks the track up by path, keeps its resource id and fills m_start and m_stop;
 * getTrack reads through that id and so gives null until a resolve has succeeded. These three
 * results are not serialized.
 */
#include "engine/animation/SubAnim_Template.h"

#include "core/file/URI.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/AnimTrackResource.h"
#include "engine/resources/ResourceManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(SubAnim_Template)

void SubAnim_Template::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_friendlyName);
    QAN_SERIALIZE_MEMBER(m_animPath);
    QAN_SERIALIZE_MEMBER(m_playRate);
    QAN_SERIALIZE_MEMBER(m_loop);
    QAN_SERIALIZE_MEMBER(m_useRootRotation);
    QAN_SERIALIZE_MEMBER(m_reversed);
    QAN_SERIALIZE_MEMBER(m_defaultFlip);
    QAN_SERIALIZE_MEMBER(m_markerStart);
    QAN_SERIALIZE_MEMBER(m_markerStop);
    QAN_SERIALIZE_MEMBER(m_procedural);
    QAN_SERIALIZE_MEMBER(m_sync);
    QAN_SERIALIZE_MEMBER(m_syncEighthNote);
    QAN_SERIALIZE_MEMBER(m_syncRatio);
    QAN_SERIALIZE_MEMBER(m_allowSyncOffset);
    QAN_SERIALIZE_MEMBER(m_shadowMul);
    QAN_SERIALIZE_MEMBER(m_metronomeType);
}

AnimTrack* SubAnim_Template::getTrack() const
{
    const AnimTrackResource* resource = static_cast<const AnimTrackResource*>(m_trackResID.getResource());
    return resource && resource->isPhysicallyLoaded() ? resource->getTrack() : nullptr;
}

AnimTrack* SubAnim_Template::resolveMarkers(String8&, const ResourceContainer*)
{
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return nullptr;
    const ResourceID id = resources->findResource(URI(m_animPath), ResourceType_AnimTrack);
    const AnimTrackResource* resource = static_cast<const AnimTrackResource*>(id.getResource());
    AnimTrack* track = resource && resource->isPhysicallyLoaded() ? resource->getTrack() : nullptr;
    if (!track)
        return nullptr;
    // Kept only once the track is known to be loaded, so a failed call leaves every member as it
    // was.
    m_trackResID = id;

    const u32 markerClass = AnimAnimationEvent::GetClassCRCStatic();
    // A start already above the epsilon is kept, so repeated calls do not undo it.
    if (m_start <= ResolvedEpsilon)
    {
        if (!m_markerStart.isValid())
            m_start = 0.f;
        else
        {
            const f32 frame = track->GetEventFrame(markerClass, m_markerStart);
            // A negative frame means the marker was not found, and the start stays as it was;
            // frame 30 gives 0.5 s.
            if (frame >= 0.f)
                m_start = frame * FrameSeconds;
        }
    }
    if (m_stop <= ResolvedEpsilon)
    {
        const f32 frame = m_markerStop.isValid() ? track->GetEventFrame(markerClass, m_markerStop) : -1.f;
        // The marker's own frame is played too: a stop marker on frame 59 gives 60 / 60 = 1 s.
        m_stop = frame >= 0.f ? (frame + 1.f) * FrameSeconds : track->getDuration();
    }
    return track;
}

} // namespace QAN
