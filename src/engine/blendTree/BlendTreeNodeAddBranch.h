#pragma once

// Plays every child at once, each with a weight of its own (a constant or
// an input's mapping), merging each contributing child as active and most
// significant. Bodies in BlendTreeNodeKinds.inl.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

template <typename T>
class BlendTreeNodeAddBranch_Template : public BlendTreeNodeBlend_Template<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeAddBranch_Template, BlendTreeNodeBlend_Template<T>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<T>* createNode() const override;

    // Child i's weight; a child without a record weighs 1.
    vector<BlendTreeBranchWeight> m_weights;
};

template <typename T>
class BlendTreeNodeAddBranch : public BlendTreeNodeBlend<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeAddBranch, BlendTreeNodeBlend<T>)
    QAN_DECLARE_CREATION()

public:
    using typename BlendTreeNode<T>::Template;
    using typename BlendTreeNode<T>::NodeList;
    using KindTemplate = BlendTreeNodeAddBranch_Template<T>;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void createFromTemplate(const Template* nodeTemplate) override;
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;

    // The child's weight this update. A weight that follows an input starts
    // from the constant each time, so one that adds over time never
    // accumulates between updates.
    f32 getBlendValue(u32 index, f32 deltaTime, const vector<Input>& inputs) const;
    const KindTemplate* getKindTemplate() const { return static_cast<const KindTemplate*>(this->m_template); }

    vector<f32> m_prevWeights;
    T m_localResult;
};

} // namespace QAN
