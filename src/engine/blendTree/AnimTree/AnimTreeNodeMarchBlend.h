#pragma once

// Alternates between two actions chosen by criteria (children 0 and 1) and
// plays the transition that leaves an action (child a + 2) whenever the
// action changes. A transition interrupted early is abandoned for a direct
// fade; one interrupted late gives way to the transition leaving the action
// it was entering.

#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

namespace QAN
{

class AnimTreeNodeMarchBlend_Template : public BlendTreeNodeChooseBranch_Template<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeMarchBlend_Template, BlendTreeNodeChooseBranch_Template<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;
    u32 getCapacity() const override { return 4; }

    // Below this position a running transition is abandoned.
    f32 m_animPosToBlend = 0.5f;
};

class AnimTreeNodeMarchBlend : public BlendTreeNodeChooseBranch<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeMarchBlend, BlendTreeNodeChooseBranch<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void free() override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // The next update chooses an action afresh.
    void onTransitionPlay() override;
    // Two actions and their two transitions.
    bool validate() const override;
    // The first child whose criteria all hold (alternatives too) becomes the
    // action; with `force` it plays at once.
    void updateActiveChild(const vector<Input>& inputs, bool force) override;

    const AnimTreeNodeMarchBlend_Template* getMarchTemplate() const
    {
        return static_cast<const AnimTreeNodeMarchBlend_Template*>(m_template);
    }

    u32 m_activeAction = InvalidLeaf;
    u32 m_activeTransition = InvalidLeaf;
    AnimTreeResult m_localResult;

private:
    // Updates the running transition without advancing it, into m_localResult.
    void probeTransition(const vector<Input>& inputs);
};

} // namespace QAN
