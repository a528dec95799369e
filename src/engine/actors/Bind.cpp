/*
 * Serializes a bind and keeps the world update's elements in step with it. After a load the
 * initial offsets become the current ones, which BindHandler places the child from. Both scene
 * calls do nothing unless the manager, the runtime parent and the update elements they need are
 * there.
 */
#include "engine/actors/Bind.h"

#include "core/serializer/CSerializerObject.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(Bind)

void Bind::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xF0))
    {
        QAN_SERIALIZE_MEMBER(m_parent);
        QAN_SERIALIZE_MEMBER(m_type);
        QAN_SERIALIZE_MEMBER(m_typeData);
    }
    serializer->closeCondition();
    if (serializer->meetsConditionFlags(flags, 0xF3))
    {
        QAN_SERIALIZE_MEMBER(m_initialPositionOffset);
        QAN_SERIALIZE_MEMBER(m_initialAngleOffset);
        QAN_SERIALIZE_MEMBER(m_localScale);
        QAN_SERIALIZE_MEMBER(m_useParentFlip);
        QAN_SERIALIZE_MEMBER(m_scalePropInherit);
        QAN_SERIALIZE_MEMBER(m_useParentAlpha);
        QAN_SERIALIZE_MEMBER(m_removeWithParent);
    }
    serializer->closeCondition();
    // Without this copy a newly loaded bind would keep its current offsets at zero until a setter
    // was called.
    if (serializer->meetsConditionFlags(flags, 0x50) &&
        !(serializer->m_properties & CSerializerObject::Property_NoPostLoad))
    {
        m_positionOffset = m_initialPositionOffset;
        m_angleOffset = m_initialAngleOffset;
    }
}

void Bind::onSceneActive(Pickable* child)
{
    const Pickable* parent = DynamicCast<Pickable>(static_cast<IRTTIObject*>(m_runtimeParent.getObject()));
    WorldManager* manager = WorldManager::getptr();
    if (!parent || !child || !manager)
        return;
    WorldUpdateElement* parentElement = parent->getWorldUpdateElement();
    WorldUpdateElement* childElement = child->getWorldUpdateElement();
    // BindHandler may have bound the pair already, so an element under this parent is left alone.
    if (parentElement && childElement && childElement->m_bindParent != parentElement)
        manager->getWorldUpdate().bindElement(parentElement, childElement);
}

void Bind::onSceneInactive(Pickable* child)
{
    WorldManager* manager = WorldManager::getptr();
    WorldUpdateElement* childElement = child ? child->getWorldUpdateElement() : nullptr;
    if (!manager || !childElement || !childElement->m_bindParent || !m_runtimeParent.getObject())
        return;
    // Unbinds from the element recorded as parent, which is not looked up again through the
    // runtime parent.
    manager->getWorldUpdate().unbindElement(childElement->m_bindParent, childElement);
}

} // namespace QAN
