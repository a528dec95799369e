#pragma once

// Bodies of the blend-tree template classes. Included only by the source of
// each tree kind, which instantiates them for its result type.

#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/blendTree/BlendTreeTemplate.h"

#include <utility>

namespace QAN
{

// Data read or written with either of these flags carries the optional
// sections of the tree (transition blend nodes, children of composite nodes).
constexpr u32 BlendTreeTemplateFlags_FullData = CSerializerObject::Flags_Template | CSerializerObject::Flags_ArchiveCopy;

template <typename T>
void blendTreeReleaseNode(BlendTreeNodeTemplate<T>*& node)
{
    if (!node)
        return;
    if (node->isLoadedInPlace())
        node->~BlendTreeNodeTemplate<T>();
    else
        deleteCategory(node);
    node = nullptr;
}

template <typename T>
void blendTreeReleaseNodes(vector<BlendTreeNodeTemplate<T>*>& nodes)
{
    for (BlendTreeNodeTemplate<T>*& node : nodes)
        blendTreeReleaseNode(node);
    nodes.clear();
}

template <typename T>
void blendTreeSetNodesInPlace(vector<BlendTreeNodeTemplate<T>*>& nodes)
{
    for (BlendTreeNodeTemplate<T>* node : nodes)
        if (node)
            node->setLoadedInPlace();
}

// Fills the level's map, then links each transition to the nodes its lists
// name. Every name is tried even after one is missing, so the transitions
// that can be linked are.
template <typename T>
bool blendTreeLinkLevel(vector<BlendTreeNodeTemplate<T>*>& nodes, vector<BlendTreeTransition_Template<T>>& transitions,
                        typename BlendTreeNodeTemplate<T>::NodeMap& named)
{
    for (BlendTreeNodeTemplate<T>* node : nodes)
        if (node)
            node->fillNodesMap(named);
    bool linked = true;
    for (u32 i = 0; i < transitions.size(); ++i)
    {
        BlendTreeTransition_Template<T>& transition = transitions[i];
        transition.m_index = i;
        for (const StringID& name : transition.m_fromList)
        {
            auto it = named.find(name);
            if (it == named.end())
                linked = false;
            else
                it->second->addTransitionFrom(&transition);
        }
        for (const StringID& name : transition.m_toList)
        {
            auto it = named.find(name);
            if (it == named.end())
                linked = false;
            else
                it->second->addTransitionTo(&transition);
        }
    }
    return linked;
}

template <typename T>
void blendTreeUnlinkLevel(vector<BlendTreeNodeTemplate<T>*>& nodes, typename BlendTreeNodeTemplate<T>::NodeMap& named)
{
    named.clear();
    for (BlendTreeNodeTemplate<T>* node : nodes)
        if (node)
            node->onTemplateDelete();
}

// ---------------------------------------------------------------- node

template <typename T>
void BlendTreeNodeTemplate<T>::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeNodeTemplate<T>::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_nameId);
}

template <typename T>
void BlendTreeNodeTemplate<T>::fillNodesMap(NodeMap& nodes)
{
    if (m_nameId.isValid())
        nodes[m_nameId] = this;
}

template <typename T>
void BlendTreeNodeTemplate<T>::onTemplateDelete()
{
    // Moving empty arrays in gives the memory back, not only the elements.
    m_transitionsFrom = vector<Transition*>();
    m_transitionsTo = vector<Transition*>();
}

template <typename T>
void BlendTreeNodeTemplate<T>::addTransitionFrom(Transition* transition)
{
    m_transitionsFrom.push_back(transition);
}

template <typename T>
void BlendTreeNodeTemplate<T>::addTransitionTo(Transition* transition)
{
    m_transitionsTo.push_back(transition);
}

// ---------------------------------------------------------------- transition

template <typename T>
IRTTIObject* BlendTreeTransition_Template<T>::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

template <typename T>
IRTTIObject* BlendTreeTransition_Template<T>::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) BlendTreeTransition_Template<T>();
}

template <typename T>
IRTTIObject* BlendTreeTransition_Template<T>::CreatePlacementNewObjectStatic(char* where)
{
    return where ? ::new (where) BlendTreeTransition_Template<T>() : nullptr;
}

