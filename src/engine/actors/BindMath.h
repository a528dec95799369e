#pragma once

#include "core/Types.h"
#include "core/math/transform.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/Bind.h"

namespace QAN
{

// What the per-frame bind maths reads of the parent, gathered once per call
// by the parent's BindHandler so that the maths itself needs no actor.
struct BindParentFrame
{
    Bind::Type m_type = Bind::Root;
    // The parent's position (X, Y in current resolution for a 2D parent;
    // Z its depth), angle, scale, and whether it is 2D.
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f;
    Vec2d m_scale = Vec2d(1.f, 1.f);
    bool m_is2D = false;
    // The bind takes the parent's flip and the parent is flipped.
    bool m_flip = false;
    // A bone bind: the bone's position relative to the parent and the angle
    // of its x axis.
    Vec2d m_bonePos = Vec2d(0.f, 0.f);
    f32 m_boneAngle = 0.f;
    // A procedural bone bind: the bone's transform, scale included.
    Transform3d m_boneTransform;
};

// The frame the initial (authored) offsets are read in: a transform without
// scale (columns of unit length, the first negated for a flip) and the scale
// apart.
struct BindInitialFrame
{
    Transform3d m_transform;
    Vec2d m_scale = Vec2d(1.f, 1.f);
};

// The transform maths of binds: offsets in the parent's frame to world values
// and back, for the current and the initial transform.
namespace BindMath
{
// angleOf(v) = atan2(v.y, v.x).
f32 angleOf(const Vec2d& v);
// Local offsets to world values; false for a type it cannot place.
bool computeWorld(const BindParentFrame& frame, const Vec3d& localPos, f32 localAngle, Vec3d& worldPos, f32& worldAngle);
// World values to local offsets; false for a type it cannot place. A zero
// parent scale component gives 0 for that coordinate.
bool computeLocal(const BindParentFrame& frame, const Vec3d& worldPos, f32 worldAngle, Vec3d& localPos, f32& localAngle);
// The frame's origin and angle.
bool getTransform(const BindParentFrame& frame, Vec3d& pos, f32& angle);

// A frame at pos turned by angle, mirrored on its x axis when flipped.
BindInitialFrame makeInitialFrame(const Vec3d& pos, f32 angle, bool flip, const Vec2d& scale);
// Both scale components within 2e-5 of 0.
bool isZeroScale(const Vec2d& scale);
// The columns the positions are placed with: the frame's turn (without its
// flip) times the scale, or the frame's own columns for a zero scale.
void placementColumns(const BindInitialFrame& frame, Vec2d& col1, Vec2d& col2);
// An angle in the frame's normalised columns.
f32 initialWorldAngle(const Transform3d& t, f32 localAngle);
void computeWorldInitial(const BindInitialFrame& frame, const Vec3d& localPos, f32 localAngle, Vec3d& worldPos, f32& worldAngle);
void computeLocalInitial(const BindInitialFrame& frame, const Vec3d& worldPos, f32 worldAngle, Vec3d& localPos, f32& localAngle);
// The world initial position of a child at initial offset `offset`: unlike
// computeWorldInitial a zero scale places it with the unscaled columns.
Vec3d initialChildPos(const BindInitialFrame& frame, const Vec3d& offset);
} // namespace BindMath

} // namespace QAN
