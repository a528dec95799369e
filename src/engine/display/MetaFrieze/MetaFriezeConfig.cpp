/*
 * Passes the meta-frieze template to the serializer, base class first and then its list of
 * entries.
 */
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(MetaFriezeParams)

void MetaFriezeParams::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // The local offset travels before the scale.
    QAN_SERIALIZE_MEMBER(m_path);
    QAN_SERIALIZE_MEMBER(m_worldOffset);
    QAN_SERIALIZE_MEMBER(m_localOffset);
    // The class declares the scale before the local offset; follow the sequence used here, not the
    // declaration, when adding a field.
    QAN_SERIALIZE_MEMBER(m_scale);
}

QAN_IMPLEMENT_CREATION(MetaFriezeConfig, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(MetaFriezeConfig)

void MetaFriezeConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplatePickable);
    QAN_SERIALIZE_CONTAINER(m_paramList);
}

} // namespace QAN
