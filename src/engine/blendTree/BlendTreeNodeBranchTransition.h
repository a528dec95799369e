#pragma once

// Each time it becomes active, starts on its first child and cross-fades to
// its second over a fixed time, then plays the second alone. Bodies in
// BlendTreeNodeKinds.inl.

#include "core/Types.h"
#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

template <typename T>
class BlendTreeNodeBranchTransition_Template : public BlendTreeNodeBlend_Template<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBranchTransition_Template, BlendTreeNodeBlend_Template<T>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<T>* createNode() const override;
    f32 getBlendTime() const { return m_blendTime; }

    f32 m_blendTime = 0.2f;
};

template <typename T>
class BlendTreeNodeBranchTransition : public BlendTreeNodeBlend<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBranchTransition, BlendTreeNodeBlend<T>)
    QAN_DECLARE_CREATION()

public:
    using typename BlendTreeNode<T>::NodeList;
    using KindTemplate = BlendTreeNodeBranchTransition_Template<T>;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    // A transition of the tree does not reach the two branches.
    void onTransitionPlay() override {}

    void processLeaf(f32 deltaTime, const vector<Input>& inputs, u32 leafIndex, f32 weight, bool active,
                     bool mostSignificant, BlendTreeResultBase* result);
    const KindTemplate* getKindTemplate() const { return static_cast<const KindTemplate*>(this->m_template); }

    f32 m_timeCounter = 0.0f;
    T m_localResult;
};

} // namespace QAN
