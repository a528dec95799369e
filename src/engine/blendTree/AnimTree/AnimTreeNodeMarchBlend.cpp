/*
 * Picks a child as the action by criteria and plays a transition child between two actions. Each
 * updateResult chooses the action again, compares it with the one held before, switches the active
 * leaf to match and then lets processBlend fill the result. m_activeAction and m_activeTransition
 * carry the state from update to update, while m_localResult is scratch space for reading how far
 * a running transition has got.
 */
#include "engine/blendTree/AnimTree/AnimTreeNodeMarchBlend.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeMarchBlend_Template)
QAN_IMPLEMENT_CREATION(AnimTreeNodeMarchBlend_Template, mId_Serialization)

void AnimTreeNodeMarchBlend_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeChooseBranch_Template<AnimTreeResult>);
    QAN_SERIALIZE_MEMBER(m_animPosToBlend);
}

BlendTreeNode<AnimTreeResult>* AnimTreeNodeMarchBlend_Template::createNode() const
{
    return new (MemoryId::mId_System) AnimTreeNodeMarchBlend();
}

QAN_IMPLEMENT_SERIALIZE(AnimTreeNodeMarchBlend)
QAN_IMPLEMENT_CREATION(AnimTreeNodeMarchBlend, mId_Serialization)

void AnimTreeNodeMarchBlend::free()
{
    BlendTreeNodeChooseBranch<AnimTreeResult>::free();
    m_localResult.clearMemory();
}

bool AnimTreeNodeMarchBlend::validate() const
{
    return m_leafs.size() >= 4 && BlendTreeNodeChooseBranch<AnimTreeResult>::validate();
}

void AnimTreeNodeMarchBlend::onTransitionPlay()
{
    // With no action held, the next updateResult passes force to updateActiveChild, so the match
    // starts at once without a transition.
    m_activeAction = InvalidLeaf;
    m_activeTransition = InvalidLeaf;
}

void AnimTreeNodeMarchBlend::updateActiveChild(const vector<Input>& inputs, bool force)
{
    m_activeAction = InvalidLeaf;
    // The first match in child order wins, and a child without criteria matches at once. With no
    // match the action stays InvalidLeaf, which makes the next update force its choice.
    for (u32 i = 0; i < m_childData.size() && m_activeAction == InvalidLeaf; ++i)
    {
        bool all = true;
        for (const Criteria& criterion : m_childData[i].m_criteria)
            if (!criterion.holds(inputs))
            {
                all = false;
                break;
            }
        if (all)
            m_activeAction = i;
    }
    if (m_activeAction != InvalidLeaf && force)
        setActiveLeaf(inputs, m_activeAction, force);
}

void AnimTreeNodeMarchBlend::probeTransition(const vector<Input>& inputs)
{
    if (m_activeTransition < m_leafs.size() && m_leafs[m_activeTransition])
        m_leafs[m_activeTransition]->updateResult(0.0f, inputs, &m_localResult);
}

void AnimTreeNodeMarchBlend::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    // The held action is saved first, because updateActiveChild overwrites it.
    const u32 prev = m_activeAction;
    updateActiveChild(inputs, prev == InvalidLeaf);
    m_localResult.clear();
    const AnimTreeNodeMarchBlend_Template* tpl = getMarchTemplate();
    // Leaving an action whose transition child is missing cuts straight to
    // the new action instead of indexing past the children.
    const u32 leaving = prev + 2;
    const bool hasLeaving = prev != InvalidLeaf && leaving < m_leafs.size() && m_leafs[leaving];
    if (prev != InvalidLeaf && m_activeAction != InvalidLeaf && m_activeAction != prev)
    {
        if (m_activeTransition != InvalidLeaf)
        {
            probeTransition(inputs);
            const f32 threshold = tpl ? tpl->m_animPosToBlend : 0.5f;
            // Say action 0 gave way to 1 through child 2 and the choice now returns to 0, with a
            // threshold of 0.5. At position 0.3 child 0 becomes active directly; at 0.7 child 3,
            // the way out of action 1, takes over.
            if (m_localResult.m_animPos < threshold || !hasLeaving)
            {
                setActiveLeaf(inputs, m_activeAction, false);
                m_activeTransition = InvalidLeaf;
            }
            else
            {
                m_activeTransition = leaving;
                setActiveLeaf(inputs, m_activeTransition, false);
            }
        }
        else if (hasLeaving)
        {
            m_activeTransition = leaving;
            setActiveLeaf(inputs, m_activeTransition, true);
        }
        else
            setActiveLeaf(inputs, m_activeAction, true);
    }
    else if (m_activeTransition != InvalidLeaf)
    {
        probeTransition(inputs);
        // The transition is kept while no action matches, since there is nothing to go on to.
        if (m_localResult.m_animFinished && m_activeAction != InvalidLeaf)
        {
            setActiveLeaf(inputs, m_activeAction, true);
            m_activeTransition = InvalidLeaf;
        }
    }
    processBlend(deltaTime, inputs, result);
    static_cast<AnimTreeResult*>(result)->m_playingNodes.push_back(this);
}

} // namespace QAN
