/*
 * Scans the icons in order and returns a pointer into the vector, valid only until that vector
 * changes.
 */
#include "engine/ui/UITextManager_Template.h"

namespace QAN
{

const UITextManager_Template::ActorIcon* UITextManager_Template::getActorIcon(StringID name) const
{
    if (!name.isValid())
        return nullptr;
    for (const ActorIcon& icon : m_actorIcons)
        if (icon.m_iconName == name)
            return &icon;
    return nullptr;
}

} // namespace QAN
