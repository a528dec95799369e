#pragma once

#include "core/Types.h"
#include "core/math/transform.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

class BezierBranch;
class BezierTween;
class Pickable;
class TweenInterpreter_Template;

// One point of a Bezier branch with its handle and width. A node stays where
// the data put it, dances along a tween on the beat, or follows an actor.
// Nodes hang in a chain: each authored position is relative to the previous
// node's, so moving or bending the branch at its root carries them all.
//
// The node owns its tween, so it moves but never copies.
class BezierNode
{
public:
    enum Mode : u32
    {
        Mode_Default = 0,
        Mode_Tween = 1,
        Mode_Target = 2,
    };

    BezierNode() = default;
    ~BezierNode();
    BezierNode(const BezierNode&) = delete;
    BezierNode& operator=(const BezierNode&) = delete;
    BezierNode(BezierNode&& other) noexcept;
    BezierNode& operator=(BezierNode&& other) noexcept;

    // m_initialPos, m_initialTangent, m_initialScale, then the tween as an
    // optional object.
    QAN_DECLARE_SERIALIZE()

    // Each call below advances the branch's running frame T past this node.
    void initTransform(Transform3d& T);
    // True when the node will tween: it has a tween whose set is offered and
    // has something to play.
    bool initTween(const TweenInterpreter_Template& tweens);
    void initTweenSync(Transform3d& T);
    void startTween();
    void update(Transform3d& T, f32 dt, int tweeningStarted);
    void setTarget(Pickable* target, f32 angleOffset);

    bool useTweening() const { return m_mode == Mode_Tween; }
    f32 getScale() const { return m_scale; }
    void destroyTween();

    Vec3d m_initialPos{0.0f, 0.0f, 0.0f};
    Vec2d m_initialTangent{1.0f, 0.0f};
    f32 m_initialScale = 1.0f;
    BezierTween* m_tween = nullptr;
    Vec3d m_pos{0.0f, 0.0f, 0.0f};
    Vec3d m_tangent{1.0f, 0.0f, 0.0f};
    f32 m_scale = 1.0f;
    BezierBranch* m_branch = nullptr;
    Mode m_mode = Mode_Default;
    ObjectRef m_target;
    f32 m_targetAngleOffset = 0.0f;
    f32 m_tangentLength = 0.0f;

private:
    // The authored position and handle through T, without advancing it.
    void placeFromData(const Transform3d& T);
    void placeFromTween(const Transform3d& T);
    // Follows the target; a target that is gone leaves the last pose.
    void placeFromTarget();
    // T = T x translation(m_initialPos): the next node hangs from this one's
    // authored place, wherever a tween or target has moved it.
    void advance(Transform3d& T) const;
};

} // namespace QAN
