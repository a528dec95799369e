/*
 * Draws a child index with rand15Index and passes it to setActiveLeaf, while the choose-branch
 * base does the rest of the activation and the updating. A draw happens on activation and, if the
 * template loops, after an update whose result reports the end. Both draws need at least one
 * child.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"

#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeBranchTransition.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeRandomBranch_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodeRandomBranch_Template, mId_Serialization)

void AnimTreeNodeRandomBranch_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeChooseBranch_Template<AnimTreeResult>);
    QAN_SERIALIZE_MEMBER(m_loop);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodeRandomBranch_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodeRandomBranch();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeRandomBranch)
QAN_IMPLEMENT_CREATION(AnimTreeNodeRandomBranch, mId_Serialization)

void AnimTreeNodeRandomBranch::onBecomeActive(const vector<Input>& inputs)
{
    // With no children there is no index to draw, and the base activation is skipped too.
    if (m_leafs.empty())
        return;
    setActiveLeaf(inputs, rand15Index(m_leafs.size()), true);
    BlendTreeNodeChooseBranch<AnimTreeResult>::onBecomeActive(inputs);
}

void AnimTreeNodeRandomBranch::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    // The base fills the result first, because the test below reads the end flag from it.
    BlendTreeNodeChooseBranch<AnimTreeResult>::updateResult(deltaTime, inputs, result);
    auto* out = static_cast<AnimTreeResult*>(result);
    const AnimTreeNodeRandomBranch_Template* tpl = getRandomTemplate();
    // The index test also ensures a non-empty list for the draw. With m_loop at 0 the end flag
    // stays set for the caller.
    if (m_activeLeaf < m_leafs.size() && out->m_animFinished && tpl && tpl->m_loop)
    {
        // Forced, so a repeat of the same child restarts it.
        setActiveLeaf(inputs, rand15Index(m_leafs.size()), true);
        // Hides the child's end, so a parent sequence does not move on while this node loops.
        out->m_animFinished = 0;
    }
}

void AnimTreeNodeRandomBranch::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    animTreeActiveLeafPlayingNodes(*this, inputs, playingNodes);
}

bool AnimTreeNodeRandomBranch::validate() const
{
    return !m_leafs.empty() && BlendTreeNodeChooseBranch<AnimTreeResult>::validate();
}

} // namespace QAN
