/*
 * Keeps a nested scene in step with the actor that holds it. The scene arrives through
 * serialization or setLoadedSubScene, which lists it in the world and replays the life-cycle steps
 * the actor has already passed; later steps are forwarded as they come. Changes of position,
 * depth, angle, scale and flip are turned into differences and applied to the scene's pickables,
 * so these hooks rely on the actor already having its new value. Events go to the actor first and
 * then to the content, with teleports recomputed per object. The actor owns the scene and deletes
 * it in onDestroy or, failing that, in the destructor.
 */
#include "engine/scene/SubSceneActor.h"

#include "core/math/MathTools.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldUpdate.h"

#include <cmath>
#include <new>

namespace QAN
{

namespace SubSceneActorImpl
{
// Either bit of a mask is enough for a match: flags of 0x40 or 0x80 both satisfy 0xC0.
constexpr u32 kMaskLoadOrSave = 0xC0;
constexpr u32 kMaskEditCopy = 0x30;
// A scale component below this cannot be divided by: the content's old
// placement cannot be recovered from it.
constexpr f32 kMinScale = 1e-6f;

// Actors take events through their broadcaster, the other pickables through onPickableEvent.
void deliver(Pickable* pickable, Event* event)
{
    if (pickable->IsClassCRC(Actor::GetClassCRCStatic()))
        static_cast<Actor*>(pickable)->EventBroadcaster::broadcastEvent(event);
    else
        pickable->onPickableEvent(event);
}
} // namespace SubSceneActorImpl

SubSceneActor::SubSceneActor() = default;

// Acts only when onDestroy has not run, since that clears `m_scene`. The scene leaves its world
// before deletion so that the world does not keep a dangling entry.
SubSceneActor::~SubSceneActor()
{
    if (m_scene)
    {
        if (World* world = m_scene->getWorld())
            world->removeScene(m_scene);
        deleteCategory(m_scene);
        m_scene = nullptr;
    }
}

void SubSceneActor::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void SubSceneActor::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(Actor);
    QAN_SERIALIZE_MEMBER(m_scenePath);
    QAN_SERIALIZE_MEMBER(m_isInternal);
    QAN_SERIALIZE_MEMBER(m_isSinglePiece);
    QAN_SERIALIZE_MEMBER(m_zLock);
    QAN_SERIALIZE_MEMBER(m_directPicking);
    // The enum travels through a plain u32 and is written back afterwards, which matters when
    // loading.
    u32 viewType = static_cast<u32>(m_viewType);
    QAN_SERIALIZE_MEMBER(viewType);
    m_viewType = static_cast<ViewType>(viewType);
    // The scene is stored inside this actor only when it is internal. `m_isInternal` is serialized
    // above, so on loading the test already sees the loaded value.
    if ((flags & SubSceneActorImpl::kMaskLoadOrSave) && m_isInternal)
        QAN_SERIALIZE_OBJECT(m_scene);
    if (flags & SubSceneActorImpl::kMaskEditCopy)
    {
        QAN_SERIALIZE_OBJECT(initialParentBindSlot());
        QAN_SERIALIZE_MEMBER(m_userFriendly);
    }
}

IRTTIObject* SubSceneActor::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* SubSceneActor::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) SubSceneActor();
}

// Builds the actor in memory supplied by the caller, which must be large enough and aligned for
// it. Such an object is ended by calling its destructor, not by delete. Null gives null.
IRTTIObject* SubSceneActor::CreatePlacementNewObjectStatic(char* where)
{
    return where ? ::new (where) SubSceneActor() : nullptr;
}

// ---------------------------------------------------------------- the held scene

void SubSceneActor::setLoadedSubScene(Scene* scene)
{
    if (!scene)
        return;
    // The scene's own path replaces whatever was set before, so getNameForPath follows the scene
    // actually held.
    m_scenePath = scene->getPath();
    m_scene = scene;
    // Set before the life-cycle calls below: climbing from the content to the parent scene goes
    // through this pointer.
    scene->m_SubSceneActorHolder = this;
    // Listed once: a scene already in this world (the loader handed it over
    // before this actor's own load) is not added again. The loader creates
    // sub-scenes already pointing at their world but not listed in it.
    if (World* world = getWorld(); world && world->m_sceneList.find(scene) < 0)
        world->addScene(scene);
    // Catches up in life-cycle order: loaded, finalized, then active. Steps the scene reports as
    // done are skipped, so passing the same scene again, as onLoaded does, does not repeat them.
    if (m_isLoadedDone && !scene->isLoaded())
        scene->onLoaded();
    if (m_isFinalizeLoadDone && !scene->isFinalizedLoad())
        scene->onFinalizeLoad();
    if ((m_sceneIsActive != 0) != scene->isActive())
    {
        if (m_sceneIsActive)
        {
            scene->onSceneActive();
        }
        else
        {
            // The content is switched off before the scene itself is told that it is inactive.
            scene->setContentInactive();
            scene->onSceneInactive();
        }
    }
}

