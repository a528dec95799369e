/*
 * Gathers weighted clip leaves for a skinned character and decides when a cross-fade between tree
 * nodes ends. During an update, play nodes append leaves to a result, blends merge child results
 * through updateBlend with a weight, and layers are added unscaled through addLayer. The tree then
 * reads the merged finished flag to cut a running transition short. Two file-level factory
 * pointers, one for node templates and one for node instances, are shared by all trees of this
 * type and have to be set before anything reads them.
 */
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"

#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/Anim3DTree/Animation3DTreeNodes.h"
#include "engine/blendTree/BlendTreeNodeKinds.inl"

namespace QAN
{

QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(Animation3DTreeResult)
QAN_INSTANTIATE_BLEND_TREE(Animation3DTreeResult)
QAN_INSTANTIATE_BLEND_TREE_ANIM_KINDS(Animation3DTreeResult)

// ---------------------------------------------------------------- result

void Animation3DTreeResult::updateBlend(BlendTreeResultBase* blendResult, int copyState, int unused, f32 weight)
{
    auto* other = static_cast<Animation3DTreeResult*>(blendResult);
    BlendTreeResult<Animation3DTreeResult>::updateBlend(blendResult, copyState, unused, weight);
    m_anims.reserve(m_anims.size() + other->m_anims.size());
    // The source is cleared before its next use, so its leaves are scaled
    // in place.
    for (Animation3DTreeResultLeaf& leaf : other->m_anims)
    {
        // Weights multiply on the way up: a leaf of weight 0.5 in a child blended at 0.4 arrives
        // here as 0.2, and a further blend at 0.5 makes it 0.1.
        leaf.m_weight *= weight;
        m_anims.push_back(leaf);
    }
    // One result holds a single position and end state, so without copyState the values already
    // here stay and the child adds only its leaves.
    if (copyState)
    {
        m_animFinished = other->m_animFinished;
        m_animLooped = other->m_animLooped;
        m_animPos = other->m_animPos;
    }
}

void Animation3DTreeResult::addLayer(BlendTreeResultBase* layer)
{
    BlendTreeResult<Animation3DTreeResult>::addLayer(layer);
    // Unlike updateBlend, this leaves the layer's leaves and this result's position, finished and
    // looped values untouched.
    for (const Animation3DTreeResultLeaf& leaf : static_cast<const Animation3DTreeResult*>(layer)->m_anims)
        m_anims.push_back(leaf);
}

void Animation3DTreeResult::clearMemory()
{
    BlendTreeResult<Animation3DTreeResult>::clearMemory();
    m_anims = vector<Animation3DTreeResultLeaf>();
    m_animPos = 0.0f;
    m_animFinished = 0;
    m_animLooped = 0;
}

void Animation3DTreeResult::clear()
{
    BlendTreeResult<Animation3DTreeResult>::clear();
    m_anims.clear();
    m_animPos = 0.0f;
    m_animFinished = 0;
    m_animLooped = 0;
}

// ---------------------------------------------------------------- tree

void Animation3DTree::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void Animation3DTree::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTree<Animation3DTreeResult>);
}

void Animation3DTree::updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                                        Transition* prevTransition, TransitionList& nodeTransitions,
                                        Node* currentNode, u32& blendFramesResult, Animation3DTreeResult& result)
{
    // The generic rule runs first because it receives currentTransition and result by reference;
    // the test below has to see what it left in them.
    BlendTree<Animation3DTreeResult>::updateTransitions(dt, inputs, currentTransition, prevTransition,
                                                        nodeTransitions, currentNode, blendFramesResult, result);
    if (currentTransition && (result.m_animFinished || m_forceEndTransition))
    {
        // The flag is consumed only when a transition is there to end. Raised while none is
        // running, it stays set until a later call finds one.
        m_forceEndTransition = 0;
        currentTransition = nullptr;
    }
}

// ---------------------------------------------------------------- template

namespace Animation3DTreeTemplateImpl
{
// Plain pointers that nothing here deletes, so whoever publishes a factory keeps it alive while it
// is in use.
ObjectFactory* s_nodeFactory = nullptr;
ObjectFactory* s_nodeInstanceFactory = nullptr;
} // namespace Animation3DTreeTemplateImpl

QAN_IMPLEMENT_SERIALIZE(Animation3DTree_Template)
QAN_IMPLEMENT_CREATION(Animation3DTree_Template, mId_Serialization)

Animation3DTree_Template::Animation3DTree_Template()
{
    // The pointer is read once, at construction: a template built before setNodeFactory gets null,
    // and a later change of factory does not reach templates that already exist.
    m_factory = Animation3DTreeTemplateImpl::s_nodeFactory;
}

void Animation3DTree_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeTemplate<Animation3DTreeResult>);
}

void Animation3DTree::setNodeInstanceFactory(ObjectFactory* factory)
{
    Animation3DTreeTemplateImpl::s_nodeInstanceFactory = factory;
}

ObjectFactory* Animation3DTree::getNodeInstanceFactory()
{
    return Animation3DTreeTemplateImpl::s_nodeInstanceFactory;
}

void Animation3DTree_Template::setNodeFactory(ObjectFactory* factory)
{
    Animation3DTreeTemplateImpl::s_nodeFactory = factory;
}

ObjectFactory* Animation3DTree_Template::getNodeFactory()
{
    return Animation3DTreeTemplateImpl::s_nodeFactory;
}

// Each template kind here has its run-time counterpart in registerAnimation3DTreeNodeInstances, so
// a new node kind has to be added to both lists.
void registerAnimation3DTreeNodeTemplates(ObjectFactory& factory)
{
    factory.RegisterObject<BlendTreeNodeBlendBranches_Template<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeAddBranch_Template<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeChooseBranch_Template<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBranchTransition_Template<Animation3DTreeResult>>();
    factory.RegisterObject<Animation3DTreeNodePlayAnim_Template>();
    factory.RegisterObject<Animation3DTreeNodeSequence_Template>();
}

void registerAnimation3DTreeNodeInstances(ObjectFactory& factory)
{
    factory.RegisterObject<BlendTreeNodeBlendBranches<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeAddBranch<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeChooseBranch<Animation3DTreeResult>>();
    factory.RegisterObject<BlendTreeNodeBranchTransition<Animation3DTreeResult>>();
    factory.RegisterObject<Animation3DTreeNodePlayAnim>();
    factory.RegisterObject<Animation3DTreeNodeSequence>();
}

} // namespace QAN
