#pragma once

#include "core/container/vector.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/tracking/TrackingStat.h"

namespace QAN
{

// The cooked list of tracking rules: the rules over categories first, then
// the plain ones.
class QK_TrackingStatsData_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_TrackingStatsData_Template, TemplateObj)

public:
    QK_TrackingStatsData_Template() = default;
    QK_TrackingStatsData_Template(const QK_TrackingStatsData_Template&) = default;
    ~QK_TrackingStatsData_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<TrackingStat> m_statsList;
    vector<TrackingStat> m_templateStatsList;
};

} // namespace QAN
