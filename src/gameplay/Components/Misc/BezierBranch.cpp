/*
 * Runs one branch of a tree of Bezier curves, whose nodes shape a chain of cubic edges that
 * carries components and further sub-branches. Loading builds two curves: one from the nodes under
 * an identity transform, kept as the reference for scale, and a live one under the branch's
 * transform. Each update moves the nodes if the branch is dirty, runs the components, rebuilds the
 * live curve and then places the sub-branches on it, so movement passes from parent to child
 * within one update. Loading has to succeed before updates do anything, and link targets are
 * attached when the scene becomes active.
 */
#include "gameplay/Components/Misc/BezierBranch.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"
#include "gameplay/Components/Misc/BezierSubBranch.h"
#include "gameplay/Components/Misc/BezierTree_Template.h"

#include <algorithm>

namespace QAN
{

namespace BezierBranchImpl
{
// Link tags a designer puts on the main branch's children.
constexpr StringID kTagNode(0x296FCF95u);
constexpr StringID kTagAngleOffset(0x40A73E64u);
constexpr f32 kDegToRad = 0.017453292f;
constexpr u32 kEventTriggerCRC = 0x500D33CEu;
} // namespace BezierBranchImpl

BezierBranch::~BezierBranch()
{
    // Comes first so that the actor does not keep a pointer to a dead listener. The branch owns
    // its components and sub-branches through raw pointers and deletes them here.
    unregisterTrigger();
    for (BezierBranchComponent*& c : m_components)
    {
        deleteCategory(c);
        c = nullptr;
    }
    for (BezierSubBranch*& sub : m_subBranches)
    {
        deleteCategory(sub);
        sub = nullptr;
    }
}

QAN_IMPLEMENT_SERIALIZE(BezierBranch)

void BezierBranch::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_nodes);
    QAN_SERIALIZE_CONTAINER(m_subBranches);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_components, BezierBranchComponent::getFactory());
    QAN_SERIALIZE_MEMBER(m_autoStartTweening);
}

void BezierBranch::setOwnerActor(Actor* actor, int isMainBranch)
{
    m_actor = actor;
    m_isMainBranch = isMainBranch != 0;
}

void BezierBranch::setTransform(const Transform3d& transform)
{
    // Sub-branches are placed again on every parent update, so an unchanged frame must not mark
    // them dirty.
    if (m_transform != transform)
    {
        m_transform = transform;
        m_isDirty = true;
    }
}

void BezierBranch::fillCurve(BezierCurve4<Vec3d>& curve) const
{
    const u32 n = m_nodes.size();
    // The zero test comes first because n - 1 would wrap around on an unsigned zero. A curve of
    // the wrong size is left as it was, so callers resize it beforehand.
    if (n == 0 || curve.m_edges.size() != n - 1)
        return;
    for (u32 i = 0; i + 1 < n; ++i)
    {
        // A node's tangent is added on the way out and subtracted on the way in, so neighbouring
        // edges meet without a kink. Nodes at x = 0 and x = 3, both with tangent 1, give control
        // points at 0, 1, 2 and 3.
        Bezier4<Vec3d>& b = curve.m_edges[i].m_bezier;
        b.m_p0 = m_nodes[i].m_pos;
        b.m_p1 = m_nodes[i].m_pos + m_nodes[i].m_tangent;
        b.m_p2 = m_nodes[i + 1].m_pos - m_nodes[i + 1].m_tangent;
        b.m_p3 = m_nodes[i + 1].m_pos;
    }
}

void BezierBranch::updateCurve()
{
    fillCurve(m_curve);
    m_curve.buildEdges(m_template ? m_template->m_sampleCount : 10);
    // The cursor is a fraction of the live curve's length: 0.5 on a curve of length 8 gives 4.
    // This has to follow buildEdges, since the length depends on the edges just filled in.
    m_currentLength = m_lengthCursor * m_curve.getTotalLength();
}

