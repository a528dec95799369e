#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;
class BaseObject;
class LinkComponent;
class Pickable;
class PolyLine;
class PolyLineEdge;

// Stateless helpers shared by gameplay components.
class AIUtils
{
public:
    // Walks a link component's children, returning those that resolve (from
    // the component's actor) to actors; the count is taken at construction.
    class LinkIterator
    {
    public:
        LinkIterator(const LinkComponent* linkComponent, int unused);
        // The next child actor, or null at the end.
        Pickable* getNextActor();

    private:
        const LinkComponent* m_linkComponent;
        u32 m_childrenCount;
        u32 m_i = 0;
    };

    // Walks an actor's bound children, returning those that still resolve.
    class ActorBindIterator
    {
    public:
        ActorBindIterator(const Actor* actor, int unused);
        // The next bound child, or null at the end.
        BaseObject* getNextChild();

    private:
        const Actor* m_actor;
        u32 m_childrenCount;
        u32 m_i = 0;
    };

    // The polyline a reference names and its edge at `edgeIndex` (null when
    // the index is past its edges); both null when it names no polyline.
    static void getPolyLine(ObjectRef polyRef, u32 edgeIndex, PolyLine*& polyLine, const PolyLineEdge*& edge);
    // Detaches the child's world-update element from the parent's.
    static void unbindChild(Pickable* parent, Pickable* child);
    static void unbindChild(Pickable* parent, const ObjectRef& child);
    // The actor a reference names; null when stale or not an actor.
    static Actor* getActor(ObjectRef ref);
    // The unit vector (1, 0) turned by `angle`, negated when flipped.
    static Vec2d getLookDir(f32 angle, int flipped);
    // The depth of the sub-scene actor holding the pickable's scene; 0 without.
    static f32 getSceneZFromPickable(const Pickable* pickable);
    // Sends an immediate show event with that alpha through the pickable.
    static void setAlpha(Pickable* pickable, f32 alpha);
    // The alpha of an object `distance` away from the centre of a wave leaving
    // it at `speed`, `time` seconds after it started, each object fading over
    // `fadeTime`: towards 1 when fading in, towards 0 otherwise.
    static f32 calculateAlpha(f32 distance, f32 speed, f32 time, f32 fadeTime, int in);
    // One step of a circular fade wave from `centre` over the object, or
    // over every object of a sub-scene actor's scene: graphic components of
    // actors and friezes take the alpha of calculateAlpha. 1 once everything
    // touched has reached its final alpha.
    static int setRadialAlpha(Pickable* pickable, const Vec2d& centre, f32 speed, f32 time, f32 fadeTime, int in);

    // Sets or clears the object's always-active state in the world update;
    // 2D objects and objects without an update record are left alone.
    static void setAlwaysActive(Pickable* pickable, int alwaysActive);
};

} // namespace QAN
