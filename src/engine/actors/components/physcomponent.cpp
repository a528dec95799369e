/*
 * Computes an actor's physical radius from template data and instance values, and reads and
 * creates the template side.
 */
#include "engine/actors/components/physcomponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <new>

namespace QAN
{

f32 PhysComponent::getRadius() const
{
    const auto* t = DynamicCast<PhysComponent_Template>(m_template);
    if (!t || !m_actor)
        return 0.0f;
    // A template radius of 0.5, a multiplier of 2 and a scale y of 3 give 3; the scale's x plays
    // no part.
    return t->m_radius * m_radiusMultiplier * m_actor->getScale().m_y;
}

QAN_IMPLEMENT_SERIALIZE(PhysComponent_Template)

ActorComponent* PhysComponent_Template::createComponent() const
{
    return new (MemoryId::mId_Serialization) PhysComponent();
}

void PhysComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_radius);
}

} // namespace QAN
