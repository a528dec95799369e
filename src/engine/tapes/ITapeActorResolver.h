#pragma once

#include "engine/actors/ActorRef.h"

namespace QAN
{

class ObjectPath;

// Turns the object path a clip names into the actor it acts on; where the
// search starts is the resolver's own choice.
class ITapeActorResolver
{
public:
    virtual ~ITapeActorResolver() = default;
    // An invalid reference when nothing is found.
    virtual ActorRef resolve(const ObjectPath& path) = 0;
};

} // namespace QAN
