#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimGlobalData.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/animation/AnimTrack.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

class AnimSkeleton;
class SubAnimSet;

// One sub-animation frame played this frame, with its weight.
struct AnimFrameInfo
{
    u32 m_subAnimIdx = 0xFFFFFFFFu;
    f32 m_fFrame = 0.f;
    f32 m_percent = 1.f;
    // Nonzero for the frame infos whose patches, polylines and depths show.
    int m_useVisuals = 1;
    // One char per skeleton bone; empty means every bone.
    SafeArray<char> m_bonesUsed;
};

// The key cache of the track played at one position of the frame infos.
struct AnimFrameCache
{
    AnimTrack* m_pTrack = nullptr;
    SafeArray<AnimTrackBonePASCut> m_cashTab;
};

// The patch-template record of one frame info and which of its templates
// are used (one char each; empty means all).
struct AnimBMLInfo
{
    const AnimTrackBML* m_bml = nullptr;
    SafeArray<char> m_templateUsed;
};

// The results of one evaluation.
struct AnimFrameData
{
    // Empties every list.
    void clear();

    SafeArray<AnimBoneDyn> m_bonesList;
    vector<AnimBMLInfo> m_bmlInfo;
    SafeArray<u32> m_trackList;
    vector<StringID> m_polyRefList;
    SafeArray<Vec2d> m_polylineDyn;
};

struct IndexSize
{
    u32 m_index = 0;
    u32 m_size = 0;
};

// The evaluation state of one animated 2D character: what it plays this
// frame, where it stands, and the pose, templates and polylines computed
// from that.
class AnimInfo
{
public:
    AnimInfo();
    ~AnimInfo();
    AnimInfo(const AnimInfo&) = delete;
    AnimInfo& operator=(const AnimInfo&) = delete;

    // The pose of the frame: rest pose plus every weighted track, blended
    // with the previous animation's snapshot, composed and placed in the
    // world. Anything missing leaves the previous results.
    void SetFrame();
    void setPrev(f32 _percent);
    void clearPrev();
    void updateCurFrameData();
    bool ComputeBonesFromLocalToWorld(int _forceCompute);

    AnimPatchPointDyn* addTemplatePatchPointBuffer(const AnimTemplate* _template);
    AnimPatchPointDyn* getTemplatePatchPointBuffer(const AnimTemplate* _template);
    void clearTemplatesBuffer();
    Vec2d* getPolylinePointBuffer(const StringID& _polyID, int unused);

    // The set's skeleton (instance first), or null.
    AnimSkeleton* getSkeleton() const;
    // The track a frame info plays, or null.
    AnimTrack* getTrack(u32 subAnimIdx) const;
    SafeArray<AnimBoneDyn>& getCurrentBones() { return m_frameDataList[0].m_bonesList; }

    SubAnimSet* m_subAnimSet = nullptr;
    Vec3d m_Pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_Angle = 0.f;
    Vec2d m_Scale = Vec2d(1.f, 1.f);
    AABB m_scissor;
    AABB m_visualAABB;
    u32 m_renderPassFrontierPatchIndex = 0xFFFFFFFFu;
    u32 m_renderPass = 0;
    int m_useWorking = 0;
    int m_useRootRotation = 1;
    int m_IsLookingRight = 0;
    int m_canonizeTransitions = 1;
    f32 m_zOrderExtract = 0.f;
    AnimGlobalData m_globalData;
    GFXPrimitiveParam m_primitiveParam;
    Color m_selfIllumColor;
    vector<AnimFrameInfo> m_frameInfo;
    vector<AnimFrameCache> m_frameCache;
    u32 m_hDiv = 2;
    u32 m_vDiv = 2;
    int m_vertexFormat = 0x4005;
    int m_forceBMLRecompute = 0;
    AnimFrameData m_frameDataList[2];
    f32 m_prevPercent = 0.f;
    int m_minimalBonesUpdate = 0;
    u32 m_patchPointDynAlloc = 16;
    SafeArray<AnimPatchPointDyn> m_patchPointDyn;
    u32 m_templateBufferFreeIndex = 0;
    // Keyed by the template's full address (a 32-bit key would truncate it).
    vector<std::pair<const AnimTemplate*, IndexSize>> m_templateToPatchPointDyn;
    u32 m_polylineDynAlloc = 2;
    KeyArray<u32> m_polylineToPolylineDyn;
};

} // namespace QAN
