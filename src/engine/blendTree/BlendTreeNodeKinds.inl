#pragma once

// Bodies of the generic node kinds with children: weighted blend along an
// input, choice by criteria, timed branch transition and additive branches.
// Included by the source of each tree kind (and by tests declaring their own
// result type), which instantiates them for its result type.

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/blendTree/BlendTree.inl"
#include "engine/blendTree/BlendTreeNodeAddBranch.h"
#include "engine/blendTree/BlendTreeNodeBlendBranches.h"
#include "engine/blendTree/BlendTreeNodeBranchTransition.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"
#include "engine/blendTree/BlendTreeTemplate.inl"
#include "engine/singleton/Singletons.h"

#include <algorithm>

namespace QAN
{

// The creation routines and object framing of a class template over the
// result type: allocated for the serializer, framed as one object group.
#define QAN_BLEND_TREE_KIND_CREATION(Class)                                                                            \
    template <typename T>                                                                                              \
    IRTTIObject* Class<T>::CreateNewObject() const                                                                     \
    {                                                                                                                  \
        return CreateNewObjectStatic();                                                                                \
    }                                                                                                                  \
    template <typename T>                                                                                              \
    IRTTIObject* Class<T>::CreateNewObjectStatic()                                                                     \
    {                                                                                                                  \
        return new (MemoryId::mId_Serialization) Class<T>();                                                           \
    }                                                                                                                  \
    template <typename T>                                                                                              \
    IRTTIObject* Class<T>::CreatePlacementNewObjectStatic(char* where)                                                 \
    {                                                                                                                  \
        return where ? ::new (where) Class<T>() : nullptr;                                                             \
    }                                                                                                                  \
    template <typename T>                                                                                              \
    void Class<T>::Serialize(CSerializerObject* serializer, u32 flags)                                                 \
    {                                                                                                                  \
        serializer->SerializeGroup(this, flags);                                                                       \
    }

// A template's run-time node, made in the system category.
#define QAN_BLEND_TREE_KIND_CREATE_NODE(Class)                                                                         \
    template <typename T>                                                                                              \
    BlendTreeNode<T>* Class##_Template<T>::createNode() const                                                          \
    {                                                                                                                  \
        return new (MemoryId::mId_System) Class<T>();                                                                  \
    }

// Every child from `first` on loses its weight.
template <typename Leaf>
void blendTreeZeroWeightsFrom(vector<Leaf>& leafs, u32 first)
{
    for (u32 i = first; i < leafs.size(); ++i)
        leafs[i].m_currentWeight = 0.0f;
}

// ================================================================ weighted blend

QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeBlendBranches_Template)
QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeBlendBranches)
QAN_BLEND_TREE_KIND_CREATE_NODE(BlendTreeNodeBlendBranches)

template <typename T>
void BlendTreeNodeBlendBranches_Template<T>::BlendLeaf::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeNodeBlendBranches_Template<T>::BlendLeaf::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_blendParam);
}

