/*
 * Scales a local box, moves it to the actor's position and merges it into the actor's own box.
 */
#include "engine/actors/components/ActorBoxUtils.h"

#include "engine/actors/Actor.h"

#include <algorithm>

namespace QAN
{

AABB ActorBoxUtils::toWorld(const Actor& actor, const AABB& local)
{
    const Vec2d scale = actor.getScale();
    const Vec2d a(local.m_Min.m_x * scale.m_x, local.m_Min.m_y * scale.m_y);
    const Vec2d b(local.m_Max.m_x * scale.m_x, local.m_Max.m_y * scale.m_y);
    // A scale of -2 turns the x range -0.5 to 0.5 into 1 to -1; sorting restores -1 to 1.
    AABB box(Vec2d(std::min(a.m_x, b.m_x), std::min(a.m_y, b.m_y)), Vec2d(std::max(a.m_x, b.m_x), std::max(a.m_y, b.m_y)));
    box.Translate(actor.get2DPos());
    return box;
}

void ActorBoxUtils::growActorBox(Actor* actor, const AABB& local, bool includePosition)
{
    if (!actor)
        return;
    AABB box = toWorld(*actor, local);
    if (includePosition)
    {
        const Vec3d pos = actor->getPos();
        box.grow(Vec2d(pos.m_x, pos.m_y));
    }
    actor->growAABB(box);
}

} // namespace QAN
