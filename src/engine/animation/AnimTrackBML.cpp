/*
 * Turns one record's template references into drawable patches and placed patch points. For a
 * partial draw, setComputeTab reduces a bone mask to a template mask, which getCurrentPatchs then
 * uses as a filter. The bone mask is indexed by skeleton bone and the template mask by position in
 * m_templateRefs, so the latter fits only the record it was made from. A reference that the set
 * cannot resolve is skipped.
 */
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/SubAnimSet.h"

namespace QAN
{

void AnimTrackBML::setComputeTab(const SubAnimSet* _subAnimSet, const SafeArray<char>& bonesUsed,
                                 SafeArray<char>& _templateUsed) const
{
    const AnimSkeleton* skeleton = _subAnimSet ? _subAnimSet->getSkeleton() : nullptr;
    // The output mask is left as it was here; if it was empty, getCurrentPatchs then takes every
    // template.
    if (!skeleton || bonesUsed.empty())
        return;
    const u32 count = m_templateRefs.size();
    _templateUsed.resize(count);
    for (u32 i = 0; i < count; ++i)
        _templateUsed[i] = 0;
    for (u32 i = 0; i < count; ++i)
    {
        AnimTemplate* animTemplate = nullptr;
        if (!_subAnimSet->getAnimTemplate(m_templateRefs[i], animTemplate))
            continue;
        for (u32 b = 0; b < animTemplate->m_BonesCurFrame.size() && !_templateUsed[i]; ++b)
        {
            const int index = skeleton->getBoneIndex(animTemplate->m_BonesCurFrame[b].m_Name);
            // A bone the skeleton lacks, or one past the end of the mask, counts as unmarked.
            if (index >= 0 && u32(index) < bonesUsed.size() && bonesUsed[u32(index)])
                _templateUsed[i] = 1;
        }
    }
}

u32 AnimTrackBML::getCurrentPatchs(const SubAnimSet* _subAnimSet, const SafeArray<char>& _templateUsed,
                                   SafeArray<AnimPatchZTexture>& _patchList) const
{
    if (!_subAnimSet || !_subAnimSet->getSkeleton())
        return _patchList.size();
    const u32 count = m_templateRefs.size();
    _patchList.reserve(_patchList.size() + 4u * count);
    for (u32 i = 0; i < count; ++i)
    {
        // A nonempty mask shorter than the list hides the templates past its end.
        if (!_templateUsed.empty() && (i >= _templateUsed.size() || !_templateUsed[i]))
            continue;
        AnimTemplate* animTemplate = nullptr;
        const GFX_MATERIAL* material = nullptr;
        if (!_subAnimSet->getAnimTemplateAndMaterial(m_templateRefs[i], animTemplate, material))
            continue;
        // The entries point into the template's own m_Patch, so they hold only while that array
        // stays in place.
        for (AnimPatch& patch : animTemplate->m_Patch)
            _patchList.push_back(AnimPatchZTexture{&patch, material, 0.f});
    }
    return _patchList.size();
}

void AnimTrackBML::dynamicBonesToTemplate(AnimInfo* _animInfo) const
{
    const SubAnimSet* set = _animInfo->m_subAnimSet;
    if (!set || !set->getSkeleton())
        return;
    for (const TemplateRef& ref : m_templateRefs)
    {
        AnimTemplate* animTemplate = nullptr;
        if (!set->getAnimTemplate(ref, animTemplate) || animTemplate->m_PatchPoints.empty() ||
            !animTemplate->m_computeBonesOK)
            continue;
        // Asked for only after the checks, so a skipped template takes no buffer.
        AnimPatchPointDyn* buffer = _animInfo->addTemplatePatchPointBuffer(animTemplate);
        const SafeArray<AnimBoneDyn>* bones = &_animInfo->m_frameDataList[0].m_bonesList;
        if (_animInfo->m_globalData.m_isRatioOne)
            animTemplate->ComputePatchPointGlobalPos(bones, buffer, _animInfo->m_globalData, nullptr);
        else
            animTemplate->ComputePatchPointGlobalPosRatio(bones, buffer, _animInfo->m_globalData);
    }
}

} // namespace QAN
