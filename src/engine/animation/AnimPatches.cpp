/*
 * Keeps the depth-sorted patch list of a scene. For each frame processPatchs lets setPatchs
 * rebuild the list if its inputs changed, fills the template buffers from the bones, sums each
 * patch's depth from those buffers and sorts. The list stays in its sorted order between frames,
 * so one frame's result is the input of the next sort.
 */
#include "engine/animation/AnimPatches.h"

#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/animation/SubAnimSet.h"

#include <cmath>
#include <cstring>

namespace QAN
{

namespace
{
template <typename T>
bool sameValues(const SafeArray<T>& a, const SafeArray<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (u32 i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Records are compared by pointer and mask, in order. A change inside a record that keeps its
// address is not noticed.
bool sameBMLTab(const vector<AnimBMLInfo>& a, const vector<AnimBMLInfo>& b)
{
    if (a.size() != b.size())
        return false;
    for (u32 i = 0; i < a.size(); ++i)
        if (a[i].m_bml != b[i].m_bml || !sameValues(a[i].m_templateUsed, b[i].m_templateUsed))
            return false;
    return true;
}

// Entries numbered from 1, as the sift below counts them.
void siftDown(SafeArray<AnimPatchZTexture>& list, u32 i, u32 n)
{
    while (2 * i <= n)
    {
        u32 c = 2 * i;
        // The children of entry i are 2i and 2i + 1. The right one is taken only if strictly
        // greater, and equal depths stop the sift below; changing either test would reorder ties.
        if (c < n && AnimPatches::zsort(&list[c - 1], &list[c]) < 0)
            ++c;
        if (AnimPatches::zsort(&list[i - 1], &list[c - 1]) >= 0)
            return;
        std::swap(list[i - 1], list[c - 1]);
        i = c;
    }
}
} // namespace

int AnimPatches::zsort(const void* a, const void* b)
{
    const f32 za = static_cast<const AnimPatchZTexture*>(a)->m_z;
    const f32 zb = static_cast<const AnimPatchZTexture*>(b)->m_z;
    if (za < zb)
        return -1;
    return za == zb ? 0 : 1;
}

void AnimPatches::sortByDepth(SafeArray<AnimPatchZTexture>& list)
{
    // The loop below decrements before testing for 1, so starting with fewer than two entries
    // would run n past zero.
    u32 n = list.size();
    if (n < 2)
        return;
    for (u32 i = n / 2; i >= 1; --i)
        siftDown(list, i, n);
    for (;;)
    {
        // The greatest depth is at the front and moves to the end of the shrinking range: 3, 1, 2
        // becomes 2, 1, 3 and then 1, 2, 3.
        std::swap(list[0], list[n - 1]);
        --n;
        if (n == 1)
            return;
        siftDown(list, 1, n);
    }
}

u32 AnimPatches::frontierIndex(const SafeArray<AnimPatchZTexture>& list)
{
    u32 i = 0;
    // Stops at the first depth that is not negative, hence the need for a sorted list: -2, -0.5,
    // 0, 3 gives 2.
    while (i < list.size() && list[i].m_z < 0.f)
        ++i;
    return i;
}

void AnimPatches::setPatchs(vector<AnimBMLInfo>& _bmlTab, const SubAnimSet* _subAnimSet)
{
    // Stands in for a missing set, so that no set and an empty redirection list compare as equal.
    static const SafeArray<u32> noRedirection;
    const SafeArray<u32>& redirection = _subAnimSet ? _subAnimSet->m_currentBankIdChangeList : noRedirection;
    if (sameBMLTab(_bmlTab, m_lastBMLTab) && sameValues(redirection, m_lastBankIdChangeList))
        return;
    m_allPatchs.clear();
    if (!_bmlTab.empty())
        for (const AnimBMLInfo& info : _bmlTab)
            if (info.m_bml)
                info.m_bml->getCurrentPatchs(_subAnimSet, info.m_templateUsed, m_allPatchs);
    // Kept for the comparison at the next call, together with the redirections.
    m_lastBMLTab = _bmlTab;
    m_lastBankIdChangeList = redirection;
}

void AnimPatches::processPatchs(AnimMeshScene* _animMeshScene, int)
{
    AnimInfo& info = _animMeshScene->m_AnimInfo;
    AnimFrameData& frame = info.m_frameDataList[0];
    info.processGlobalData();
    setPatchs(frame.m_bmlInfo, info.m_subAnimSet);
    // 0xFFFFFFFF means that no frontier is wanted. Otherwise it starts at 0, the value that
    // remains if one of the early returns below is taken.
    const bool frontier = info.m_renderPassFrontierPatchIndex != 0xFFFFFFFFu;
    if (frontier)
        info.m_renderPassFrontierPatchIndex = 0;
    if (frame.m_bmlInfo.empty() || frame.m_bonesList.empty())
        return;

    // The buffers must be cleared and refilled from this frame's bones before the depth loop reads
    // them.
    info.clearTemplatesBuffer();
    for (const AnimBMLInfo& bml : frame.m_bmlInfo)
        if (bml.m_bml)
            bml.m_bml->dynamicBonesToTemplate(&info);
    if (m_allPatchs.empty())
        return;

    for (u32 i = 0; i < m_allPatchs.size(); ++i)
    {
        AnimPatchZTexture& entry = m_allPatchs[i];
        const AnimPatch& patch = *entry.m_patch;
        const AnimTemplate* animTemplate = patch.m_PatchBankPtr->m_templateList[patch.m_TemplateIdx];
        // A skipped patch stays in the list and is sorted by the depth it already had.
        if (!animTemplate->m_computeBonesOK)
            continue;
        const AnimPatchPointDyn* buffer = info.getTemplatePatchPointBuffer(animTemplate);
        if (!buffer)
            continue;
        // Depths are summed, not averaged: four points at 1.5 give 6, while two give 3, which is
        // doubled to 6.
        f32 z = 0.f;
        for (u32 p = 0; p < patch.m_nbPatchPoints; ++p)
            z += buffer[patch.m_AnimPatchPoints[p]->m_Index].m_Zorder;
        // Two-point bands and four-point quads compare on one scale.
        entry.m_z = patch.m_nbPatchPoints == 2 ? 2.f * z : z;
    }
    sortByDepth(m_allPatchs);
    if (frontier)
        info.m_renderPassFrontierPatchIndex = frontierIndex(m_allPatchs);
}

} // namespace QAN
