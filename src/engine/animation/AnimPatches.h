#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimTrack.h"

namespace QAN
{

class AnimMeshScene;
class SubAnimSet;

// The patches one animated object draws, in depth order. The list is kept
// from frame to frame and rebuilt only when the shown template records, their
// masks or the set's texture-bank redirections change; the depths are
// recomputed and the list sorted again every frame.
class AnimPatches
{
public:
    // Gathers, places and sorts the patches of the scene's evaluated frame.
    // The int argument has no effect.
    void processPatchs(AnimMeshScene* _animMeshScene, int);
    // Rebuilds the list when the records, masks or redirections differ from
    // the ones it was built with.
    void setPatchs(vector<AnimBMLInfo>& _bmlTab, const SubAnimSet* _subAnimSet);

    // -1, 0 or 1 by the entries' depths.
    static int zsort(const void* a, const void* b);
    // Ascending by depth with a heapsort whose handling of equal depths is the
    // drawing order of patches that share one (every patch on one bone does):
    // a library sort would order ties differently.
    static void sortByDepth(SafeArray<AnimPatchZTexture>& list);
    // The count of entries with a negative depth in a sorted list.
    static u32 frontierIndex(const SafeArray<AnimPatchZTexture>& list);

    SafeArray<AnimPatchZTexture> m_allPatchs;
    vector<AnimBMLInfo> m_lastBMLTab;
    SafeArray<u32> m_lastBankIdChangeList;
};

} // namespace QAN
