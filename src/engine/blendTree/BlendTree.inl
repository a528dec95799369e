#pragma once

// Bodies of the run-time blend-tree classes. Included only by the source of
// each tree kind (and by tests declaring their own), which instantiates them
// for its result type.

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/blendTree/BlendTree.h"
#include "engine/blendTree/BlendTreeNode.h"

#include <utility>

namespace QAN
{

// ---------------------------------------------------------------- result

template <typename T>
void BlendTreeResult<T>::updateBlend(BlendTreeResultBase* blendResult, int, int, f32)
{
    const auto* other = static_cast<const BlendTreeResult<T>*>(blendResult);
    m_playingNodes.reserve(m_playingNodes.size() + other->m_playingNodes.size());
    for (BlendTreeNode<T>* node : other->m_playingNodes)
        m_playingNodes.push_back(node);
}

template <typename T>
void BlendTreeResult<T>::addLayer(BlendTreeResultBase* layer)
{
    for (BlendTreeNode<T>* node : static_cast<const BlendTreeResult<T>*>(layer)->m_playingNodes)
        m_playingNodes.push_back(node);
}

// ---------------------------------------------------------------- node

template <typename T>
void blendTreeDeleteNode(BlendTreeNode<T>*& node)
{
    if (node)
        deleteCategory(node);
    node = nullptr;
}

template <typename T>
void BlendTreeNode<T>::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    m_template = nodeTemplate;
    auto* data = static_cast<BlendTreeInitData<T>*>(initData);
    if (m_template && m_template->m_nameId.isValid() && data && data->m_namedNodes)
        (*data->m_namedNodes)[m_template->m_nameId] = this;
}

template <typename T>
void BlendTreeNode<T>::updateResult(f32, const vector<Input>&, BlendTreeResultBase* result)
{
    static_cast<BlendTreeResult<T>*>(result)->m_playingNodes.push_back(this);
}

// ---------------------------------------------------------------- composite node

template <typename T>
BlendTreeNodeBlend<T>::~BlendTreeNodeBlend()
{
    for (BlendTreeNode<T>*& leaf : m_leafs)
        blendTreeDeleteNode(leaf);
    m_leafs.clear();
}

template <typename T>
void BlendTreeNodeBlend<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_leafs, nullptr);
}

template <typename T>
void BlendTreeNodeBlend<T>::createFromTemplate(const Template* nodeTemplate)
{
    BlendTreeNode<T>::createFromTemplate(nodeTemplate);
    for (BlendTreeNode<T>*& leaf : m_leafs)
        blendTreeDeleteNode(leaf);
    m_leafs.clear();
    const BlendTreeNodeBlend_Template<T>* blend = getBlendTemplate();
    if (!blend)
        return;
    m_leafs.reserve(blend->m_leafs.size());
    // A missing child template keeps its place, so child indexes stay those
    // of the template.
    for (const BlendTreeNodeTemplate<T>* leafTemplate : blend->m_leafs)
    {
        BlendTreeNode<T>* leaf = leafTemplate ? leafTemplate->createNode() : nullptr;
        if (leaf)
            leaf->createFromTemplate(leafTemplate);
        m_leafs.push_back(leaf);
    }
}

template <typename T>
void BlendTreeNodeBlend<T>::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    BlendTreeNode<T>::init(initData, nodeTemplate);
    const BlendTreeNodeBlend_Template<T>* blend = getBlendTemplate();
    // A node read from an image may disagree with its template; only the
    // children both hold are bound.
    const u32 n = blend ? std::min(m_leafs.size(), blend->m_leafs.size()) : 0;
    for (u32 i = 0; i < n; ++i)
        if (m_leafs[i])
            m_leafs[i]->init(initData, blend->m_leafs[i]);
}

template <typename T>
void BlendTreeNodeBlend<T>::free()
{
    for (BlendTreeNode<T>* leaf : m_leafs)
        if (leaf)
            leaf->free();
}

