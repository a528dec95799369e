#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/zinput/ZAction.h"

namespace QAN
{

// One action map as stored in data: its name, the configuration and the
// category it belongs to, and its actions.
class ZInputManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ZInputManager_Template, TemplateObj)

public:
    ZInputManager_Template() = default;
    ZInputManager_Template(const ZInputManager_Template&) = default;
    ~ZInputManager_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override;

    vector<ZAction> m_actionMap;
    StringID m_name;
    StringID m_config;
    // A ZInputManager::Category.
    u32 m_category = 0;
    // Not stored; loading decides a map's activity from its category.
    s32 m_actif = 1;
};

} // namespace QAN