template <typename T>
BlendTreeTransition_Template<T>::BlendTreeTransition_Template(BlendTreeTransition_Template&& other) noexcept
    : TemplateObj(other), m_fromList(std::move(other.m_fromList)), m_toList(std::move(other.m_toList)),
      m_blendNode(std::exchange(other.m_blendNode, nullptr)), m_numBlendFrames(other.m_numBlendFrames),
      m_numBlendFramesFromTransition(other.m_numBlendFramesFromTransition), m_index(other.m_index)
{
}

template <typename T>
BlendTreeTransition_Template<T>& BlendTreeTransition_Template<T>::operator=(BlendTreeTransition_Template&& other) noexcept
{
    if (this == &other)
        return *this;
    TemplateObjBase::operator=(other);
    blendTreeReleaseNode(m_blendNode);
    m_fromList = std::move(other.m_fromList);
    m_toList = std::move(other.m_toList);
    m_blendNode = std::exchange(other.m_blendNode, nullptr);
    m_numBlendFrames = other.m_numBlendFrames;
    m_numBlendFramesFromTransition = other.m_numBlendFramesFromTransition;
    m_index = other.m_index;
    return *this;
}

template <typename T>
BlendTreeTransition_Template<T>::~BlendTreeTransition_Template()
{
    blendTreeReleaseNode(m_blendNode);
}

template <typename T>
void BlendTreeTransition_Template<T>::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeTransition_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_numBlendFrames);
    QAN_SERIALIZE_MEMBER(m_numBlendFramesFromTransition);
    QAN_SERIALIZE_MEMBER(m_fromList);
    QAN_SERIALIZE_MEMBER(m_toList);
    if (serializer->meetsConditionFlags(flags, BlendTreeTemplateFlags_FullData))
    {
        // The factory in force is the one the tree installed.
        QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_blendNode, nullptr);
        serializer->closeCondition();
    }
}

template <typename T>
void BlendTreeTransition_Template<T>::setLoadedInPlace()
{
    TemplateObj::setLoadedInPlace();
    if (m_blendNode)
        m_blendNode->setLoadedInPlace();
}

template <typename T>
void BlendTreeTransition_Template<T>::onTemplateDelete(int)
{
    if (m_blendNode)
        m_blendNode->onTemplateDelete();
}

// ---------------------------------------------------------------- layer

template <typename T>
AdditiveLayer_Template<T>::AdditiveLayer_Template(AdditiveLayer_Template&& other) noexcept
    : m_nodesList(std::move(other.m_nodesList)), m_nodeTransitions(std::move(other.m_nodeTransitions)),
      m_namedNodes(std::move(other.m_namedNodes))
{
    other.m_nodesList.clear();
}

template <typename T>
AdditiveLayer_Template<T>& AdditiveLayer_Template<T>::operator=(AdditiveLayer_Template&& other) noexcept
{
    if (this == &other)
        return *this;
    blendTreeReleaseNodes(m_nodesList);
    m_nodesList = std::move(other.m_nodesList);
    other.m_nodesList.clear();
    m_nodeTransitions = std::move(other.m_nodeTransitions);
    m_namedNodes = std::move(other.m_namedNodes);
    return *this;
}

template <typename T>
AdditiveLayer_Template<T>::~AdditiveLayer_Template()
{
    m_namedNodes.clear();
    blendTreeReleaseNodes(m_nodesList);
}

template <typename T>
void AdditiveLayer_Template<T>::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void AdditiveLayer_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_nodesList, nullptr);
    QAN_SERIALIZE_CONTAINER(m_nodeTransitions);
}

// ---------------------------------------------------------------- tree

template <typename T>
void blendTreeReleaseBlendNodes(vector<BlendTreeTransition_Template<T>>& transitions)
{
    for (BlendTreeTransition_Template<T>& transition : transitions)
        blendTreeReleaseNode(transition.m_blendNode);
}

template <typename T>
BlendTreeTemplate<T>::~BlendTreeTemplate()
{
    // Lists read in place never destroy their elements, so the tree frees
    // every node itself, the layers' and the transitions' included.
    m_namedNodes.clear();
    blendTreeReleaseBlendNodes(m_nodeTransitions);
    for (Layer& layer : m_additiveLayers)
    {
        layer.m_namedNodes.clear();
        blendTreeReleaseBlendNodes(layer.m_nodeTransitions);
        blendTreeReleaseNodes(layer.m_nodesList);
    }
    m_additiveLayers.clear();
    m_nodeTransitions.clear();
    blendTreeReleaseNodes(m_nodesList);
}

