#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

// The actor icons a text can show inline ("[icon:name]"), found by name.
// Loaded once through the "uitextconfig" alias.
class UITextManager_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UITextManager_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    // One icon: the actor spawned inside a text that names it.
    struct ActorIcon
    {
        QAN_DECLARE_SERIALIZE()

        StringID m_iconName;
        Path m_iconPath;
        // Handed to the inline actor's creation with the path.
        f32 m_fontSize = 0.0f;
    };

    UITextManager_Template() = default;
    ~UITextManager_Template() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool onTemplateLoaded(int) override { return true; }
    void onTemplateDelete(int) override {}

    // The first icon of that name; null for the invalid name or none.
    const ActorIcon* getActorIcon(StringID name) const;

    vector<ActorIcon> m_actorIcons;
};

} // namespace QAN
