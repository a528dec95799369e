#pragma once

#include "core/container/vector.h"
#include "core/file/Path.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

// The input configuration: the action-map files to load, in order.
class ZInputConfig_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ZInputConfig_Template, TemplateObj)

public:
    ZInputConfig_Template() = default;
    ZInputConfig_Template(const ZInputConfig_Template&) = default;
    ~ZInputConfig_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<Path> m_inputConfigFiles;
};

} // namespace QAN
