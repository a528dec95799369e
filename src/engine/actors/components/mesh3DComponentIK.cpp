// The mesh component's inverse-kinematics stage: chains of bones bent so
// that their tip reaches a target (or their last segment points at it),
// solved on the chain's world matrices and written back as local matrices
// before the player's global matrices are derived.

#include "engine/actors/components/mesh3DComponent.h"

#include "core/math/SIMD/SIMD_Quaternion_Software.h"
#include "engine/animation3D/Skeleton3D.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace
{

using Matrix44 = Mesh3DComponent::Matrix44;
using SIMDSoftware::simd::Float4;
using SIMDSoftware::simd::makeFloat4;
using SIMDSoftware::simd::Quaternion;

// Serves both as the smallest turn worth making, in radians, and as the shortest cross product
// that still gives a usable axis.
constexpr f32 kTurnEpsilon = 1e-5f;
constexpr f32 kPi = 3.14159265358979323846f;

Vec3d position(const Matrix44& m)
{
    return Vec3d(m.T().m_x, m.T().m_y, m.T().m_z);
}

void setPosition(Matrix44& m, const Vec3d& p)
{
    m.setT(makeFloat4(p.m_x, p.m_y, p.m_z, 1.0f));
}

Vec3d sub(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.m_x - b.m_x, a.m_y - b.m_y, a.m_z - b.m_z);
}

Vec3d scaled(const Vec3d& v, f32 s)
{
    return Vec3d(v.m_x * s, v.m_y * s, v.m_z * s);
}

f32 dot(const Vec3d& a, const Vec3d& b)
{
    return a.m_x * b.m_x + a.m_y * b.m_y + a.m_z * b.m_z;
}

Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x);
}

// The angle between two directions from their dot product, safe against
// rounding past ±1.
f32 angleOfDot(f32 d)
{
    if (d > 1.0f)
        return 0.0f;
    if (d < -1.0f)
        return kPi;
    return std::acos(d);
}

// The rotation by `angle` about a unit axis, as a matrix for row vectors.
Matrix44 rotation(const Vec3d& axis, f32 angle)
{
    Quaternion q;
    q.setFromAxisAngle(makeFloat4(axis.m_x, axis.m_y, axis.m_z, 0.0f), makeFloat4(angle, 0.0f, 0.0f, 0.0f));
    const f32 x = q.m_value.m_x, y = q.m_value.m_y, z = q.m_value.m_z, w = q.m_value.m_w;
    // Each row is the image of one axis. With z = w = 0.7071 the first row is about (0, 1, 0), so
    // x turns onto y, the same sense as the cross(e, t) axes used below. q must have unit length,
    // since nothing here divides by its norm.
    return Matrix44(makeFloat4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f),
                    makeFloat4(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f),
                    makeFloat4(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f),
                    makeFloat4(0.0f, 0.0f, 0.0f, 1.0f));
}

// The unit axis of a turn, or false when it is too short to tell a direction
// (the two vectors are nearly parallel or opposite): such a turn is skipped
// rather than made about a shrunken axis, which would shear the bones.
bool unitAxis(const Vec3d& axis, Vec3d& out)
{
    const f32 length = std::sqrt(dot(axis, axis));
    // The negated >= also refuses a NaN length, which a plain < would let through.
    if (!(length >= kTurnEpsilon))
        return false;
    out = scaled(axis, 1.0f / length);
    return true;
}

// m turned by r about its own position.
void turnInPlace(Matrix44& m, const Matrix44& r)
{
    const Float4 t = m.T();
    // With the translation at zero the product turns just the axes; left in place, it would also
    // swing the position about the world origin.
    m.setT(makeFloat4(0.0f, 0.0f, 0.0f, 1.0f));
    m.mul(m, r);
    m.setT(t);
}

// m turned by r about `pivot`, axes and position.
void turnAbout(Matrix44& m, const Matrix44& r, const Vec3d& pivot)
{
    // Moving the pivot to the origin makes the product turn the position about the pivot. For a
    // point at (2, 0, 0), a pivot at (1, 0, 0) and a quarter turn from x to y, the position
    // becomes (1, 0, 0), then (0, 1, 0), and ends at (1, 1, 0).
    setPosition(m, sub(position(m), pivot));
    m.mul(m, r);
    const Vec3d p = position(m);
    setPosition(m, Vec3d(p.m_x + pivot.m_x, p.m_y + pivot.m_y, p.m_z + pivot.m_z));
}

