/*
 * Gives a world object its transform, bounding boxes, unique name, resources and load-to-destroy
 * life cycle. The current transform is held in stored units, which 2D objects convert on access,
 * while the initial transform is kept relative to a parent: the actor holding the scene if there
 * is one, otherwise the scene's world. Position, depth and scale setters adjust both boxes, call
 * change hooks and ask the world update to relocate the object. Loading runs through onCreate,
 * onLoaded, onFinalizeLoad and onSceneActive, and teardown through onSceneInactive, onStartDestroy
 * and onDestroy, with state flags stopping several of these from running twice.
 */
#include "engine/picking/Pickable.h"

#include "core/file/URI.h"
#include "core/math/Mathf32.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <bit>

namespace QAN
{

namespace PickableImpl
{
// 19/30 and 30/19 rounded to float. They are not exact inverses of each
// other; both are used as they are so stored values round-trip the same way
// everywhere.
const f32 kReferenceToCurrent = std::bit_cast<f32>(0x3F222222u);
const f32 kCurrentToReference = std::bit_cast<f32>(0x3FCA1AF2u);
// Scale changes at or below this are ignored.
const f32 kScaleEpsilon = std::bit_cast<f32>(0x3727C5ACu);

// Cooked field groups.
constexpr u32 kMaskInitial = 0xC3u;
constexpr u32 kMaskEnabled = 0x0Cu;
// Either bit alone is enough to leave out the position group in SerializeImpl.
constexpr u32 kMaskNoInitialPos = 0x0800u | 0x1000u;

// The defaults form an identity transform, so an object with neither a holder nor a world passes
// through parentToWorld and worldToParent unchanged.
struct ParentTransform
{
    Vec3d pos = Vec3d(0.0f, 0.0f, 0.0f);
    f32 angle = 0.0f;
    int flipped = 0;
    Vec2d scale = Vec2d(1.0f, 1.0f);
};

Vec2d rotate(const Vec2d& v, f32 angle)
{
    return v.Rotate(angle);
}

// A zero scale component maps to 0 instead of an infinity or NaN.
Vec2d divideGuarded(const Vec2d& v, const Vec2d& scale)
{
    return Vec2d(scale.m_x != 0.0f ? v.m_x / scale.m_x : 0.0f, scale.m_y != 0.0f ? v.m_y / scale.m_y : 0.0f);
}

// Applies flip, then scale, then rotation, then translation; worldToParent depends on this order.
// With a parent at (10, 0, 1), scale 2, angle 0 and flipped, the local point (3, 1, 5) goes to x =
// -3 * 2 + 10 = 4, y = 2, z = 6. Depth is only offset, never scaled.
Vec3d parentToWorld(const Vec3d& p, const ParentTransform& parent)
{
    Vec2d xy(parent.flipped ? -p.m_x : p.m_x, p.m_y);
    xy *= parent.scale;
    xy = rotate(xy, parent.angle);
    return Vec3d(xy.m_x + parent.pos.m_x, xy.m_y + parent.pos.m_y, p.m_z + parent.pos.m_z);
}

// Undoes parentToWorld from the last step back: translation, rotation, then flip and scale. Flip
// and scale both act per axis, so their mutual order does not matter. Using the same parent as
// above, x = 4 gives 4 - 10 = -6, flipped to 6, divided by 2 to 3. An axis with zero parent scale
// comes back as 0, so its original value is lost.
Vec3d worldToParent(const Vec3d& p, const ParentTransform& parent)
{
    Vec2d xy = rotate(Vec2d(p.m_x - parent.pos.m_x, p.m_y - parent.pos.m_y), -parent.angle);
    if (parent.flipped)
        xy.m_x = -xy.m_x;
    xy = divideGuarded(xy, parent.scale);
    return Vec3d(xy.m_x, xy.m_y, p.m_z - parent.pos.m_z);
}

ParentTransform transformOf(const World& world)
{
    ParentTransform t;
    t.pos = world.getPos();
    t.angle = world.getAngle();
    t.flipped = world.getIsFlipped();
    t.scale = world.getScale();
    return t;
}

// Reads through the getters rather than the fields, so a 2D holder delivers its position and scale
// already converted from stored units.
ParentTransform currentTransformOf(const Pickable& p)
{
    ParentTransform t;
    t.pos = p.getPos();
    t.angle = p.getAngle();
    t.flipped = p.getIsFlipped();
    t.scale = p.getScale();
    return t;
}

// Each getter climbs the chain of holders by itself, so the cost grows with nesting depth. The
// recursion ends at a scene without a holder, which means that holders must not form a cycle.
ParentTransform initialTransformOf(const Pickable& p)
{
    ParentTransform t;
    t.pos = p.getWorldInitialPos();
    t.angle = p.getWorldInitialRot();
    t.flipped = p.getWorldInitialFlip();
    t.scale = p.getWorldInitialScale();
    return t;
}

WorldManager* worldManager()
{
    return WorldManager::getptr();
}

Pickable* holderOf(const Scene* scene)
{
    return scene ? scene->m_SubSceneActorHolder : nullptr;
}

const World* worldOf(const Scene* scene)
{
    return scene ? scene->m_world : nullptr;
}

// The inverted extents make the first grow by minimum and maximum take over the incoming box
// whole: the smaller of MTH_HUGE and 2 is 2. A box starting at zero would wrongly keep the origin
// inside.
void setEmpty(AABB& box, AABB3d& box3d)
{
    box.setMin(Vec2d(MTH_HUGE, MTH_HUGE));
    box.setMax(Vec2d(-MTH_HUGE, -MTH_HUGE));
    box3d.setMin(Vec3d(MTH_HUGE, MTH_HUGE, MTH_HUGE));
    box3d.setMax(Vec3d(-MTH_HUGE, -MTH_HUGE, -MTH_HUGE));
}

// The limits are inclusive, so a point lying on a face counts as inside.
bool inside3d(const AABB3d& box, const Vec3d& p)
{
    return box.m_Min.m_x <= p.m_x && box.m_Min.m_y <= p.m_y && box.m_Min.m_z <= p.m_z && box.m_Max.m_x >= p.m_x &&
           box.m_Max.m_y >= p.m_y && box.m_Max.m_z >= p.m_z;
}
} // namespace PickableImpl


Vec2d Pickable::s_screenSpaceReference(1280.0f, 720.0f);

Pickable::Pickable()
{
    registerInIdServer();
}

Pickable::~Pickable()
{
    // An object torn down without its destroy steps must not stay reachable
    // from the resource manager or the world update.
    if (m_resourceContainer.getId() != ResourceContainer::InvalidId)
        if (ResourceManager* manager = ResourceManager::getptr())
            manager->unregisterResourceContainer(&m_resourceContainer);
    if (m_worldUpdateElement)
        if (WorldManager* manager = PickableImpl::worldManager())
            manager->releaseUpdateElement(this);
    // Given back in onStartDestroy already: the base must not give it back
    // again.
    if (m_refUnregistered)
        m_reference = ObjectRef();
}

QAN_IMPLEMENT_SERIALIZE(Pickable)

void Pickable::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Depth, scale, flip, name and dependencies depend on this group alone. Position, angle and
    // the instance data path need it too, but are also dropped when a no-position bit is set, so
    // an object can load its other initial values and keep the position it has.
    const bool initial = serializer->meetsConditionFlags(flags, PickableImpl::kMaskInitial);
    if (initial)
    {
        QAN_SERIALIZE_MEMBER(m_initialZ);
        QAN_SERIALIZE_MEMBER(m_initialScale);
        QAN_SERIALIZE_MEMBER(m_initialFlip);
        QAN_SERIALIZE_MEMBER(m_userFriendly);
        QAN_SERIALIZE_CONTAINER(m_updateDependencyList);
    }
    if (serializer->meetsConditionFlags(flags, PickableImpl::kMaskEnabled))
        QAN_SERIALIZE_MEMBER(m_isEnabled);
    if (initial && !(flags & PickableImpl::kMaskNoInitialPos))
    {
        QAN_SERIALIZE_MEMBER(m_initialPos);
        QAN_SERIALIZE_MEMBER(m_initialAngle);
        QAN_SERIALIZE_MEMBER(m_instanceDataFile);
    }
}