template <typename T>
void BlendTreeNodeBlendBranches_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<T>);
    QAN_SERIALIZE_CONTAINER(m_blendLeafsData);
    QAN_SERIALIZE_MEMBER(m_blendInput);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::BlendLeaf::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::BlendLeaf::SerializeImpl(CSerializerObject*, u32)
{
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend<T>);
    QAN_SERIALIZE_CONTAINER(m_blendLeafsData);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::createFromTemplate(const Template* nodeTemplate)
{
    BlendTreeNodeBlend<T>::createFromTemplate(nodeTemplate);
    const KindTemplate* kind = getKindTemplate();
    m_blendLeafsData.clear();
    m_blendLeafsData.resize(kind ? kind->m_blendLeafsData.size() : 0);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    BlendTreeNodeBlend<T>::init(initData, nodeTemplate);
    const KindTemplate* kind = getKindTemplate();
    m_blendInputIndex = 0xFFFFFFFFu;
    if (kind && initData && initData->m_inputs)
        m_blendInputIndex = findInputIndex(*initData->m_inputs, kind->m_blendInput);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::free()
{
    BlendTreeNodeBlend<T>::free();
    m_localResult.clearMemory();
}

template <typename T>
f32 BlendTreeNodeBlendBranches<T>::readInput(const vector<Input>& inputs) const
{
    f32 value = 0.0f;
    if (m_blendInputIndex < inputs.size())
        inputs[m_blendInputIndex].getValue(value);
    return value;
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::updateWeights(const vector<Input>& inputs, bool force)
{
    const KindTemplate* kind = getKindTemplate();
    // Positions and weights are read together; an image that disagrees with
    // its template only uses the records both hold.
    const u32 n = kind ? std::min(kind->m_blendLeafsData.size(), m_blendLeafsData.size()) : 0;
    if (n < 2 || m_blendInputIndex >= inputs.size())
        return;
    f32 v = readInput(inputs);
    auto notify = [&](u32 index) {
        if (index < this->m_leafs.size() && this->m_leafs[index])
            this->m_leafs[index]->onBecomeActive(inputs);
    };
    for (u32 i = 0; i + 1 < n; ++i)
    {
        const f32 lower = kind->m_blendLeafsData[i].m_blendParam;
        const f32 upper = kind->m_blendLeafsData[i + 1].m_blendParam;
        if (i + 2 == n && upper <= v)
        {
            if (m_blendLeafsData[n - 1].m_currentWeight == 0.0f || force)
                notify(n - 1);
            m_blendLeafsData[n - 2].m_currentWeight = 0.0f;
            m_blendLeafsData[n - 1].m_currentWeight = 1.0f;
            return;
        }
        if (v > upper)
        {
            m_blendLeafsData[i].m_currentWeight = 0.0f;
            continue;
        }
        v = std::max(v, lower);
        // Two neighbours at one position would divide by zero: the upper one
        // takes the whole weight, as it would just past that position.
        const f32 span = upper - lower;
        const f32 a = span > 0.0f ? 1.0f - (v - lower) / span : 0.0f;
        if (a != 0.0f && (m_blendLeafsData[i].m_currentWeight == 0.0f || force))
            notify(i);
        if (a != 1.0f && (m_blendLeafsData[i + 1].m_currentWeight == 0.0f || force))
            notify(i + 1);
        m_blendLeafsData[i].m_currentWeight = a;
        m_blendLeafsData[i + 1].m_currentWeight = 1.0f - a;
        blendTreeZeroWeightsFrom(m_blendLeafsData, i + 2);
        return;
    }
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::getResultChild(f32 deltaTime, const vector<Input>& inputs, u32 leafIndex,
                                                   bool activeBranch, BlendTreeResultBase* result)
{
    BlendTreeNode<T>* leaf = leafIndex < this->m_leafs.size() ? this->m_leafs[leafIndex] : nullptr;
    if (!leaf)
        return;
    m_localResult.clear();
    leaf->updateResult(deltaTime, inputs, &m_localResult);
    result->updateBlend(&m_localResult, activeBranch, activeBranch, m_blendLeafsData[leafIndex].m_currentWeight);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::updateResult(f32 deltaTime, const vector<Input>& inputs,
                                                 BlendTreeResultBase* result)
{
    updateWeights(inputs, false);
    const u32 n = m_blendLeafsData.size();
    for (u32 i = 0; i < n; ++i)
    {
        const f32 w = m_blendLeafsData[i].m_currentWeight;
        if (w == 0.0f)
            continue;
        if (i + 1 == n || w == 1.0f)
            getResultChild(deltaTime, inputs, i, true, result);
        else
        {
            const f32 next = m_blendLeafsData[i + 1].m_currentWeight;
            getResultChild(deltaTime, inputs, i, w >= next, result);
            getResultChild(deltaTime, inputs, i + 1, w < next, result);
        }
        break;
    }
    BlendTreeNode<T>::updateResult(deltaTime, inputs, result);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    const KindTemplate* kind = getKindTemplate();
    const u32 n = kind ? std::min(kind->m_blendLeafsData.size(), this->m_leafs.size()) : 0;
    if (n >= 2 && m_blendInputIndex < inputs.size())
    {
        const f32 value = readInput(inputs);
        u32 reporting = 0xFFFFFFFFu;
        for (u32 i = 0; i + 1 < n; ++i)
        {
            const f32 lower = kind->m_blendLeafsData[i].m_blendParam;
            const f32 upper = kind->m_blendLeafsData[i + 1].m_blendParam;
            if (i + 2 == n && upper <= value)
            {
                reporting = n - 1;
                break;
            }
            if (value > upper)
                continue;
            const f32 v = std::max(value, lower);
            const f32 span = upper - lower;
            const f32 a = span > 0.0f ? 1.0f - (v - lower) / span : 0.0f;
            // Exactly one reports; at equal weights the upper one.
            reporting = a > 0.5f ? i : i + 1;
            break;
        }
        if (reporting < n && this->m_leafs[reporting])
            this->m_leafs[reporting]->getPlayingNodes(inputs, playingNodes);
    }
    playingNodes.push_back(this);
}

template <typename T>
void BlendTreeNodeBlendBranches<T>::onTransitionPlay()
{
    const u32 n = std::min(this->m_leafs.size(), m_blendLeafsData.size());
    for (u32 i = 0; i < n; ++i)
        if (this->m_leafs[i] && m_blendLeafsData[i].m_currentWeight != 0.0f)
            this->m_leafs[i]->onTransitionPlay();
}

// ================================================================ choice by criteria

QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeChooseBranch_Template)
QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeChooseBranch)
QAN_BLEND_TREE_KIND_CREATE_NODE(BlendTreeNodeChooseBranch)

template <typename T>
void BlendTreeNodeChooseBranch_Template<T>::BlendLeaf::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeNodeChooseBranch_Template<T>::BlendLeaf::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_criteriaDesc);
}

