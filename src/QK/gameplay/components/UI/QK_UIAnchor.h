#pragma once

#include "engine/actors/ActorComponent.h"

namespace QAN
{

class Actor;

// A named place of a menu scene. Pages put actors on their anchors and note
// here which actor sits there; tape resolution of a page follows the note.
class QK_UIAnchor : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIAnchor, ActorComponent)

public:
    // Which place this is (the anchor ids of the menus).
    s32 m_anchorID = 0;
    // The actor a page has put on this place, or null.
    Actor* m_associatedActor = nullptr;
};

} // namespace QAN
