#pragma once

#include "core/container/vector.h"
#include "core/file/Path.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/trc/TRCLocalisation_Detail.h"

namespace QAN
{

// The system messages' texts by error context, and the actors the message
// pages need.
class TRCLocalisation_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TRCLocalisation_Template, TemplateObj)

public:
    TRCLocalisation_Template() = default;
    TRCLocalisation_Template(const TRCLocalisation_Template&) = default;
    ~TRCLocalisation_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<TRCLocalisation_Detail> m_TRCLocalisationList;
    vector<Path> m_TRCActorsList;
};

} // namespace QAN
