#pragma once

#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/scene/WorldUpdateLayer.h"

namespace QAN
{

// The template of placed objects, and the base of actor and frieze
// templates: tags, work-in-progress and low-update flags, and the update
// layer.
class TemplatePickable : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TemplatePickable, TemplateObj)

public:
    TemplatePickable() = default;
    TemplatePickable(const TemplatePickable&) = default;
    ~TemplatePickable() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;
    bool onTemplateLoaded(int keep) override;
    void onTemplateDelete(int keep) override;

    vector<String8> m_tags;
    bbool m_wip = 0;
    bbool m_lowUpdate = 0;
    WorldUpdateLayer m_updateLayer = WorldUpdateLayer_Gameplay;
};

} // namespace QAN
