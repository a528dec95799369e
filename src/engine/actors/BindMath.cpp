/*
 * Does the arithmetic that carries positions and angles between a parent's frame and the world,
 * from its arguments alone. In a BindParentFrame flip, scale and angle are separate and applied in
 * turn. In a BindInitialFrame two columns hold turn and flip while the scale stays beside them;
 * placementColumns joins these for positions, whereas angles come from the stored columns.
 */
#include "engine/actors/BindMath.h"

#include "core/math/Mathf32.h"

#include <cmath>

namespace QAN
{

namespace BindMathImpl
{
constexpr f32 kZeroScale = 2e-5f;

Vec2d dirOf(f32 angle)
{
    Vec2d cs;
    Vec2d::CosSin(&cs, angle);
    return cs;
}

// A zero divisor gives 0 rather than an infinite or NaN coordinate.
f32 divOrZero(f32 n, f32 d)
{
    return d != 0.f ? n / d : 0.f;
}

// (d.c1 / |c1|^2, d.c2 / |c2|^2)
Vec2d intoColumns(const Vec2d& d, const Vec2d& c1, const Vec2d& c2)
{
    // Dividing by the squared length undoes the columns' scale as well as their turn: d = (6, 0)
    // on c1 = (2, 0) gives 12 / 4 = 3. This is exact only for perpendicular columns.
    return Vec2d(divOrZero(d.dot(c1), c1.sqrnorm()), divOrZero(d.dot(c2), c2.sqrnorm()));
}

// (u.c1 / |c1|, u.c2 / |c2|)
Vec2d intoColumnsNoScale(const Vec2d& u, const Vec2d& c1, const Vec2d& c2)
{
    return Vec2d(divOrZero(u.dot(c1), c1.norm()), divOrZero(u.dot(c2), c2.norm()));
}
} // namespace BindMathImpl

f32 BindMath::angleOf(const Vec2d& v)
{
    return static_cast<f32>(std::atan2(static_cast<f64>(v.m_y), static_cast<f64>(v.m_x)));
}

bool BindMath::computeWorld(const BindParentFrame& frame, const Vec3d& lp, f32 la, Vec3d& wp, f32& wa)
{
    switch (frame.m_type)
    {
    case Bind::Root:
    {
        // The order matters: mirror, scale, turn, then move. With the parent at (10, 5), angle 0,
        // scale (2, 1) and a flip, the offset (3, 1) becomes (-3, 1), then (-6, 1), and lands at
        // (4, 6).
        Vec2d v(frame.m_flip ? -lp.m_x : lp.m_x, lp.m_y);
        v = Vec2d(v.m_x * frame.m_scale.m_x, v.m_y * frame.m_scale.m_y);
        const f32 rho = frame.m_is2D ? -frame.m_angle : frame.m_angle;
        const Vec2d xy = Vec2d(frame.m_pos.m_x, frame.m_pos.m_y) + v.Rotate(rho);
        wp = Vec3d(xy.m_x, xy.m_y, frame.m_is2D ? lp.m_z : lp.m_z + frame.m_pos.m_z);
        wa = frame.m_angle + la;
        return true;
    }
    case Bind::BoneName:
    {
        // A mirrored bone mirrors the offset across the bone's axis.
        Vec3d v = lp;
        f32 a = la;
        if (frame.m_flip)
        {
            v.m_y = -v.m_y;
            a = MTH_PI - la;
        }
        wa = frame.m_angle + frame.m_boneAngle + a;
        const Vec2d scaled(v.m_x * frame.m_scale.m_x, v.m_y * frame.m_scale.m_y);
        const f32 rho = frame.m_is2D ? -frame.m_boneAngle : frame.m_boneAngle;
        // The bone point's depth counts the parent's depth twice.
        const Vec3d bone(frame.m_pos.m_x + frame.m_bonePos.m_x, frame.m_pos.m_y + frame.m_bonePos.m_y,
                         frame.m_pos.m_z + frame.m_pos.m_z);
        const Vec2d xy = Vec2d(bone.m_x, bone.m_y) + scaled.Rotate(rho);
        wp = Vec3d(xy.m_x, xy.m_y, frame.m_is2D ? v.m_z : v.m_z + bone.m_z);
        return true;
    }
    case Bind::ProceduralBoneName:
    {
        const Transform3d& t = frame.m_boneTransform;
        // The columns already carry the bone's turn and any scale, so the frame's own angle, scale
        // and flip are not used.
        const Vec2d xy = t.m_pos + t.m_rot.m_col1 * lp.m_x + t.m_rot.m_col2 * lp.m_y;
        wp = Vec3d(xy.m_x, xy.m_y, t.m_z + lp.m_z);
        wa = initialWorldAngle(t, la);
        return true;
    }
    }
    return false;
}

bool BindMath::getTransform(const BindParentFrame& frame, Vec3d& pos, f32& angle)
{
    switch (frame.m_type)
    {
    case Bind::Root:
        pos = frame.m_pos;
        angle = frame.m_angle;
        return true;
    case Bind::BoneName:
        pos = frame.m_pos;
        angle = frame.m_angle + frame.m_boneAngle;
        return true;
    case Bind::ProceduralBoneName:
    {
        const Transform3d& t = frame.m_boneTransform;
        pos = Vec3d(t.m_pos.m_x, t.m_pos.m_y, t.m_z);
        // Read from the second column, so a mirrored first column does not change it: (0, 1) gives
        // 0 and (-1, 0) gives pi/2.
        angle = static_cast<f32>(std::atan2(static_cast<f64>(-t.m_rot.m_col2.m_x), static_cast<f64>(t.m_rot.m_col2.m_y)));
        return true;
    }
    }
    pos = Vec3d(0.f, 0.f, 0.f);
    angle = 0.f;
    return false;
}

bool BindMath::computeLocal(const BindParentFrame& frame, const Vec3d& wp, f32 wa, Vec3d& lp, f32& la)
{
    if (frame.m_type == Bind::ProceduralBoneName)
    {
        const Transform3d& t = frame.m_boneTransform;
        const Vec2d xy = BindMathImpl::intoColumns(Vec2d(wp.m_x, wp.m_y) - t.m_pos, t.m_rot.m_col1, t.m_rot.m_col2);
        lp = Vec3d(xy.m_x, xy.m_y, wp.m_z - t.m_z);
        la = angleOf(BindMathImpl::intoColumnsNoScale(BindMathImpl::dirOf(wa), t.m_rot.m_col1, t.m_rot.m_col2));
        return true;
    }
    Vec3d origin;
    f32 angle = 0.f;
    if (!getTransform(frame, origin, angle))
        return false;
    la = wa - angle;
    // For a root frame, x and y go back through computeWorld's steps in reverse: (4, 6) less (10,
    // 5) is (-6, 1), unscaled (-3, 1), mirrored (3, 1). An axis with zero scale gives 0.
    Vec2d d = Vec2d(wp.m_x - origin.m_x, wp.m_y - origin.m_y).Rotate(frame.m_is2D ? angle : -angle);
    d = Vec2d(BindMathImpl::divOrZero(d.m_x, frame.m_scale.m_x), BindMathImpl::divOrZero(d.m_y, frame.m_scale.m_y));
    if (frame.m_flip)
        d.m_x = -d.m_x;
    lp = Vec3d(d.m_x, d.m_y, wp.m_z - origin.m_z);
    return true;
}

BindInitialFrame BindMath::makeInitialFrame(const Vec3d& pos, f32 angle, bool flip, const Vec2d& scale)
{
    BindInitialFrame frame;
    const Vec2d dir = BindMathImpl::dirOf(angle);
    // A flip reverses only the first column; the second keeps the true turn, which
    // placementColumns reads back.
    frame.m_transform.m_rot.m_col1 = flip ? -dir : dir;
    frame.m_transform.m_rot.m_col2 = dir.getPerpendicular();
    frame.m_transform.m_pos = Vec2d(pos.m_x, pos.m_y);
    frame.m_transform.m_z = pos.m_z;
    frame.m_scale = scale;
    return frame;
}

bool BindMath::isZeroScale(const Vec2d& scale)
{
    return f32_Abs(scale.m_x) <= BindMathImpl::kZeroScale && f32_Abs(scale.m_y) <= BindMathImpl::kZeroScale;
}

// Rebuilds both columns from the turn, so a flip alters angles but not where an offset lands. When
// both scale axes are near zero the stored columns are used as they are, so the offset does not
// collapse.
void BindMath::placementColumns(const BindInitialFrame& frame, Vec2d& col1, Vec2d& col2)
{
    const Transform3d& t = frame.m_transform;
    if (isZeroScale(frame.m_scale))
    {
        col1 = t.m_rot.m_col1;
        col2 = t.m_rot.m_col2;
        return;
    }
    // The turn of the second column, which a flip leaves alone.
    const f32 turn = static_cast<f32>(std::atan2(static_cast<f64>(-t.m_rot.m_col2.m_x), static_cast<f64>(t.m_rot.m_col2.m_y)));
    const Vec2d dir = BindMathImpl::dirOf(turn);
    col1 = dir * frame.m_scale.m_x;
    col2 = dir.getPerpendicular() * frame.m_scale.m_y;
}

f32 BindMath::initialWorldAngle(const Transform3d& t, f32 localAngle)
{
    Vec2d u = t.m_rot.m_col1;
    Vec2d v = t.m_rot.m_col2;
    // Unequal column lengths would otherwise skew the angle. With columns (-1, 0) and (0, 1), a
    // local angle of 0 becomes pi while pi/2 stays pi/2.
    u.normalize();
    v.normalize();
    const Vec2d cs = BindMathImpl::dirOf(localAngle);
    return angleOf(u * cs.m_x + v * cs.m_y);
}

void BindMath::computeWorldInitial(const BindInitialFrame& frame, const Vec3d& lp, f32 la, Vec3d& wp, f32& wa)
{
    const Transform3d& t = frame.m_transform;
    wa = initialWorldAngle(t, la);
    // A parent scaled to nothing holds the point at its origin, and even the depth offset is
    // dropped; initialChildPos has no such case and applies the offset.
    if (isZeroScale(frame.m_scale))
    {
        wp = Vec3d(t.m_pos.m_x, t.m_pos.m_y, t.m_z);
        return;
    }
    Vec2d c1;
    Vec2d c2;
    placementColumns(frame, c1, c2);
    const Vec2d xy = t.m_pos + c1 * lp.m_x + c2 * lp.m_y;
    wp = Vec3d(xy.m_x, xy.m_y, t.m_z + lp.m_z);
}

void BindMath::computeLocalInitial(const BindInitialFrame& frame, const Vec3d& wp, f32 wa, Vec3d& lp, f32& la)
{
    const Transform3d& t = frame.m_transform;
    // The angle uses the stored columns, flip included, as initialWorldAngle does; the position
    // below uses the placement columns.
    la = angleOf(BindMathImpl::intoColumnsNoScale(BindMathImpl::dirOf(wa), t.m_rot.m_col1, t.m_rot.m_col2));
    Vec2d c1;
    Vec2d c2;
    placementColumns(frame, c1, c2);
    const Vec2d xy = BindMathImpl::intoColumns(Vec2d(wp.m_x, wp.m_y) - t.m_pos, c1, c2);
    lp = Vec3d(xy.m_x, xy.m_y, wp.m_z - t.m_z);
}

Vec3d BindMath::initialChildPos(const BindInitialFrame& frame, const Vec3d& offset)
{
    Vec2d c1;
    Vec2d c2;
    placementColumns(frame, c1, c2);
    const Vec2d xy = frame.m_transform.m_pos + c1 * offset.m_x + c2 * offset.m_y;
    return Vec3d(xy.m_x, xy.m_y, frame.m_transform.m_z + offset.m_z);
}

} // namespace QAN
