/*
 * Keeps a parent's list of bound children and drives their transforms from its own. A bind is
 * first turned into a frame, the current one by getParentFrame or the initial one by
 * getInitialTransform, and BindMath then carries offsets through it. addChild and detach change
 * the list, the runtime parent and the update binds together, while the scene calls touch only the
 * update binds, except for an actor bound to itself. After addChild has placed a child, update
 * places it again on each call.
 */
#include "engine/actors/BindHandler.h"

#include "core/math/Mathf32.h"
#include "core/math/transform.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/BindMath.h"
#include "engine/actors/ProceduralBone.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cstring>

namespace QAN
{

namespace BindHandlerImpl
{
// Binds nest a few levels at most; a chain deeper than this fails instead of
// recursing on.
constexpr u32 kMaxBindDepth = 16;
// Counted per thread and shared by getInitialTransform and updateWorldCoordinates, so nesting
// through either adds to the same limit.
thread_local u32 t_depth = 0;

// Raises the depth for the lifetime of a scope, so every return path lowers it again. A copy would
// lower the counter without having raised it, hence no copying. The 16th nested guard still
// passes; the 17th is too deep.
struct DepthGuard
{
    DepthGuard() { ++t_depth; }
    ~DepthGuard() { --t_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool tooDeep() const { return t_depth > kMaxBindDepth; }
};

// Null when the handle no longer resolves or the object is not an Actor, so callers test the
// result.
Actor* actorOf(ObjectRef ref)
{
    return DynamicCast<Actor>(static_cast<IRTTIObject*>(ref.getObject()));
}

WorldUpdate* worldUpdate()
{
    WorldManager* manager = WorldManager::getptr();
    return manager ? &manager->getWorldUpdate() : nullptr;
}

bool bothSceneActive(const Actor* a, const Actor* b)
{
    return a && b && a->isSceneActive() && b->isSceneActive();
}

// The bone a bone bind follows, when the parent's animation has it now.
const AnimBoneDyn* usableBone(const Actor* parent, const Bind* bind)
{
    const AnimLightComponent* anim = parent->GetComponent<AnimLightComponent>();
    // A bone is read only from a loaded animation with at least one current sub-animation; a
    // negative index means the name was not found.
    if (!anim || !anim->isLoaded() || anim->m_currentFrameSubAnims.empty())
        return nullptr;
    const s32 index = anim->getBoneIndex(StringID(bind->m_typeData));
    return index < 0 ? nullptr : anim->getBone(u32(index));
}

void grow(AABB3d& box, const AABB3d& by)
{
    box.m_Min = Vec3d(f32_Min(box.m_Min.m_x, by.m_Min.m_x), f32_Min(box.m_Min.m_y, by.m_Min.m_y),
                      f32_Min(box.m_Min.m_z, by.m_Min.m_z));
    box.m_Max = Vec3d(f32_Max(box.m_Max.m_x, by.m_Max.m_x), f32_Max(box.m_Max.m_y, by.m_Max.m_y),
                      f32_Max(box.m_Max.m_z, by.m_Max.m_z));
}
// Whether following the parents from `actor` comes back to it: an actor bound
// to itself, or actors bound to each other, have no initial frame.
bool inBindCycle(const Actor* actor)
{
    const Actor* step = actor;
    for (u32 i = 0; i < kMaxBindDepth; ++i)
    {
        const Bind* bind = step->getParentBind();
        step = bind ? actorOf(bind->m_runtimeParent) : nullptr;
        if (!step)
            return false;
        if (step == actor)
            return true;
    }
    // Sixteen parents without an end count as a cycle too. This catches a loop further up that
    // does not contain the actor itself, where the walk would otherwise never stop.
    return true;
}
} // namespace BindHandlerImpl

// Copies the parent's current values, then adds what the bind's type needs. On false the frame may
// already be partly filled, so it is used only on true.
bool BindHandler::getParentFrame(const Actor* parent, const Bind* bind, BindParentFrame& frame)
{
    if (!parent || !bind)
        return false;
    frame.m_type = bind->m_type;
    frame.m_pos = parent->getPos();
    frame.m_angle = parent->getAngle();
    frame.m_scale = parent->getScale();
    frame.m_is2D = parent->getIs2D();
    frame.m_flip = bind->m_useParentFlip && parent->getIsFlipped();
    switch (bind->m_type)
    {
    case Bind::Root:
        return true;
    case Bind::BoneName:
    {
        const AnimBoneDyn* bone = BindHandlerImpl::usableBone(parent, bind);
        if (!bone)
            return false;
        frame.m_bonePos = bone->m_Pos;
        frame.m_boneAngle = BindMath::angleOf(bone->m_XAxe);
        return true;
    }
    case Bind::ProceduralBoneName:
    {
        const ProceduralBone* bone = ProceduralBone::getBone(parent, StringID(bind->m_typeData));
        if (!bone)
            return false;
        frame.m_boneTransform = bone->m_transform;
        return true;
    }
    }
    return false;
}

// Builds the frame that initial offsets are measured in. A root bind uses the parent's initial
// values, but a bone bind uses the bone's current pose, so its result depends on when it is
// called. The scale is set to (1, 1) up front and stays so for a procedural bone and on failure;
// out is untouched on failure.
bool getInitialTransform(const Actor* parent, const Bind* bind, Transform3d& out, Vec2d& scale)
{
    scale = Vec2d(1.f, 1.f);
    const BindHandlerImpl::DepthGuard depth;
    if (!parent || !bind || depth.tooDeep() || BindHandlerImpl::inBindCycle(parent))
        return false;
    BindInitialFrame frame;
    switch (bind->m_type)
    {
    case Bind::Root:
        frame = BindMath::makeInitialFrame(parent->getBoundWorldInitialPos(0), parent->getBoundWorldInitialAngle(0),
                                           bind->m_useParentFlip && parent->getWorldInitialFlip(),
                                           parent->getWorldInitialScale());
        break;
    case Bind::BoneName:
    {
        BindParentFrame current;
        if (!BindHandler::getParentFrame(parent, bind, current))
            return false;
        // The bone point's depth counts the parent's depth twice.
        const Vec3d point(current.m_pos.m_x + current.m_bonePos.m_x, current.m_pos.m_y + current.m_bonePos.m_y,
                          current.m_pos.m_z + current.m_pos.m_z);
        frame = BindMath::makeInitialFrame(point, current.m_angle + current.m_boneAngle, parent->getIsFlipped() != 0,
                                           current.m_scale);
        break;
    }
    case Bind::ProceduralBoneName:
    {
        const ProceduralBone* bone = ProceduralBone::getBone(parent, StringID(bind->m_typeData));
        if (!bone)
            return false;
        out = bone->m_transform;
        return true;
    }
    default:
        return false;
    }
    out = frame.m_transform;
    scale = frame.m_scale;
    return true;
}

// Follows the runtime parent, so it gives 1 until addChild has set that handle. Root and
// procedural bone binds prefer the animation's alpha to the graphic component's; a bone bind takes
// the bone's alpha alone.
f32 getParentAlpha(const Bind* bind)
{
    const Actor* parent = bind ? BindHandlerImpl::actorOf(bind->m_runtimeParent) : nullptr;
    if (!parent)
        return 1.f;
    switch (bind->m_type)
    {
    case Bind::Root:
    case Bind::ProceduralBoneName:
        if (const AnimLightComponent* anim = parent->GetComponent<AnimLightComponent>())
            return anim->m_alpha;
        if (const GraphicComponent* graphic = parent->GetComponent<GraphicComponent>())
            return graphic->m_alpha;
        return 1.f;
    case Bind::BoneName:
    {
        const AnimBoneDyn* bone = BindHandlerImpl::usableBone(parent, bind);
        return bone ? bone->m_Alpha : 1.f;
    }
    }
    return 1.f;
}

// The child must already have its bind. The runtime parent is set before the child is placed,
// since getParentAlpha reads that handle during placement.
void BindHandler::addChild(Actor* child, s32 recursive)
{
    if (!m_owner || !child || !child->getParentBind())
        return;
    Bind* bind = child->getParentBind();
    m_children.push_back(child->getRef());
    bind->m_runtimeParent = m_owner->getRef();
    if (BindHandlerImpl::bothSceneActive(m_owner, child))
        if (WorldUpdate* update = BindHandlerImpl::worldUpdate())
            update->bindElement(m_owner->getWorldUpdateElement(), child->getWorldUpdateElement());
    updateWorldCoordinates(child, bind, recursive);
    computeInitialTransform(child);
    if (bind->m_type == Bind::BoneName && bind->m_typeData != StringID::InvalidId)
    {
        // The bone must be evaluated every frame, visible or not.
        if (AnimLightComponent* anim = m_owner->GetComponent<AnimLightComponent>())
        {
            anim->m_forceSynchro = 1;
            anim->m_disableVisiblePrediction = 1;
        }
    }
}

// The index must be the child's slot in m_children. The child keeps its Bind object; only the
// links to this owner go.
void BindHandler::detach(Actor* child, u32 index)
{
    m_children.removeAtUnordered(index);
    if (Bind* bind = child->getParentBind())
        if (bind->m_runtimeParent == m_owner->getRef())
            bind->m_runtimeParent = ObjectRef();
    if (BindHandlerImpl::bothSceneActive(m_owner, child))
        if (WorldUpdate* update = BindHandlerImpl::worldUpdate())
            update->unbindElement(m_owner->getWorldUpdateElement(), child->getWorldUpdateElement());
}

void BindHandler::removeChild(Actor* child)
{
    if (!m_owner || !child)
        return;
    const s32 index = m_children.find(child->getRef());
    if (index >= 0)
        detach(child, u32(index));
}

Actor* BindHandler::getChildByUserFriendly(const char* name) const
{
    const size_t length = std::strlen(name);
    for (ObjectRef ref : m_children)
    {
        Actor* child = BindHandlerImpl::actorOf(ref);
        if (!child)
            continue;
        const String8& childName = child->getUserFriendly();
        // Lengths are compared first, so memcmp stays within both strings and "arm" does not match
        // "armor".
        if (childName.getLen() == length && std::memcmp(childName.cStr(), name, length) == 0)
            return child;
    }
    return nullptr;
}

void BindHandler::onSceneActive()
{
    if (!m_owner)
        return;
    WorldUpdate* update = BindHandlerImpl::worldUpdate();
    for (u32 i = 0; i < m_children.size();)
    {
        Actor* child = BindHandlerImpl::actorOf(m_children[i]);
        if (child == m_owner)
        {
            // An actor bound to itself: the slot takes another child, which
            // is visited next.
            detach(child, i);
            // Comes after detach, which still reads the child's bind to clear its runtime parent.
            m_owner->setParentBind(nullptr, 0);
            continue;
        }
        // Skips elements already under the owner, which addChild or Bind::onSceneActive may have
        // bound.
        if (child && update && child->getWorldUpdateElement() &&
            child->getWorldUpdateElement()->m_bindParent != m_owner->getWorldUpdateElement())
            update->bindElement(m_owner->getWorldUpdateElement(), child->getWorldUpdateElement());
        ++i;
    }
}

// The list and the runtime parents stay, so onSceneActive can bind the same children again. An
// element that hangs under some other parent is left there.
void BindHandler::onSceneInactive()
{
    WorldUpdate* update = BindHandlerImpl::worldUpdate();
    if (!m_owner || !update || !m_owner->getWorldUpdateElement())
        return;
    for (ObjectRef ref : m_children)
    {
        Actor* child = BindHandlerImpl::actorOf(ref);
        if (child && child->getWorldUpdateElement() &&
            child->getWorldUpdateElement()->m_bindParent == m_owner->getWorldUpdateElement())
            update->unbindElement(m_owner->getWorldUpdateElement(), child->getWorldUpdateElement());
    }
}

void BindHandler::update(f32 /*dt*/)
{
    if (!m_owner)
        return;
    AABB3d box = m_owner->getAABB3d();
    // The starting count bounds the walk, so a child appended on the way waits for the next call;
    // the second test covers a list that has shrunk.
    const u32 count = m_children.size();
    for (u32 i = 0; i < count && i < m_children.size(); ++i)
    {
        Actor* child = BindHandlerImpl::actorOf(m_children[i]);
        Bind* bind = child ? child->getParentBind() : nullptr;
        if (!bind || bind->m_runtimeDisabled)
            continue;
        updateWorldCoordinates(child, bind, 0);
        BindHandlerImpl::grow(box, child->getAABB3d());
    }
    m_owner->setAABB3d(box);
}

// Resolves the children into a separate list first, because each removeChild reorders m_children.
// Emptying the list alone would leave runtime parents and update binds behind.
void BindHandler::clear()
{
    vector<Actor*> children;
    for (ObjectRef ref : m_children)
        if (Actor* child = BindHandlerImpl::actorOf(ref))
            children.push_back(child);
    for (Actor* child : children)
        removeChild(child);
    m_children.clear();
}

void BindHandler::requestChildrenDestruction()
{
    // A copy: a destroyed child may leave the list at once.
    const vector<ObjectRef> children = m_children;
    for (ObjectRef ref : children)
    {
        Actor* child = BindHandlerImpl::actorOf(ref);
        const Bind* bind = child ? child->getParentBind() : nullptr;
        if (bind && !bind->m_runtimeDisabled && bind->m_removeWithParent)
            child->requestDestruction();
    }
}

void BindHandler::replaceReinitDataByCurrent()
{
    const vector<ObjectRef> children = m_children;
    for (ObjectRef ref : children)
        if (Actor* child = BindHandlerImpl::actorOf(ref))
            child->replaceReinitDataByCurrent();
}

bool BindHandler::getTransform(const Bind* bind, Vec3d& pos, f32& angle) const
{
    pos = Vec3d(0.f, 0.f, 0.f);
    angle = 0.f;
    BindParentFrame frame;
    return getParentFrame(m_owner, bind, frame) && BindMath::getTransform(frame, pos, angle);
}

bool BindHandler::computeWorldCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                          f32& outAngle) const
{
    BindParentFrame frame;
    return getParentFrame(m_owner, bind, frame) && BindMath::computeWorld(frame, inPos, inAngle, outPos, outAngle);
}

bool BindHandler::computeLocalCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                          f32& outAngle) const
{
    BindParentFrame frame;
    return getParentFrame(m_owner, bind, frame) && BindMath::computeLocal(frame, inPos, inAngle, outPos, outAngle);
}