void BezierBranch::onLoaded()
{
    // Stays false until the end of a successful load. After the early return below, update leaves
    // this branch and the sub-branches under it alone.
    m_loaded = false;
    const u32 n = m_nodes.size();
    if (n == 0 || !m_template)
    {
        // Both curves would need one edge fewer than there are nodes.
        QAN_LOG_ERROR("Bezier branch of actor '%s' has %s: the branch stays empty",
                      m_actor ? m_actor->getUserFriendly().cStr() : "", n == 0 ? "no nodes" : "no tree data");
        m_curve.m_edges.free();
        m_initialCurve.m_edges.free();
        m_currentLength = 0.0f;
        return;
    }

    Transform3d T = Transform3d::Identity();
    for (BezierNode& node : m_nodes)
    {
        node.m_branch = this;
        node.initTransform(T);
        // The call stands on the left of the || on purpose: the other way round, nodes after the
        // first tweening one would not be initialised.
        m_hasTweening = node.initTween(m_template->m_tweenInterpreter) || m_hasTweening;
    }
    m_initialCurve.m_edges.resize(n - 1);
    fillCurve(m_initialCurve);
    m_initialCurve.buildEdges(m_template->m_sampleCount);

    // Second pass, now under the real transform. The resize must precede updateCurve, because
    // fillCurve ignores a curve whose edge count does not match.
    m_curve.m_edges.resize(n - 1);
    T = m_transform;
    for (BezierNode& node : m_nodes)
        node.initTransform(T);
    updateCurve();

    const f32 sign = m_actor && m_actor->getIsFlipped() ? -1.0f : 1.0f;
    for (BezierSubBranch* sub : m_subBranches)
    {
        if (!sub)
            continue;
        // The sub-branch is placed on the live curve built above and given its actor and template
        // before its own onLoaded, which reads the transform and gives up without a template.
        placeSubBranch(*sub, sign);
        sub->m_branch.setOwnerActor(m_actor, 0);
        sub->m_branch.m_template = m_template;
        sub->m_branch.onLoaded();
    }

    synchroniseComponents();
    for (BezierBranchComponent* c : m_components)
        c->onLoaded();

    if (m_hasTweening)
    {
        if (!m_autoStartTweening)
        {
            m_tweeningStarted = false;
            // The flag prevents a second registration if the branch is loaded again. Sub-branches
            // run this same code, so each tweening one listens for itself.
            if (m_actor && !m_listensToTriggers)
            {
                m_actor->registerEvent(BezierBranchImpl::kEventTriggerCRC, this);
                m_listensToTriggers = true;
            }
        }
        else
        {
            m_isAlwaysDirty = true;
        }
    }
    m_linkComponent = m_actor ? m_actor->GetComponent<LinkComponent>() : nullptr;
    // The input name is set only on the main branch, as updateInput sends nothing without a valid
    // name.
    if (m_isMainBranch)
        m_lengthCursorInput = m_template->m_lengthCursorInput;
    m_isDirty = false;
    m_loaded = true;
}

void BezierBranch::synchroniseComponents()
{
    // Instance data may carry per-branch data for a component: it is kept
    // when the template lists its class, the others go, the missing ones are
    // made.
    vector<BezierBranchComponent*> aside;
    // Emptying the member first lets the list be rebuilt in the template's order.
    aside.swap(m_components);
    for (BezierBranchComponent_Template* t : m_template->m_branchComponents)
    {
        if (!t)
            continue;
        BezierBranchComponent* c = nullptr;
        for (u32 i = 0; i < aside.size(); ++i)
        {
            if (aside[i] && aside[i]->GetObjectClassCRC() == t->getComponentClassCRC())
            {
                c = aside[i];
                // Taking the instance out of the list means it serves one template entry only; a
                // second entry of the same class takes the next match or gets a new instance.
                aside.removeAt(i);
                break;
            }
        }
        if (!c)
            c = t->createInstance();
        // Null instances are not stored, so the loops over m_components can call through the
        // pointers without a check.
        if (!c)
            continue;
        c->m_template = t;
        c->m_branch = this;
        m_components.push_back(c);
    }
    for (BezierBranchComponent*& c : aside)
        deleteCategory(c);
}