// ---- current transform

Vec3d Pickable::getPos() const
{
    // For a 2D object x and y are stored in reference units and scaled here; a stored x of 30
    // reads as 19. Depth is never converted, which is why callers may use m_pos.m_z directly.
    if (!m_is2D)
        return m_pos;
    return Vec3d(m_pos.m_x * PickableImpl::kReferenceToCurrent, m_pos.m_y * PickableImpl::kReferenceToCurrent, m_pos.m_z);
}

Vec2d Pickable::get2DPos() const
{
    const Vec3d p = getPos();
    return Vec2d(p.m_x, p.m_y);
}

Vec2d Pickable::getScale() const
{
    return m_is2D ? m_scale * PickableImpl::kReferenceToCurrent : m_scale;
}

World* Pickable::getWorld() const
{
    return m_scene ? m_scene->m_world : nullptr;
}

// Writes the parent-relative values as given, with no unit conversion. The current transform stays
// where it is until one of the initial-transform methods applies them.
void Pickable::setLocalInitialPos(const Vec3d& pos)
{
    m_initialPos.set(pos.m_x, pos.m_y);
    m_initialZ = pos.m_z;
}

// Only an object whose scene is active but which is not active itself is handed to the world
// update. In other states this does nothing, so setters can call it freely, even before the object
// has joined a scene.
void Pickable::checkRelocate()
{
    if (m_sceneIsActive && !m_active)
        if (WorldManager* manager = PickableImpl::worldManager())
            manager->getWorldUpdate().checkRelocate(this);
}

void Pickable::setPos(const Vec3d& pos)
{
    const Vec3d current = getPos();
    const Vec3d delta = pos - current;
    // A zero-length move leaves early, so hooks and relocation do not fire when the same position
    // is set again.
    if (delta.dot(delta) <= 0.0f)
        return;
    // Shifts x and y of both boxes by the move in current units. The depth edges of the 3D box are
    // left to setDepth below; moving them here as well would count the change twice.
    if (delta.m_x != 0.0f || delta.m_y != 0.0f)
    {
        const Vec2d move(delta.m_x, delta.m_y);
        m_absoluteAABB.Translate(move);
        m_absoluteAABB3D.m_Min.m_x += move.m_x;
        m_absoluteAABB3D.m_Min.m_y += move.m_y;
        m_absoluteAABB3D.m_Max.m_x += move.m_x;
        m_absoluteAABB3D.m_Max.m_y += move.m_y;
        checkRelocate();
    }
    if (pos.m_x != current.m_x || pos.m_y != current.m_y)
    {
        // The hook receives the old position as stored, so for a 2D object it is in reference
        // units, not in those of getPos. Setting x to 19 on such an object stores about 30.
        const Vec3d old = m_pos;
        const f32 factor = m_is2D ? PickableImpl::kCurrentToReference : 1.0f;
        m_pos.m_x = pos.m_x * factor;
        m_pos.m_y = pos.m_y * factor;
        onPosChanged(old);
    }
    // Depth goes last, so onPosChanged still sees the old depth. setDepth returns at once if the
    // depth is the same.
    setDepth(pos.m_z);
    checkRelocate();
}

void Pickable::set2DPos(const Vec2d& pos)
{
    setPos(Vec3d(pos.m_x, pos.m_y, m_pos.m_z));
}

// Moves both depth edges by the same amount, which preserves the thickness of the 3D box: going
// from depth 2 to 5 turns edges 1 and 3 into 4 and 6. Relocation is asked for before and after
// m_pos changes, so the first request sees the new box with the old depth.
void Pickable::setDepth(f32 depth)
{
    if (depth == m_pos.m_z)
        return;
    const f32 old = m_pos.m_z;
    m_absoluteAABB3D.m_Min.m_z += depth - old;
    m_absoluteAABB3D.m_Max.m_z += depth - old;
    checkRelocate();
    m_pos.m_z = depth;
    onDepthChanged(old);
    checkRelocate();
}

