// The clip's events reach actors, so they are built with the actors rather
// than with the clip reader the cookers link.
#include "engine/actors/Actor.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation3D/Animation3D.h"

namespace QAN
{

namespace
{
// Fills the fields shared by the event types and broadcasts. The event is a local of the caller,
// so its address holds only until broadcastEvent returns.
void sendFrom(Actor* actor, const Animation3D::UserProperty* property, AnimMarkerEvent& event)
{
    event.setSender(actor->getRef());
    event.m_boneParent = 0xFFFFFFFFu;
    event.m_Name = property->m_Name;
    event.m_PosLocal = Vec2d(0.f, 0.f);
    event.m_Pos = Vec2d(0.f, 0.f);
    event.m_animFriendly = StringID();
    actor->broadcastEvent(&event);
}
} // namespace

void Animation3D::generateEventFromUserProperties(Actor* actor, const vector<UserPropertyKey>* current,
                                                  const vector<UserPropertyKey>* previous) const
{
    const u32 count = m_ListUserProperty.size();
    // States and properties pair by index, so the counts have to agree before anything is read.
    if (!current || current->size() != count)
        return;
    const bool edges = previous && previous->size() == count;
    for (u32 i = 0; i < count; ++i)
    {
        const UserProperty& property = m_ListUserProperty[i];
        // The sampled value of a bool property is its key's value, never a blend of two keys.
        if (property.m_type != UserPropertyType_Bool || (*current)[i].m_bool == 0)
            continue;
        // On before and still on: with values 0, 1, 1 over three calls, only the second sends.
        if (edges && (*previous)[i].m_bool != 0)
            continue;
        generateOneEvent(actor, &property);
    }
}

void Animation3D::generateOneEvent(Actor* actor, const UserProperty* property)
{
    if (!actor || !property)
        return;
    switch (property->m_event)
    {
    // A property whose event type was left at its default still goes out as a gameplay event.
    case EventType_None:
    case EventType_AI:
    {
        AnimGameplayEvent event;
        sendFrom(actor, property, event);
        break;
    }
    case EventType_FX:
    {
        AnimFXEvent event;
        event.m_action = AnimFXEvent::FX_Start;
        sendFrom(actor, property, event);
        break;
    }
    case EventType_ANIM:
    {
        AnimAnimationEvent event;
        sendFrom(actor, property, event);
        break;
    }
    default:
        break;
    }
}

} // namespace QAN
