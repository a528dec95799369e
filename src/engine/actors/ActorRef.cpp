/*
 * Resolves a handle to an actor through a checked cast.
 */
#include "engine/actors/ActorRef.h"

#include "engine/actors/Actor.h"

namespace QAN
{

Actor* ActorRef::getActor() const
{
    return DynamicCast<Actor>(static_cast<IRTTIObject*>(getObject()));
}

} // namespace QAN
