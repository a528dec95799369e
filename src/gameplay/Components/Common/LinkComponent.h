#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Event;

// Links a parent actor to child actors. What the actor model needs of it:
// passing an event broadcast on the parent on to the linked children, and
// the template's choice of whether that happens. The links themselves (child
// paths, tags, the link index) are the link component's own and are not part
// of this interface.
class LinkComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LinkComponent, ActorComponent)

public:
    // Sends the event to every linked child actor.
    virtual void sendEventToChildren(Event* event, int fromChildren) = 0;
};

class LinkComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(LinkComponent_Template, ActorComponent_Template)

public:
    u32 getComponentClassCRC() const override { return LinkComponent::GetClassCRCStatic(); }

    // Every event broadcast on the owning actor goes on to the linked children.
    bbool m_transferEventsToChildren = 0;
};

} // namespace QAN