// The tip-reaching passes: up to maxIter passes over the joints, from the
// chain's top down or from the tip's father up, each joint turned so that
// the tip (seen from it) swings towards the goal; done as soon as the tip
// is nearer the goal than maxValue.
template <typename Turn>
void reachPasses(const vector<Matrix44>& chain, const Vec3d& goal, int maxIter, f32 maxValue, bool fromTip, Turn&& turn)
{
    const u32 n = chain.size();
    // A chain needs at least one joint and a tip. The check also keeps the unsigned n - 2 below
    // from wrapping.
    if (n < 2)
        return;
    for (int pass = 0; pass < maxIter; ++pass)
    {
        for (u32 step = 0; step + 1 < n; ++step)
        {
            // The tip is never a joint itself. With four entries k runs 0, 1, 2 from the top, or
            // 2, 1, 0 from the tip.
            const u32 k = fromTip ? n - 2 - step : step;
            // The callers pass the same array that turn modifies, so joint and tip positions are
            // read afresh at every step.
            const Vec3d joint = position(chain[k]);
            turn(k, sub(position(chain[n - 1]), joint), sub(goal, joint));
            const Vec3d miss = sub(goal, position(chain[n - 1]));
            // Tested after each joint rather than after each pass, so no further joint moves once
            // the tip is close enough. The comparison is strict: a maxValue of 0 runs through
            // every pass.
            if (dot(miss, miss) < maxValue * maxValue)
                return;
        }
    }
}

} // namespace

// Expects m_Gizmos to hold local matrices, as IKManagement arranges before it solves anything.
// Locals are multiplied from the bone upwards, so bone 2 under bone 1 under bone 0 gives local2 *
// local1 * local0 * initial placement.
bool Mesh3DComponent::getBoneGlobalMatrixFromFather(u32 index, Matrix44& out) const
{
    const Skeleton3D* skeleton = m_anim.m_Skeleton;
    if (!hasBones() || index >= m_Gizmos.size() || !skeleton)
        return false;
    // The two arrays may differ in length, so a bone counts as valid only when both have it.
    const u32 bones = std::min(m_Gizmos.size(), skeleton->m_ListBones.size());
    Matrix44 world = Matrix44::identity();
    int b = int(index);
    // A chain never holds more links than bones: a longer one loops.
    for (u32 links = 0; links <= bones; ++links)
    {
        if (b < 0 || u32(b) >= bones)
            return false;
        world.mul(world, m_Gizmos[u32(b)]);
        Matrix44 base;
        // Tested before the father is looked up, so bone 0 ends the walk whatever father it lists.
        if (b == 0)
        {
            ComputeInitMatrix(base);
            out.mul(world, base);
            return true;
        }
        const int father = skeleton->m_ListBones[u32(b)].m_Father;
        if (father == -1)
        {
            ComputeMatrix(base);
            out.mul(world, base);
            return true;
        }
        b = father;
    }
    return false;
}

void Mesh3DComponent::registerMatricesFromRefBonesIK(int refBoneIdx, u32 boneNb)
{
    m_matricesIK.clear();
    m_sumAnglesIK.clear();
    const Skeleton3D* skeleton = m_anim.m_Skeleton;
    if (!skeleton || !m_GizmoOk)
        return;
    m_matricesIK.reserve(boneNb);
    m_sumAnglesIK.reserve(boneNb);
    int b = refBoneIdx;
    // The walk ends early at a root, so the chain can be shorter than boneNb. A start of -1 leaves
    // it empty, and the solvers then do nothing.
    while (m_matricesIK.size() < boneNb && b != -1)
    {
        Matrix44 world;
        if (!getBoneGlobalMatrixFromFather(u32(b), world))
        {
            // A bone past the skeleton or a looping chain: nothing to solve.
            m_matricesIK.clear();
            m_sumAnglesIK.clear();
            return;
        }
        // Inserting at the front turns the tip-to-top walk into top-first order: tip 5 with
        // fathers 4 and 3 gives the entries 3, 4, 5.
        m_matricesIK.insert(m_matricesIK.begin(), world);
        m_sumAnglesIK.push_back(0.0f);
        b = skeleton->m_ListBones[u32(b)].m_Father;
    }
}