template <typename T>
void BlendTreeNodeBlend<T>::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    for (BlendTreeNode<T>* leaf : m_leafs)
        if (leaf)
            leaf->onLoadResource(loadData);
}

template <typename T>
bool BlendTreeNodeBlend<T>::validate() const
{
    for (const BlendTreeNode<T>* leaf : m_leafs)
        if (!leaf || !leaf->validate())
            return false;
    return true;
}

// ---------------------------------------------------------------- transition

template <typename T>
BlendTreeTransition<T>::BlendTreeTransition(BlendTreeTransition&& other) noexcept
    : m_template(other.m_template), m_blendNode(std::exchange(other.m_blendNode, nullptr)),
      m_loadInPlace(other.m_loadInPlace)
{
}

template <typename T>
BlendTreeTransition<T>& BlendTreeTransition<T>::operator=(BlendTreeTransition&& other) noexcept
{
    if (this == &other)
        return *this;
    if (!m_loadInPlace)
        blendTreeDeleteNode(m_blendNode);
    m_template = other.m_template;
    m_blendNode = std::exchange(other.m_blendNode, nullptr);
    m_loadInPlace = other.m_loadInPlace;
    return *this;
}

template <typename T>
BlendTreeTransition<T>::~BlendTreeTransition()
{
    if (!m_loadInPlace)
        blendTreeDeleteNode(m_blendNode);
}

template <typename T>
void BlendTreeTransition<T>::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeTransition<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT_WITH_FACTORY(m_blendNode, nullptr);
}

template <typename T>
void BlendTreeTransition<T>::createFromTemplate(const Template* transitionTemplate)
{
    m_template = transitionTemplate;
    if (!m_loadInPlace)
        blendTreeDeleteNode(m_blendNode);
    m_blendNode = nullptr;
    if (m_template && m_template->m_blendNode)
    {
        m_blendNode = m_template->m_blendNode->createNode();
        if (m_blendNode)
            m_blendNode->createFromTemplate(m_template->m_blendNode);
    }
}

template <typename T>
void BlendTreeTransition<T>::init(BlendTreeInitDataBase* initData, const Template* transitionTemplate)
{
    m_template = transitionTemplate;
    m_loadInPlace = initData->m_loadInPlace;
    if (m_blendNode && m_template && m_template->m_blendNode)
        m_blendNode->init(initData, m_template->m_blendNode);
}

template <typename T>
void BlendTreeTransition<T>::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    if (m_blendNode)
        m_blendNode->onLoadResource(loadData);
}

template <typename T>
void BlendTreeTransition<T>::free()
{
    if (m_blendNode)
        m_blendNode->free();
}

template <typename T>
bool BlendTreeTransition<T>::validate() const
{
    return !m_blendNode || m_blendNode->validate();
}

// ---------------------------------------------------------------- layer

template <typename T>
void AdditiveLayer<T>::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void AdditiveLayer<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_nodesList, nullptr);
    QAN_SERIALIZE_CONTAINER(m_nodeTransitions);
}

// ---------------------------------------------------------------- tree

