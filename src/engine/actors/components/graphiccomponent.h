#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Base of the components that draw an actor. What binds and the actor read
// of it for now: the current alpha.
class GraphicComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GraphicComponent, ActorComponent)

public:
    f32 m_alpha = 1.f;
    // Light switch; -1 takes the template's value.
    int m_disableLight = -1;
};

} // namespace QAN