void Pickable::setAngle(f32 angle)
{
    if (angle == m_angle)
        return;
    const f32 old = m_angle;
    m_angle = angle;
    onAngleChanged(old);
    checkRelocate();
}

void Pickable::setScale(const Vec2d& scale)
{
    const Vec2d current = getScale();
    // The comparison uses current units, and both axes must be within the threshold for the call
    // to be ignored. This also absorbs the rounding that a 2D scale picks up when it is converted
    // to stored units and back.
    if (f32_Abs(current.m_x - scale.m_x) <= PickableImpl::kScaleEpsilon && f32_Abs(current.m_y - scale.m_y) <= PickableImpl::kScaleEpsilon)
        return;
    const Vec2d stored = m_is2D ? scale * PickableImpl::kCurrentToReference : scale;
    // The boxes need the ratio of new to old scale, so this must run before m_scale is
    // overwritten. Both operands are in stored units, so the conversion factor cancels out.
    scaleBV(stored / m_scale);
    const Vec2d old = m_scale;
    m_scale = stored;
    checkRelocate();
    onScaleChanged(old);
}

void Pickable::setIsFlipped(int flipped)
{
    if (flipped == m_isFlipped)
        return;
    m_isFlipped = flipped;
    onFlipChanged();
}

// ---- local transform

void Pickable::getParentWorldTransform(Vec3d& parentPos, f32& parentAngle, int& flipped, Vec2d& scale) const
{
    PickableImpl::ParentTransform parent;
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
        parent = PickableImpl::currentTransformOf(*holder);
    else if (const World* world = PickableImpl::worldOf(m_scene))
        parent = PickableImpl::transformOf(*world);
    parentPos = parent.pos;
    parentAngle = parent.angle;
    flipped = parent.flipped;
    scale = parent.scale;
}

// With no scene there is no parent, so local and world positions are the same. Otherwise the
// position is measured against the parent's current transform, not its initial one.
Vec3d Pickable::getLocalPos() const
{
    if (!m_scene)
        return getPos();
    PickableImpl::ParentTransform parent;
    getParentWorldTransform(parent.pos, parent.angle, parent.flipped, parent.scale);
    return PickableImpl::worldToParent(getPos(), parent);
}

// Converts to world space first and then goes through setPos, so the boxes, hooks and relocation
// are handled there.
void Pickable::setLocalPos(Vec3d pos)
{
    if (!m_scene)
        return setPos(pos);
    PickableImpl::ParentTransform parent;
    getParentWorldTransform(parent.pos, parent.angle, parent.flipped, parent.scale);
    setPos(PickableImpl::parentToWorld(pos, parent));
}

f32 Pickable::getLocalAngle() const
{
    if (!m_scene)
        return m_angle;
    PickableImpl::ParentTransform parent;
    getParentWorldTransform(parent.pos, parent.angle, parent.flipped, parent.scale);
    return m_angle - parent.angle;
}

void Pickable::setLocalAngle(f32 angle)
{
    if (!m_scene)
        return setAngle(angle);
    PickableImpl::ParentTransform parent;
    getParentWorldTransform(parent.pos, parent.angle, parent.flipped, parent.scale);
    setAngle(angle + parent.angle);
}

// ---- initial transform

Vec3d Pickable::getWorldInitialPos() const
{
    // Starts from parent-relative values. A holder's initial transform is applied to any object,
    // but a world's transform only to objects that are not 2D; the 2D unit factor comes last,
    // after the parent has been applied.
    Vec3d p(m_initialPos.m_x, m_initialPos.m_y, getLocalInitialZ());
    PickableImpl::ParentTransform parent;
    bool hasParent = false;
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
    {
        parent = PickableImpl::initialTransformOf(*holder);
        hasParent = true;
    }
    else if (const World* world = PickableImpl::worldOf(m_scene); world && !m_is2D)
    {
        parent = PickableImpl::transformOf(*world);
        hasParent = true;
    }
    if (hasParent)
        p = PickableImpl::parentToWorld(p, parent);
    if (m_is2D)
    {
        p.m_x *= PickableImpl::kReferenceToCurrent;
        p.m_y *= PickableImpl::kReferenceToCurrent;
    }
    return p;
}

f32 Pickable::getWorldInitialZ() const
{
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
        return getLocalInitialZ() + holder->getWorldInitialZ();
    if (const World* world = PickableImpl::worldOf(m_scene))
        return getLocalInitialZ() + world->getPos().m_z;
    return getLocalInitialZ();
}

// A mirrored parent reverses the sense of rotation, so the object's own angle is negated before
// the parent's is added. With 0.2 under a flipped parent at 0.5 the result is 0.3.
f32 Pickable::getWorldInitialRot() const
{
    f32 angle = m_initialAngle.ToRadians();
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
    {
        if (holder->getWorldInitialFlip())
            angle = -angle;
        return angle + holder->getWorldInitialRot();
    }
    if (const World* world = PickableImpl::worldOf(m_scene))
    {
        if (world->getIsFlipped())
            angle = -angle;
        return angle + world->getAngle();
    }
    return angle;
}

int Pickable::getWorldInitialFlip() const
{
    int parentFlipped = 0;
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
        parentFlipped = holder->getWorldInitialFlip();
    else if (const World* world = PickableImpl::worldOf(m_scene))
        parentFlipped = world->getIsFlipped();
    // Two flips cancel out, so a flipped object under a flipped parent faces the normal way.
    return parentFlipped ? (m_initialFlip ? 0 : 1) : m_initialFlip;
}

Vec2d Pickable::getWorldInitialScale() const
{
    Vec2d scale = getLocalInitialScale();
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
        scale *= holder->getWorldInitialScale();
    else if (const World* world = PickableImpl::worldOf(m_scene))
        scale *= world->getScale();
    if (m_is2D)
        scale *= PickableImpl::kReferenceToCurrent;
    return scale;
}