namespace BlendTreeImpl
{

template <typename T>
void deleteNodes(vector<BlendTreeNode<T>*>& nodes)
{
    for (BlendTreeNode<T>*& node : nodes)
        blendTreeDeleteNode(node);
    nodes.clear();
}

template <typename T>
void freeLevel(vector<BlendTreeNode<T>*>& nodes, vector<BlendTreeTransition<T>>& transitions)
{
    for (BlendTreeNode<T>* node : nodes)
        if (node)
            node->free();
    for (BlendTreeTransition<T>& transition : transitions)
        transition.free();
}

template <typename T>
void createLevel(vector<BlendTreeNode<T>*>& nodes, vector<BlendTreeTransition<T>>& transitions,
                 const vector<BlendTreeNodeTemplate<T>*>& nodeTemplates,
                 const vector<BlendTreeTransition_Template<T>>& transitionTemplates)
{
    deleteNodes(nodes);
    nodes.resize(nodeTemplates.size());
    for (u32 i = 0; i < nodeTemplates.size(); ++i)
    {
        nodes[i] = nodeTemplates[i] ? nodeTemplates[i]->createNode() : nullptr;
        if (nodes[i])
            nodes[i]->createFromTemplate(nodeTemplates[i]);
    }
    transitions.resize(transitionTemplates.size());
    for (u32 i = 0; i < transitionTemplates.size(); ++i)
        transitions[i].createFromTemplate(&transitionTemplates[i]);
}

// Binds one level. An instance read from an image may hold other counts than
// the template; only what both hold is bound.
template <typename T>
void initLevel(BlendTreeInitDataBase* initData, vector<BlendTreeNode<T>*>& nodes,
               vector<BlendTreeTransition<T>>& transitions, const vector<BlendTreeNodeTemplate<T>*>& nodeTemplates,
               const vector<BlendTreeTransition_Template<T>>& transitionTemplates,
               BlendTreeTransition<T>*& defaultTransition)
{
    const u32 nodeCount = std::min(nodes.size(), nodeTemplates.size());
    for (u32 i = 0; i < nodeCount; ++i)
        if (nodes[i])
            nodes[i]->init(initData, nodeTemplates[i]);
    const u32 transitionCount = std::min(transitions.size(), transitionTemplates.size());
    for (u32 i = 0; i < transitionCount; ++i)
    {
        const BlendTreeTransition_Template<T>& transitionTemplate = transitionTemplates[i];
        transitions[i].init(initData, &transitionTemplate);
        if (transitionTemplate.m_fromList.empty() && transitionTemplate.m_toList.empty())
            defaultTransition = &transitions[i];
    }
}

template <typename T>
bool validateLevel(const vector<BlendTreeNode<T>*>& nodes, const vector<BlendTreeTransition<T>>& transitions)
{
    for (const BlendTreeNode<T>* node : nodes)
        if (!node || !node->validate())
            return false;
    for (const BlendTreeTransition<T>& transition : transitions)
        if (!transition.validate())
            return false;
    return true;
}

template <typename T>
void loadLevel(BlendTreeLoadResourceBase* loadData, vector<BlendTreeNode<T>*>& nodes,
               vector<BlendTreeTransition<T>>& transitions)
{
    for (BlendTreeNode<T>* node : nodes)
        if (node)
            node->onLoadResource(loadData);
    for (BlendTreeTransition<T>& transition : transitions)
        transition.onLoadResource(loadData);
}

template <typename X>
bool holds(const vector<X*>& list, const X* item)
{
    for (const X* entry : list)
        if (entry == item)
            return true;
    return false;
}

} // namespace BlendTreeImpl

template <typename T>
BlendTree<T>::~BlendTree()
{
    if (m_loadedInPlace)
        free();
    // A list in the block never destroys its elements, and the layers hold
    // working memory of their own (maps, playing lists, results).
    if (m_additiveLayers.isLoadInPlace())
        for (Layer& layer : m_additiveLayers)
            layer.~Layer();
    if (m_loadedInPlace)
        return;
    BlendTreeImpl::deleteNodes(m_nodesList);
    for (Layer& layer : m_additiveLayers)
        BlendTreeImpl::deleteNodes(layer.m_nodesList);
}

template <typename T>
IRTTIObject* BlendTree<T>::CreateNewObject() const
{
    return new (MemoryId::mId_Serialization) BlendTree<T>();
}

template <typename T>
void BlendTree<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_nodesList, nullptr);
    QAN_SERIALIZE_CONTAINER(m_nodeTransitions);
    QAN_SERIALIZE_CONTAINER(m_additiveLayers);
}

