// The animation tree's result: how a child's leaves and cursor state merge
// into a blend, how layers add on top, and the tree ending a transition whose
// animation is finished.

#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/animation/SubAnimFrameInfo.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// A child result of one leaf with one event, at position 0.6, finished.
struct ChildResult
{
    ChildResult()
    {
        AnimTreeResultLeaf leaf;
        leaf.m_subAnim = &info;
        leaf.m_events.push_back(event);
        result.m_anims.push_back(leaf);
        result.m_animPos = 0.6f;
        result.m_animFinished = 1;
        result.m_animLooped = 1;
    }
    // Any distinct address stands for an event: the result never reads it.
    AnimMarkerEvent* event = reinterpret_cast<AnimMarkerEvent*>(&marker);
    int marker = 0;
    SubAnimFrameInfo info;
    AnimTreeResult result;
};

TEST(AnimTreeResultTest, MergingScalesLeavesAndKeepsStateFromActiveChildren)
{
    struct Case
    {
        const char* what;
        int active, mostSignificant;
        f32 weight;
        bbool patches, events;
        size_t eventCount;
        f32 pos;
        bbool finished;
    };
    const Case cases[] = {
        {"active, not most significant", 1, 0, 0.25f, 0, 1, 1, 0.6f, 1},
        {"inactive, most significant", 0, 1, 0.75f, 1, 0, 0, 0.1f, 0},
        {"both", 1, 1, 1.0f, 1, 1, 1, 0.6f, 1},
    };
    for (const Case& c : cases)
    {
        ChildResult child;
        AnimTreeResult blend;
        blend.m_animPos = 0.1f;
        blend.updateBlend(&child.result, c.active, c.mostSignificant, c.weight);
        ASSERT_EQ(blend.m_anims.size(), 1u) << c.what;
        const AnimTreeResultLeaf& leaf = blend.m_anims[0];
        EXPECT_EQ(leaf.m_subAnim, child.result.m_anims[0].m_subAnim) << c.what;
        EXPECT_FLOAT_EQ(leaf.m_weight, c.weight) << c.what;
        EXPECT_EQ(leaf.m_usePatches, c.patches) << c.what;
        EXPECT_EQ(leaf.m_useEvents, c.events) << c.what;
        EXPECT_EQ(leaf.m_events.size(), c.eventCount) << c.what;
        EXPECT_FLOAT_EQ(blend.m_animPos, c.pos) << c.what;
        EXPECT_EQ(blend.m_animFinished, c.finished) << c.what;
    }
}

TEST(AnimTreeResultTest, NestedBlendsMultiplyWeightsAndLayersFollowUnchanged)
{
    ChildResult inner;
    AnimTreeResult middle;
    middle.updateBlend(&inner.result, 1, 0, 0.5f);
    AnimTreeResult total;
    total.updateBlend(&middle, 1, 1, 0.5f);
    ASSERT_EQ(total.m_anims.size(), 1u);
    EXPECT_FLOAT_EQ(total.m_anims[0].m_weight, 0.25f);
    EXPECT_FALSE(total.m_anims[0].m_usePatches) << "lost one level down";

    ChildResult layer;
    layer.result.m_anims[0].m_weight = 0.3f;
    layer.result.m_anims[0].m_usePatches = 0;
    total.addLayer(&layer.result);
    ASSERT_EQ(total.m_anims.size(), 2u);
    EXPECT_FLOAT_EQ(total.m_anims[1].m_weight, 0.3f);
    EXPECT_FALSE(total.m_anims[1].m_usePatches);
    EXPECT_EQ(total.m_anims[1].m_events.size(), 1u);
    EXPECT_FLOAT_EQ(total.m_animPos, 0.6f) << "from the merge, not the layer";

    total.clear();
    EXPECT_TRUE(total.m_anims.empty());
    EXPECT_TRUE(total.m_playingNodes.empty());
    EXPECT_FLOAT_EQ(total.m_animPos, 0.0f);
    EXPECT_FALSE(total.m_animFinished);
    EXPECT_FALSE(total.m_animLooped);
}

TEST(AnimTreeResultTest, TheTemplateTakesThePublishedNodeFactory)
{
    ObjectFactory factory{"AnimTreeNode"};
    registerAnimTreeNodeTemplates(factory);
    AnimTree_Template::setNodeFactory(&factory);
    AnimTree_Template tree;
    EXPECT_EQ(tree.m_factory, &factory);
    AnimTree_Template::setNodeFactory(nullptr);
    EXPECT_TRUE(AnimTree_Template::IsClassCRCStatic(classCRC("AnimTree_Template")));
    for (const char* kind : {"BlendTreeNodeAddBranch_Template", "BlendTreeNodeBlendBranches_Template",
                             "BlendTreeNodeChooseBranch_Template", "BlendTreeNodeBranchTransition_Template"})
    {
        IRTTIObject* made = factory.CreateObject<IRTTIObject>(classCRC(kind));
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->GetObjectClassCRC(), classCRC(kind)) << kind;
        deleteCategory(made);
    }
}

} // namespace
