#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/math/vec2d.h"
#include "core/object/BaseObject.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class PhysIsland;
class PhysShape;

// Where a collidable was and is this step, and the shape it sweeps.
struct PhysSweepInfo
{
    Vec2d m_prevPos = Vec2d(0.f, 0.f);
    Vec2d m_pos = Vec2d(0.f, 0.f);
    f32 m_angle = 0.f;
    Vec2d m_movement = Vec2d(0.f, 0.f);
    Vec2d m_dir = Vec2d(0.f, 0.f);
    f32 m_moveSize = 0.f;
    int m_move = 0;
    PhysShape* m_shape = nullptr;
};

// The base record of a physics object: its sweep, its box, its owner and its
// place in a physics island's lists.
class PhysCollidable : public BaseObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysCollidable, BaseObject)

public:
    PhysCollidable() = default;
    ~PhysCollidable() override;

    // Refreshes the box from the shape when a refresh was asked for.
    void updateAABB();

    PhysIsland* m_island = nullptr;
    PhysSweepInfo m_sweep;
    AABB m_aabb;
    ObjectRef m_userData;
    u32 m_collisionGroup = 0;
    PhysCollidable* m_nextCollideable = nullptr;
    PhysCollidable* m_prevCollideable = nullptr;
    u32 m_poolId = 0;
    u32 m_released : 1 = 0;
    u32 m_recomputeAABB : 1 = 0;
    u32 m_inserted : 1 = 0;
};

} // namespace QAN