// A null scene means the object's own; passing another one lets callers express the values
// relative to a scene the object is not in yet. fromCurrentParent chooses between the holder's
// current and initial transform, and has no effect when the parent is a world, whose present
// transform is used either way.
void Pickable::getParentTransformForInitial(int fromCurrentParent, const Scene* scene, Vec3d& pos, f32& angle,
                                            int& flipped, Vec2d& scale) const
{
    const Scene* target = scene ? scene : m_scene;
    PickableImpl::ParentTransform parent;
    if (const Pickable* holder = PickableImpl::holderOf(target))
        parent = fromCurrentParent ? PickableImpl::currentTransformOf(*holder) : PickableImpl::initialTransformOf(*holder);
    else if (const World* world = PickableImpl::worldOf(target))
        parent = PickableImpl::transformOf(*world);
    pos = parent.pos;
    angle = parent.angle;
    flipped = parent.flipped;
    scale = parent.scale;
}

void Pickable::setWorldInitialPos(const Vec3d& pos, int fromCurrentParent, Scene* scene, int keepDepth)
{
    PickableImpl::ParentTransform parent;
    getParentTransformForInitial(fromCurrentParent, scene, parent.pos, parent.angle, parent.flipped, parent.scale);
    const Vec3d local = PickableImpl::worldToParent(pos, parent);
    Vec2d xy(local.m_x, local.m_y);
    if (m_is2D)
        xy *= PickableImpl::kCurrentToReference;
    m_initialPos = xy;
    // With keepDepth set, the stored depth survives and only x and y are replaced.
    if (!keepDepth)
        m_initialZ = local.m_z;
}

// Only the parent's depth is subtracted, since flip, scale and rotation do not touch z. The
// world's depth counts only for objects that are not 2D.
void Pickable::setWorldInitialZ(f32 z, int fromCurrentParent, Scene* scene)
{
    const Scene* target = scene ? scene : m_scene;
    if (const Pickable* holder = PickableImpl::holderOf(target))
        m_initialZ = z - (fromCurrentParent ? holder->m_pos.m_z : holder->getWorldInitialZ());
    else if (const World* world = PickableImpl::worldOf(target); world && !m_is2D)
        m_initialZ = z - world->getPos().m_z;
    else
        m_initialZ = z;
}

void Pickable::setWorldInitialRot(f32 angle, int fromCurrentParent, Scene* scene)
{
    PickableImpl::ParentTransform parent;
    getParentTransformForInitial(fromCurrentParent, scene, parent.pos, parent.angle, parent.flipped, parent.scale);
    const f32 local = angle - parent.angle;
    // Mirrors getWorldInitialRot: for a world angle of 0.3 under a flipped parent at 0.5, the
    // difference of -0.2 is stored as 0.2, and reading it back gives -0.2 + 0.5 = 0.3.
    m_initialAngle.SetRadians(parent.flipped ? -local : local);
}

void Pickable::setWorldInitialScale(const Vec2d& scale, int fromCurrentParent, Scene* scene)
{
    PickableImpl::ParentTransform parent;
    getParentTransformForInitial(fromCurrentParent, scene, parent.pos, parent.angle, parent.flipped, parent.scale);
    Vec2d local = PickableImpl::divideGuarded(scale, parent.scale);
    if (m_is2D)
        local *= PickableImpl::kCurrentToReference;
    m_initialScale = local;
}

void Pickable::setWorldInitialFlip(int flip, int fromCurrentParent, Scene* scene)
{
    PickableImpl::ParentTransform parent;
    getParentTransformForInitial(fromCurrentParent, scene, parent.pos, parent.angle, parent.flipped, parent.scale);
    // The same toggle as in getWorldInitialFlip, which is its own inverse: toggling twice under a
    // flipped parent returns the first value.
    m_initialFlip = parent.flipped ? (flip ? 0 : 1) : flip;
}

// Builds position, angle, flip and scale in one climb through the holders, each holder first
// resolving its own transform by recursion. The outputs are filled with local values and then
// changed in place, so the arguments must be four distinct objects.
void Pickable::computeInitialWorldTransformFromSerializedData(Vec3d& pos, f32& angle, int& flipped, Vec2d& scale) const
{
    pos.set(m_initialPos.m_x, m_initialPos.m_y, getLocalInitialZ());
    angle = m_initialAngle.ToRadians();
    flipped = m_initialFlip;
    scale = getLocalInitialScale();

    PickableImpl::ParentTransform parent;
    bool hasParent = false;
    if (const Pickable* holder = PickableImpl::holderOf(m_scene))
    {
        holder->computeInitialWorldTransformFromSerializedData(parent.pos, parent.angle, parent.flipped, parent.scale);
        hasParent = true;
    }
    else if (const World* world = PickableImpl::worldOf(m_scene))
    {
        parent = PickableImpl::transformOf(*world);
        hasParent = true;
    }
    if (hasParent)
    {
        // Flip comes before scale, rotation and translation because it is defined in the object's
        // parent-relative axes. It negates x and the angle and toggles the flip; done after the
        // rotation, it would mirror around the wrong axis.
        if (parent.flipped)
        {
            pos.m_x = -pos.m_x;
            angle = -angle;
            flipped = flipped ? 0 : 1;
        }
        Vec2d xy(pos.m_x * parent.scale.m_x, pos.m_y * parent.scale.m_y);
        scale *= parent.scale;
        angle += parent.angle;
        xy = PickableImpl::rotate(xy, parent.angle);
        pos.set(xy.m_x + parent.pos.m_x, xy.m_y + parent.pos.m_y, pos.m_z + parent.pos.m_z);
    }
    if (m_is2D)
    {
        pos.m_x *= PickableImpl::kReferenceToCurrent;
        pos.m_y *= PickableImpl::kReferenceToCurrent;
        scale *= PickableImpl::kReferenceToCurrent;
    }
}

