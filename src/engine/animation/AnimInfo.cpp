/*
 * Computes the pose of one animated character for a frame and owns the arrays the pose is written
 * to. SetFrame mixes the listed animations over the rest pose, blends in the snapshot taken by
 * setPrev while a transition runs, then carries bones and polylines into the world.
 * m_frameDataList[0] is the current frame and [1] that snapshot. Patch points and polyline points
 * sit in shared arrays and are found by offset.
 */
#include "engine/animation/AnimInfo.h"

#include "core/math/MathTools.h"
#include "engine/animation/AnimPolyline.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/SubAnimSet.h"

#include <cmath>

namespace QAN
{

void AnimFrameData::clear()
{
    m_bonesList.clear();
    m_bmlInfo.clear();
    m_trackList.clear();
    m_polyRefList.clear();
    m_polylineDyn.clear();
}

AnimInfo::AnimInfo()
{
    m_globalData.reset();
    m_frameInfo.push_back(AnimFrameInfo());
}

AnimInfo::~AnimInfo() { clearPrev(); }

AnimSkeleton* AnimInfo::getSkeleton() const { return m_subAnimSet ? m_subAnimSet->getSkeleton() : nullptr; }

AnimTrack* AnimInfo::getTrack(u32 subAnimIdx) const
{
    const SubAnim* subAnim = m_subAnimSet ? m_subAnimSet->getSubAnimAt(subAnimIdx) : nullptr;
    return subAnim ? subAnim->m_template->getTrack() : nullptr;
}

void AnimInfo::SetFrame()
{
    if (m_frameInfo.empty())
        return;
    AnimSkeleton* skeleton = getSkeleton();
    if (!skeleton || skeleton->getBoneCount() == 0)
        return;
    const u32 restCount = skeleton->m_BonesTPauseDyn.size();
    // The tracks are checked before a bone is touched, so one unusable track leaves the last pose
    // in place.
    for (AnimFrameInfo& info : m_frameInfo)
    {
        const AnimTrack* track = getTrack(info.m_subAnimIdx);
        // A track made for another skeleton would pair keys with wrong bones.
        if (!track || track->m_bonesList.size() != restCount)
            return;
        // The negated test also catches NaN, so -2 and NaN both become 0.
        if (!(info.m_fFrame >= 0.f))
            info.m_fFrame = 0.f;
    }

    SafeArray<AnimBoneDyn>& bones = m_frameDataList[0].m_bonesList;
    const u32 had = bones.size();
    bones.resize(restCount);
    for (u32 i = had; i < restCount; ++i)
        bones[i] = AnimBoneDyn();
    skeleton->SetTPause(&bones);

    for (u32 i = 0; i < m_frameInfo.size(); ++i)
    {
        const AnimFrameInfo& info = m_frameInfo[i];
        AnimTrack* track = getTrack(info.m_subAnimIdx);
        if (m_frameCache.size() <= i)
            m_frameCache.resize(i + 1);
        AnimFrameCache& cache = m_frameCache[i];
        // The cache belongs to the list position, so another track there makes its entries
        // worthless. A frame of -1 marks them empty, as played frames are 0 or more; 20 bones take
        // 60 entries.
        if (cache.m_pTrack != track)
        {
            cache.m_cashTab.resize(3u * skeleton->getBoneCount());
            for (AnimTrackBonePASCut& entry : cache.m_cashTab)
                entry.m_frame = -1.f;
            cache.m_pTrack = track;
        }
        track->ComputeAnimFrame(skeleton, &bones, cache.m_cashTab, info.m_fFrame, info.m_percent, info.m_useVisuals,
                                info.m_bonesUsed.empty() ? nullptr : &info.m_bonesUsed, m_minimalBonesUpdate);
    }

    if (m_minimalBonesUpdate)
        updateCurFrameData();
    else
    {
        AnimFrameData& cur = m_frameDataList[0];
        const AnimFrameData& prev = m_frameDataList[1];
        if (m_prevPercent > 0.5f)
        {
            // The previous animation keeps its patches and polylines during
            // the first half of a transition.
            cur.m_bmlInfo = prev.m_bmlInfo;
            cur.m_polyRefList = prev.m_polyRefList;
            cur.m_trackList = prev.m_trackList;
        }
        else
            updateCurFrameData();
        // The percentage is the weight left to the previous pose: 0.25 keeps a quarter of it.
        // Local values are blended, so this has to come before the global positions are computed.
        if (m_prevPercent > 0.f)
        {
            const f32 p = m_prevPercent;
            const f32 w = 1.f - p;
            // The snapshot may have another bone count; bones beyond the shorter array keep the
            // current pose.
            const u32 count = std::min(bones.size(), prev.m_bonesList.size());
            for (u32 j = 0; j < count; ++j)
            {
                AnimBoneDyn& c = bones[j];
                const AnimBoneDyn& b = prev.m_bonesList[j];
                // The raw difference spins a bone through a whole circle when the two angles are
                // stored a turn apart; m_canonizeTransitions asks for the shortest way instead.
                const f32 d =
                    m_canonizeTransitions ? getShortestAngleDelta(c.m_AngleLocal, b.m_AngleLocal) : b.m_AngleLocal - c.m_AngleLocal;
                c.m_PosLocal = c.m_PosLocal * w + b.m_PosLocal * p;
                c.m_Scale = c.m_Scale * w + b.m_Scale * p;
                c.m_AngleLocal = c.m_AngleLocal + d * p;
                c.m_Alpha = c.m_Alpha * w + b.m_Alpha * p;
            }
        }
    }

    const int root = skeleton->getRootIndex();
    if (root < 0)
        return;
    // Cleared before the global pass, or the bones below the root would inherit its turn.
    if (!m_useRootRotation)
        bones[u32(root)].m_AngleLocal = 0.f;
    skeleton->ComputeBonesGlobalPos(&bones, m_minimalBonesUpdate);
    ComputeBonesFromLocalToWorld(0);

    // The axes arrive as points moved with the bones, so the origin is taken off before measuring
    // them; lengths 2 and 1 give a ratio of 2. The flag stops a second run, which would take the
    // origin off axes that are already unit vectors.
    if (!m_globalData.m_processDone)
    {
        AnimGlobalData& g = m_globalData;
        const Vec2d x = g.m_xAxis - g.m_origin;
        const Vec2d y = g.m_yAxis - g.m_origin;
        const f32 lx = std::sqrt(x.sqrnorm());
        const f32 ly = std::sqrt(y.sqrnorm());
        g.m_ratio = lx / ly;
        g.m_xAxis = x * (1.f / lx);
        g.m_yAxis = y * (1.f / ly);
        g.m_isRatioOne = std::fabs(g.m_ratio - 1.f) < 0.001f;
        g.m_processDone = 1;
    }

    // Has to follow the axis step, since ComputeGlobalPos is given the finished m_globalData.
    for (const StringID& name : m_frameDataList[0].m_polyRefList)
    {
        AnimPolyline* polyline = nullptr;
        if (!skeleton->getPolyline(name, polyline) || !polyline || polyline->m_PolylinePointList.empty())
            continue;
        if (Vec2d* points = getPolylinePointBuffer(name, 0))
            polyline->ComputeGlobalPos(&m_frameDataList[0].m_bonesList, points, m_globalData);
    }
}

void AnimInfo::updateCurFrameData()
{
    AnimFrameData& cur = m_frameDataList[0];
    const u32 n = m_frameInfo.size();
    cur.m_bmlInfo.resize(n);
    cur.m_polyRefList.clear();
    cur.m_trackList.resize(n);
    for (u32 i = 0; i < n; ++i)
    {
        const AnimFrameInfo& info = m_frameInfo[i];
        cur.m_trackList[i] = info.m_subAnimIdx;
        AnimBMLInfo& bml = cur.m_bmlInfo[i];
        // An animation without visuals keeps its slot with a null m_bml, so positions in these
        // lists still match m_frameInfo.
        const AnimTrack* track = info.m_useVisuals ? getTrack(info.m_subAnimIdx) : nullptr;
        if (!track)
        {
            bml.m_bml = nullptr;
            continue;
        }
        bml.m_bml = track->GetAnimBMLFrame(info.m_fFrame);
        if (bml.m_bml && !info.m_bonesUsed.empty())
            bml.m_bml->setComputeTab(m_subAnimSet, info.m_bonesUsed, bml.m_templateUsed);
        // Names from several animations are appended unfiltered; SetFrame computes a repeated one
        // again into the same points.
        if (const AnimTrackPolyline* polylines = track->GetAnimPolylineFrame(info.m_fFrame))
            for (const StringID& name : polylines->m_polylineRefs)
                cur.m_polyRefList.push_back(name);
    }
}

bool AnimInfo::ComputeBonesFromLocalToWorld(int _forceCompute)
{
    AnimFrameData& cur = m_frameDataList[0];
    AnimSkeleton* skeleton = getSkeleton();
    if (!skeleton || cur.m_trackList.empty())
        return false;
    const int root = skeleton->getRootIndex();
    SafeArray<AnimBoneDyn>& bones = cur.m_bonesList;
    if (root < 0 || u32(root) >= bones.size())
        return false;
    const AnimTrack* base = getTrack(cur.m_trackList[0]);
    const bool facingTag = base && (base->m_tags & 0x2u) != 0;
    // The pose is mirrored when the first track's tag bit and the look direction disagree: looking
    // right needs a flip with the bit clear and none with it set.
    const bool inverted = facingTag != (m_IsLookingRight != 0);

    Vec2d t(m_Pos.m_x, m_Pos.m_y);
    if (_forceCompute)
    {
        bones[u32(root)].m_PosLocal = Vec2d(0.f, 1.f);
        skeleton->ComputeBonesGlobalPos(&bones, m_minimalBonesUpdate);
    }
    else
    {
        // Makes up for the root's offset from (0, 1). A root at (3, 4) with scale (2, 2) gives
        // (-3, -3), then (-3, 3), then (-6, 6), or (6, 6) when inverted.
        Vec2d d = Vec2d(0.f, 1.f) - bones[u32(root)].m_PosLocal;
        d.m_y = -d.m_y;
        d = Vec2d(d.m_x * m_Scale.m_x, d.m_y * m_Scale.m_y);
        if (inverted)
            d.m_x = -d.m_x;
        t += d;
    }
    // Scale and rotation come before the translation so that they act about the character's own
    // origin. Mirroring reverses a turn, so the angle is negated beforehand and the final turn is
    // still m_Angle.
    skeleton->ComputeBonesEnd(&bones, 1, m_minimalBonesUpdate);
    skeleton->Scale(&bones, m_Scale, m_globalData, m_minimalBonesUpdate);
    skeleton->Rotate(&bones, inverted ? -m_Angle : m_Angle, m_globalData, m_minimalBonesUpdate);
    if (inverted)
        skeleton->SwapHorizontal(&bones, m_globalData, m_minimalBonesUpdate);
    skeleton->Translate(&bones, t, m_globalData, m_minimalBonesUpdate);
    return true;
}

void AnimInfo::setPrev(f32 _percent)
{
    clearPrev();
    AnimFrameData& cur = m_frameDataList[0];
    if (cur.m_bonesList.empty() || cur.m_trackList.empty())
        return;
    m_prevPercent = _percent;
    // In the first half of a transition the current lists are copies of the older snapshot, so
    // they are rebuilt from m_frameInfo before being saved.
    updateCurFrameData();
    AnimFrameData& prev = m_frameDataList[1];
    prev.m_bonesList = cur.m_bonesList;
    prev.m_bmlInfo = cur.m_bmlInfo;
    prev.m_trackList = cur.m_trackList;
    prev.m_polyRefList = cur.m_polyRefList;
    prev.m_polylineDyn = cur.m_polylineDyn;
}

void AnimInfo::clearPrev()
{
    m_frameDataList[1].clear();
    // A negative value fails both transition tests in SetFrame.
    m_prevPercent = -1.f;
}

// The capacity doubles until the new block fits, such as 64 to 128 for 100 points, and must start
// above 0. Growing may move the array, so pointers returned earlier have to be fetched again.
AnimPatchPointDyn* AnimInfo::addTemplatePatchPointBuffer(const AnimTemplate* _template)
{
    const u32 start = m_templateBufferFreeIndex;
    const u32 count = _template->m_PatchPoints.size();
    m_templateToPatchPointDyn.push_back({_template, IndexSize{start, count}});
    m_templateBufferFreeIndex = start + count;
    while (m_patchPointDynAlloc < m_templateBufferFreeIndex)
        m_patchPointDynAlloc *= 2;
    m_patchPointDyn.reserve(m_patchPointDynAlloc);
    const u32 had = m_patchPointDyn.size();
    // Cells reused after clearTemplatesBuffer keep their old values; just the added ones are
    // reset, so the caller has to fill its block.
    if (had < m_templateBufferFreeIndex)
    {
        m_patchPointDyn.resize(m_templateBufferFreeIndex);
        for (u32 i = had; i < m_templateBufferFreeIndex; ++i)
            m_patchPointDyn[i] = AnimPatchPointDyn();
    }
    return m_patchPointDyn.data() + start;
}

AnimPatchPointDyn* AnimInfo::getTemplatePatchPointBuffer(const AnimTemplate* _template)
{
    for (const auto& entry : m_templateToPatchPointDyn)
        if (entry.first == _template)
            return m_patchPointDyn.data() + entry.second.m_index;
    return nullptr;
}

void AnimInfo::clearTemplatesBuffer()
{
    m_templateBufferFreeIndex = 0;
    m_templateToPatchPointDyn.clear();
}

Vec2d* AnimInfo::getPolylinePointBuffer(const StringID& _polyID, int)
{
    AnimFrameData& cur = m_frameDataList[0];
    const s32 at = m_polylineToPolylineDyn.find(_polyID.getId());
    if (at >= 0)
        return cur.m_polylineDyn.data() + m_polylineToPolylineDyn.getAt(u32(at));
    const AnimSkeleton* skeleton = getSkeleton();
    AnimPolyline* polyline = nullptr;
    if (!skeleton || !skeleton->getPolyline(_polyID, polyline) || !polyline || polyline->m_PolylinePointList.empty())
        return nullptr;
    const u32 start = cur.m_polylineDyn.size();
    const u32 needed = start + polyline->m_PolylinePointList.size();
    m_polylineToPolylineDyn.setNewValue(_polyID.getId(), start);
    while (m_polylineDynAlloc < needed)
        m_polylineDynAlloc *= 2;
    // Both frames' arrays grow to the same size so that one offset serves both. Each grows from
    // its own size, because clearPrev empties just the snapshot's.
    for (AnimFrameData& data : m_frameDataList)
    {
        data.m_polylineDyn.reserve(m_polylineDynAlloc);
        const u32 had = data.m_polylineDyn.size();
        data.m_polylineDyn.resize(needed);
        for (u32 i = had; i < needed; ++i)
            data.m_polylineDyn[i] = Vec2d(0.f, 0.f);
    }
    return cur.m_polylineDyn.data() + start;
}

} // namespace QAN
