/*
 * Plays its branches in order, moving to the next when the active one reports its end. Activation
 * puts it on leaf 0, each update runs the choose-branch base and then checks the finished flag,
 * and the last leaf's end is left visible to the parent.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodeBranchTransition.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeBranchTransition_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodeBranchTransition_Template, mId_Serialization)

void AnimTreeNodeBranchTransition_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeChooseBranch_Template<AnimTreeResult>);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodeBranchTransition_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodeBranchTransition();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeBranchTransition)
QAN_IMPLEMENT_CREATION(AnimTreeNodeBranchTransition, mId_Serialization)

void animTreeActiveLeafPlayingNodes(BlendTreeNodeChooseBranch<AnimTreeResult>& node, const vector<Input>& inputs,
                                    vector<BlendTreeNode<AnimTreeResult>*>& playingNodes)
{
    const u32 active = node.m_activeLeaf;
    if (active < node.m_leafs.size() && node.m_leafs[active])
        node.m_leafs[active]->getPlayingNodes(inputs, playingNodes);
    // Added after the active child's nodes, and even when no valid leaf is active.
    playingNodes.push_back(&node);
}

void AnimTreeNodeBranchTransition::onBecomeActive(const vector<Input>& inputs)
{
    if (m_leafs.empty())
        return;
    // Leaf 0 is selected before the base class reacts, so the base does not see the leaf left from
    // an earlier activation.
    setActiveLeaf(inputs, 0, true);
    BlendTreeNodeChooseBranch<AnimTreeResult>::onBecomeActive(inputs);
}

void AnimTreeNodeBranchTransition::updateResult(f32 deltaTime, const vector<Input>& inputs,
                                                BlendTreeResultBase* result)
{
    BlendTreeNodeChooseBranch<AnimTreeResult>::updateResult(deltaTime, inputs, result);
    auto* out = static_cast<AnimTreeResult*>(result);
    // With three leaves this advances from 0 and 1 but not from 2. The empty test matters because
    // size() - 1 wraps to a huge value when there are none.
    if (m_activeLeaf < m_leafs.size() - 1 && !m_leafs.empty() && out->m_animFinished)
    {
        setActiveLeaf(inputs, m_activeLeaf + 1, false);
        out->m_animFinished = 0;
    }
}

void AnimTreeNodeBranchTransition::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    animTreeActiveLeafPlayingNodes(*this, inputs, playingNodes);
}

bool AnimTreeNodeBranchTransition::validate() const
{
    return !m_leafs.empty() && BlendTreeNodeChooseBranch<AnimTreeResult>::validate();
}

} // namespace QAN