void BezierBranch::placeSubBranch(BezierSubBranch& sub, f32 sign) const
{
    Vec3d pos;
    Vec2d dir;
    // The sign moves the sub-branch to the other side of the parent when the actor is flipped.
    getPosDirExtruded(sub.m_distance, sub.m_offset * sign, pos, dir);
    Transform3d frame;
    frame.m_rot.m_col1 = dir;
    // Its y axis on the left of the parent's direction, on the right when
    // the actor is flipped: a flipped tree is the mirror image.
    frame.m_rot.m_col2 = sign < 0.0f ? Vec2d(dir.m_y, -dir.m_x) : Vec2d(-dir.m_y, dir.m_x);
    frame.m_pos.set(pos.m_x, pos.m_y);
    frame.m_z = pos.m_z;
    sub.m_branch.setTransform(frame);
}

f32 BezierBranch::getScale(f32 dist) const
{
    const u32 n = m_nodes.size();
    if (n == 0)
        return 1.0f;
    if (!m_initialCurve.hasEdges() || n < 2)
        return m_nodes[0].m_scale;
    const f32 total = m_initialCurve.getTotalLength();
    // Scale is read backwards from the growing tip, so a half-grown branch already has its final
    // tip scale. With a reference length of 10 and a current length of 4, distance 4 reads the
    // scale at 10 and distance 0 the scale at 6.
    const f32 x = std::clamp(total - (m_currentLength - dist), 0.0f, total);
    // The cap keeps i + 1 a valid node. The test for fewer than two nodes above keeps n - 2 from
    // wrapping.
    const u32 i = std::min(m_initialCurve.getEdgeIndexAtDistance(x), n - 2);
    const f32 t = m_initialCurve.getTAtDistance(i, x);
    return m_nodes[i].m_scale + (m_nodes[i + 1].m_scale - m_nodes[i].m_scale) * t;
}

void BezierBranch::getPosDirExtruded(f32 dist, f32 offset, Vec3d& pos, Vec2d& dir) const
{
    const f32 k = getScale(dist);
    if (m_curve.hasEdges())
    {
        Vec3d tan;
        m_curve.getPosTanAtDistance(dist, pos, tan);
        dir.set(tan.m_x, tan.m_y);
        dir.normalize();
    }
    else
    {
        // No curve to follow: the first node, along the branch's frame.
        pos = m_nodes.empty() ? m_transform.getPos() : m_nodes[0].m_pos;
        dir = m_transform.m_rot.m_col1;
        dir.normalize();
    }
    // The sideways offset grows with the branch's scale: an offset of 0.5 where the scale is 2
    // moves the point by 1.
    const Vec2d side = dir.getPerpendicular() * (offset * k);
    pos += Vec3d(side.m_x, side.m_y, 0.0f);
}

void BezierBranch::update(f32 dt)
{
    if (!m_loaded)
        return;
    m_isDirty = m_isDirty || m_isAlwaysDirty;
    if (m_isDirty)
    {
        // The nodes are given a copy, so m_transform stays the branch's own placement.
        Transform3d T = m_transform;
        for (BezierNode& node : m_nodes)
            node.update(T, dt, m_tweeningStarted ? 1 : 0);
    }
    // Components run after the nodes have moved but before the curve is rebuilt: they still see
    // the previous curve, and anything they change on the nodes of a dirty branch goes into the
    // new one.
    for (BezierBranchComponent* c : m_components)
        c->update(dt);
    if (m_isDirty)
        updateCurve();
    const f32 sign = m_actor && m_actor->getIsFlipped() ? -1.0f : 1.0f;
    for (BezierSubBranch* sub : m_subBranches)
    {
        if (!sub)
            continue;
        // Handed down before the child updates and before flush clears the parent's flag, so a
        // moving parent makes the whole subtree rebuild.
        sub->m_branch.m_isDirty = sub->m_branch.m_isDirty || m_isDirty;
        placeSubBranch(*sub, sign);
        sub->m_branch.update(dt);
    }
    if (m_lengthCursor != m_prevLengthCursor)
        updateInput();
    // Comes last because the sub-branches read the dirty flag and the cursor check needs the
    // previous value.
    flush();
}

void BezierBranch::flush()
{
    m_isDirty = false;
    m_prevLengthCursor = m_lengthCursor;
}

