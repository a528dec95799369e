#pragma once

#include "engine/actors/ActorComponent.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

// Base of the components that draw an actor. What binds, the actor and the
// tapes read of it for now: the current alpha and the draw parameters (their
// colour factor tints the drawing).
class GraphicComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(GraphicComponent, ActorComponent)

public:
    f32 m_alpha = 1.f;
    // Light switch; -1 takes the template's value.
    int m_disableLight = -1;
    GFXPrimitiveParam m_primitiveParam;
};

} // namespace QAN