// A scene path such as dir/cave.ext gives "cave"; without a scene path the actor's own name
// serves.
String8 SubSceneActor::getNameForPath() const
{
    if (m_scenePath.isEmpty())
        return m_userFriendly;
    return m_scenePath.getBasenameWithoutExtension();
}

void SubSceneActor::deleteSpawnedActors()
{
    if (m_scene)
        m_scene->deleteSpawnedActors();
}

// Starts at the holder of the scene this actor sits in, so its own `m_isSinglePiece` does not
// count. The climb ends at a top-level scene.
bool SubSceneActor::isSinglePieceByHierarchy() const
{
    const Scene* scene = getScene();
    for (const SubSceneActor* holder = scene ? scene->getSubSceneActorHolder() : nullptr; holder;)
    {
        if (holder->m_isSinglePiece)
            return true;
        const Scene* above = holder->getScene();
        holder = above ? above->getSubSceneActorHolder() : nullptr;
    }
    return false;
}

void SubSceneActor::setViewMaskForPickable(Pickable* pickable) const
{
    // Nested sub-scene actors are left out, whatever their own view type.
    if (!pickable || pickable->IsClassCRC(SubSceneActor::GetClassCRCStatic()))
        return;
    WorldUpdateElement* element = pickable->getWorldUpdateElement();
    // All bits set means that no mask was chosen yet. An object that already has another mask
    // keeps it, so the first assignment stands.
    if (!element || element->m_viewMask != 0xFFFFFFFFu)
        return;
    u32 mask = 0xFFFFFFFFu;
    switch (m_viewType)
    {
    case viewType_Camera:
        mask = 1;
        break;
    case viewType_Frustum:
        mask = 2;
        break;
    case viewType_Remote:
        mask = 0;
        break;
    // viewType_ViewportUI ends here and keeps all bits set, so nothing is written below.
    default:
        break;
    }
    if (mask != element->m_viewMask)
    {
        element->m_viewMask = mask;
        element->m_lastFrameInRange = 0;
    }
}

// ---------------------------------------------------------------- life cycle

void SubSceneActor::onLoaded(HotReloadType hotReload)
{
    Actor::onLoaded(hotReload);
    setUpdateGroup(WorldUpdate::UpdateGroup_Environment);
    // The scene may already be here, read with the actor or handed over before this step. Passing
    // it again lists it in the world and catches up its life cycle.
    if (m_scene)
    {
        setLoadedSubScene(m_scene);
        m_scene->replaceReinitDataByCurrent();
    }
    // Done last because the box is built from the content's boxes.
    rebuildAABB();
}

void SubSceneActor::onFinalizeLoad(int hotReload)
{
    Actor::onFinalizeLoad(hotReload);
    // The check avoids finalizing twice a scene that setLoadedSubScene has already brought up to
    // date.
    if (m_scene && !m_scene->isFinalizedLoad())
        m_scene->onFinalizeLoad();
    rebuildAABB();
}

void SubSceneActor::onSceneActive()
{
    Actor::onSceneActive();
    if (m_scene)
        m_scene->onSceneActive();
    loadResources();
}

void SubSceneActor::onSceneInactive()
{
    Actor::onSceneInactive();
    if (m_scene)
        m_scene->onSceneInactive();
    unloadResources();
}

void SubSceneActor::onStartDestroy(int hotReload)
{
    Actor::onStartDestroy(hotReload);
    if (m_scene)
        m_scene->onStartDestroy();
}

void SubSceneActor::onDestroy(int hotReload)
{
    Actor::onDestroy(hotReload);
    if (m_scene)
    {
        // The scene is torn down before its memory goes, and clearing the pointer keeps the
        // destructor from freeing it a second time.
        m_scene->destroy();
        deleteCategory(m_scene);
        m_scene = nullptr;
    }
}

void SubSceneActor::update(f32 dt)
{
    Actor::update(dt);
    // Single-piece actors follow moving content by rebuilding the box on each update; the others
    // keep using the one from their last rebuild.
    if (m_isSinglePiece)
        rebuildAABB();
    growAABB3d(m_initialAABB3d);
}