template <typename T>
void BlendTree<T>::createFromTemplate(const Template* treeTemplate)
{
    m_template = treeTemplate;
    if (!treeTemplate)
        return;
    BlendTreeImpl::createLevel(m_nodesList, m_nodeTransitions, treeTemplate->m_nodesList,
                               treeTemplate->m_nodeTransitions);
    for (Layer& layer : m_additiveLayers)
        BlendTreeImpl::deleteNodes(layer.m_nodesList);
    m_additiveLayers.resize(treeTemplate->m_additiveLayers.size());
    for (u32 i = 0; i < m_additiveLayers.size(); ++i)
    {
        Layer& layer = m_additiveLayers[i];
        const AdditiveLayer_Template<T>& layerTemplate = treeTemplate->m_additiveLayers[i];
        layer.m_active = 0;
        BlendTreeImpl::createLevel(layer.m_nodesList, layer.m_nodeTransitions, layerTemplate.m_nodesList,
                                   layerTemplate.m_nodeTransitions);
    }
}

template <typename T>
void BlendTree<T>::init(BlendTreeInitDataBase* initData, const Template* treeTemplate)
{
    m_template = treeTemplate;
    m_loadedInPlace = initData->m_loadInPlace;
    if (!treeTemplate)
        return;
    auto* data = static_cast<BlendTreeInitData<T>*>(initData);
    data->m_namedNodes = &m_namedNodes;
    BlendTreeImpl::initLevel(initData, m_nodesList, m_nodeTransitions, treeTemplate->m_nodesList,
                             treeTemplate->m_nodeTransitions, m_defaultTransition);
    const u32 layers = std::min(m_additiveLayers.size(), treeTemplate->m_additiveLayers.size());
    for (u32 i = 0; i < layers; ++i)
    {
        Layer& layer = m_additiveLayers[i];
        const AdditiveLayer_Template<T>& layerTemplate = treeTemplate->m_additiveLayers[i];
        data->m_namedNodes = &layer.m_namedNodes;
        BlendTreeImpl::initLevel(initData, layer.m_nodesList, layer.m_nodeTransitions, layerTemplate.m_nodesList,
                                 layerTemplate.m_nodeTransitions, layer.m_defaultTransition);
    }
}

template <typename T>
void BlendTree<T>::onLoadResource(BlendTreeLoadResourceBase* loadData)
{
    BlendTreeImpl::loadLevel(loadData, m_nodesList, m_nodeTransitions);
    for (Layer& layer : m_additiveLayers)
        BlendTreeImpl::loadLevel(loadData, layer.m_nodesList, layer.m_nodeTransitions);
}

template <typename T>
bool BlendTree<T>::validate() const
{
    if (!BlendTreeImpl::validateLevel(m_nodesList, m_nodeTransitions))
        return false;
    for (const Layer& layer : m_additiveLayers)
        if (!BlendTreeImpl::validateLevel(layer.m_nodesList, layer.m_nodeTransitions))
            return false;
    return true;
}

template <typename T>
void BlendTree<T>::playNode(const StringID& node)
{
    m_playNode = node;
    if (m_currentNode && m_currentNode->getId() != node)
        m_resetTree = 1;
}

template <typename T>
typename BlendTree<T>::Node* BlendTree<T>::getNode(const StringID& name) const
{
    auto it = m_namedNodes.find(name);
    return it == m_namedNodes.end() ? nullptr : it->second;
}

template <typename T>
const StringID& BlendTree<T>::getNodeID(u32 index) const
{
    if (index >= m_nodesList.size() || !m_nodesList[index])
        return StringID::Invalid;
    return m_nodesList[index]->getId();
}

template <typename T>
void BlendTree<T>::free()
{
    BlendTreeImpl::freeLevel(m_nodesList, m_nodeTransitions);
    for (Layer& layer : m_additiveLayers)
        BlendTreeImpl::freeLevel(layer.m_nodesList, layer.m_nodeTransitions);
}

template <typename T>
void BlendTree<T>::setLoadedInPlace()
{
    m_loadedInPlace = 1;
    for (Transition& transition : m_nodeTransitions)
        transition.m_loadInPlace = 1;
    for (Layer& layer : m_additiveLayers)
        for (Transition& transition : layer.m_nodeTransitions)
            transition.m_loadInPlace = 1;
}