template <typename T>
void BlendTreeNodeChooseBranch_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<T>);
    QAN_SERIALIZE_MEMBER(m_blendTime);
    QAN_SERIALIZE_MEMBER(m_startingLeaf);
    QAN_SERIALIZE_CONTAINER(m_childData);
    QAN_SERIALIZE_MEMBER(m_noUpdateInactive);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::BlendLeaf::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::BlendLeaf::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_criteria);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend<T>);
    QAN_SERIALIZE_CONTAINER(m_childData);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::createFromTemplate(const Template* nodeTemplate)
{
    BlendTreeNodeBlend<T>::createFromTemplate(nodeTemplate);
    if (m_childData.size() != this->m_leafs.size())
        m_childData.resize(this->m_leafs.size());
    const KindTemplate* kind = getKindTemplate();
    const u32 n = kind ? std::min(m_childData.size(), kind->m_childData.size()) : 0;
    for (u32 i = 0; i < n; ++i)
        m_childData[i].m_criteria.resize(kind->m_childData[i].m_criteriaDesc.size());
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::init(BlendTreeInitDataBase* initData, const Template* nodeTemplate)
{
    BlendTreeNodeBlend<T>::init(initData, nodeTemplate);
    const KindTemplate* kind = getKindTemplate();
    static const vector<Input> noInputs;
    const vector<Input>& inputs = initData && initData->m_inputs ? *initData->m_inputs : noInputs;
    for (u32 i = 0; i < m_childData.size(); ++i)
    {
        BlendLeaf& leaf = m_childData[i];
        if (kind && i < kind->m_childData.size())
        {
            const vector<CriteriaDesc>& descs = kind->m_childData[i].m_criteriaDesc;
            const u32 count = std::min(leaf.m_criteria.size(), descs.size());
            for (u32 j = 0; j < count; ++j)
                leaf.m_criteria[j].init(descs[j], inputs);
        }
        leaf.m_currentWeight = 0.0f;
        leaf.m_startWeight = 0.0f;
    }
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::free()
{
    BlendTreeNodeBlend<T>::free();
    m_localResult.clearMemory();
}

template <typename T>
u32 BlendTreeNodeChooseBranch<T>::findMatchingLeaf(const vector<Input>& inputs) const
{
    for (u32 i = 0; i < m_childData.size(); ++i)
        if (Criteria::matchCriteria(m_childData[i].m_criteria, inputs))
            return i;
    return InvalidLeaf;
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::onBecomeActive(const vector<Input>& inputs)
{
    const KindTemplate* kind = getKindTemplate();
    const u32 starting = kind ? kind->m_startingLeaf : InvalidLeaf;
    // A starting child past the list counts as none, so the rules choose.
    if (starting < m_childData.size())
        setActiveLeaf(inputs, starting, true);
    else
        updateActiveChild(inputs, true);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::updateActiveChild(const vector<Input>& inputs, bool force)
{
    const u32 leaf = findMatchingLeaf(inputs);
    if (leaf != InvalidLeaf)
        setActiveLeaf(inputs, leaf, force);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::setActiveLeaf(const vector<Input>& inputs, u32 leafIndex, bool force)
{
    if (leafIndex == m_activeLeaf && !force)
        return;
    const KindTemplate* kind = getKindTemplate();
    const f32 blendTime = kind ? kind->m_blendTime : 0.0f;
    const bool jump = blendTime == 0.0f || force;
    for (u32 i = 0; i < m_childData.size(); ++i)
    {
        BlendLeaf& leaf = m_childData[i];
        leaf.m_targetWeight = i == leafIndex ? 1.0f : 0.0f;
        if (jump)
            leaf.m_currentWeight = leaf.m_targetWeight;
        else
            leaf.m_startWeight = leaf.m_currentWeight;
    }
    m_activeLeaf = leafIndex;
    m_timeCounter = force ? 0.0f : blendTime;
    if (leafIndex < this->m_leafs.size() && this->m_leafs[leafIndex])
        this->m_leafs[leafIndex]->onBecomeActive(inputs);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::updateBlend(f32 deltaTime)
{
    const KindTemplate* kind = getKindTemplate();
    const f32 blendTime = kind ? kind->m_blendTime : 0.0f;
    m_timeCounter = std::max(m_timeCounter - deltaTime, 0.0f);
    const f32 t = blendTime > 0.0f ? 1.0f - m_timeCounter / blendTime : 1.0f;
    f32 highest = 0.0f;
    for (u32 i = 0; i < m_childData.size(); ++i)
    {
        BlendLeaf& leaf = m_childData[i];
        leaf.m_currentWeight = leaf.m_startWeight + (leaf.m_targetWeight - leaf.m_startWeight) * t;
        if (leaf.m_currentWeight > highest)
        {
            highest = leaf.m_currentWeight;
            m_mostSignificantLeaf = i;
        }
    }
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::processLeaf(u32 leafIndex, f32 deltaTime, const vector<Input>& inputs,
                                               BlendTreeResultBase* result)
{
    if (leafIndex >= m_childData.size() || leafIndex >= this->m_leafs.size())
        return;
    const f32 weight = m_childData[leafIndex].m_currentWeight;
    BlendTreeNode<T>* leaf = this->m_leafs[leafIndex];
    if (weight == 0.0f || !leaf)
        return;
    const bool chosen = leafIndex == m_activeLeaf;
    const bool active = chosen || weight == 1.0f;
    const bool mostSignificant = leafIndex == m_mostSignificantLeaf;
    const KindTemplate* kind = getKindTemplate();
    const f32 dt = kind && kind->m_noUpdateInactive && !chosen ? 0.0f : deltaTime;
    m_localResult.clear();
    leaf->updateResult(dt, inputs, &m_localResult);
    result->updateBlend(&m_localResult, active, mostSignificant, weight);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::processBlend(f32 deltaTime, const vector<Input>& inputs,
                                                BlendTreeResultBase* result)
{
    if (m_timeCounter != 0.0f)
        updateBlend(deltaTime);
    else
        m_mostSignificantLeaf = m_activeLeaf;
    if (m_timeCounter == 0.0f && m_activeLeaf != InvalidLeaf)
        processLeaf(m_activeLeaf, deltaTime, inputs, result);
    else
        for (u32 i = 0; i < m_childData.size(); ++i)
            processLeaf(i, deltaTime, inputs, result);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::updateResult(f32 deltaTime, const vector<Input>& inputs,
                                                BlendTreeResultBase* result)
{
    const KindTemplate* kind = getKindTemplate();
    if (!kind || !kind->m_ignoreRuleChange)
        updateActiveChild(inputs, false);
    processBlend(deltaTime, inputs, result);
    BlendTreeNode<T>::updateResult(deltaTime, inputs, result);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    const KindTemplate* kind = getKindTemplate();
    const u32 leaf = kind && kind->m_ignoreRuleChange && m_activeLeaf != InvalidLeaf ? m_activeLeaf
                                                                                     : findMatchingLeaf(inputs);
    if (leaf < this->m_leafs.size() && this->m_leafs[leaf])
        this->m_leafs[leaf]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

template <typename T>
void BlendTreeNodeChooseBranch<T>::onTransitionPlay()
{
    if (m_activeLeaf < this->m_leafs.size() && this->m_leafs[m_activeLeaf])
        this->m_leafs[m_activeLeaf]->onTransitionPlay();
}

// ================================================================ branch transition

QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeBranchTransition_Template)
QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeBranchTransition)
QAN_BLEND_TREE_KIND_CREATE_NODE(BlendTreeNodeBranchTransition)

template <typename T>
void BlendTreeNodeBranchTransition_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<T>);
    QAN_SERIALIZE_MEMBER(m_blendTime);
}

template <typename T>
void BlendTreeNodeBranchTransition<T>::free()
{
    BlendTreeNodeBlend<T>::free();
    m_localResult.clearMemory();
}

template <typename T>
void BlendTreeNodeBranchTransition<T>::onBecomeActive(const vector<Input>& inputs)
{
    m_timeCounter = 0.0f;
    for (u32 i = 0; i < 2 && i < this->m_leafs.size(); ++i)
        if (this->m_leafs[i])
            this->m_leafs[i]->onBecomeActive(inputs);
}

template <typename T>
void BlendTreeNodeBranchTransition<T>::processLeaf(f32 deltaTime, const vector<Input>& inputs, u32 leafIndex,
                                                   f32 weight, bool active, bool mostSignificant,
                                                   BlendTreeResultBase* result)
{
    BlendTreeNode<T>* leaf = leafIndex < this->m_leafs.size() ? this->m_leafs[leafIndex] : nullptr;
    if (!leaf)
        return;
    m_localResult.clear();
    leaf->updateResult(deltaTime, inputs, &m_localResult);
    result->updateBlend(&m_localResult, active, mostSignificant, weight);
}

template <typename T>
void BlendTreeNodeBranchTransition<T>::updateResult(f32 deltaTime, const vector<Input>& inputs,
                                                    BlendTreeResultBase* result)
{
    const KindTemplate* kind = getKindTemplate();
    const f32 blendTime = kind ? kind->getBlendTime() : 0.0f;
    const f32 c = m_timeCounter;
    if (c == 0.0f)
        processLeaf(deltaTime, inputs, 0, 1.0f, true, true, result);
    else if (c == blendTime)
        processLeaf(deltaTime, inputs, 1, 1.0f, true, true, result);
    else
    {
        const f32 a = c / blendTime;
        processLeaf(deltaTime, inputs, 0, 1.0f - a, false, 1.0f - a > 0.5f, result);
        processLeaf(deltaTime, inputs, 1, a, true, a >= 0.5f, result);
    }
    m_timeCounter = std::min(c + deltaTime, blendTime);
    BlendTreeNode<T>::updateResult(deltaTime, inputs, result);
}

template <typename T>
void BlendTreeNodeBranchTransition<T>::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    const u32 leaf = m_timeCounter == 0.0f ? 0 : 1;
    if (leaf < this->m_leafs.size() && this->m_leafs[leaf])
        this->m_leafs[leaf]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

// ================================================================ additive branches

QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeAddBranch_Template)
QAN_BLEND_TREE_KIND_CREATION(BlendTreeNodeAddBranch)
QAN_BLEND_TREE_KIND_CREATE_NODE(BlendTreeNodeAddBranch)

template <typename T>
void BlendTreeNodeAddBranch_Template<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<T>);
    QAN_SERIALIZE_CONTAINER(m_weights);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend<T>);
    QAN_SERIALIZE_MEMBER(m_prevWeights);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::createFromTemplate(const Template* nodeTemplate)
{
    BlendTreeNodeBlend<T>::createFromTemplate(nodeTemplate);
    m_prevWeights.clear();
    m_prevWeights.resize(this->m_leafs.size());
}

template <typename T>
void BlendTreeNodeAddBranch<T>::free()
{
    BlendTreeNodeBlend<T>::free();
    m_localResult.clearMemory();
}

template <typename T>
f32 BlendTreeNodeAddBranch<T>::getBlendValue(u32 index, f32 deltaTime, const vector<Input>& inputs) const
{
    const KindTemplate* kind = getKindTemplate();
    if (!kind || index >= kind->m_weights.size())
        return 1.0f;
    const BlendTreeBranchWeight& record = kind->m_weights[index];
    if (!record.m_proceduralWeight.isValid())
        return record.m_weight;
    return record.m_proceduralWeight.getValue(record.m_weight, deltaTime, inputs);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    // An image that disagrees with its template keeps one record per child.
    if (m_prevWeights.size() != this->m_leafs.size())
        m_prevWeights.resize(this->m_leafs.size());
    for (u32 i = 0; i < this->m_leafs.size(); ++i)
    {
        BlendTreeNode<T>* leaf = this->m_leafs[i];
        if (!leaf)
            continue;
        m_localResult.clear();
        const f32 w = getBlendValue(i, deltaTime, inputs);
        if (m_prevWeights[i] == 0.0f && w != 0.0f)
            leaf->onBecomeActive(inputs);
        if (w != 0.0f)
        {
            leaf->updateResult(deltaTime, inputs, &m_localResult);
            result->updateBlend(&m_localResult, true, true, w);
        }
        m_prevWeights[i] = w;
    }
    BlendTreeNode<T>::updateResult(deltaTime, inputs, result);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::onBecomeActive(const vector<Input>& inputs)
{
    const f32 frameTime = Singletons::get()->m_logicDT;
    for (u32 i = 0; i < this->m_leafs.size(); ++i)
        if (this->m_leafs[i] && getBlendValue(i, frameTime, inputs) != 0.0f)
            this->m_leafs[i]->onBecomeActive(inputs);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes)
{
    const f32 frameTime = Singletons::get()->m_logicDT;
    for (u32 i = this->m_leafs.size(); i-- > 0;)
        if (this->m_leafs[i] && getBlendValue(i, frameTime, inputs) != 0.0f)
            this->m_leafs[i]->getPlayingNodes(inputs, playingNodes);
    playingNodes.push_back(this);
}

template <typename T>
void BlendTreeNodeAddBranch<T>::onTransitionPlay()
{
    const u32 n = std::min(this->m_leafs.size(), m_prevWeights.size());
    for (u32 i = 0; i < n; ++i)
        if (this->m_leafs[i] && m_prevWeights[i] != 0.0f)
            this->m_leafs[i]->onTransitionPlay();
}

#undef QAN_BLEND_TREE_KIND_CREATION
#undef QAN_BLEND_TREE_KIND_CREATE_NODE

// The kinds every animation tree has (weighted blend, choice, branch
// transition, additive branches), for one result type.
#define QAN_INSTANTIATE_BLEND_TREE_ANIM_KINDS(Result)                                                                  \
    template class BlendTreeNodeBlendBranches_Template<Result>;                                                        \
    template class BlendTreeNodeBlendBranches<Result>;                                                                 \
    template class BlendTreeNodeChooseBranch_Template<Result>;                                                         \
    template class BlendTreeNodeChooseBranch<Result>;                                                                  \
    template class BlendTreeNodeBranchTransition_Template<Result>;                                                     \
    template class BlendTreeNodeBranchTransition<Result>;                                                              \
    template class BlendTreeNodeAddBranch_Template<Result>;                                                            \
    template class BlendTreeNodeAddBranch<Result>;

} // namespace QAN
