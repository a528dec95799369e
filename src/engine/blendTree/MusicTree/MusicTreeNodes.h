#pragma once

// The music tree's run-time nodes: leaves that hand out part names (a fixed
// part, blocks of parts in random or list order) and nodes that order their
// children (blocks one after another, a child drawn from a bag, children in
// turn). Every update of a part-handing node hands out one part.

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/MusicTree/MusicTreeResult.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

namespace QAN
{

class MusicTreeNode : public BlendTreeNodeBlend<MusicTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNode, BlendTreeNodeBlend<MusicTreeResult>)

public:
    static constexpr u32 InvalidLeaf = 0xFFFFFFFFu;


protected:
    // Makes child `index` the active one and tells it; past the children
    // nothing is active.
    void setActiveChild(const vector<Input>& inputs, u32 index, u32& activeLeaf);
    static MusicTreeResult* musicResult(BlendTreeResultBase* result) { return static_cast<MusicTreeResult*>(result); }
    // The ordering nodes' common tail: the active child updates into
    // `local`, whose part passes up; nothing active is finished; a node
    // without children hands out the invalid part.
    void updateActiveChild(f32 deltaTime, const vector<Input>& inputs, u32 activeLeaf, MusicTreeResult& local,
                           MusicTreeResult& out);
    void activeChildPlayingNodes(u32 activeLeaf, const vector<Input>& inputs, NodeList& playingNodes);
    void activeChildTransitionPlay(u32 activeLeaf);
};

class MusicTreeNodePlayMusic : public MusicTreeNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodePlayMusic, MusicTreeNode)

public:
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    bool validate() const override { return true; }
};

class MusicTreeBlock : public MusicTreeNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlock, MusicTreeNode)

public:
    // The common step: counts the part and reports whether the block may
    // still play. The kinds add the part itself.
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // Needs a count of parts, at least one part name and a known starting rule.
    bool validate() const override;
    // Re-arms the block (a composite parent does it when it becomes active).
    virtual void initialize();

    // The index to start from under the template's rule; the rules' state is
    // kept across activations and re-arming.
    u32 getStartingPart();
    u32 getNextRandomStartingPart();
    // Draws from `bag` (refilled with every part index when empty), taking
    // the next entry instead of `avoid` unless it is the last one. The
    // invalid index when the block has no part.
    u32 drawFromBag(vector<u32>& bag, u32 avoid) const;

    const MusicTreeBlock_Template* getBlockTemplate() const
    {
        return static_cast<const MusicTreeBlock_Template*>(this->m_template);
    }
    u32 getPartCount() const { return getBlockTemplate() ? getBlockTemplate()->m_partList.size() : 0; }
    // Writes part `index` (the invalid name past the list) and the finished flag.
    void handOut(u32 index, MusicTreeResult& result) const;

    bbool m_active = 1;
    u32 m_nbPartPlayed = 0;
    u32 m_startingPart = InvalidLeaf;
    vector<u32> m_randomStartingPart;
};

class MusicTreeBlockRandom : public MusicTreeBlock
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlockRandom, MusicTreeBlock)

public:
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void initialize() override;

    u32 m_nextIndex = InvalidLeaf;
    vector<u32> m_randomPlay;
};

class MusicTreeBlockSequence : public MusicTreeBlock
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlockSequence, MusicTreeBlock)

public:
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void initialize() override;

    u32 m_nextIndex = InvalidLeaf;
};

// Plays its block children one after another, each while it hands out parts.
class MusicTreeNodeComposite : public BlendTreeNodeBlend<MusicTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeComposite, BlendTreeNodeBlend<MusicTreeResult>)

public:
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    // Only blocks, and a looping composite needs one that is not play-once.
    bool validate() const override;
    void setActiveLeaf(const vector<Input>& inputs, u32 index);

    const MusicTreeNodeComposite_Template* getKindTemplate() const
    {
        return static_cast<const MusicTreeNodeComposite_Template*>(this->m_template);
    }

    u32 m_activeLeaf = MusicTreeNode::InvalidLeaf;
    // The children still in play this activation; borrowed from m_leafs.
    NodeList m_currentLeafs;
    MusicTreeResult m_localResult;
};

// Moves to a child drawn from a bag at every update.
class MusicTreeNodeRandom : public MusicTreeNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeRandom, MusicTreeNode)

public:
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;
    // Refills the bag, leaving out the active child (and child 0 when a
    // starting child is set).
    void fillArray();
    u32 draw();

    const MusicTreeNodeRandom_Template* getKindTemplate() const
    {
        return static_cast<const MusicTreeNodeRandom_Template*>(this->m_template);
    }

    u32 m_activeLeaf = InvalidLeaf;
    bbool m_updateHasBeenCalledOnce = 0;
    vector<u32> m_indexesLeft;
    MusicTreeResult m_localResult;
};

// Moves to the next child at every update, maybe after an intro.
class MusicTreeNodeSequence : public MusicTreeNode
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeSequence, MusicTreeNode)

public:
    void free() override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;
    // A looping sequence needs a child to loop over.
    bool validate() const override;

    const MusicTreeNodeSequence_Template* getKindTemplate() const
    {
        return static_cast<const MusicTreeNodeSequence_Template*>(this->m_template);
    }

    u32 m_activeLeaf = InvalidLeaf;
    MusicTreeResult m_localResult;
    bbool m_updateHasBeenCalledOnce = 0;
};

} // namespace QAN
