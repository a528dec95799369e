/*
 * Saves and loads an action map's template: the parent's fields come first, then name,
 * configuration, category and the actions. CreateNewObject returns a new default-constructed
 * template, not a copy of this one.
 */
#include "engine/zinput/ZInputManager_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ZInputManager_Template)

void ZInputManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_config);
    QAN_SERIALIZE_MEMBER(m_category);
    QAN_SERIALIZE_CONTAINER(m_actionMap);
}

IRTTIObject* ZInputManager_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) ZInputManager_Template();
}

} // namespace QAN