// Encloses the actor's position together with the boxes of all pickables. With the actor at x = 0
// and one object spanning 2 to 5, the box spans 0 to 5; an empty scene gives a single point.
void SubSceneActor::rebuildAABB()
{
    if (!m_scene)
        return;
    const Vec3d pos = getPos();
    AABB3d box(pos, pos);
    for (const Pickable* pickable : m_scene->m_PickableList)
    {
        const AABB3d& other = pickable->getAABB3d();
        box.m_Min.set(f32_Min(box.m_Min.m_x, other.m_Min.m_x), f32_Min(box.m_Min.m_y, other.m_Min.m_y),
                      f32_Min(box.m_Min.m_z, other.m_Min.m_z));
        box.m_Max.set(f32_Max(box.m_Max.m_x, other.m_Max.m_x), f32_Max(box.m_Max.m_y, other.m_Max.m_y),
                      f32_Max(box.m_Max.m_z, other.m_Max.m_z));
    }
    setAABB3d(box);
    // Taken back from the actor after setAABB3d, not from `box`, so it holds what the actor really
    // stored.
    m_initialAABB3d = m_absoluteAABB3D;
}

// ---------------------------------------------------------------- following the actor

void SubSceneActor::onPosChanged(const Vec3d& oldPos)
{
    offsetSubScene(getPos() - oldPos, 0);
}

void SubSceneActor::onDepthChanged(f32 oldZ)
{
    Actor::onDepthChanged(oldZ);
    offsetSubScene(Vec3d(0.f, 0.f, getPos().m_z - oldZ), 0);
}

// `m_angle` is already the new angle, so the difference is the turn just made. The null pivot
// means turning around the actor.
void SubSceneActor::onAngleChanged(f32 oldAngle)
{
    rotateSubScene(m_angle - oldAngle, 0, nullptr);
}

void SubSceneActor::onScaleChanged(const Vec2d& oldScale)
{
    Actor::onScaleChanged(oldScale);
    scaleSubScene(getScale() - oldScale, 0);
}

void SubSceneActor::onFlipChanged()
{
    Actor::onFlipChanged();
    flipSubScene();
}

// `initial` selects which placement is shifted: the stored initial position or the current one.
// The hooks above pass 0, so the initial placement stays as it was.
void SubSceneActor::offsetSubScene(const Vec3d& delta, int initial)
{
    if (!m_scene || (delta.m_x == 0.f && delta.m_y == 0.f && delta.m_z == 0.f))
        return;
    for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_scene->m_PickableList[i];
        if (initial)
            pickable->setWorldInitialPos(pickable->getWorldInitialPos() + delta, 1, nullptr, 0);
        else
            pickable->setPos(pickable->getPos() + delta);
    }
}

// Turns the content around `pivot`, or around the actor when it is null, by `delta` radians.
// Around (0, 0), a quarter turn takes an object from (2, 0) to about (0, 2) and adds the same
// quarter turn to its own angle. Depth is unchanged.
void SubSceneActor::rotateSubScene(f32 delta, int initial, Vec3d* pivot)
{
    if (!m_scene || delta == 0.f)
        return;
    // Copied before the loop, so moving the content cannot shift the centre halfway through.
    const Vec3d center = pivot ? *pivot : getPos();
    const f32 c = std::cos(delta);
    const f32 s = std::sin(delta);
    for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_scene->m_PickableList[i];
        const Vec3d p = initial ? pickable->getWorldInitialPos() : pickable->getPos();
        const Vec3d d = p - center;
        const Vec3d turned(center.m_x + d.m_x * c - d.m_y * s, center.m_y + d.m_x * s + d.m_y * c, center.m_z + d.m_z);
        if (initial)
        {
            pickable->setWorldInitialPos(turned, 1, nullptr, 0);
            pickable->setWorldInitialRot(pickable->getWorldInitialRot() + delta, 1, nullptr);
        }
        else
        {
            pickable->setPos(turned);
            pickable->setAngle(pickable->getAngle() + delta);
        }
    }
}