void Pickable::computeInitialLocalTransformFromSerializedData(const Vec3d& pos, f32 angle, int flipped,
                                                              const Scene* scene, Vec2d& initialPos, f32& initialZ,
                                                              f32& initialAngle, int& initialFlip) const
{
    // Without a destination scene there is no parent to divide out, so the world values become the
    // local ones as they are.
    if (!scene)
    {
        initialPos.set(pos.m_x, pos.m_y);
        initialZ = pos.m_z;
        initialAngle = angle;
        initialFlip = flipped;
        return;
    }
    PickableImpl::ParentTransform parent;
    if (const Pickable* holder = PickableImpl::holderOf(scene))
        holder->computeInitialWorldTransformFromSerializedData(parent.pos, parent.angle, parent.flipped, parent.scale);
    else if (const World* world = PickableImpl::worldOf(scene))
        parent = PickableImpl::transformOf(*world);
    // Takes the parent apart in reverse order: offset, rotation, scale, and the flip last. The
    // angle is negated only after the parent's has been subtracted, matching the forward path,
    // where the object's angle is negated before the parent's is added.
    const Vec2d xy = PickableImpl::rotate(Vec2d(pos.m_x - parent.pos.m_x, pos.m_y - parent.pos.m_y), -parent.angle);
    initialPos = PickableImpl::divideGuarded(xy, parent.scale);
    initialZ = pos.m_z - parent.pos.m_z;
    initialAngle = angle - parent.angle;
    initialFlip = flipped;
    if (parent.flipped)
    {
        initialPos.m_x = -initialPos.m_x;
        initialAngle = -initialAngle;
        initialFlip = initialFlip ? 0 : 1;
    }
}

// Writes straight into the fields, so no change hook runs, the boxes do not move and no relocation
// is requested. onLoaded uses it and then resets the box itself.
void Pickable::quickSetTransformationToInitial()
{
    computeInitialWorldTransformFromSerializedData(m_pos, m_angle, m_isFlipped, m_scale);
}

// Unlike quickSetTransformationToInitial, this computes into locals and goes through the setters,
// so hooks fire and the boxes follow for whatever really changed.
void Pickable::resetTransformationToInitial()
{
    Vec3d pos;
    f32 angle;
    int flipped;
    Vec2d scale;
    computeInitialWorldTransformFromSerializedData(pos, angle, flipped, scale);
    setPos(pos);
    setAngle(angle);
    setScale(scale);
    setIsFlipped(flipped);
}

// Passes 1 for fromCurrentParent, so the offset is taken from where the holder is now. Measured
// against the holder's initial transform instead, a holder that has moved would have its movement
// baked into the stored values.
void Pickable::storeCurrentTransformationToInitial()
{
    setWorldInitialPos(getPos(), 1, nullptr, 0);
    setWorldInitialRot(m_angle, 1, nullptr);
    setWorldInitialScale(getScale(), 1, nullptr);
    setWorldInitialFlip(m_isFlipped, 1, nullptr);
}

void Pickable::setInitialTransformFromWorldAndScene(const Vec3d& pos, f32 angle, int flipped, int keepDepth,
                                                    Scene* destScene)
{
    // The depth goes to a temporary because keepDepth may require m_initialZ to stay untouched.
    // Scale is not part of this conversion and remains as it was.
    f32 z = 0.0f;
    f32 initialAngle = 0.0f;
    computeInitialLocalTransformFromSerializedData(pos, angle, flipped, destScene, m_initialPos, z, initialAngle,
                                                   m_initialFlip);
    m_initialAngle.SetRadians(initialAngle);
    if (!keepDepth)
        m_initialZ = z;
}

// ---- object space

void Pickable::transformLocalVectorToWorld(Vec2d& v) const
{
    if (m_isFlipped)
        v.m_x = -v.m_x;
    v *= getScale();
    v = PickableImpl::rotate(v, m_is2D ? -m_angle : m_angle);
}

void Pickable::transformLocalPosToWorld(Vec2d& p) const
{
    transformLocalVectorToWorld(p);
    p += get2DPos();
}

// Depth is only offset by the object's own depth; flip, scale and rotation act on x and y alone.
void Pickable::transformLocalPosToWorld(Vec3d& p) const
{
    Vec2d xy(p.m_x, p.m_y);
    transformLocalPosToWorld(xy);
    p.set(xy.m_x, xy.m_y, p.m_z + m_pos.m_z);
}

void Pickable::transformWorldVectorToLocal(Vec2d& v) const
{
    v = PickableImpl::divideGuarded(PickableImpl::rotate(v, -m_angle), getScale());
    if (m_isFlipped)
        v.m_x = -v.m_x;
}

// The position is subtracted first because the vector version works around the object's origin.
void Pickable::transformWorldPosToLocal(Vec2d& p) const
{
    p -= get2DPos();
    transformWorldVectorToLocal(p);
}

// ---- screen helpers

Vec2d Pickable::getScreenSize()
{
    const GFXAdapter* gfx = GFXAdapter::getptr();
    if (!gfx)
        return Vec2d(0.0f, 0.0f);
    return Vec2d(static_cast<f32>(gfx->m_screenWidth), static_cast<f32>(gfx->m_screenHeight));
}

f32 Pickable::referenceToCurrentResolutionFactor()
{
    return PickableImpl::kReferenceToCurrent;
}

f32 Pickable::currentResolutionToReferenceFactor()
{
    return PickableImpl::kCurrentToReference;
}

Vec2d Pickable::referencePos2dToCurrentResolution(const Vec2d& pos)
{
    return pos * PickableImpl::kReferenceToCurrent;
}

Vec2d Pickable::currentResolution2dPosToReference(const Vec2d& pos)
{
    return pos * PickableImpl::kCurrentToReference;
}

// ---- bounding volumes

void Pickable::setAABB(const AABB& box)
{
    if (box == m_absoluteAABB)
        return;
    m_absoluteAABB = box;
    m_absoluteAABB3D.m_Min.set(box.m_Min.m_x, box.m_Min.m_y, m_pos.m_z);
    m_absoluteAABB3D.m_Max.set(box.m_Max.m_x, box.m_Max.m_y, m_pos.m_z);
    checkRelocate();
}