template <typename T>
void BlendTree<T>::update(f32 dt, const vector<Input>& inputs)
{
    bool requestHonoured = false;
    if (m_playNode.isValid())
    {
        Node* requested = getNode(m_playNode);
        m_playNode = StringID();
        if (requested && requested != m_currentNode)
        {
            m_currentNode = requested;
            m_currentNode->onBecomeActive(inputs);
            setTransition(nullptr, m_currentTransition, m_nodeTransitions, m_currentNode);
            requestHonoured = true;
        }
    }
    // A request that could not be honoured restarts what plays.
    if (!requestHonoured && m_resetTree && m_currentNode)
        m_currentNode->onBecomeActive(inputs);
    if (!m_currentNode)
        return;

    m_blendFramesResult = NoBlendChange;
    m_resetTree = 0;
    m_previousTransition = m_currentTransition;

    m_prevPlayingNodes.clear();
    m_prevPlayingNodes.swap(m_currentPlayingNodes);
    m_currentNode->getPlayingNodes(inputs, m_currentPlayingNodes);

    if (m_resetTransition)
    {
        m_currentTransition = nullptr;
        m_previousTransition = nullptr;
        m_resetTransition = 0;
    }
    else
    {
        findTransitions(dt, inputs, m_prevPlayingNodes, m_currentPlayingNodes, m_currentTransition,
                        m_blendFramesResult, m_nodeTransitions, m_defaultTransition, m_currentNode);
        updateTransitions(dt, inputs, m_currentTransition, m_previousTransition, m_nodeTransitions, m_currentNode,
                          m_blendFramesResult, m_currentBlendResult);
    }

    if (!m_currentTransition)
    {
        m_currentBlendResult.clear();
        m_currentNode->updateResult(dt, inputs, &m_currentBlendResult);
    }
    m_totalBlendResult = m_currentBlendResult;

    for (Layer& layer : m_additiveLayers)
    {
        Node* root = layer.getRoot();
        if (!root)
            continue;
        if (!layer.m_active)
        {
            root->onBecomeActive(inputs);
            layer.m_active = 1;
        }
        layer.m_previousTransition = layer.m_currentTransition;
        updateLayer(dt, inputs, layer);
        m_totalBlendResult.addLayer(&layer.m_result);
    }
}

template <typename T>
void BlendTree<T>::findTransitions(f32, const vector<Input>&, const NodeList& prevNodes,
                                   const NodeList& currentPlayingNodes, Transition*& currentTransition,
                                   u32& blendFramesResult, TransitionList& transitions, Transition* defaultTransition,
                                   Node* currentNode)
{
    using BlendTreeImpl::holds;
    using TransitionTemplate = BlendTreeTransition_Template<T>;
    if (prevNodes.empty())
        return;
    auto choose = [&](Transition* chosen) {
        if (currentTransition && currentTransition->m_template == chosen->m_template)
            return;
        currentTransition = chosen;
        if (currentNode)
            currentNode->onTransitionPlay();
    };
    for (Node* node : currentPlayingNodes)
    {
        if (!node || holds<Node>(prevNodes, node))
            return;
        const BlendTreeNodeTemplate<T>* nodeTemplate = node->m_template;
        if (currentTransition)
        {
            if (nodeTemplate && currentTransition->m_template &&
                holds<TransitionTemplate>(nodeTemplate->m_transitionsTo, currentTransition->m_template))
                return;
            if (currentTransition->m_template)
                currentTransition = nullptr;
        }
        blendFramesResult = 0;
        if (!nodeTemplate)
            continue;
        for (const TransitionTemplate* candidate : nodeTemplate->m_transitionsTo)
        {
            bool chosen = false;
            bool discarded = false;
            for (const Node* previous : prevNodes)
            {
                const BlendTreeNodeTemplate<T>* previousTemplate = previous ? previous->m_template : nullptr;
                if (!previousTemplate)
                    continue;
                // It leads to a node that was already playing.
                if (holds<TransitionTemplate>(previousTemplate->m_transitionsTo, candidate))
                {
                    discarded = true;
                    break;
                }
                if (holds<TransitionTemplate>(previousTemplate->m_transitionsFrom, candidate))
                {
                    chosen = true;
                    break;
                }
            }
            if (discarded)
                continue;
            if (!chosen && !candidate->m_fromList.empty())
                continue;
            if (candidate->m_index >= transitions.size())
                continue;
            choose(&transitions[candidate->m_index]);
            return;
        }
    }
    if (defaultTransition)
        choose(defaultTransition);
}