// The scale must travel with the transform, because the columns of a root or bone frame do not
// contain it.
bool BindHandler::computeWorldInitialCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                                 f32& outAngle) const
{
    BindInitialFrame frame;
    if (!getInitialTransform(m_owner, bind, frame.m_transform, frame.m_scale))
        return false;
    BindMath::computeWorldInitial(frame, inPos, inAngle, outPos, outAngle);
    return true;
}

bool BindHandler::computeLocalInitialCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                                 f32& outAngle) const
{
    BindInitialFrame frame;
    if (!getInitialTransform(m_owner, bind, frame.m_transform, frame.m_scale))
        return false;
    BindMath::computeLocalInitial(frame, inPos, inAngle, outPos, outAngle);
    return true;
}

void BindHandler::computeInitialTransform(Actor* child) const
{
    const Bind* bind = child ? child->getParentBind() : nullptr;
    BindInitialFrame frame;
    if (!bind || !getInitialTransform(m_owner, bind, frame.m_transform, frame.m_scale))
        return;
    // With PropInherit_UseChild the child's own initial scale stays; the other two modes copy the
    // owner's, and m_localScale is not applied here.
    if (bind->m_scalePropInherit == Bind::PropInherit_UseParent || bind->m_scalePropInherit == Bind::PropInherit_Combine)
        child->setWorldInitialScale(m_owner->getWorldInitialScale(), 0, nullptr);
    if (bind->m_useParentFlip)
        child->setWorldInitialFlip(m_owner->getWorldInitialFlip(), 0, nullptr);
    child->setWorldInitialRot(BindMath::initialWorldAngle(frame.m_transform, bind->m_initialAngleOffset.ToRadians()), 0,
                              nullptr);
    child->setBoundWorldInitialPos(BindMath::initialChildPos(frame, bind->m_initialPositionOffset), 0);
}

