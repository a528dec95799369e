#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"

namespace QAN
{

// The actor icons a text can show inline ("[icon:name]"), found by name.
class UITextManager_Template
{
public:
    struct ActorIcon
    {
        StringID m_iconName;
        Path m_iconPath;
        f32 m_fontSize = 0.0f;
    };

    // The first icon of that name; null for the invalid name or none.
    const ActorIcon* getActorIcon(StringID name) const;

    vector<ActorIcon> m_actorIcons;
};

} // namespace QAN
