#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Actor;

// The registry of actors reacting to a touch-screen tablet controller. This
// console has none, so the manager lives with the game interface and stays
// empty.
class DRCInteractManager
{
public:
    struct InteractActor
    {
        Actor* m_actor = nullptr;
        u32 m_priority = 0;
    };

    static void create();
    static void destroy();

    vector<InteractActor> m_interactActors;
    ActorRef m_currentInteractLockedActor;

    static DRCInteractManager* ms_instance;
};

} // namespace QAN
