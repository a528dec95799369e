#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/strings/StringID.h"

namespace QAN
{

// The bone hierarchy of a skinned 3D character. So far only what the bone
// queries need: the bones, addressed by index, and their names.
class Skeleton3D
{
public:
    struct Bone
    {
        StringID m_Name;
        s32 m_Father = -1; // -1 for a root
        SIMDSoftware::simd::Matrix44 m_Matrix; // local bind matrix
        bool b_Computed = false;
    };

    // The index of the first bone of that name, or -1.
    int getBoneIndexByName(StringID name) const;

    vector<Bone> m_ListBones;
};

} // namespace QAN