// The 2D box is the x and y footprint of the 3D one. The box methods write both together so that
// the two footprints agree.
void Pickable::setAABB3d(const AABB3d& box)
{
    if (box.m_Min == m_absoluteAABB3D.m_Min && box.m_Max == m_absoluteAABB3D.m_Max)
        return;
    m_absoluteAABB3D = box;
    m_absoluteAABB.m_Min.set(box.m_Min.m_x, box.m_Min.m_y);
    m_absoluteAABB.m_Max.set(box.m_Max.m_x, box.m_Max.m_y);
    checkRelocate();
}

// Leaves early if both corners are already inside, which saves a relocation request. Otherwise the
// new x and y limits are copied to the 3D box, whose depth range stays as it is.
void Pickable::growAABB(const AABB& box)
{
    if (m_absoluteAABB.contains(box.m_Min) && m_absoluteAABB.contains(box.m_Max))
        return;
    m_absoluteAABB.grow(box);
    m_absoluteAABB3D.m_Min.m_x = m_absoluteAABB.m_Min.m_x;
    m_absoluteAABB3D.m_Min.m_y = m_absoluteAABB.m_Min.m_y;
    m_absoluteAABB3D.m_Max.m_x = m_absoluteAABB.m_Max.m_x;
    m_absoluteAABB3D.m_Max.m_y = m_absoluteAABB.m_Max.m_y;
    checkRelocate();
}

void Pickable::growAABB3d(const AABB3d& box)
{
    if (PickableImpl::inside3d(m_absoluteAABB3D, box.m_Min) && PickableImpl::inside3d(m_absoluteAABB3D, box.m_Max))
        return;
    AABB3d& own = m_absoluteAABB3D;
    own.m_Min.set(f32_Min(own.m_Min.m_x, box.m_Min.m_x), f32_Min(own.m_Min.m_y, box.m_Min.m_y),
                  f32_Min(own.m_Min.m_z, box.m_Min.m_z));
    own.m_Max.set(f32_Max(own.m_Max.m_x, box.m_Max.m_x), f32_Max(own.m_Max.m_y, box.m_Max.m_y),
                  f32_Max(own.m_Max.m_z, box.m_Max.m_z));
    m_absoluteAABB.m_Min.set(own.m_Min.m_x, own.m_Min.m_y);
    m_absoluteAABB.m_Max.set(own.m_Max.m_x, own.m_Max.m_y);
    checkRelocate();
}

// The factor is relative to the present size, not an absolute scale. Edges move around the
// object's position rather than the middle of the box: with the position at 10, edges 8 and 14 and
// a factor of 1.5, the new edges are 7 and 16. The depth factor is 1, so thickness stays.
void Pickable::scaleBV(const Vec2d& scaleFactor)
{
    if (scaleFactor.m_x == 1.0f && scaleFactor.m_y == 1.0f)
        return;
    const Vec2d center2d = get2DPos();
    m_absoluteAABB.m_Min = (m_absoluteAABB.m_Min - center2d) * scaleFactor + center2d;
    m_absoluteAABB.m_Max = (m_absoluteAABB.m_Max - center2d) * scaleFactor + center2d;
    const Vec3d center = getPos();
    const Vec3d factor(scaleFactor.m_x, scaleFactor.m_y, 1.0f);
    m_absoluteAABB3D.m_Min = (m_absoluteAABB3D.m_Min - center) * factor + center;
    m_absoluteAABB3D.m_Max = (m_absoluteAABB3D.m_Max - center) * factor + center;
    checkRelocate();
}

// ---- names

void Pickable::setUserFriendly(const String8& name)
{
    // An object with a scene leaves the name cache while it still carries the old name, and enters
    // again once the new one is set. Renaming between those two calls keeps the entry and the name
    // in step.
    WorldManager* manager = m_scene ? PickableImpl::worldManager() : nullptr;
    if (manager)
        manager->unregisterPickableFromCache(this);
    if (&name != &m_userFriendly)
        m_userFriendly = name;
    if (manager)
        manager->registerPickableWithCache(this);
}

void Pickable::generateUniqueName(const Scene* context, const String8& prefix, const vector<String8>* reservedList)
{
    const String8 base = prefix.isEmpty() ? m_userFriendly : prefix;
    setUserFriendly(getUniqueName(context, base, reservedList));
}

// Tries the prefix as given, then the part before '@' with a rising number. If "crate@2" is taken,
// the next tries are "crate@1", "crate@2" and "crate@3", so a lower free number may be returned. A
// null context or list is simply not checked; with neither, the prefix comes back unchanged.
String8 Pickable::getUniqueName(const Scene* context, const String8& prefix, const vector<String8>* reservedList)
{
    const s32 at = prefix.find('@');
    const String8 stem = at >= 0 ? prefix.substr(0, static_cast<u32>(at)) : prefix;
    String8 candidate = prefix;
    for (s32 n = 0;;)
    {
        bool taken = context && context->getPickableFromUserFriendly(candidate) != nullptr;
        if (!taken && reservedList)
            for (const String8& reserved : *reservedList)
                if (reserved == candidate)
                {
                    taken = true;
                    break;
                }
        if (!taken)
            return candidate;
        ++n;
        candidate.setTextFormat("%s@%i", stem.cStr(), n);
    }
}

// ---- template and resources

void Pickable::acquireTemplate()
{
    if (m_templatePickable || m_templateAcquired || m_templatePath.isEmpty())
        return;
    requestTemplateType();
    // Set whether or not the request produced a template, so it is not repeated until
    // releaseTemplate clears the flag.
    m_templateAcquired = 1;
    if (m_userFriendly.isEmpty())
    {
        // An object without a name takes the file name of its instance data, or of its template
        // when it has none.
        const Path& source = m_instanceDataFile.isEmpty() ? m_templatePath : m_instanceDataFile;
        generateUniqueName(m_scene, source.getBasenameWithoutExtension(), nullptr);
    }
}