// Places the child before its own children, because their frames are built from the values written
// here. When the frame cannot be built the child keeps its transform, yet a recursive call still
// goes on to its children.
void BindHandler::updateWorldCoordinates(Actor* child, Bind* bind, s32 recursive) const
{
    if (!child || !bind)
        return;
    Vec3d wp;
    f32 wa = 0.f;
    if (computeWorldCoordinates(bind, bind->m_positionOffset, bind->m_angleOffset.ToRadians(), wp, wa))
    {
        if (bind->m_useParentFlip)
            child->setIsFlipped(m_owner->getIsFlipped());
        // An owner scale of (2, 2) with m_localScale (0.5, 1) gives (2, 2) for UseParent and (1,
        // 2) for Combine; UseChild leaves the child's scale alone.
        if (bind->m_scalePropInherit == Bind::PropInherit_UseParent)
            child->setScale(m_owner->getScale());
        else if (bind->m_scalePropInherit == Bind::PropInherit_Combine)
            child->setScale(m_owner->getScale() * bind->m_localScale);
        if (bind->m_useParentAlpha)
        {
            EventShow show(getParentAlpha(bind));
            child->broadcastEvent(&show);
        }
        child->setAngle(wa);
        child->setPos(wp);
    }
    const BindHandlerImpl::DepthGuard depth;
    // The guard is taken after this child is placed, so a child at the limit still moves and only
    // its descendants are skipped.
    if (!recursive || depth.tooDeep())
        return;
    const BindHandler& grandChildren = child->getChildrenBindHandler();
    // A copy, since placing a grandchild calls setters and may send an event, either of which
    // could change the list.
    const vector<ObjectRef> refs = grandChildren.getChildren();
    for (ObjectRef ref : refs)
        if (Actor* g = BindHandlerImpl::actorOf(ref))
            grandChildren.updateWorldCoordinates(g, g->getParentBind(), recursive);
}

} // namespace QAN
