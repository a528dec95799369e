#pragma once

#include "core/Color.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The colour the screen is cleared to while its actor is shown.
class ClearColorComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClearColorComponent, ActorComponent)

public:
    Color m_clearColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
};

} // namespace QAN
