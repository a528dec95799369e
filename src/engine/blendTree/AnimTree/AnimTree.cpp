/*
 * Sets up the generic blend tree for AnimTreeResult and ends a transition once the animation
 * behind it has finished. The rest is plumbing: two shared factory pointers, one handed to each
 * tree template at construction and one returned to callers on request, plus the two functions
 * that fill such factories with node kinds. The factories need to be published before templates
 * are built, because a template reads the pointer only in its constructor.
 */
#include "engine/blendTree/AnimTree/AnimTree.h"

#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeBranchTransition.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeMarchBlend.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimInterpolateCursor.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimProceduralSmooth.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayOnOff.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeNodeKinds.inl"

namespace QAN
{

// The generic tree, its templates and the shared node kinds are instantiated for this result type
// here; the kinds among them are registered at the end, next to the tree's own.
QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(AnimTreeResult)
QAN_INSTANTIATE_BLEND_TREE(AnimTreeResult)
QAN_INSTANTIATE_BLEND_TREE_ANIM_KINDS(AnimTreeResult)

// ---------------------------------------------------------------- tree

void AnimTree::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void AnimTree::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTree<AnimTreeResult>);
}

void AnimTree::updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                                 Transition* prevTransition, TransitionList& nodeTransitions, Node* currentNode,
                                 u32& blendFramesResult, AnimTreeResult& result)
{
    // The generic rule goes first, so the test below works on the transition and the finished flag
    // as this frame leaves them.
    BlendTree<AnimTreeResult>::updateTransitions(dt, inputs, currentTransition, prevTransition, nodeTransitions,
                                                 currentNode, blendFramesResult, result);
    // currentTransition is a reference, so clearing it ends the transition for the caller as well.
    // The finished flag is the only trigger here; there is no forced end as in Animation3DTree.
    if (currentTransition && result.m_animFinished)
        currentTransition = nullptr;
}

// ---------------------------------------------------------------- template

namespace AnimTreeTemplateImpl
{
// Borrowed pointers: replacing or clearing one through its setter does not delete the factory it
// pointed to.
ObjectFactory* s_nodeFactory = nullptr;
ObjectFactory* s_nodeInstanceFactory = nullptr;
} // namespace AnimTreeTemplateImpl

QAN_IMPLEMENT_SERIALIZE(AnimTree_Template)
QAN_IMPLEMENT_CREATION(AnimTree_Template, mId_Serialization)

AnimTree_Template::AnimTree_Template()
{
    // Null if no factory has been published yet. The pointer is not refreshed later, so
    // setNodeFactory affects only templates constructed after it.
    m_factory = AnimTreeTemplateImpl::s_nodeFactory;
}

void AnimTree_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeTemplate<AnimTreeResult>);
}

void AnimTree::setNodeInstanceFactory(ObjectFactory* factory)
{
    AnimTreeTemplateImpl::s_nodeInstanceFactory = factory;
}

ObjectFactory* AnimTree::getNodeInstanceFactory()
{
    // Read at call time, unlike the template factory, so a caller gets the latest published
    // pointer and has to be ready for null.
    return AnimTreeTemplateImpl::s_nodeInstanceFactory;
}

void AnimTree_Template::setNodeFactory(ObjectFactory* factory)
{
    AnimTreeTemplateImpl::s_nodeFactory = factory;
}

ObjectFactory* AnimTree_Template::getNodeFactory()
{
    return AnimTreeTemplateImpl::s_nodeFactory;
}

// In the order of the game's class list.
void registerAnimTreeNodeTemplates(ObjectFactory& factory)
{
    factory.RegisterObject<BlendTreeNodeAddBranch_Template<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBlendBranches_Template<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeChooseBranch_Template<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBranchTransition_Template<AnimTreeResult>>();
    factory.RegisterObject<AnimTreeNodePlayAnimInterpolateCursor_Template>();
    factory.RegisterObject<AnimTreeNodePlayAnimProceduralSmooth_Template>();
    factory.RegisterObject<AnimTreeNodePlayAnim_Template>();
    factory.RegisterObject<AnimTreeNodePlayOnOff_Template>();
    factory.RegisterObject<AnimTreeNodeMarchBlend_Template>();
    // A separate class from the generic BlendTreeNodeBranchTransition_Template registered above;
    // both are needed, as each is its own type to the factory.
    factory.RegisterObject<AnimTreeNodeBranchTransition_Template>();
    factory.RegisterObject<AnimTreeNodeRandomBranch_Template>();
    factory.RegisterObject<AnimTreeNodeSequence_Template>();
}

void registerAnimTreeNodeInstances(ObjectFactory& factory)
{
    // Mirrors the template list entry for entry. A node kind added to one list belongs in the
    // other at the same place.
    factory.RegisterObject<BlendTreeNodeAddBranch<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBlendBranches<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeChooseBranch<AnimTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBranchTransition<AnimTreeResult>>();
    factory.RegisterObject<AnimTreeNodePlayAnimInterpolateCursor>();
    factory.RegisterObject<AnimTreeNodePlayAnimProceduralSmooth>();
    factory.RegisterObject<AnimTreeNodePlayAnim>();
    factory.RegisterObject<AnimTreeNodePlayOnOff>();
    factory.RegisterObject<AnimTreeNodeMarchBlend>();
    factory.RegisterObject<AnimTreeNodeBranchTransition>();
    factory.RegisterObject<AnimTreeNodeRandomBranch>();
    factory.RegisterObject<AnimTreeNodeSequence>();
}

} // namespace QAN
