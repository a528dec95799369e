#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

class AnimSkeleton;
class ArchiveLinker;
struct ResourceID;

// Named patch templates: the drawn surface of a character, matched by bone
// name with the character's skeleton before use.
//
// Cooked as version 16 (big-endian): the bank's link id, its ratio, the
// template-name key array, then per template its bone-name key array, bones,
// rest values, points (link id, index, uv, uv normal, bone id, position,
// normal) and patches (bank id, template index, u8 point count, point ids).
class AnimPatchBank : public AnimationSerialize
{
public:
    static constexpr u32 Version = 16;
    static CookCallback m_funcCookerPatchBank;
    static bool s_forceRecook;

    AnimPatchBank();
    ~AnimPatchBank() override;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    bool link() override;
    void clear() override;
    bool needRecook() override { return s_forceRecook; }
    void postProcess(const Path&, const Platform&, int) override;

    bool IsBoneComputedInMainSkeleton(const ResourceID& skeletonID) const;
    void ComputeBoneInMainSkeleton(const ResourceID& _skeletonID);
    // The matching itself, with the skeleton's path id and the skeleton.
    void ComputeBoneInMainSkeleton(const StringID& skeletonPathId, const AnimSkeleton& skeleton);

    // Null for an unknown name.
    AnimTemplate* getTemplate(const StringID& name) const;

    f32 m_Ratio = 1.f;
    ArchiveLinker* m_archiveLinker = nullptr;
    vector<AnimTemplate*> m_templateList;
    KeyArray<int> m_NameToTemplate;
    StringID m_computedSkeletonID;

private:
    bool serializeBody(ArchiveMemory& archive);
};

} // namespace QAN
