#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimGlobalData.h"

namespace QAN
{

class ArchiveMemory;
class AnimSkeleton;
struct AnimBone;

enum PolylineType : u32
{
    shape_error = 0,
    shape_polyline = 1,
    shape_circle = 2,
};

// One point of a polyline, fixed to a bone: x along the bone, y across it.
struct AnimPolylinePoint
{
    // Its world position from its bone's dynamic entry.
    Vec2d ComputeGlobalPosInternally(AnimBoneDyn* _dyn, const AnimGlobalData& _globalData) const;

    Vec2d m_PosLocal = Vec2d(0.f, 0.f);
    StringID m_BoneUID;
    AnimBone* m_BonePtr = nullptr;
};

// A named chain of points that follows the animated character.
class AnimPolyline
{
public:
    AnimPolyline() = default;
    AnimPolyline(const AnimPolyline& other);
    AnimPolyline& operator=(const AnimPolyline& other);

    bool serialize(ArchiveMemory& archive);
    // Binds every point to its bone by unique id; a point whose bone is not
    // in the skeleton follows the root, and the answer is false.
    bool resolvePtr(AnimSkeleton* _skeleton);
    // The world position of every point, in order; `_posList` holds the
    // point count.
    void ComputeGlobalPos(SafeArray<AnimBoneDyn>* _dyn, Vec2d* _posList, const AnimGlobalData& _globalData) const;

    vector<AnimPolylinePoint> m_PolylinePointList;
    KeyArray<int> m_NameToPolylinePoint;
    StringID m_Name;
    int m_isLooping = 0;
    PolylineType m_type = shape_error;
};

} // namespace QAN
