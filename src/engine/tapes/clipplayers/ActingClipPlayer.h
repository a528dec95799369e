#pragma once

#include "engine/tapes/ClipPlayer.h"

// Class identity of a player that acts while its clip plays: it declares its
// own update and reinit (and whatever else it overrides) itself.
#define QAN_DECLARE_ACTING_CLIP_PLAYER(ClassName, ParentName)                 \
    QAN_DECLARE_CLIP_PLAYER_CLASS(ClassName, ParentName)                      \
    IRTTIObject* CreateNewObject() const override;

#define QAN_IMPLEMENT_ACTING_CLIP_PLAYER(ClassName)                            \
    IRTTIObject* ClassName::CreateNewObject() const                           \
    {                                                                         \
        return new (MemoryId::mId_Serialization) ClassName();                 \
    }
