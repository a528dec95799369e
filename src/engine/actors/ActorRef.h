#pragma once

#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;

// An object handle known to name an actor.
class ActorRef : public ObjectRef
{
public:
    constexpr ActorRef() = default;
    constexpr explicit ActorRef(ObjectRef ref) : ObjectRef(ref) {}

    // The actor, or null when the handle is empty, stale or names no actor.
    Actor* getActor() const;
};

} // namespace QAN
