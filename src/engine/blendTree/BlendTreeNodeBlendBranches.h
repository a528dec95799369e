#pragma once

// Children laid out along one float input: the one or two children whose
// positions enclose the input's value play, with weights that interpolate
// linearly between them. Bodies in BlendTreeNodeKinds.inl.

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/BlendTreeNode.h"

namespace QAN
{

template <typename T>
class BlendTreeNodeBlendBranches_Template : public BlendTreeNodeBlend_Template<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBlendBranches_Template, BlendTreeNodeBlend_Template<T>)
    QAN_DECLARE_CREATION()

public:
    // The input value at which child i has full weight.
    struct BlendLeaf
    {
        QAN_DECLARE_SERIALIZE()
        f32 m_blendParam = 0.0f;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<T>* createNode() const override;

    vector<BlendLeaf> m_blendLeafsData;
    StringID m_blendInput;
};

template <typename T>
class BlendTreeNodeBlendBranches : public BlendTreeNodeBlend<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBlendBranches, BlendTreeNodeBlend<T>)
    QAN_DECLARE_CREATION()

public:
    using typename BlendTreeNode<T>::Template;
    using typename BlendTreeNode<T>::NodeList;
    using KindTemplate = BlendTreeNodeBlendBranches_Template<T>;

    struct BlendLeaf
    {
        QAN_DECLARE_SERIALIZE()
        f32 m_currentWeight = 0.0f;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void createFromTemplate(const Template* nodeTemplate) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override { updateWeights(inputs, true); }
    void onTransitionPlay() override;

    // Moves the weights to the input's value; children whose weight leaves 0
    // (every child given weight when forced) are told they become active
    // before any weight changes.
    void updateWeights(const vector<Input>& inputs, bool force);
    void getResultChild(f32 deltaTime, const vector<Input>& inputs, u32 leafIndex, bool activeBranch,
                        BlendTreeResultBase* result);
    const KindTemplate* getKindTemplate() const { return static_cast<const KindTemplate*>(this->m_template); }

    vector<BlendLeaf> m_blendLeafsData;
    u32 m_blendInputIndex = 0xFFFFFFFFu;
    T m_localResult;

private:
    f32 readInput(const vector<Input>& inputs) const;
};

} // namespace QAN
