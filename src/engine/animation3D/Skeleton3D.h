#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimationSerialize.h"
#include "engine/animation3D/Animation3DBlob.h"

namespace QAN
{

// The bone hierarchy of a skinned 3D character: per bone its name, its
// father and its local bind matrix, named bone lists, and an opaque skeleton
// blob whose presence makes the skeleton animatable.
//
// Cooked file (big-endian): u32 version (4), u32 link id, the bones (name,
// father, 16 f32 row by row), the plines (name, bone indices) and the blob.
// A file whose fathers do not form a forest (a cycle, an index other than -1
// or a bone's) is refused, so the global matrices always terminate.
class Skeleton3D : public AnimationSerialize
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;
    static constexpr u32 Version = 4;
    // Joint counts are 16-bit throughout the 3D formats.
    static constexpr u32 MaxBones = 65536;

    struct Bone
    {
        StringID m_Name;
        s32 m_Father = -1; // -1 for a root
        Matrix44 m_Matrix = Matrix44::identity(); // local bind matrix
        bool b_Computed = false;
    };

    struct Pline
    {
        StringID m_Name;
        vector<s32> m_BoneIndex;
    };

    Skeleton3D() = default;
    ~Skeleton3D() override = default;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override;

    // The larger of the bone count and the blob's joint count.
    int getMaxBones() const;
    // The index of the first bone of that name, or -1.
    int getBoneIndexByName(StringID name) const;
    // Entry i = bone i's bind matrix; `out` holds at least one per bone.
    void InitLocal(vector<Matrix44>& out) const;
    // Entry i = bone i's global matrix (local × father's global, row
    // vectors), from the bind matrices or from `locals`; each bone computed
    // once, a child listed before its father computing the father first.
    // `out` holds at least one per bone and is distinct from `locals`.
    void ComputeGlobal(vector<Matrix44>& out);
    void ComputeGlobal(const vector<Matrix44>& locals, vector<Matrix44>& out);
    void ComputeGlobal_Bone(int index, vector<Matrix44>& out);
    void ComputeGlobal_Bone(int index, const vector<Matrix44>& locals, vector<Matrix44>& out);
    // True when every father is -1 or a bone and no chain comes back.
    bool fathersFormForest() const;

    vector<Bone> m_ListBones;
    vector<Pline> m_ListPlines;
    Animation3DBlob m_edgeSkeleton;

private:
    bool serializeBody(ArchiveMemory& archive);
    void computeBone(int index, const vector<Matrix44>* locals, vector<Matrix44>& out);
};

} // namespace QAN
