#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

// The context-help bar's configuration, behind the "contexticons" alias: the
// bar menu's friendly id, its line texts, and per pad type the button-icon
// strings of each icon type.
class ContextIconsManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ContextIconsManager_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    // The icon strings of one pad type, one per icon type.
    struct ButtonName
    {
        QAN_DECLARE_SERIALIZE()

        vector<String8> m_names;
    };

    ContextIconsManager_Template() = default;
    ~ContextIconsManager_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool onTemplateLoaded(int) override { return true; }
    void onTemplateDelete(int) override {}

    StringID m_menuId;
    vector<LocalisationId> m_lineIds;
    vector<ButtonName> m_buttonNames;
};

} // namespace QAN
