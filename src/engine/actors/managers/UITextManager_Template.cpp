/*
 * Serialises the icon table and finds an icon by a linear search in stored order.
 */
#include "engine/actors/managers/UITextManager_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UITextManager_Template::ActorIcon)
QAN_IMPLEMENT_CREATION(UITextManager_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UITextManager_Template)

void UITextManager_Template::ActorIcon::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_iconName);
    QAN_SERIALIZE_MEMBER(m_iconPath);
    QAN_SERIALIZE_MEMBER(m_fontSize);
}

void UITextManager_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_CONTAINER(m_actorIcons);
}

const UITextManager_Template::ActorIcon* UITextManager_Template::getActorIcon(StringID name) const
{
    // Refused before the search, so an entry whose own name was left invalid can't be matched by
    // an invalid request.
    if (!name.isValid())
        return nullptr;
    for (const ActorIcon& icon : m_actorIcons)
        if (icon.m_iconName == name)
            return &icon;
    return nullptr;
}

} // namespace QAN
