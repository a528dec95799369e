#include "engine/zinput/ZInputConfig_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(ZInputConfig_Template)

void ZInputConfig_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_inputConfigFiles);
}

IRTTIObject* ZInputConfig_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) ZInputConfig_Template();
}

} // namespace QAN
