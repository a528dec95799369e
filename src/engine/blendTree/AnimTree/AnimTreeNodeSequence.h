#pragma once

// Plays its children one after another, each until its animation reports
// finished, then starts again from the first a fixed or drawn number of
// times, or forever.

#include "core/Types.h"
#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

class AnimTreeNodeSequence_Template : public BlendTreeNodeBlend_Template<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeSequence_Template, BlendTreeNodeBlend_Template<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // A drawn count's bounds given the wrong way round are swapped, so the
    // draw never spans a wrapped range.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;

    // Extra passes after the first; -1 repeats forever.
    s32 m_loopCount = 0;
    bbool m_randomizeLoopCount = 0;
    u32 m_randomLoopCountMax = 0;
    u32 m_randomLoopCountMin = 0;
};

class AnimTreeNodeSequence : public BlendTreeNodeBlend<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeSequence, BlendTreeNodeBlend<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 InvalidLeaf = 0xFFFFFFFFu;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    // The next child starts when the active one finishes; it is first
    // updated in the following call.
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;

    const AnimTreeNodeSequence_Template* getKindTemplate() const
    {
        return static_cast<const AnimTreeNodeSequence_Template*>(m_template);
    }

    u32 m_activeLeaf = InvalidLeaf;
    s32 m_loopCount = 0;
    s32 m_numTimesLooped = 0;
};

} // namespace QAN
