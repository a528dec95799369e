#pragma once

// Two states driven by criteria on the tree's inputs: the on child plays
// while they hold, the off child otherwise, with a transition animation
// between them. Switching back during a transition reverses it, so it plays
// back to where it came from.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"
#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

enum EStateOnOff : u32
{
    STATEONOFF_ON = 0,
    STATEONOFF_OFF = 1,
    STATEONOFF_TOON = 2,
    STATEONOFF_TOOFF = 3,
};

class AnimTreeNodePlayOnOff_Template : public BlendTreeNodeTemplate<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayOnOff_Template, BlendTreeNodeTemplate<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    AnimTreeNodePlayOnOff_Template() = default;
    // Deletes both child templates.
    ~AnimTreeNodePlayOnOff_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The children by class (none as the invalid class id), the two
    // transitions, then the on-criteria.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void setLoadedInPlace() override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;
    void onTemplateDelete() override;

    BlendTreeNodeTemplate<AnimTreeResult>* m_animOn = nullptr;
    BlendTreeNodeTemplate<AnimTreeResult>* m_animOff = nullptr;
    AnimTreeNodePlayAnim_Template m_transOn;
    AnimTreeNodePlayAnim_Template m_transOff;
    vector<CriteriaDesc> m_criteriaOnDesc;
};

class AnimTreeNodePlayOnOff : public BlendTreeNode<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayOnOff, BlendTreeNode<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    AnimTreeNodePlayOnOff() = default;
    // Deletes the on and off children unless they live in a load-in-place block.
    ~AnimTreeNodePlayOnOff() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The instance image: the children by class, the off-transition before
    // the on-transition, then the criteria.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void createFromTemplate(const Template* nodeTemplate) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    // Also frees the children and transitions: a node read in place is never
    // destructed, so their working memory goes back here.
    void free() override;
    void onLoadResource(BlendTreeLoadResourceBase* loadData) override;
    // What would play after a switch to the present target state.
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // Straight to on or off, without a transition.
    void onBecomeActive(const vector<Input>& inputs) override;

    // The state switch: starts a transition or reverses the running one.
    void setActiveAnim(const vector<Input>& inputs);
    void updateLocalResult(f32 deltaTime, const vector<Input>& inputs, AnimTreeResult& local);
    EStateOnOff getTargetState(const vector<Input>& inputs) const;

    const AnimTreeNodePlayOnOff_Template* getOnOffTemplate() const
    {
        return static_cast<const AnimTreeNodePlayOnOff_Template*>(m_template);
    }

    BlendTreeNode<AnimTreeResult>* m_animOn = nullptr;
    BlendTreeNode<AnimTreeResult>* m_animOff = nullptr;
    AnimTreeNodePlayAnim m_transOn;
    AnimTreeNodePlayAnim m_transOff;
    vector<Criteria> m_criteriaOn;
    AnimTreeResult m_localResult;
    EStateOnOff m_state = STATEONOFF_OFF;
    bbool m_loadInPlace = 0;

private:
    void activateChild(BlendTreeNode<AnimTreeResult>* child, const vector<Input>& inputs);
};

} // namespace QAN