f32 Mesh3DComponent::turnJointIK(u32 k, const Vec3d& e, const Vec3d& t, f32 maxRotationByBone, bool relative)
{
    // The small term under the root avoids a division by zero when a joint sits on the tip or the
    // target. It also leaves the vectors slightly shorter than unit length, so two aligned vectors
    // of length 1 give an angle of about 0.0045 instead of 0.
    const Vec3d e1 = scaled(e, 1.0f / std::sqrt(dot(e, e) + 1e-5f));
    const Vec3d t1 = scaled(t, 1.0f / std::sqrt(dot(t, t) + 1e-5f));
    f32 angle = angleOfDot(dot(e1, t1));
    // The budget lasts for the whole request, across passes, and turns in opposite directions both
    // spend it. With a limit of 0.5 and 0.3 already spent, a wanted turn of 0.4 is cut to 0.2.
    if (angle + m_sumAnglesIK[k] > maxRotationByBone)
        angle = maxRotationByBone - m_sumAnglesIK[k];
    Vec3d axis;
    if (!(angle > kTurnEpsilon) || !unitAxis(cross(e1, t1), axis))
        return angle;
    const Matrix44 r = rotation(axis, angle);
    const u32 n = m_matricesIK.size();
    if (relative)
    {
        // Runs from the tip down, because each entry needs its predecessor still in world space to
        // become relative to it.
        for (u32 j = n - 1; j > k; --j)
        {
            Matrix44 inverse;
            inverse.inverse(m_matricesIK[j - 1]);
            m_matricesIK[j].mul(m_matricesIK[j], inverse);
        }
        turnInPlace(m_matricesIK[k], r);
        // Runs the other way, because each entry needs its predecessor already back in world
        // space. This carries the turn of k down to the tip.
        for (u32 j = k + 1; j < n; ++j)
            m_matricesIK[j].mul(m_matricesIK[j], m_matricesIK[j - 1]);
    }
    else
    {
        const Vec3d pivot = position(m_matricesIK[k]);
        turnInPlace(m_matricesIK[k], r);
        for (u32 j = k + 1; j < n; ++j)
            turnAbout(m_matricesIK[j], r, pivot);
    }
    m_sumAnglesIK[k] += angle;
    return angle;
}

void Mesh3DComponent::matrix44TargetIK(const Matrix44& target, f32 maxRotationByBone, int maxIter, f32 maxValue)
{
    reachPasses(m_matricesIK, position(target), maxIter, maxValue, false,
                [&](u32 k, const Vec3d& e, const Vec3d& t) { turnJointIK(k, e, t, maxRotationByBone, false); });
}

void Mesh3DComponent::matrix44TargetIKReverse(const Matrix44& target, f32 maxRotationByBone, int maxIter,
                                              f32 maxValue)
{
    reachPasses(m_matricesIK, position(target), maxIter, maxValue, true,
                [&](u32 k, const Vec3d& e, const Vec3d& t) { turnJointIK(k, e, t, maxRotationByBone, true); });
}

// Each joint's turn is measured at the last segment, from entry n - 2 to the tip, not at the joint
// itself. Turning any joint above swings that segment by the same rotation, so the joints share
// the work, starting nearest the tip.
void Mesh3DComponent::matrix44TargetIKLookAt(const Matrix44& target, f32 maxRotationByBone, int maxIter,
                                             f32 maxValue)
{
    const u32 n = m_matricesIK.size();
    if (n < 2)
        return;
    const Vec3d goal = position(target);
    for (int pass = 0; pass < maxIter; ++pass)
    {
        for (u32 k = n - 1; k-- > 0;)
        {
            // Read again for each joint, since turning a higher one moves this point.
            const Vec3d from = position(m_matricesIK[n - 2]);
            const f32 angle =
                turnJointIK(k, sub(position(m_matricesIK[n - 1]), from), sub(goal, from), maxRotationByBone, true);
            // Compares the turn just made, after the budget cut, and not the angle still left.
            // With a limit of 0.2, a distant target 0.5 away and a maxValue of 0.05, the joints
            // turn about 0.2, 0.2 and 0.1, and the next one ends the solve. A joint with no budget
            // left returns about 0, which also ends it for a positive maxValue.
            if (angle < maxValue)
                return;
        }
    }
}

