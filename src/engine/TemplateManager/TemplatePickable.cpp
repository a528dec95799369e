/*
 * Serializes the data of placed-object templates and ties their resource container to loading and
 * deletion. Both hooks pass the same keep flag on, so a container kept at deletion is found again
 * by the next load.
 */
#include "engine/TemplateManager/TemplatePickable.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TemplatePickable)

void TemplatePickable::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_MEMBER(m_tags);
    QAN_SERIALIZE_MEMBER(m_wip);
    QAN_SERIALIZE_MEMBER(m_lowUpdate);
    QAN_SERIALIZE_MEMBER(m_updateLayer);
}

IRTTIObject* TemplatePickable::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) TemplatePickable();
}

bool TemplatePickable::onTemplateLoaded(int keep)
{
    acquireResourceContainer(keep);
    return true;
}

void TemplatePickable::onTemplateDelete(int keep)
{
    releaseResourceContainer(keep);
}

} // namespace QAN
