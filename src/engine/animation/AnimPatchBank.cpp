/*
 * Loads named patch templates and matches their bones with a skeleton. serialize fills the
 * template list and keeps the archive's linker for link, which must run while that archive still
 * exists. ComputeBoneInMainSkeleton then stores each bone's skeleton index and ratio in the
 * templates themselves, so a bank holds the match for one skeleton at a time. The bank owns its
 * templates and frees them in clear.
 */
#include "engine/animation/AnimPatchBank.h"

#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimSkeletonResource.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

AnimationSerialize::CookCallback AnimPatchBank::m_funcCookerPatchBank = nullptr;
bool AnimPatchBank::s_forceRecook = false;

namespace
{
// Name map, bone count, rest count, point count, patch count.
constexpr u32 TemplateMinBytes = 8 + 4 + 4 + 4 + 4;
} // namespace

AnimPatchBank::AnimPatchBank()
{
    // Taken at construction, so a callback set later only reaches banks created after it.
    m_cookCallback = m_funcCookerPatchBank;
}

AnimPatchBank::~AnimPatchBank()
{
    clear();
}

void AnimPatchBank::clear()
{
    for (AnimTemplate* animTemplate : m_templateList)
        deleteCategory(animTemplate);
    m_templateList.clear();
    m_NameToTemplate.clear();
    // Forgetting the skeleton makes new contents get matched again, even with the same skeleton as
    // before.
    m_computedSkeletonID = StringID();
}

bool AnimPatchBank::serialize(ArchiveMemory& archive, int)
{
    m_archiveLinker = archive.getLinker();
    if (!archive.isReading())
        return serializeBody(archive) && !archive.hasError();
    clear();
    if (serializeBody(archive) && !archive.hasError())
        return true;
    // Frees the templates read before the failure, so a failed load leaves no partial bank.
    clear();
    return false;
}

bool AnimPatchBank::serializeBody(ArchiveMemory& archive)
{
    Versioning::serializeVersion(archive, Version);
    archive.serializeLink(this);
    archive.serialize(m_Ratio);
    if (!m_NameToTemplate.serialize(archive))
        return false;
    u32 count = m_templateList.size();
    // 24 bytes is the size of a template whose lists are all empty, the least one can take.
    if (!archive.serializeCount(count, TemplateMinBytes))
        return false;
    for (u32 i = 0; i < count; ++i)
    {
        // The template joins the list before it is read, so that clear also frees it when its own
        // read fails.
        if (archive.isReading())
            m_templateList.push_back(new (MemoryId::mId_Animation) AnimTemplate());
        if (!m_templateList[i]->serialize(archive))
            return false;
    }
    return true;
}

bool AnimPatchBank::link()
{
    bool linked = true;
    for (AnimTemplate* animTemplate : m_templateList)
    {
        if (!animTemplate->link(this))
        {
            // The first failure ends the loop and leaves the later templates unlinked, but the
            // linker pointer is still dropped below.
            linked = false;
            break;
        }
    }
    // The linker dies with the archive.
    m_archiveLinker = nullptr;
    return linked;
}

void AnimPatchBank::postProcess(const Path&, const Platform&, int)
{
    for (AnimTemplate* animTemplate : m_templateList)
    {
        for (u32 i = 0; i < animTemplate->m_BonesCurFrame.size(); ++i)
        {
            // Each bone records its own position in the template; -1 means it has no matching
            // skeleton bone yet.
            animTemplate->m_BonesCurFrame[i].m_index = int(i);
            animTemplate->m_BonesCurFrame[i].m_OrderedIndex = -1;
        }
    }
}

AnimTemplate* AnimPatchBank::getTemplate(const StringID& name) const
{
    const s32 at = m_NameToTemplate.find(name.getId());
    if (at < 0)
        return nullptr;
    const int index = m_NameToTemplate.getAt(u32(at));
    // The index comes from the file, so it is checked against the list. The sign is tested first
    // because the cast would turn a negative value into a large one.
    return index >= 0 && u32(index) < m_templateList.size() ? m_templateList[u32(index)] : nullptr;
}

bool AnimPatchBank::IsBoneComputedInMainSkeleton(const ResourceID& skeletonID) const
{
    const Resource* resource = skeletonID.getResource();
    return resource && m_computedSkeletonID == resource->getPath().getStringID();
}

void AnimPatchBank::ComputeBoneInMainSkeleton(const ResourceID& _skeletonID)
{
    Resource* resource = _skeletonID.getResource();
    // The type test must come before the static_cast below, which checks nothing at run time.
    if (!resource || resource->getType() != ResourceType_AnimSkeleton)
        return;
    const AnimSkeleton* skeleton = static_cast<AnimSkeletonResource*>(resource)->getOwnerData();
    // Returns without recording the skeleton, so a later call can still do the matching once the
    // data is there.
    if (!skeleton)
        return;
    ComputeBoneInMainSkeleton(resource->getPath().getStringID(), *skeleton);
}

void AnimPatchBank::ComputeBoneInMainSkeleton(const StringID& skeletonPathId, const AnimSkeleton& skeleton)
{
    // Only the last skeleton is remembered; switching back to an earlier one repeats the whole
    // matching.
    if (m_computedSkeletonID == skeletonPathId)
        return;
    m_computedSkeletonID = skeletonPathId;
    for (AnimTemplate* animTemplate : m_templateList)
    {
        animTemplate->m_computeBonesOK = 1;
        for (u32 i = 0; i < animTemplate->m_BonesCurFrame.size(); ++i)
        {
            AnimBone& bone = animTemplate->m_BonesCurFrame[i];
            bone.m_OrderedIndex = skeleton.getBoneIndex(bone.m_Name);
            // One missing bone disqualifies the whole template, and AnimPatches then computes no
            // depths for its patches. Later bones still receive their index, but no new ratio.
            if (bone.m_OrderedIndex == -1)
                animTemplate->m_computeBonesOK = 0;
            // The ratio is skeleton scale over template scale on x: 2 against 4 gives 0.5.
            if (animTemplate->m_computeBonesOK && u32(bone.m_OrderedIndex) < skeleton.m_BonesTPauseDyn.size())
                bone.m_boneRatio = skeleton.m_BonesTPauseDyn[u32(bone.m_OrderedIndex)].m_Scale.m_x
                                   / animTemplate->m_BonesCurFrameDyn[i].m_Scale.m_x;
        }
    }
}

} // namespace QAN