// The pointer and flag are cleared even when the database is already gone, so a later
// acquireTemplate can start afresh.
void Pickable::releaseTemplate()
{
    if (!m_templateAcquired)
        return;
    if (m_templatePickable)
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_templatePickable->getFile(), m_reference);
    m_templatePickable = nullptr;
    m_templateAcquired = 0;
}

ResourceID Pickable::addResource(ResourceType type, const Path& path)
{
    const ResourceID id = m_resourceContainer.addResourceFromURI(type, URI(path));
    // A ready object that gains a resource not yet in memory is no longer ready, so the unloaded
    // hook runs now. A later updatePhysicalReady raises the loaded hook once the container reports
    // itself complete.
    if (m_isResourceLoaded && !(id.isValid() && id.getResource()->isPhysicallyLoaded()))
    {
        m_isResourceLoaded = 0;
        onResourceUnloaded();
    }
    return id;
}

void Pickable::removeResource(const ResourceID& id)
{
    m_resourceContainer.removeResource(id);
}

void Pickable::removeResourceContainer(ResourceContainer* container)
{
    if (container)
        m_resourceContainer.removeChild(container);
}

void Pickable::loadResources()
{
    if (m_isResourceLoadRequested)
        return;
    m_isResourceLoadRequested = 1;
    m_resourceContainer.loadResources();
    // Checks readiness straight away, so resources that are already in memory trigger
    // onResourceLoaded within this call.
    updatePhysicalReady();
}

void Pickable::unloadResources()
{
    if (!m_isResourceLoadRequested)
        return;
    // The flags drop before the hook, so a hook that asks sees the object as unloaded. The hook
    // runs even if loading had not finished, so overrides must cope with never having seen
    // onResourceLoaded.
    m_resourceContainer.unloadResources();
    m_isResourceLoaded = 0;
    m_isResourceLoadRequested = 0;
    onResourceUnloaded();
}

// The hooks run only when the state changes, so this can be polled repeatedly. The member is
// updated before the hook and read again for the return value, so a change made inside the hook
// shows in the result.
int Pickable::updatePhysicalReady()
{
    m_resourceContainer.updateLoaded();
    const u32 loaded = m_resourceContainer.isLoaded() ? 1 : 0;
    if (loaded != m_isResourceLoaded)
    {
        m_isResourceLoaded = loaded;
        if (loaded)
            onResourceLoaded();
        else
            onResourceUnloaded();
    }
    return m_isResourceLoaded;
}

// ---- world update

void Pickable::setScene(Scene* scene)
{
    m_scene = scene;
    if (m_worldUpdateElement)
    {
        const World* world = PickableImpl::worldOf(scene);
        // Without a world nothing can forbid updates, so they are allowed.
        m_worldUpdateElement->m_allowUpdate = world ? (world->getAllowUpdate() ? 1 : 0) : 1;
    }
}

void Pickable::setUpdateGroup(WorldUpdate::UpdateGroup group)
{
    if (m_worldUpdateElement)
        m_worldUpdateElement->m_updateGroup = group;
}

// WorldUpdateLayer_None means no choice and leaves the present layer alone. Without an update
// element the call has no effect.
void Pickable::setUpdateLayer(WorldUpdateLayer layer)
{
    if (m_worldUpdateElement && layer != WorldUpdateLayer_None)
        m_worldUpdateElement->m_updateLayer = static_cast<u32>(layer);
}

// Changes how the stored position and scale are read but does not convert them: a stored x of 30
// reads as 30 before and 19 after turning 2D on. It should therefore be set before the transform
// is.
void Pickable::setIs2D(int is2D)
{
    m_is2D = is2D ? 1 : 0;
    if (m_worldUpdateElement)
        m_worldUpdateElement->m_is2d = m_is2D;
}

// ---- life cycle

void Pickable::onCreate()
{
    if (ResourceManager* manager = ResourceManager::getptr())
        manager->registerResourceContainer(&m_resourceContainer, "");
    if (WorldManager* manager = PickableImpl::worldManager())
        manager->requestUpdateElement(this);
    PickableImpl::setEmpty(m_absoluteAABB, m_absoluteAABB3D);
}

void Pickable::onLoaded(HotReloadType hotReload)
{
    if (m_isLoadedDone)
        return;
    // Flips are held apart from the scale.
    m_initialScale = m_initialScale.abs();
    // A data reload keeps the current transform, so an object that has moved does not jump back to
    // its start.
    if (hotReload != HotReloadType_DataChanged)
        quickSetTransformationToInitial();
    // Collapses the box onto the position, so this must follow the transform above; a box taken
    // earlier would sit at the old place.
    setAABB(AABB(get2DPos()));
    if (!m_templateAcquired)
        acquireTemplate();
    if (m_templatePickable && m_worldUpdateElement)
    {
        m_worldUpdateElement->m_isLowUpdate = m_templatePickable->m_lowUpdate ? 1 : 0;
        // Later choices override earlier ones: the template's layer, then the scene config's pause
        // level, then the layer wanted by this object. A value of None at either later step leaves
        // the earlier choice in place.
        WorldUpdateLayer layer = m_templatePickable->m_updateLayer;
        if (const SceneConfig* config = m_scene ? m_scene->m_sceneConfigs.getCurrentSceneConfig() : nullptr)
            if (config->m_pauseLevel != WorldUpdateLayer_None)
                layer = config->m_pauseLevel;
        if (m_wantedWorldUpdateLayer != WorldUpdateLayer_None)
            layer = m_wantedWorldUpdateLayer;
        setUpdateLayer(layer);
    }
    // Binding to the holder requires equal update layers, so it has to come after the layer has
    // been chosen above. An element that already has a parent keeps it.
    if (m_worldUpdateElement && !m_worldUpdateElement->m_bindParent)
    {
        const Pickable* holder = PickableImpl::holderOf(m_scene);
        WorldUpdateElement* holderElement = holder ? holder->m_worldUpdateElement : nullptr;
        if (holderElement && holderElement->m_updateLayer == m_worldUpdateElement->m_updateLayer)
            if (WorldManager* manager = PickableImpl::worldManager())
                manager->getWorldUpdate().bindElement(holderElement, m_worldUpdateElement);
    }
    m_isEnabled = 1;
    m_isLoadedDone = 1;
}

