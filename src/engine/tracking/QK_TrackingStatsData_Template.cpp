/*
 * Defines how the two lists of tracking rules are stored and how a new template object is
 * allocated.
 */
#include "engine/tracking/QK_TrackingStatsData_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QK_TrackingStatsData_Template::~QK_TrackingStatsData_Template() = default;

QAN_IMPLEMENT_SERIALIZE(QK_TrackingStatsData_Template)

IRTTIObject* QK_TrackingStatsData_Template::CreateNewObject() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_TrackingStatsData_Template();
}

void QK_TrackingStatsData_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    // Both lists hold the same type, so swapping these two lines would silently load each into the
    // other.
    QAN_SERIALIZE_CONTAINER(m_templateStatsList);
    QAN_SERIALIZE_CONTAINER(m_statsList);
}

} // namespace QAN
