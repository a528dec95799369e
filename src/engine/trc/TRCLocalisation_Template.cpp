/*
 * Serializes the parent template's part first, then the message entries and the actor paths, and
 * creates blank instances of the type under the serialization memory id.
 */
#include "engine/trc/TRCLocalisation_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TRCLocalisation_Template)

void TRCLocalisation_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_TRCLocalisationList);
    QAN_SERIALIZE_MEMBER(m_TRCActorsList);
}

IRTTIObject* TRCLocalisation_Template::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) TRCLocalisation_Template();
}

} // namespace QAN
