/*
 * Loads, binds and places chains of points that are fixed to bones. Reading leaves each point with
 * just a bone id; resolvePtr turns the ids into pointers into the skeleton's bone array, and
 * ComputeGlobalPos then uses the bones' m_index to pick entries from the caller's pose. Those
 * pointers hold only while that bone array is neither resized nor freed, so a new load needs a new
 * resolvePtr.
 */
#include "engine/animation/AnimPolyline.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/Mathf32.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

namespace
{
constexpr u32 PolylinePointBytes = 12; // x, y, bone id
} // namespace

// The copy shares the bone pointers, so it depends on the same skeleton as the original.
AnimPolyline::AnimPolyline(const AnimPolyline& other)
    : m_PolylinePointList(other.m_PolylinePointList), m_NameToPolylinePoint(other.m_NameToPolylinePoint),
      m_Name(other.m_Name), m_isLooping(other.m_isLooping), m_type(other.m_type)
{
}

AnimPolyline& AnimPolyline::operator=(const AnimPolyline& other)
{
    if (this != &other)
    {
        m_PolylinePointList = other.m_PolylinePointList;
        m_NameToPolylinePoint = other.m_NameToPolylinePoint;
        m_Name = other.m_Name;
        m_isLooping = other.m_isLooping;
        m_type = other.m_type;
    }
    return *this;
}

bool AnimPolyline::serialize(ArchiveMemory& archive)
{
    if (!serializeAnimList(archive, m_PolylinePointList, PolylinePointBytes, [&](AnimPolylinePoint& point) {
            archive.serialize(point.m_PosLocal.m_x);
            archive.serialize(point.m_PosLocal.m_y);
            serializeAnimId(archive, point.m_BoneUID);
            // A pointer from an earlier binding says nothing about the id just read; null makes
            // ComputeGlobalPos skip the point until resolvePtr has run.
            if (archive.isReading())
                point.m_BonePtr = nullptr;
            return true;
        }))
        return false;
    if (!m_NameToPolylinePoint.serialize(archive))
        return false;
    serializeAnimId(archive, m_Name);
    archive.serialize(m_isLooping);
    u32 type = m_type;
    archive.serialize(type);
    m_type = PolylineType(type);
    return !archive.hasError();
}

bool AnimPolyline::resolvePtr(AnimSkeleton* _skeleton)
{
    bool allFound = true;
    AnimBone* root = nullptr;
    bool rootKnown = false;
    const u32 boneCount = _skeleton->m_BonesCurFrame.size();
    for (AnimPolylinePoint& point : m_PolylinePointList)
    {
        // Both the map position and the bone index stored there are range-checked, since the map
        // is read from the archive and may name a bone the list does not have.
        const s32 at = _skeleton->m_UIDToBone.find(point.m_BoneUID.getId());
        if (at >= 0 && u32(at) < _skeleton->m_UIDToBone.size())
        {
            const int index = _skeleton->m_UIDToBone.getAt(u32(at));
            if (index >= 0 && u32(index) < boneCount)
            {
                point.m_BonePtr = &_skeleton->m_BonesCurFrame[u32(index)];
                continue;
            }
        }
        if (!rootKnown)
        {
            const int rootIndex = _skeleton->getRootIndex();
            root = rootIndex < 0 ? nullptr : &_skeleton->m_BonesCurFrame[u32(rootIndex)];
            rootKnown = true;
        }
        point.m_BonePtr = root;
        allFound = false;
    }
    return allFound;
}

void AnimPolyline::ComputeGlobalPos(SafeArray<AnimBoneDyn>* _dyn, Vec2d* _posList, const AnimGlobalData& _globalData) const
{
    for (u32 i = 0; i < m_PolylinePointList.size(); ++i)
    {
        const AnimPolylinePoint& point = m_PolylinePointList[i];
        const u32 index = point.m_BonePtr ? u32(point.m_BonePtr->m_index) : 0xFFFFFFFFu;
        // A skeleton without bones, or an array of another skeleton, leaves
        // the point where it was.
        if (index < _dyn->size())
            _posList[i] = point.ComputeGlobalPosInternally(&(*_dyn)[index], _globalData);
    }
}

Vec2d AnimPolylinePoint::ComputeGlobalPosInternally(AnimBoneDyn* _dyn, const AnimGlobalData& g) const
{
    const f32 flip = g.m_mirror ? -1.f : 1.f;
    const f32 len = _dyn->m_XAxeLenght;
    const Vec2d scale = _dyn->m_Scale;
    Vec2d axis = _dyn->m_XAxe;
    if (!g.m_isRatioOne)
        axis = g.stretchVector(axis);
    const Vec2d u = axis / len;
    // A negative scale x has already reversed the axis and with it the perpendicular; this sign
    // undoes that, so before mirroring the side a point lies on follows scale y alone.
    const f32 sgn = scale.m_x * scale.m_y >= 0.f ? 1.f : -1.f;
    const Vec2d v = Vec2d(-u.m_y, u.m_x) * (flip * sgn);
    // len cancels against the division above, leaving y times |scale y / scale x| of the axis
    // length. With axis (2, 0), len 2, scale (2, 1), no mirror and local point (0.5, 1), the
    // offset is (1, 0) + (0, 1) = (1, 1).
    const Vec2d q = _dyn->m_Pos + axis * m_PosLocal.m_x + v * (m_PosLocal.m_y * f32_Abs(len * scale.m_y / scale.m_x));
    if (g.m_isRatioOne)
        return q;
    return g.m_origin + g.unstretchVector(q - g.m_origin);
}

} // namespace QAN