void Mesh3DComponent::matrix44TargetIKSmoothChain(const Matrix44& target, f32 maxRotationByBone)
{
    const u32 n = m_matricesIK.size();
    if (n < 2)
        return;
    const Vec3d top = position(m_matricesIK[0]);
    const Vec3d e = sub(position(m_matricesIK[n - 1]), top);
    const Vec3d t = sub(position(target), top);
    const Vec3d e1 = scaled(e, 1.0f / (std::sqrt(dot(e, e)) + 1e-5f));
    const Vec3d t1 = scaled(t, 1.0f / (std::sqrt(dot(t, t)) + 1e-5f));
    // One step serves all joints, capped by the limit. With four entries and an angle of 1.0 it is
    // 1.8 * 1.0 / 4 = 0.45, made at three joints. The spent angles in m_sumAnglesIK play no part
    // here.
    const f32 step = std::min(1.8f * angleOfDot(dot(e1, t1)) / f32(n), maxRotationByBone);
    Vec3d axis;
    if (!unitAxis(cross(e, t), axis))
        return;
    const Matrix44 r = rotation(axis, step);
    // Turns add up along the chain because each joint carries all later entries with it: with four
    // entries, they end up turned 1, 2, 3 and 3 times.
    for (u32 k = 0; k + 1 < n; ++k)
    {
        const Vec3d pivot = position(m_matricesIK[k]);
        turnInPlace(m_matricesIK[k], r);
        for (u32 j = k + 1; j < n; ++j)
            turnAbout(m_matricesIK[j], r, pivot);
    }
}

void Mesh3DComponent::applyIK(int refBoneIdx)
{
    const Skeleton3D* skeleton = m_anim.m_Skeleton;
    if (!skeleton || m_matricesIK.empty())
        return;
    const u32 bones = std::min(m_Gizmos.size(), skeleton->m_ListBones.size());
    int b = refBoneIdx;
    // Retraces the father links that registerMatricesFromRefBonesIK followed, so entry k and bone
    // b stay paired. It must therefore get the same refBoneIdx.
    for (int k = int(m_matricesIK.size()) - 1; k >= 0 && b >= 0 && u32(b) < bones; --k)
    {
        const int father = skeleton->m_ListBones[u32(b)].m_Father;
        Matrix44 inverse;
        if (k > 0)
        {
            // As world = local * father's world, multiplying by the inverse of the previous entry
            // leaves the local matrix.
            inverse.inverse(m_matricesIK[u32(k - 1)]);
            m_Gizmos[u32(b)].mul(m_matricesIK[u32(k)], inverse);
        }
        else if (father != -1)
        {
            Matrix44 fatherWorld;
            // The father of the top bone lies outside the chain, so its world matrix comes from
            // locals this solve has not changed.
            if (getBoneGlobalMatrixFromFather(u32(father), fatherWorld))
            {
                inverse.inverse(fatherWorld);
                m_Gizmos[u32(b)].mul(m_matricesIK[0], inverse);
            }
        }
        b = father;
    }
}

void Mesh3DComponent::IKManagement()
{
    // Returning before the clear at the end is what keeps queued requests waiting while the stage
    // is off.
    if (!m_useIK)
        return;
    if (m_GizmoOk && m_anim.m_Skeleton)
    {
        m_anim.copyLocalMatrices(m_Gizmos);
        // Requests are solved in queue order, each starting from the locals the earlier ones
        // wrote, so two chains sharing a bone build on each other and their order matters.
        for (const RequestIK& request : m_requestsIK)
        {
            registerMatricesFromRefBonesIK(request.m_refBoneIdx, request.m_boneNb);
            switch (request.m_IKType)
            {
            case IKType_Normal:
                matrix44TargetIK(request.m_targetMatrix, request.m_maxRotationByBone, request.m_maxIter,
                                 request.m_maxValue);
                break;
            case IKType_Reverse:
                matrix44TargetIKReverse(request.m_targetMatrix, request.m_maxRotationByBone, request.m_maxIter,
                                        request.m_maxValue);
                break;
            case IKType_LookAt:
                matrix44TargetIKLookAt(request.m_targetMatrix, request.m_maxRotationByBone, request.m_maxIter,
                                       request.m_maxValue);
                break;
            case IKType_SmoothChain:
                matrix44TargetIKSmoothChain(request.m_targetMatrix, request.m_maxRotationByBone);
                break;
            default:
                break;
            }
            applyIK(request.m_refBoneIdx);
        }
        // The player receives the bent pose once, after all requests; until then the changes exist
        // only in m_Gizmos.
        m_anim.pasteLocalMatrices(m_Gizmos);
    }
    // Reached even when the bones or skeleton were not ready, so requests queued for such an
    // update are dropped, not kept for a later one.
    m_requestsIK.clear();
}

} // namespace QAN
