#pragma once

#include "engine/physics/PhysCollidable.h"

namespace QAN
{

// A collidable body the physics world moves.
class PhysBody : public PhysCollidable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysBody, PhysCollidable)

public:
    PhysBody() = default;
    ~PhysBody() override;
};

} // namespace QAN