// `delta` is the new scale minus the old one, and the actor must already have the new scale: the
// old one is recovered by subtraction.
void SubSceneActor::scaleSubScene(const Vec2d& delta, int /*initial*/)
{
    if (!m_scene || (delta.m_x == 0.f && delta.m_y == 0.f))
        return;
    const Vec2d scale = getScale();
    const Vec2d old = scale - delta;
    // Coming from a zero scale the content's placement is lost: dividing by
    // it would send every object to infinity.
    if (std::fabs(old.m_x) < SubSceneActorImpl::kMinScale || std::fabs(old.m_y) < SubSceneActorImpl::kMinScale)
        return;
    // Positions need the factor between the scales, not their difference: going from 2 to 3 gives
    // a delta of 1 but a ratio of 1.5.
    const Vec2d ratio(scale.m_x / old.m_x, scale.m_y / old.m_y);
    for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_scene->m_PickableList[i];
        if (pickable->getObjectType() == eActor)
        {
            const Bind* bind = static_cast<Actor*>(pickable)->getParentBind();
            // A bound actor that takes its scale from its parent, alone or combined, is passed
            // over entirely, position included.
            if (bind && (bind->m_scalePropInherit == Bind::PropInherit_UseParent ||
                         bind->m_scalePropInherit == Bind::PropInherit_Combine))
                continue;
        }
        pickable->setScale(pickable->getWorldInitialScale());
        // Moves the object in the actor's local frame, so distances from the actor grow along its
        // own axes. For an unrotated, unflipped actor at x = 10 going from scale 1 to 2, an object
        // at x = 13 ends at x = 16.
        Vec2d q = pickable->get2DPos();
        transformWorldPosToLocal(q);
        q = Vec2d(q.m_x * ratio.m_x, q.m_y * ratio.m_y);
        transformLocalPosToWorld(q);
        pickable->set2DPos(q);
    }
}

// Mirrors in local space: x = 3 with angle 0.5 becomes x = -3 with angle -0.5. Flipping twice
// restores the content, so the call must be made once per change of the actor's flip.
void SubSceneActor::flipSubScene()
{
    if (!m_scene)
        return;
    for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_scene->m_PickableList[i];
        Vec3d local = pickable->getLocalPos();
        local.m_x = -local.m_x;
        pickable->setLocalPos(local);
        pickable->setLocalAngle(-pickable->getLocalAngle());
        pickable->setIsFlipped(!pickable->getIsFlipped());
    }
}

// ---------------------------------------------------------------- events

void SubSceneActor::broadcastEvent(Event* event)
{
    // The actor's own listeners come first, and they are called even when there is no scene or the
    // event is null.
    EventBroadcaster::broadcastEvent(event);
    if (!m_scene || !event)
        return;
    if (!event->IsClassCRC(EventTeleport::GetClassCRCStatic()))
    {
        for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
            SubSceneActorImpl::deliver(m_scene->m_PickableList[i], event);
        return;
    }
    // A teleport carries one position and angle, which would pile all objects onto one spot.
    // Working on a copy leaves the caller's event unchanged and keeps its other fields for each
    // object.
    EventTeleport copy(*static_cast<EventTeleport*>(event));
    // Read after the actor has handled the event, so any move made by its listeners is included.
    const Vec3d holderPos = getPos();
    const Vec2d holderScale = getScale();
    const f32 c = std::cos(m_angle);
    const f32 s = std::sin(m_angle);
    for (u32 i = 0; i < m_scene->m_PickableList.size(); ++i)
    {
        Pickable* pickable = m_scene->m_PickableList[i];
        if (pickable->IsClassCRC(Actor::GetClassCRCStatic()))
        {
            // Actors supply their own bound initial placement; the other pickables have theirs
            // computed below from the holder's.
            const Actor* actor = static_cast<const Actor*>(pickable);
            copy.m_pos = actor->getBoundWorldInitialPos(1);
            copy.m_angle = actor->getBoundWorldInitialAngle(1);
        }
        else
        {
            const Vec3d initial = pickable->getLocalInitialPos();
            Vec2d l(initial.m_x, initial.m_y);
            f32 a = pickable->getLocalInitialRot();
            // The order matters: mirror, scale, rotate, then translate. Rotating before a
            // non-uniform scale would skew the offset.
            if (m_isFlipped)
            {
                l.m_x = -l.m_x;
                a = -a;
            }
            l = Vec2d(l.m_x * holderScale.m_x, l.m_y * holderScale.m_y);
            // With the holder at (10, 0), scale 2 and a quarter turn, a local (3, 0) is scaled to
            // (6, 0), turned to about (0, 6) and lands at (10, 6). Flipped, it lands at (10, -6).
            // Depth is added without scaling.
            copy.m_pos = Vec3d(holderPos.m_x + c * l.m_x - s * l.m_y, holderPos.m_y + s * l.m_x + c * l.m_y,
                               holderPos.m_z + pickable->getLocalInitialZ());
            copy.m_angle = a + m_angle;
        }
        // The same copy is refilled for the next object and ends with this call, so a receiver
        // must not keep the pointer.
        SubSceneActorImpl::deliver(pickable, &copy);
    }
}

} // namespace QAN
