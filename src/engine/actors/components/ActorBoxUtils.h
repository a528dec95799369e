#pragma once

#include "core/boundingvolume/AABB.h"

namespace QAN
{

class Actor;

// The box arithmetic the screen-state components share: a box given in the
// actor's own space, scaled and moved into the world, then merged into the
// actor's box so culling keeps the actor in view.
class ActorBoxUtils
{
public:
    // The box (-0.5, -0.5)-(0.5, 0.5).
    static AABB unitBox() { return AABB(Vec2d(-0.5f, -0.5f), Vec2d(0.5f, 0.5f)); }
    // `local` scaled per axis by the actor's scale (reordered when a scale is
    // negative) and moved by its 2D position.
    static AABB toWorld(const Actor& actor, const AABB& local);
    // Grows the actor's box by toWorld(local); with includePosition, the box
    // first takes in the actor's own position.
    static void growActorBox(Actor* actor, const AABB& local, bool includePosition = false);
};

} // namespace QAN
