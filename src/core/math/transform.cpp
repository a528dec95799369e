/*
 * Builds, applies and combines 2D placements whose rotation, scale and flip share two matrix
 * columns. The setFrom overloads taking an angle turn it into a direction and end in one of two
 * bodies that write every member, which the constructors rely on. The inverse functions project
 * onto the columns, so they hold only while those are orthogonal.
 */
#include "core/math/transform.h"

#include "core/serializer/CSerializerObject.h"

namespace QAN
{

Vec2d mulMatrix2dNoScale(const matrix2d& m, const Vec2d& v)
{
    Vec2d c1 = m.m_col1;
    Vec2d c2 = m.m_col2;
    c1.normalize();
    c2.normalize();
    return c1 * v.m_x + c2 * v.m_y;
}

Vec2d mulMatrix2dTNoScale(const matrix2d& m, const Vec2d& v)
{
    // A zero column divides zero by zero and gives NaN here, whereas mulMatrix2dNoScale turns it
    // into a zero contribution.
    return Vec2d(v.dot(m.m_col1) / m.m_col1.norm(), v.dot(m.m_col2) / m.m_col2.norm());
}

void Transform3d::setFrom(const Vec3d& pos, const Vec2d& dir, const Vec2d& scale, bool flip)
{
    m_pos.set(pos.m_x, pos.m_y);
    m_rot.m_col1 = dir;
    m_rot.m_col2 = dir.getPerpendicular();
    m_rot.m_col1 *= scale.m_x;
    m_rot.m_col2 *= scale.m_y;
    m_z = pos.m_z;
    // The flip comes last and touches one column: dir (0, 1) with scale (2, 3) gives columns (0,
    // 2) and (-3, 0), and the flip makes the first (0, -2).
    if (flip)
        m_rot.m_col1 = -m_rot.m_col1;
}

void Transform3d::setFrom(const Vec3d& pos, f32 angle, const Vec2d& scale, bool flip)
{
    setFrom(pos, Vec2d::Right.Rotate(angle), scale, flip);
}

void Transform3d::setFrom(const Vec3d& pos, const Vec2d& dir, bool flip)
{
    m_pos.set(pos.m_x, pos.m_y);
    m_rot.m_col1 = dir;
    m_rot.m_col2 = dir.getPerpendicular();
    m_z = pos.m_z;
    if (flip)
        m_rot.m_col1 = -m_rot.m_col1;
}

void Transform3d::setFrom(const Vec3d& pos, f32 angle, bool flip)
{
    setFrom(pos, Vec2d::Right.Rotate(angle), flip);
}

void Transform3d::setFrom(const Vec3d& pos, const Vec2d& dir)
{
    setFrom(pos, dir, false);
}

void Transform3d::setFrom(const Vec3d& pos, f32 angle)
{
    setFrom(pos, angle, false);
}

void Transform3d::setIdentity()
{
    m_rot.setIdentity();
    m_pos.clear();
    m_z = 0.0f;
}

const Transform3d& Transform3d::Identity()
{
    static const Transform3d identity(Vec3d::Zero, 0.0f, Vec2d::One, false);
    return identity;
}

Vec3d Transform3d::transformPos(const Vec3d& p) const
{
    const Vec2d xy = mulMatrix2d(m_rot, Vec2d(p.m_x, p.m_y)) + m_pos;
    return Vec3d(xy.m_x, xy.m_y, p.m_z + m_z);
}

Vec3d Transform3d::inverseTransformPos(const Vec3d& p) const
{
    const Vec2d xy = mulMatrix2dT(m_rot, Vec2d(p.m_x, p.m_y) - m_pos);
    return Vec3d(xy.m_x, xy.m_y, p.m_z - m_z);
}

f32 Transform3d::transformAngle(f32 angle) const
{
    return rotateVector(Vec2d::Right.Rotate(angle)).getAngle();
}

f32 Transform3d::getAngle() const
{
    // Turns the second column back a quarter turn to recover the direction, because a flip negates
    // the first column.
    return Vec2d(m_rot.m_col2.m_y, -m_rot.m_col2.m_x).getAngle();
}

Vec2d Transform3d::getScale() const
{
    // M.(1, 1) is the sum of the columns, and projecting it on each unit column leaves that
    // column's length: (0, 2) and (-3, 0) give (2, 3).
    return inverseRotateVector(mulMatrix2d(m_rot, Vec2d::One));
}

Transform3d operator*(const Transform3d& a, const Transform3d& b)
{
    Transform3d r;
    r.m_rot = a.m_rot * b.m_rot;
    // The child's offset passes through the parent's rotation and scale, while depths simply add.
    // An unevenly scaled parent with a turned child can give columns that are no longer
    // orthogonal.
    r.m_pos = a.m_pos + mulMatrix2d(a.m_rot, b.m_pos);
    r.m_z = a.m_z + b.m_z;
    return r;
}


QAN_IMPLEMENT_SERIALIZE(Transform2d)

void Transform2d::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // Each group is closed only if it was opened, the inner one before the outer.
    if (serializer->OpenGroup(nullptr))
    {
        if (serializer->OpenObjectGroup(nullptr, &m_rot, 0))
        {
            QAN_SERIALIZE_MEMBER(m_rot.m_col1);
            QAN_SERIALIZE_MEMBER(m_rot.m_col2);
            serializer->CloseGroup();
        }
        serializer->CloseGroup();
    }
    QAN_SERIALIZE_MEMBER(m_pos);
}

} // namespace QAN
