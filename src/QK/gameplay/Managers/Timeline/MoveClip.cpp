/*
 * Serializes a move clip and takes its classifier resource through the unloaded, requested and
 * loaded states. loadResource only files the request with the owner; checkLoaded has to be polled
 * afterwards to notice that it is done, and unloadResource returns the clip to the start. The
 * coach is not stored but derived from the name of the clip's layer.
 */
#include "QK/gameplay/Managers/Timeline/MoveClip.h"

#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Managers/Timeline/TimelineModels.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "engine/picking/Pickable.h"

namespace QAN
{

namespace MoveClipImpl
{
// Two families of layer names lead to the same coaches: KinectMoves3 and Moves3 both give COACH_2.
struct CoachLayer
{
    const char* name;
    QK_CoachId coach;
};
// Searched in this order; a name must match exactly, letter case included.
constexpr CoachLayer kCoachLayers[] = {
    {"KinectMoves1", COACH_0}, {"KinectMoves2", COACH_1}, {"KinectMoves3", COACH_2}, {"KinectMoves4", COACH_3},
    {"KinectMoves5", COACH_4}, {"KinectMoves6", COACH_5}, {"Moves1", COACH_0},       {"Moves2", COACH_1},
    {"Moves3", COACH_2},       {"Moves4", COACH_3},       {"Moves5", COACH_4},       {"Moves6", COACH_5},
};
} // namespace MoveClipImpl

QAN_IMPLEMENT_SERIALIZE(MoveClip)

void MoveClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        // This is the stored order, which differs from the member declarations in the header.
        QAN_SERIALIZE_MEMBER(m_moveName);
        QAN_SERIALIZE_MEMBER(m_layerID);
        QAN_SERIALIZE_MEMBER(m_classifierPath);
        QAN_SERIALIZE_MEMBER(m_startPosition);
        QAN_SERIALIZE_MEMBER(m_endPosition);
        QAN_SERIALIZE_MEMBER(m_goldMove);
        QAN_SERIALIZE_MEMBER(m_energy);
        QAN_SERIALIZE_MEMBER(m_achievementAndQuest);
        QAN_SERIALIZE_MEMBER(m_sweatIntensity);
    }
    serializer->closeCondition();
}

void MoveClip::loadResource(Pickable& owner)
{
    // Keeps a clip that is already requested or loaded from adding its resource to the owner
    // twice.
    if (m_currentState != TimelineClipState_ResourceUnloaded)
        return;
    if (m_classifierPath.isEmpty())
    {
        m_currentState = TimelineClipState_ResourceLoaded;
        return;
    }
    m_moveGestureResourceID = owner.addResource(ResourceType_MoveGesture, m_classifierPath);
    m_currentState = TimelineClipState_ResourceLoadRequested;
}

void MoveClip::unloadResource(Pickable& owner)
{
    // A clip without a classifier never added a resource, so there is nothing to take back.
    if (!m_classifierPath.isEmpty() && m_moveGestureResourceID.isValid())
        owner.removeResource(m_moveGestureResourceID);
    // The owner may free the resource now: an id kept past this point would
    // name freed memory.
    m_moveGestureResourceID = ResourceID();
    m_currentState = TimelineClipState_ResourceUnloaded;
}

bool MoveClip::checkLoaded()
{
    // True here means that no request is pending; an unloaded clip also answers true.
    if (m_currentState != TimelineClipState_ResourceLoadRequested)
        return true;
    const Resource* resource = m_moveGestureResourceID.getResource();
    // The state stays at requested, so a later call tests again.
    if (!resource || !resource->isPhysicallyLoaded())
        return false;
    m_currentState = TimelineClipState_ResourceLoaded;
    return true;
}

MoveGestureResource* MoveClip::getResource() const
{
    // The class is checked first because the static_cast below does no checking of its own.
    Resource* resource = m_moveGestureResourceID.getResource();
    if (!resource || !resource->IsClassCRC(MoveGestureResource::GetClassCRCStatic()))
        return nullptr;
    return static_cast<MoveGestureResource*>(resource);
}

void MoveClip::cacheCoachId(const QK_Timeline_Template& timeline)
{
    const TimelineLayer* layer = timeline.getLayerFromID(m_layerID);
    if (!layer)
        return;
    for (const MoveClipImpl::CoachLayer& row : MoveClipImpl::kCoachLayers)
    {
        if (layer->m_layerName == String8(row.name))
        {
            m_coachId = row.coach;
            return;
        }
    }
}

} // namespace QAN
