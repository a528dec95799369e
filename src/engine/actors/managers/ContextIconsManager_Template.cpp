#include "engine/actors/managers/ContextIconsManager_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ContextIconsManager_Template::ButtonName)
QAN_IMPLEMENT_CREATION(ContextIconsManager_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(ContextIconsManager_Template)

void ContextIconsManager_Template::ButtonName::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_names);
}

void ContextIconsManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_menuId);
    QAN_SERIALIZE_CONTAINER(m_lineIds);
    QAN_SERIALIZE_CONTAINER(m_buttonNames);
}

} // namespace QAN