void Pickable::onFinalizeLoad(int /*hotReload*/)
{
    if (m_templatePickable && m_templatePickable->getResourceContainer())
        m_resourceContainer.addChild(m_templatePickable->getResourceContainer());
    if (m_updateDependencyList.size() != 0)
        if (WorldManager* manager = PickableImpl::worldManager())
            manager->registerDependencies(this);
    // Set last with release order, so a thread that sees the flag through an acquiring load also
    // sees the container link and the dependency registration made above.
    m_isFinalizeLoadDone.store(1, std::memory_order_release);
}

void Pickable::onSceneActive()
{
    if (m_sceneIsActive)
        return;
    // The object counts as a single piece if its holder is marked so or inherits it from further
    // up. This is worked out first because registerForUpdate takes it as an argument.
    int singlePiece = 0;
    if (const SubSceneActor* holder = m_scene ? m_scene->getSubSceneActorHolder() : nullptr)
    {
        holder->setViewMaskForPickable(this);
        singlePiece = (holder->m_isSinglePiece || holder->isSinglePieceByHierarchy()) ? 1 : 0;
    }
    if (WorldManager* manager = PickableImpl::worldManager())
    {
        manager->registerForUpdate(this, singlePiece);
        manager->broadcastPickableSceneEnabled(m_scene, this);
    }
    // Raised only after registration and broadcast, so checkRelocate does nothing while they run.
    m_sceneIsActive = 1;
}

void Pickable::onSceneInactive()
{
    if (!m_sceneIsActive)
        return;
    if (WorldManager* manager = PickableImpl::worldManager())
    {
        manager->unregisterForUpdate(this);
        manager->broadcastPickableSceneDisabled(m_scene, this);
    }
    // Cleared last, so listeners reached by the broadcast still find the flag set.
    m_sceneIsActive = 0;
}

void Pickable::onBecomeActive()
{
    m_active = 1;
}

void Pickable::onBecomeInactive()
{
    m_active = 0;
}

void Pickable::requestDestruction()
{
    if (m_destructionRequested)
        return;
    // Raised before the scene is called, so a request that comes back in through
    // unregisterPickable returns at once.
    m_destructionRequested = 1;
    m_isEnabled = 0;
    if (m_scene)
        m_scene->unregisterPickable(this, 1);
}

// First half of teardown: cuts links to resources, dependencies and bound elements while the
// update element still exists. A hot reload keeps the container links and the object's identifier,
// since the same object is loaded again and references to it must still resolve.
void Pickable::onStartDestroy(int hotReload)
{
    unloadResources();
    if (!hotReload)
    {
        m_resourceContainer.removeFromParents();
        m_resourceContainer.removeChildren();
    }
    if (WorldUpdateElement* element = m_worldUpdateElement)
    {
        WorldManager* manager = PickableImpl::worldManager();
        if (manager)
        {
            if (element->m_updateDependencyParentList.size() != 0)
                manager->unregisterDependencies(this);
            if (element->m_bindParent)
                manager->getWorldUpdate().unbindElementFromParent(element);
            if (element->m_bindChildren.size() != 0)
                manager->getWorldUpdate().unbindElementFromChildren(element);
        }
    }
    if (!hotReload && m_reference.isValid())
    {
        if (IdServer* server = IdServer::getptr())
            server->unregisterObject(m_reference);
        // Records that the identifier was given back but leaves m_reference for now, because
        // releaseTemplate, called later from onDestroy, still passes it to the database.
        m_refUnregistered = 1;
    }
    m_isFinalizeLoadDone.store(0, std::memory_order_release);
}

// Second half of teardown, skipped if onLoaded did not complete. A hot reload only empties the
// container and clears the loaded flag; the update element, container registration and template
// stay for the next onLoaded.
void Pickable::onDestroy(int hotReload)
{
    if (!m_isLoadedDone)
        return;
    m_resourceContainer.clear();
    if (!hotReload)
    {
        if (ResourceManager* manager = ResourceManager::getptr())
            manager->unregisterResourceContainer(&m_resourceContainer);
        if (WorldManager* manager = PickableImpl::worldManager())
        {
            // Bonds are cut before releaseUpdateElement, so no parent or child element stays bound
            // to one that has been given back.
            if (WorldUpdateElement* element = m_worldUpdateElement)
            {
                manager->getWorldUpdate().unbindElementFromParent(element);
                manager->getWorldUpdate().unbindElementFromChildren(element);
            }
            manager->releaseUpdateElement(this);
        }
        if (m_templateAcquired)
            releaseTemplate();
    }
    m_isLoadedDone = 0;
}

// Steps back only through the stages this object has reached, each guarded by its own flag, and
// ends in a state from which finalizeReload can load it again. The template goes last and only on
// request.
void Pickable::hotReloadReset(int releaseTemplateToo)
{
    if (m_active)
        onBecomeInactive();
    if (m_isResourceLoadRequested)
        unloadResources();
    if (m_sceneIsActive)
        onSceneInactive();
    if (m_isFinalizeLoadDone)
        onStartDestroy(1);
    if (m_isLoadedDone)
        onDestroy(1);
    if (releaseTemplateToo && m_templateAcquired)
        releaseTemplate();
}

// Repeats the loading stages that hotReloadReset undid, in their normal order. onSceneActive has
// its own guard, so an object still registered with its scene is not registered twice.
void Pickable::finalizeReload(int wasActiveInScene, HotReloadType hotReload)
{
    if (!m_isLoadedDone)
        onLoaded(hotReload);
    if (!m_isFinalizeLoadDone)
        onFinalizeLoad(1);
    if (m_scene && m_scene->isActive())
        onSceneActive();
    // This has to come last: onLoaded sets m_isEnabled to 1, which would overwrite the state
    // remembered from before a data reload.
    if (hotReload == HotReloadType_DataChanged)
        m_isEnabled = wasActiveInScene ? 1 : 0;
}

} // namespace QAN
