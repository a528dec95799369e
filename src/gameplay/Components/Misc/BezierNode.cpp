/*
 * Computes the position, tangent and scale of one node of a branch from its authored data, a tween
 * or a target object. The caller passes one frame through the nodes in order: each node places
 * itself in it, then moves it on by its own authored offset for the next node. The mode picks the
 * source of the pose at each update. A node owns its tween, so it can be moved but not shared.
 */
#include "gameplay/Components/Misc/BezierNode.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/picking/Pickable.h"
#include "gameplay/AI/Utils/AIUtils.h"
#include "gameplay/Components/Misc/BezierTween.h"
#include "gameplay/Components/Tweening/TweenInterpreter_Template.h"

#include <utility>

namespace QAN
{

BezierNode::~BezierNode()
{
    destroyTween();
}

BezierNode::BezierNode(BezierNode&& other) noexcept
{
    *this = std::move(other);
}

BezierNode& BezierNode::operator=(BezierNode&& other) noexcept
{
    // Without this test a self-move would delete the node's own tween.
    if (this == &other)
        return *this;
    destroyTween();
    m_initialPos = other.m_initialPos;
    m_initialTangent = other.m_initialTangent;
    m_initialScale = other.m_initialScale;
    // Ownership moves with the pointer and the source is left with null, so the tween is deleted
    // once. The tween itself keeps its address when nodes are relocated.
    m_tween = std::exchange(other.m_tween, nullptr);
    m_pos = other.m_pos;
    m_tangent = other.m_tangent;
    m_scale = other.m_scale;
    m_branch = other.m_branch;
    m_mode = other.m_mode;
    m_target = other.m_target;
    m_targetAngleOffset = other.m_targetAngleOffset;
    m_tangentLength = other.m_tangentLength;
    return *this;
}

QAN_IMPLEMENT_SERIALIZE(BezierNode)

void BezierNode::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_initialPos);
    QAN_SERIALIZE_MEMBER(m_initialTangent);
    QAN_SERIALIZE_MEMBER(m_initialScale);
    QAN_SERIALIZE_OBJECT(m_tween);
}

void BezierNode::destroyTween()
{
    deleteCategory(m_tween);
    m_tween = nullptr;
    // Leaving tween mode keeps update from reading the deleted tween; a target mode is left as it
    // is.
    if (m_mode == Mode_Tween)
        m_mode = Mode_Default;
}

// Offsets add up along the branch: from an identity frame, nodes at x 1 and 2 land at 1 and 3. The
// authored position is used, not the current one, so a tween or target on one node does not shift
// those after it.
void BezierNode::advance(Transform3d& T) const
{
    Transform3d step = Transform3d::Identity();
    step.m_pos.set(m_initialPos.m_x, m_initialPos.m_y);
    step.m_z = m_initialPos.m_z;
    T = T * step;
}

void BezierNode::placeFromData(const Transform3d& T)
{
    m_pos = T.transformPos(m_initialPos);
    m_tangent = T.transformVector(m_initialTangent).to3d(0.0f);
    m_scale = m_initialScale;
}

void BezierNode::placeFromTween(const Transform3d& T)
{
    const TweenCoordinates& c = m_tween->m_interpreter.m_currentCoordinates;
    // The tween's coordinates are relative to the node's rest pose, so they pass through that pose
    // first and the branch frame second. The tangent stays as authored, and only the x multiplier
    // affects the width: scale 2 with multiplier 0.5 gives 1.
    m_pos = T.transformPos(m_tween->m_initialTransform.transformPos(c.m_pos));
    m_tangent = T.transformVector(m_initialTangent).to3d(0.0f);
    m_scale = m_initialScale * c.m_scaleMultiplier.m_x;
}

void BezierNode::placeFromTarget()
{
    const Pickable* target = DynamicCast<Pickable>(m_target.getObject());
    // When the reference yields no Pickable, the node keeps its last position and tangent.
    if (!target)
        return;
    m_pos = target->getPos();
    const Vec2d look = AIUtils::getLookDir(target->getAngle() + m_targetAngleOffset, target->getIsFlipped());
    m_tangent = (look * m_tangentLength).to3d(0.0f);
}

void BezierNode::initTransform(Transform3d& T)
{
    placeFromData(T);
    advance(T);
}

// All checks come before the first write, so a refusal leaves the mode unchanged. On success the
// interpreter points into the template's set list, which must therefore outlive the tween.
bool BezierNode::initTween(const TweenInterpreter_Template& tweens)
{
    if (!m_tween)
        return false;
    const u32 index = tweens.getSetIndex(m_tween->m_set);
    if (index == TweenInterpreter_Template::InvalidIndex)
        return false;
    const TweenInstructionSet_Template& set = tweens.m_instructionSets[index];
    // An empty or refused set plays no tween.
    if (!set.isPlayable())
        return false;
    m_mode = Mode_Tween;
    m_tween->m_interpreter.m_instructionSet = &set;
    m_tween->m_interpreter.m_syncOffset = m_tween->m_offset;
    // Normalizes a copy: the stored tangent's length still shapes the curve.
    Vec2d axis = m_initialTangent;
    axis.normalize();
    m_tween->m_initialTransform.setFrom(m_initialPos, axis);
    return true;
}

void BezierNode::initTweenSync(Transform3d& T)
{
    // A node without tweening gets no pose here, but the frame must still advance for the nodes
    // after it.
    if (useTweening())
    {
        m_tween->m_interpreter.initSync();
        placeFromTween(T);
    }
    advance(T);
}

void BezierNode::startTween()
{
    if (useTweening())
        m_tween->m_interpreter.computeSyncOffset();
}

void BezierNode::update(Transform3d& T, f32 dt, int tweeningStarted)
{
    switch (m_mode)
    {
    case Mode_Tween:
        // Before the start the interpreter stands still, yet the pose is recomputed so that the
        // node follows its frame.
        if (tweeningStarted)
            m_tween->m_interpreter.update(dt);
        placeFromTween(T);
        break;
    case Mode_Target:
        placeFromTarget();
        break;
    case Mode_Default:
    default:
        placeFromData(T);
        break;
    }
    advance(T);
}

void BezierNode::setTarget(Pickable* target, f32 angleOffset)
{
    m_mode = Mode_Target;
    m_target = target ? target->getRef() : ObjectRef::InvalidRef;
    m_targetAngleOffset = angleOffset;
    // The target gives only a direction; the handle keeps its authored length, so a tangent of (3,
    // 4) gives 5. It must be set before placeFromTarget, which multiplies by it.
    m_tangentLength = m_initialTangent.norm();
    placeFromTarget();
}

} // namespace QAN