void BezierBranch::updateInput()
{
    if (!m_lengthCursorInput.isValid())
        return;
    EventSetFloatInput input;
    input.m_inputName = m_lengthCursorInput;
    input.m_inputValue = m_lengthCursor;
    if (m_actor)
        m_actor->broadcastEvent(&input);
    if (!m_linkComponent)
        return;
    // Linked children that are not actors fail the cast and are skipped.
    for (const ChildEntry& child : m_linkComponent->m_children)
        if (Actor* linked = DynamicCast<Actor>(m_linkComponent->getChildObject(child.m_childPath)))
            linked->broadcastEvent(&input);
}

void BezierBranch::linkTargets()
{
    using namespace BezierBranchImpl;
    // The node check also protects the use of m_nodes.back() further down.
    if (!m_isMainBranch || !m_linkComponent || !m_template || m_template->m_linkMainBranch == LinkMode_None ||
        m_linkComponent->m_children.empty() || m_nodes.empty())
        return;
    auto follow = [this](const ChildEntry& child, BezierNode& node) {
        Pickable* target = m_linkComponent->getChildObject(child.m_childPath);
        if (!target)
            return;
        f32 degrees = 0.0f;
        child.getTagValue<f32>(kTagAngleOffset, degrees);
        // The tag is in degrees and the node takes radians: 90 becomes about 1.571.
        node.setTarget(target, degrees * kDegToRad);
        // The target can move without the branch's transform changing, so the curve has to be
        // rebuilt on every update from now on.
        m_isAlwaysDirty = true;
        QAN_LOG_VERBOSE("Bezier branch of actor '%s': node %u follows '%s'",
                        m_actor ? m_actor->getUserFriendly().cStr() : "", u32(&node - m_nodes.data()),
                        target->getUserFriendly().cStr());
    };
    bool tagged = false;
    for (const ChildEntry& child : m_linkComponent->m_children)
    {
        if (!child.hasTag(kTagNode))
            continue;
        // Set before the index is checked, so a tag with an unusable index still rules out the
        // fallback below.
        tagged = true;
        u32 index = 0;
        if (child.getTagValue<u32>(kTagNode, index) && index < m_nodes.size())
            follow(child, m_nodes[index]);
    }
    // With no tagged child, and only in this mode, the last node follows the first link, so the
    // tip of the branch is what gets pulled.
    if (!tagged && m_template->m_linkMainBranch == LinkMode_FirstLinkOrTag)
        follow(m_linkComponent->m_children[0], m_nodes.back());
}

void BezierBranch::initTweenSync()
{
    // Once tweening has started, the sync offsets are no longer applied, so a scene that becomes
    // active again does not disturb it.
    if (m_tweeningStarted || !m_loaded)
        return;
    Transform3d T = m_transform;
    for (BezierNode& node : m_nodes)
        node.initTweenSync(T);
    // The curve follows the offset poses at the next update.
    m_isDirty = true;
}

void BezierBranch::startTween()
{
    // Further triggers do not restart a running tween.
    if (m_tweeningStarted)
        return;
    m_tweeningStarted = true;
    m_isAlwaysDirty = true;
    for (BezierNode& node : m_nodes)
        node.startTween();
}

void BezierBranch::onEvent(Event* event)
{
    if (const EventTrigger* trigger = DynamicCast<EventTrigger>(event))
        if (trigger->m_activated)
            startTween();
    for (BezierBranchComponent* c : m_components)
        c->onEvent(event);
}

String8 BezierBranch::getListenerName() const
{
    return String8("BezierBranch");
}

void BezierBranch::unregisterTrigger()
{
    // Clearing the flag makes a second call harmless: onDestroy calls this and the destructor
    // calls it again.
    if (m_listensToTriggers && m_actor)
        m_actor->unregisterEvent(BezierBranchImpl::kEventTriggerCRC, this);
    m_listensToTriggers = false;
}

// Forwards a call to the branch's components first and then down through its sub-branches. The
// handlers that need extra work of their own are written out below instead.
#define QAN_BEZIER_FORWARD(Name)                                                                                       \
    void BezierBranch::Name()                                                                                          \
    {                                                                                                                  \
        for (BezierBranchComponent* c : m_components)                                                                  \
            c->Name();                                                                                                 \
        for (BezierSubBranch* sub : m_subBranches)                                                                     \
            if (sub)                                                                                                   \
                sub->m_branch.Name();                                                                                  \
    }