template <typename T>
void BlendTreeTemplate<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    m_serializerFactory = serializer->m_factory;
    if (m_factory)
        serializer->m_factory = m_factory;
    // A node class the factory does not know fails the read: nothing in the
    // data gives a node's length, so its fields could not be skipped.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_nodesList, nullptr);
    QAN_SERIALIZE_CONTAINER(m_nodeTransitions);
    QAN_SERIALIZE_CONTAINER(m_additiveLayers);
    serializer->m_factory = m_serializerFactory;
}

template <typename T>
bool BlendTreeTemplate<T>::onTemplateLoaded(const Path&)
{
    if (!blendTreeLinkLevel(m_nodesList, m_nodeTransitions, m_namedNodes))
        return false;
    for (Layer& layer : m_additiveLayers)
        if (!blendTreeLinkLevel(layer.m_nodesList, layer.m_nodeTransitions, layer.m_namedNodes))
            return false;
    return true;
}

template <typename T>
void BlendTreeTemplate<T>::onTemplateDelete()
{
    blendTreeUnlinkLevel(m_nodesList, m_namedNodes);
    for (Layer& layer : m_additiveLayers)
        blendTreeUnlinkLevel(layer.m_nodesList, layer.m_namedNodes);
}

template <typename T>
void BlendTreeTemplate<T>::setLoadedInPlace()
{
    blendTreeSetNodesInPlace(m_nodesList);
    for (Transition& transition : m_nodeTransitions)
        transition.setLoadedInPlace();
    for (Layer& layer : m_additiveLayers)
    {
        blendTreeSetNodesInPlace(layer.m_nodesList);
        for (Transition& transition : layer.m_nodeTransitions)
            transition.setLoadedInPlace();
    }
}

// ---------------------------------------------------------------- composite node

template <typename T>
BlendTreeNodeBlend_Template<T>::~BlendTreeNodeBlend_Template()
{
    blendTreeReleaseNodes(m_leafs);
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeTemplate<T>);
    if (serializer->meetsConditionFlags(flags, BlendTreeTemplateFlags_FullData))
    {
        QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_leafs, nullptr);
        serializer->closeCondition();
    }
    QAN_SERIALIZE_MEMBER(m_ignoreRuleChange);
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::setLoadedInPlace()
{
    BlendTreeNodeTemplate<T>::setLoadedInPlace();
    blendTreeSetNodesInPlace(m_leafs);
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::fillNodesMap(NodeMap& nodes)
{
    BlendTreeNodeTemplate<T>::fillNodesMap(nodes);
    for (BlendTreeNodeTemplate<T>* leaf : m_leafs)
        if (leaf)
            leaf->fillNodesMap(nodes);
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::onTemplateDelete()
{
    BlendTreeNodeTemplate<T>::onTemplateDelete();
    for (BlendTreeNodeTemplate<T>* leaf : m_leafs)
        if (leaf)
            leaf->onTemplateDelete();
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::addTransitionFrom(Transition* transition)
{
    BlendTreeNodeTemplate<T>::addTransitionFrom(transition);
    for (BlendTreeNodeTemplate<T>* leaf : m_leafs)
        if (leaf)
            leaf->addTransitionFrom(transition);
}

template <typename T>
void BlendTreeNodeBlend_Template<T>::addTransitionTo(Transition* transition)
{
    BlendTreeNodeTemplate<T>::addTransitionTo(transition);
    for (BlendTreeNodeTemplate<T>* leaf : m_leafs)
        if (leaf)
            leaf->addTransitionTo(transition);
}

// Instantiates every generic blend-tree template class for one result type.
#define QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(Result)                                                                   \
    template class BlendTreeNodeTemplate<Result>;                                                                      \
    template class BlendTreeTransition_Template<Result>;                                                               \
    template class AdditiveLayer_Template<Result>;                                                                     \
    template class BlendTreeTemplate<Result>;                                                                          \
    template class BlendTreeNodeBlend_Template<Result>;                                                                \
    template void blendTreeReleaseNode<Result>(BlendTreeNodeTemplate<Result>*&);

} // namespace QAN
