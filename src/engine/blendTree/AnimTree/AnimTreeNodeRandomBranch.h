#pragma once

// Plays one child drawn at random, switching at once; when looping it draws
// again (maybe the same child, restarted) each time the child finishes.

#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

namespace QAN
{

class AnimTreeNodeRandomBranch_Template : public BlendTreeNodeChooseBranch_Template<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeRandomBranch_Template, BlendTreeNodeChooseBranch_Template<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;

    bbool m_loop = 1;
};

class AnimTreeNodeRandomBranch : public BlendTreeNodeChooseBranch<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodeRandomBranch, BlendTreeNodeChooseBranch<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // A drawn child, or the template's starting child. A node without
    // children stays inactive.
    void onBecomeActive(const vector<Input>& inputs) override;
    bool validate() const override;
    void updateActiveChild(const vector<Input>&, bool) override {}

    const AnimTreeNodeRandomBranch_Template* getRandomTemplate() const
    {
        return static_cast<const AnimTreeNodeRandomBranch_Template*>(m_template);
    }
};

} // namespace QAN
