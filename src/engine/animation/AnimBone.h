#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"

namespace QAN
{

class ArchiveMemory;
struct AnimPatchPoint;

// One bone of a skeleton or of a patch template: its name, its parent and
// the patch points that follow it.
struct AnimBone
{
    static constexpr u8 MinimalUpdateFlag = 0x08;

    // Reads or writes the bone record: its link id, name, flags, patch-point
    // link ids and parent link id. The ids are kept as read; the owner turns
    // them into pointers once every object they may name has been read.
    void serialize(ArchiveMemory& archive);

    StringID m_Name;
    u8 m_PatchFlags = 0;
    AnimBone* m_BoneParent = nullptr;
    vector<AnimPatchPoint*> m_PatchPointsPtr;
    // Skeleton bones: position in the evaluation order. Template bones: the
    // index of the same-named skeleton bone, -1 when there is none.
    int m_OrderedIndex = 0;
    f32 m_boneRatio = 1.0f;
    int m_index = 0;

    // Link ids as the file holds them, until resolved (0 is null). Ids name
    // objects of the file's own numbering, so they never live in pointers.
    u32 m_parentLinkId = 0;
    vector<u32> m_patchPointLinkIds;
};

// The index of the element `address` names in `list`, or -1 when it is not
// the address of one of its elements: link ids map to untyped addresses, so
// an id of another kind of object must not be taken for one of these.
template <typename T>
s32 animElementIndex(const vector<T>& list, const void* address)
{
    if (list.empty() || !address)
        return -1;
    const uPtr base = reinterpret_cast<uPtr>(&list[0]);
    const uPtr at = reinterpret_cast<uPtr>(address);
    if (at < base || (at - base) % sizeof(T) != 0 || (at - base) / sizeof(T) >= list.size())
        return -1;
    return s32((at - base) / sizeof(T));
}

} // namespace QAN
