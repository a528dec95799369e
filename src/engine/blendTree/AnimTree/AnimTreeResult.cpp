/*
 * Merges child results into a parent's and empties them between updates. updateBlend scales and
 * filters the leaves of a weighted child, while addLayer appends a layer's leaves as they are and
 * leaves the cursor state alone. Both call the base first, which handles the list of playing
 * nodes.
 */
#include "engine/blendTree/AnimTree/AnimTreeResult.h"

namespace QAN
{

void AnimTreeResult::updateBlend(BlendTreeResultBase* blendResult, int activeNode, int mostSignificant,
                                 f32 currentWeight)
{
    auto* other = static_cast<AnimTreeResult*>(blendResult);
    BlendTreeResult<AnimTreeResult>::updateBlend(blendResult, activeNode, mostSignificant, currentWeight);
    m_anims.reserve(m_anims.size() + other->m_anims.size());
    // The source is cleared before its next use, so its leaves are changed
    // in place.
    for (AnimTreeResultLeaf& leaf : other->m_anims)
    {
        // Weights multiply through nested blends: a leaf at 0.5 merged at 0.4 ends at 0.2.
        leaf.m_weight *= currentWeight;
        leaf.m_usePatches = leaf.m_usePatches && mostSignificant;
        // A flag lost at one level cannot come back higher up.
        leaf.m_useEvents = leaf.m_useEvents && activeNode;
        if (!leaf.m_useEvents)
            leaf.m_events.clear();
        m_anims.push_back(leaf);
    }
    if (activeNode)
    {
        // If several active children are merged, the last one wins; with none, the present values
        // stay.
        m_animFinished = other->m_animFinished;
        m_animLooped = other->m_animLooped;
        m_animPos = other->m_animPos;
    }
}

void AnimTreeResult::addLayer(BlendTreeResultBase* layer)
{
    BlendTreeResult<AnimTreeResult>::addLayer(layer);
    for (const AnimTreeResultLeaf& leaf : static_cast<const AnimTreeResult*>(layer)->m_anims)
        m_anims.push_back(leaf);
}

void AnimTreeResult::clearMemory()
{
    BlendTreeResult<AnimTreeResult>::clearMemory();
    // Moving an empty array in gives the memory back, not only the leaves.
    m_anims = vector<AnimTreeResultLeaf>();
    m_animPos = 0.0f;
    m_animFinished = 0;
    m_animLooped = 0;
}

void AnimTreeResult::clear()
{
    BlendTreeResult<AnimTreeResult>::clear();
    m_anims.clear();
    m_animPos = 0.0f;
    // A stale end flag could make a sequence skip ahead.
    m_animFinished = 0;
    m_animLooped = 0;
}

} // namespace QAN