QAN_BEZIER_FORWARD(onFinalizeLoad)
QAN_BEZIER_FORWARD(onStartDestroy)
QAN_BEZIER_FORWARD(onResourceLoaded)
QAN_BEZIER_FORWARD(onResourceReady)
QAN_BEZIER_FORWARD(onBecomeInactive)
QAN_BEZIER_FORWARD(onSceneInactive)
#undef QAN_BEZIER_FORWARD

void BezierBranch::onDestroy()
{
    unregisterTrigger();
    for (BezierBranchComponent* c : m_components)
        c->onDestroy();
    for (BezierSubBranch* sub : m_subBranches)
        if (sub)
            sub->m_branch.onDestroy();
}

void BezierBranch::onBecomeActive()
{
    for (BezierBranchComponent* c : m_components)
        c->onBecomeActive();
    for (BezierSubBranch* sub : m_subBranches)
        if (sub)
            sub->m_branch.onBecomeActive();
    // Sent even though the cursor has not changed, because update reports changes only and
    // receivers would otherwise miss the starting value.
    updateInput();
}

void BezierBranch::onSceneActive()
{
    // Targets are attached before the tween sync, so the nodes already have them when their poses
    // are offset.
    linkTargets();
    initTweenSync();
    for (BezierBranchComponent* c : m_components)
        c->onSceneActive();
    for (BezierSubBranch* sub : m_subBranches)
        if (sub)
            sub->m_branch.onSceneActive();
}

void BezierBranch::growAABB(AABB& box, f32& scale, bool grownOnly) const
{
    const u32 edges = m_curve.getEdgeCount();
    // While growing, the live curve counts only if it has one edge fewer than there are nodes. The
    // sub-branches below are added in either case.
    const bool contributes = edges != 0 && (!grownOnly || edges + 1 == m_nodes.size());
    if (contributes)
    {
        box.grow(m_curve.getEdgeAt(0).m_bezier.m_p0);
        for (u32 i = 0; i < edges; ++i)
        {
            // A cubic Bezier lies inside the hull of its control points, so adding them encloses
            // the edge without sampling it. Its first point is the previous edge's last and is
            // already in the box.
            const BezierEdge4<Vec3d>& e = m_curve.getEdgeAt(i);
            box.grow(e.m_bezier.m_p1);
            box.grow(e.m_bezier.m_p2);
            box.grow(e.m_bezier.m_p3);
            if (i + 1 < m_nodes.size())
                scale = std::max(scale, m_nodes[i + 1].m_scale);
            // Stops after the edge that holds the growing tip, which is counted whole. With edges
            // ending at 3, 6 and 9 and a current length of 4, the first two are included.
            if (grownOnly && e.getEnd() >= m_currentLength - 0.00001f)
                break;
        }
    }
    for (const BezierSubBranch* sub : m_subBranches)
        if (sub)
            sub->m_branch.growAABB(box, scale, grownOnly);
}

AABB BezierBranch::getInitialAABB() const
{
    // This box also comes from the live curve, not from m_initialCurve; it differs from getAABB by
    // taking in the full length whatever the cursor says.
    return boxOf(false);
}

AABB BezierBranch::getAABB() const
{
    return boxOf(true);
}

AABB BezierBranch::boxOf(bool grownOnly) const
{
    if (m_nodes.empty())
        return AABB(m_transform.getPos());
    AABB box(m_nodes[0].m_pos);
    f32 k = m_nodes[0].m_scale;
    growAABB(box, k, grownOnly);
    // The box is widened on every side by half the width times the largest scale collected,
    // sub-branches included: width 1 at scale 2 adds 1 on each side.
    const f32 half = 0.5f * (m_template ? m_template->m_widthForAABB : 1.0f) * k;
    box.setMin(box.getMin() - Vec2d(half, half));
    box.setMax(box.getMax() + Vec2d(half, half));
    return box;
}

} // namespace QAN
