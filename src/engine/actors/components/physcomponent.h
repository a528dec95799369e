#pragma once

#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// The physical state of an actor that sticks to or bounces on polylines,
// and the one answer the engine asks of it: the actor's physical radius.
// Only concrete physics components are created from data; none exists yet,
// so every actor's radius is 0 for now.
class PhysComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysComponent, ActorComponent)

public:
    // The template's radius x the radius multiplier x the actor's scale y.
    f32 getRadius() const;

    f32 m_gravityMultiplier = 1.0f;
    f32 m_windMultiplier = 1.0f;
    f32 m_waterMultiplier = 1.0f;
    f32 m_weightMultiplier = 1.0f;
    f32 m_radiusMultiplier = 1.0f;
    Vec2d m_speed = Vec2d(0.0f, 0.0f);
    Vec2d m_force = Vec2d(0.0f, 0.0f);
    Vec2d m_totalForcesThisFrame = Vec2d(0.0f, 0.0f);
    Vec2d m_currentGravity = Vec2d(0.0f, 0.0f);
    Vec2d m_currentGravityDir = Vec2d(0.0f, 0.0f);
    int m_applyWindSpeedLimiter = 0;
    int m_disabled = 0;
};

// The data of a physics component: the radius before multipliers and scale.
class PhysComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(PhysComponent_Template, ActorComponent_Template)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // A plain physical body; no factory holds this class, so data never
    // makes one.
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return PhysComponent::GetClassCRCStatic(); }

    f32 m_radius = 0.0f;
};

} // namespace QAN
