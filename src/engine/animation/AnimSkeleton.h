#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimBone.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimGlobalData.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

class AnimPolyline;
class AnimPolylineBank;

// A 2D character's bones: names, parents, rest pose, evaluation order, the
// short list of bones needed to place the polylines, and the polylines.
// Shared and read-only once loaded; every operation on a pose works on the
// caller's dynamic bones (one per bone, same index) and global data.
//
// Cooked as version 15 (big-endian): name, unique-id and sub-skeleton key
// arrays; the bones (link id, name, flags, patch-point ids, parent id); the
// rest pose as ten f32 per bone; the sub-skeletons; the u64 flush time; a
// u32 polyline-bank flag and the bank.
class AnimSkeleton : public AnimationSerialize
{
public:
    static constexpr u32 Version = 15;
    // The bone evaluated first when a skeleton names one so.
    static constexpr u32 RootNameId = 0x0A22DD9Cu;
    static CookCallback m_funcCookerSkeleton;

    AnimSkeleton();
    ~AnimSkeleton() override;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override;
    void postProcess(const Path&, const Platform&, int) override;

    // -1 for an unknown name.
    int getBoneIndex(const StringID& name) const;
    // -1 for a skeleton without bones.
    int getRootIndex();
    bool getPolyline(StringID name, AnimPolyline*& _pPolyline) const;
    void ComputePolylineFile();
    // Copies the rest pose over as many entries as the array holds.
    void SetTPause(SafeArray<AnimBoneDyn>* dyn) const;

    void ComputeBonesOrder();
    void ProcessMinimalBonesUpdateList();

    // Pose operations; the bone set is the minimal-update list when
    // `_minimalBonesUpdate` is nonzero, else every dynamic bone.
    void ComputeBonesGlobalPos(SafeArray<AnimBoneDyn>* _dyn, int _minimalBonesUpdate);
    void ComputeBonesEnd(SafeArray<AnimBoneDyn>* _dyn, int _flipY, int _minimalBonesUpdate);
    void Scale(SafeArray<AnimBoneDyn>* _dyn, const Vec2d& _scale, AnimGlobalData& _globalData, int _minimalBonesUpdate);
    void Rotate(SafeArray<AnimBoneDyn>* _dyn, f32 _angle, AnimGlobalData& _globalData, int _minimalBonesUpdate);
    void SwapHorizontal(SafeArray<AnimBoneDyn>* _dyn, AnimGlobalData& _globalData, int _minimalBonesUpdate);
    void Translate(SafeArray<AnimBoneDyn>* _dyn, const Vec2d& _move, AnimGlobalData& _globalData, int _minimalBonesUpdate);

    u32 getBoneCount() const { return m_BonesCurFrame.size(); }

    // The bone list of a skeleton or patch template: u32 count and the bone
    // records; every parent id is resolved once the whole list is read (0 is
    // no parent, an id no bone of the list registered is damage).
    static bool serializeBoneList(ArchiveMemory& archive, vector<AnimBone>& bones);
    // The rest pose: u32 count and ten f32 per bone (position, angle, local
    // position, local angle, depth, scale, alpha). Reading refuses a count
    // other than the bone count.
    static bool serializeRestPose(ArchiveMemory& archive, vector<AnimBoneDyn>& pose, u32 boneCount);

    u64 m_flushTime = 0;
    vector<AnimBone> m_BonesCurFrame;
    vector<AnimBoneDyn> m_BonesTPauseDyn;
    vector<SafeArray<char>> m_SubSkeletonConfig;
    SafeArray<AnimBone*> m_BonesOrdered;
    SafeArray<AnimBone*> m_BonesMinimumUpdateOrdered;
    KeyArray<int> m_NameToBone;
    KeyArray<int> m_UIDToBone;
    KeyArray<int> m_NameToSubSkeleton;
    AnimPolylineBank* m_PolylineBank = nullptr;

private:
    bool serializeBody(ArchiveMemory& archive);
    template <typename Fn>
    void forEachBone(SafeArray<AnimBoneDyn>* dyn, int minimal, Fn&& fn);
};

} // namespace QAN
