#pragma once

// Plays its children in order, each fading in (over the choose-branch blend
// time) when the one before reports a finished animation; the last child's
// end is the node's end. Children are never chosen by criteria.

#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

namespace QAN
{

class AnimTreeNodeBranchTransition_Template : public BlendTreeNodeChooseBranch_Template<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeBranchTransition_Template, BlendTreeNodeChooseBranch_Template<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;
};

class AnimTreeNodeBranchTransition : public BlendTreeNodeChooseBranch<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeBranchTransition, BlendTreeNodeChooseBranch<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // Child 0, or the template's starting child. A node without children
    // stays inactive.
    void onBecomeActive(const vector<Input>& inputs) override;
    // Needs a child to start on.
    bool validate() const override;
    void updateActiveChild(const vector<Input>&, bool) override {}
};

// The active child's playing nodes, then the node itself: shared by the
// choose-branch kinds that never choose by criteria.
void animTreeActiveLeafPlayingNodes(BlendTreeNodeChooseBranch<AnimTreeResult>& node, const vector<Input>& inputs,
                                    vector<BlendTreeNode<AnimTreeResult>*>& playingNodes);

} // namespace QAN