template <typename T>
void BlendTree<T>::setTransition(const BlendTreeTransition_Template<T>* transitionTemplate,
                                 Transition*& currentTransition, TransitionList& transitions, Node* currentNode)
{
    if (currentTransition && currentTransition->m_template == transitionTemplate)
        return;
    if (!transitionTemplate)
    {
        currentTransition = nullptr;
        return;
    }
    if (transitionTemplate->m_index >= transitions.size())
        return;
    currentTransition = &transitions[transitionTemplate->m_index];
    if (currentNode)
        currentNode->onTransitionPlay();
}

template <typename T>
void BlendTree<T>::updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                                     Transition* prevTransition, TransitionList&, Node*, u32& blendFramesResult,
                                     T& result)
{
    if (currentTransition && currentTransition != prevTransition)
    {
        const u32 frames = currentTransition->getBlend();
        if (frames != 0)
            blendFramesResult = frames;
        else
            blendFramesResult = prevTransition ? currentTransition->getBlendFromTransition() : 0;
        if (currentTransition->m_blendNode)
            currentTransition->m_blendNode->onBecomeActive(inputs);
        else
            currentTransition = nullptr;
    }
    if (currentTransition)
    {
        result.clear();
        if (currentTransition->m_blendNode)
            currentTransition->m_blendNode->updateResult(dt, inputs, &result);
    }
    else if (prevTransition)
    {
        blendFramesResult = 0;
    }
}

template <typename T>
void BlendTree<T>::updateLayer(f32 dt, const vector<Input>& inputs, Layer& layer)
{
    Node* root = layer.getRoot();
    m_prevPlayingNodes.clear();
    m_prevPlayingNodes.swap(layer.m_currentPlayingNodes);
    root->getPlayingNodes(inputs, layer.m_currentPlayingNodes);
    findTransitions(dt, inputs, m_prevPlayingNodes, layer.m_currentPlayingNodes, layer.m_currentTransition,
                    layer.m_blendFramesResult, layer.m_nodeTransitions, layer.m_defaultTransition, root);
    updateTransitions(dt, inputs, layer.m_currentTransition, layer.m_previousTransition, layer.m_nodeTransitions, root,
                      layer.m_blendFramesResult, layer.m_result);
    if (!layer.m_currentTransition)
    {
        layer.m_result.clear();
        root->updateResult(dt, inputs, &layer.m_result);
    }
}

// Instantiates the run-time node classes for one result type; they do not
// need the result type's definition.
#define QAN_INSTANTIATE_BLEND_TREE_NODES(Result)                                                                       \
    template class BlendTreeResult<Result>;                                                                            \
    template class BlendTreeNode<Result>;                                                                              \
    template class BlendTreeNodeBlend<Result>;                                                                         \
    template void blendTreeDeleteNode<Result>(BlendTreeNode<Result>*&);

// Instantiates every generic run-time blend-tree class for one result type.
#define QAN_INSTANTIATE_BLEND_TREE(Result)                                                                             \
    QAN_INSTANTIATE_BLEND_TREE_NODES(Result)                                                                           \
    template class BlendTreeTransition<Result>;                                                                        \
    template class AdditiveLayer<Result>;                                                                              \
    template class BlendTree<Result>;

} // namespace QAN
