#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The physical body of an actor, as far as the actor reads it: its radius.
class PhysComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysComponent, ActorComponent)

public:
    f32 getRadius() const { return m_radius; }

    f32 m_radius = 0.f;
};

} // namespace QAN
