#pragma once

// Plays the first child whose criteria match the inputs and cross-fades
// linearly over a fixed time when the choice changes. Bodies in
// BlendTreeNodeKinds.inl.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

template <typename T>
class BlendTreeNodeChooseBranch_Template : public BlendTreeNodeBlend_Template<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeChooseBranch_Template, BlendTreeNodeBlend_Template<T>)
    QAN_DECLARE_CREATION()

public:
    // The rule of one child.
    struct BlendLeaf
    {
        QAN_DECLARE_SERIALIZE()
        vector<CriteriaDesc> m_criteriaDesc;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<T>* createNode() const override;

    f32 m_blendTime = 0.0f;
    u32 m_startingLeaf = 0xFFFFFFFFu;
    vector<BlendLeaf> m_childData;
    bbool m_noUpdateInactive = 0;
};

template <typename T>
class BlendTreeNodeChooseBranch : public BlendTreeNodeBlend<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeChooseBranch, BlendTreeNodeBlend<T>)
    QAN_DECLARE_CREATION()

public:
    using typename BlendTreeNode<T>::Template;
    using typename BlendTreeNode<T>::NodeList;
    using KindTemplate = BlendTreeNodeChooseBranch_Template<T>;
    static constexpr u32 InvalidLeaf = 0xFFFFFFFFu;

    struct BlendLeaf
    {
        QAN_DECLARE_SERIALIZE()
        f32 m_startWeight = 0.0f;
        f32 m_targetWeight = 0.0f;
        f32 m_currentWeight = 0.0f;
        vector<Criteria> m_criteria;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void createFromTemplate(const Template* nodeTemplate) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;
    // Advances the fade and evaluates the children.
    virtual void processBlend(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result);
    // Chooses the first child whose rule matches; no match keeps the choice.
    virtual void updateActiveChild(const vector<Input>& inputs, bool force);

    // Starts a fade to the child from the weights reached (a jump when forced
    // or without blend time); the chosen child is told it becomes active.
    void setActiveLeaf(const vector<Input>& inputs, u32 leafIndex, bool force);
    void updateBlend(f32 deltaTime);
    void processLeaf(u32 leafIndex, f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result);
    const KindTemplate* getKindTemplate() const { return static_cast<const KindTemplate*>(this->m_template); }

    f32 m_timeCounter = 0.0f;
    u32 m_activeLeaf = InvalidLeaf;
    u32 m_mostSignificantLeaf = 0;
    vector<BlendLeaf> m_childData;
    T m_localResult;

private:
    u32 findMatchingLeaf(const vector<Input>& inputs) const;
};

} // namespace QAN
