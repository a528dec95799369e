/*
 * Small helpers that gameplay code calls on scene objects, for references, directions, depth and
 * fading. They keep no state between calls. The radial fade takes the most steps: setRadialAlpha
 * descends through sub-scene actors, gets each object's alpha from calculateAlpha by its distance
 * to the centre, and is meant to be called again with a larger time until it returns 1.
 */
#include "gameplay/AI/Utils/AIUtils.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Events/GameplayEvents.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

Actor* AIUtils::getActor(ObjectRef ref)
{
    return DynamicCast<Actor>(ref.getObject());
}

Vec2d AIUtils::getLookDir(f32 angle, int flipped)
{
    const Vec2d dir(std::cos(angle), std::sin(angle));
    return flipped ? Vec2d(-dir.m_x, -dir.m_y) : dir;
}

f32 AIUtils::getSceneZFromPickable(const Pickable* pickable)
{
    if (!pickable || !pickable->getScene() || !pickable->getScene()->m_SubSceneActorHolder)
        return 0.f;
    return pickable->getScene()->m_SubSceneActorHolder->getPos().m_z;
}

void AIUtils::setAlpha(Pickable* pickable, f32 alpha)
{
    if (!pickable)
        return;
    EventShow show(alpha);
    pickable->onPickableEvent(&show);
}

f32 AIUtils::calculateAlpha(f32 distance, f32 speed, f32 time, f32 fadeTime, int in)
{
    const f32 timeToTarget = distance / speed;
    // An object starts to fade when the wave reaches it, and the clamp holds both ends. With
    // distance 10, speed 5, time 3 and fadeTime 2 the wave arrives at 2, so ratio and alpha are
    // 0.5 in either direction; from time 4 on, alpha is 1 fading in and 0 fading out.
    const f32 ratio = std::clamp((time - timeToTarget) / fadeTime, 0.f, 1.f);
    const f32 target = in ? 1.f : 0.f;
    const f32 start = 1.f - target;
    return start + ratio * (target - start);
}

int AIUtils::setRadialAlpha(Pickable* pickable, const Vec2d& centre, f32 speed, f32 time, f32 fadeTime, int in)
{
    // Whatever has no alpha to change counts as finished, here and in the returns below, so it
    // cannot hold back the result of a whole scene.
    if (!pickable)
        return 1;
    const f32 finalAlpha = in ? 1.f : 0.f;
    if (auto* holder = DynamicCast<SubSceneActor>(pickable))
    {
        const Scene* scene = holder->getSubScene();
        if (!scene)
            return 1;
        int done = 1;
        // The loop goes on after an unfinished object; stopping there would leave the rest of the
        // list without this step's alpha.
        for (Pickable* content : scene->m_PickableList)
            if (!setRadialAlpha(content, centre, speed, time, fadeTime, in))
                done = 0;
        return done;
    }
    if (auto* actor = DynamicCast<Actor>(pickable))
    {
        auto* graphic = actor->GetComponent<GraphicComponent>();
        if (!graphic)
            return 1;
        graphic->m_alpha = calculateAlpha((actor->get2DPos() - centre).norm(), speed, time, fadeTime, in);
        // The exact comparison holds because a ratio clamped to 1 gives exactly 0 or 1.
        return graphic->m_alpha == finalAlpha ? 1 : 0;
    }
    if (pickable->getObjectType() == BaseObject::eFrise)
    {
        auto* frieze = static_cast<Frise*>(pickable);
        const f32 alpha = calculateAlpha((frieze->get2DPos() - centre).norm(), speed, time, fadeTime, in);
        frieze->setAlpha(alpha);
        return alpha == finalAlpha ? 1 : 0;
    }
    return 1;
}

void AIUtils::setAlwaysActive(Pickable* pickable, int alwaysActive)
{
    if (!pickable || pickable->getIs2D())
        return;
    // Through the world update, which moves a registered element between the
    // tree and its always-active list.
    if (WorldManager* manager = WorldManager::getptr())
        manager->getWorldUpdate().setAlwaysActive(pickable, alwaysActive);
    else if (WorldUpdateElement* element = pickable->getWorldUpdateElement())
        element->m_isAlwaysActive = alwaysActive ? 1 : 0;
}

} // namespace QAN
