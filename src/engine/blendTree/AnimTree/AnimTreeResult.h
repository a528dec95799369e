#pragma once

// What an animation tree hands its actor each update: the sub-animation
// cursors to draw with their weights, the marker events crossed, and the
// cursor state of the animation that drives the result.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

class AnimMarkerEvent;
class SubAnimFrameInfo;

// One sub-animation's contribution. The frame info belongs to the play node
// that produced it and the events to the animation data: both are borrowed.
struct AnimTreeResultLeaf
{
    const SubAnimFrameInfo* m_subAnim = nullptr;
    vector<AnimMarkerEvent*> m_events;
    f32 m_weight = 1.0f;
    bbool m_usePatches = 1;
    bbool m_useEvents = 1;
};

class AnimTreeResult : public BlendTreeResult<AnimTreeResult>
{
public:
    // Scales the child's leaves by its weight; patches survive only from the
    // most significant child, events only from an active one (an inactive
    // one's are dropped); the cursor state is taken from an active child.
    void updateBlend(BlendTreeResultBase* blendResult, int activeNode, int mostSignificant,
                     f32 currentWeight) override;
    // The layer's nodes and leaves, unchanged, after this result's own.
    void addLayer(BlendTreeResultBase* layer) override;
    void clearMemory() override;
    // Empties the result for the next update, keeping storage.
    void clear() override;

    vector<AnimTreeResultLeaf> m_anims;
    f32 m_animPos = 0.0f;
    bbool m_animFinished = 0;
    bbool m_animLooped = 0;
};

} // namespace QAN
