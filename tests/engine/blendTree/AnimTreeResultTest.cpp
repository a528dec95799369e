// The animation tree's result: how a child's leaves and cursor state merge
// into a blend and how layers add on top; the tree template's node factory
// and the cooked forms of the generic kinds it holds.

#include "engine/CookedHex.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeNodeAddBranch.h"
#include "engine/blendTree/BlendTreeNodeBlendBranches.h"
#include "engine/blendTree/BlendTreeNodeBranchTransition.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;

// A child result of one leaf with one event, at position 0.6, finished.
struct ChildResult
{
    // leaf.m_subAnim points at this object's own info, so a ChildResult must outlive any result
    // merged from it and must not be copied around. The leaf is filled in before push_back because
    // the list gets a copy of it.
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
    // event is initialized before marker, which does no harm because only marker's address is
    // taken, not its value.
    int marker = 0;
    SubAnimFrameInfo info;
    AnimTreeResult result;
};

// Each case merges the same child into a fresh blend with different flags. The table separates the
// two: events, position and the finished state come over only from an active child, while patches
// survive only from the most significant one.
TEST(AnimTreeResultTest, MergingScalesLeavesAndKeepsStateFromActiveChildren)
{
    struct Case
    {
        const char* what;
        int active, mostSignificant;
        f32 weight;
        bbool patches, events;
        size_t eventCount;
        // 0.6 means the position was taken from the child; 0.1 means the blend kept the one it was
        // given before the merge.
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
        // Set apart from the child's 0.6 and from the cleared value 0, so that a position left
        // untouched can be told from one that was copied or reset.
        blend.m_animPos = 0.1f;
        blend.updateBlend(&child.result, c.active, c.mostSignificant, c.weight);
        // An assertion rather than an expectation, because the next line takes a reference to
        // element 0.
        ASSERT_EQ(blend.m_anims.size(), 1u) << c.what;
        const AnimTreeResultLeaf& leaf = blend.m_anims[0];
        EXPECT_EQ(leaf.m_subAnim, child.result.m_anims[0].m_subAnim) << c.what;
        // The child's leaf keeps its default weight, so the scaled weight comes out as the merge
        // weight itself, for example 0.25 in the first case.
        EXPECT_FLOAT_EQ(leaf.m_weight, c.weight) << c.what;
        EXPECT_EQ(leaf.m_usePatches, c.patches) << c.what;
        EXPECT_EQ(leaf.m_useEvents, c.events) << c.what;
        EXPECT_EQ(leaf.m_events.size(), c.eventCount) << c.what;
        EXPECT_FLOAT_EQ(blend.m_animPos, c.pos) << c.what;
        EXPECT_EQ(blend.m_animFinished, c.finished) << c.what;
    }
}

// Weights multiply at each level: the leaf is scaled by 0.5 into middle and by 0.5 again into
// total, giving 0.25. Patches switched off in the first merge, where the child was not most
// significant, stay off although the second merge has that flag set.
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

    // The layer's leaf gets a weight other than 1 and has its patches off, so that any scaling or
    // resetting by addLayer would show. It must arrive after the blended leaf, at index 1, with
    // its event still attached.
    ChildResult layer;
    layer.result.m_anims[0].m_weight = 0.3f;
    layer.result.m_anims[0].m_usePatches = 0;
    total.addLayer(&layer.result);
    ASSERT_EQ(total.m_anims.size(), 2u);
    EXPECT_FLOAT_EQ(total.m_anims[1].m_weight, 0.3f);
    EXPECT_FALSE(total.m_anims[1].m_usePatches);
    EXPECT_EQ(total.m_anims[1].m_events.size(), 1u);
    EXPECT_FLOAT_EQ(total.m_animPos, 0.6f) << "from the merge, not the layer";

    // Clearing empties both lists and also puts the position and the two flags back to zero, so a
    // reused result carries no cursor state over.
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
    // The factory is published through a static pointer and must be set before the tree is
    // constructed, since the test expects the new tree to hold it in m_factory.
    AnimTree_Template::setNodeFactory(&factory);
    AnimTree_Template tree;
    EXPECT_EQ(tree.m_factory, &factory);
    // The factory is a local of this test, so the static pointer is taken back before it can
    // dangle. The loop below goes on using the factory directly.
    AnimTree_Template::setNodeFactory(nullptr);
    EXPECT_TRUE(AnimTree_Template::IsClassCRCStatic(classCRC("AnimTree_Template")));
    for (const char* kind : {"BlendTreeNodeAddBranch_Template", "BlendTreeNodeBlendBranches_Template",
                             "BlendTreeNodeChooseBranch_Template", "BlendTreeNodeBranchTransition_Template"})
    {
        IRTTIObject* made = factory.CreateObject<IRTTIObject>(classCRC(kind));
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->GetObjectClassCRC(), classCRC(kind)) << kind;
        // The factory hands back a separate object for each kind, and the caller has to free it.
        deleteCategory(made);
    }
}

// A tree holding every generic kind, each with fields away from defaults.
void buildKindsTree(AnimTree_Template& tree)
{
    // The finished tree is two levels deep: the choice node is the root, with a weighted blend and
    // a bare additive node as children, and the blend in turn holds an additive node and a
    // transition.
    auto* choose = new (MemoryId::mId_Serialization) BlendTreeNodeChooseBranch_Template<AnimTreeResult>();
    choose->m_nameId = StringID("Locomotion");
    choose->m_blendTime = 0.5f;
    choose->m_startingLeaf = 1;
    choose->m_noUpdateInactive = 1;
    choose->m_ignoreRuleChange = 1;
    CriteriaDesc slow;
    slow.m_name = StringID("speed");
    slow.m_eval = StringID("<");
    slow.m_value = 1.0f;
    // One entry for each of the two leaves pushed further down. Only the first gets a criterion,
    // so the cooked bytes hold both a filled and an empty criteria list.
    choose->m_childData.resize(2);
    choose->m_childData[0].m_criteriaDesc.push_back(slow);

    auto* branches = new (MemoryId::mId_Serialization) BlendTreeNodeBlendBranches_Template<AnimTreeResult>();
    branches->m_blendInput = StringID("speed");
    branches->m_blendLeafsData.resize(2);
    branches->m_blendLeafsData[1].m_blendParam = 2.0f;
    auto* add = new (MemoryId::mId_Serialization) BlendTreeNodeAddBranch_Template<AnimTreeResult>();
    // Both the constant weight and the input name are set, so that each of the two leaves a value
    // in the bytes to be read back.
    BlendTreeBranchWeight half;
    half.m_weight = 0.5f;
    half.m_proceduralWeight.m_input = StringID("speed");
    add->m_weights.push_back(half);
    auto* transition = new (MemoryId::mId_Serialization) BlendTreeNodeBranchTransition_Template<AnimTreeResult>();
    transition->m_blendTime = 0.25f;
    branches->m_leafs.push_back(add);
    branches->m_leafs.push_back(transition);
    choose->m_leafs.push_back(branches);
    choose->m_leafs.push_back(new (MemoryId::mId_Serialization) BlendTreeNodeAddBranch_Template<AnimTreeResult>());
    tree.m_nodesList.push_back(choose);
}

// Returns the tree's cooked bytes. The error check is an expectation because gtest's fatal
// assertions cannot be used in a function that returns a value.
std::vector<u8> cook(AnimTree_Template& tree)
{
    ArchiveMemory out(false);
    CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    tree.Serialize(&writer, CSerializerObject::Flags_Template);
    EXPECT_FALSE(writer.hasError());
    // The bytes are copied out while the archive is still alive, as it is a local of this
    // function.
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

// The good bytes are read back first and compared; the same bytes are then cut short at different
// lengths, and finally overwritten one word at a time. The factory has to be published throughout,
// since each pass builds a new tree.
TEST(AnimTreeResultTest, CookedKindsReadBackAndDamagedOnesFailCleanly)
{
    ObjectFactory factory{"AnimTreeNode"};
    registerAnimTreeNodeTemplates(factory);
    AnimTree_Template::setNodeFactory(&factory);
    AnimTree_Template source;
    buildKindsTree(source);
    const std::vector<u8> bytes = cook(source);

    AnimTree_Template copy;
    ASSERT_TRUE(QANTest::readsWhole(ArchiveMemory(bytes.data(), u32(bytes.size())), copy,
                                    CSerializerObject::Flags_Template));
    // Cooking the copy again and comparing bytes covers every serialized field at once; the checks
    // below then confirm that values landed in the right members.
    EXPECT_EQ(cook(copy), bytes);
    ASSERT_EQ(copy.m_nodesList.size(), 1u);
    // The static cast checks nothing itself, so the class CRC is compared on the next line before
    // any field is read through the pointer.
    const auto* choose = static_cast<const BlendTreeNodeChooseBranch_Template<AnimTreeResult>*>(copy.m_nodesList[0]);
    ASSERT_EQ(choose->GetObjectClassCRC(), classCRC("BlendTreeNodeChooseBranch_Template"));
    EXPECT_EQ(choose->m_startingLeaf, 1u);
    ASSERT_EQ(choose->m_childData.size(), 2u);
    EXPECT_EQ(choose->m_childData[0].m_criteriaDesc.size(), 1u);
    ASSERT_EQ(choose->m_leafs.size(), 2u);
    const auto* branches = static_cast<const BlendTreeNodeBlendBranches_Template<AnimTreeResult>*>(choose->m_leafs[0]);
    ASSERT_EQ(branches->m_blendLeafsData.size(), 2u);
    EXPECT_FLOAT_EQ(branches->m_blendLeafsData[1].m_blendParam, 2.0f);

    // Adding 1 to cut, rather than taking 1 from size(), keeps the unsigned bound from wrapping if
    // the vector were empty. Ten bytes, for instance, would give cuts 0 to 8.
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut)
    {
        AnimTree_Template t;
        EXPECT_FALSE(QANTest::readsWhole(ArchiveMemory(bytes.data(), u32(cut)), t, CSerializerObject::Flags_Template))
            << cut;
    }
    // Every word in turn made a hostile count: the read may fail but must
    // neither overrun nor take the memory the count asks for.
    for (size_t at = 4; at + 4 <= bytes.size(); at += 4)
    {
        std::vector<u8> bad = bytes;
        // The four bytes 7F FF FF FF make 2147483647 when read high byte first, and 0xFFFFFF7F
        // when read low byte first, so the count is huge in either order.
        bad[at] = 0x7F;
        bad[at + 1] = bad[at + 2] = bad[at + 3] = 0xFF;
        AnimTree_Template t;
        // The return value is ignored on purpose: some words are plain values, where any bits read
        // well, and others are counts, where the read fails. Getting through the loop is the test.
        QANTest::readsWhole(ArchiveMemory(bad.data(), u32(bad.size())), t, CSerializerObject::Flags_Template);
    }
    AnimTree_Template::setNodeFactory(nullptr);
}

// A transition's blend node whose animation is finished or not.
class FinishingNode : public BlendTreeNode<AnimTreeResult>
{
public:
    explicit FinishingNode(bbool finished) : m_finished(finished) {}
    // Adds one default leaf, so that the caller can see the node was played, then reports the
    // finished flag it was built with. The cast relies on the node being given an AnimTreeResult.
    void updateResult(f32, const vector<Input>&, BlendTreeResultBase* result) override
    {
        auto* anim = static_cast<AnimTreeResult*>(result);
        anim->m_anims.push_back(AnimTreeResultLeaf());
        anim->m_animFinished = m_finished;
    }
    bbool m_finished;
};

TEST(AnimTreeResultTest, ATransitionEndsInTheFrameItsAnimationFinishes)
{
    for (const bbool finished : {bbool(0), bbool(1)})
    {
        AnimTree tree;
        BlendTree<AnimTreeResult>::TransitionList transitions;
        // The list is sized before the address of its first element is taken, since resizing later
        // could move the elements and leave current dangling.
        transitions.resize(1);
        transitions[0].m_blendNode = new (MemoryId::mId_System) FinishingNode(finished);
        BlendTreeTransition<AnimTreeResult>* current = &transitions[0];
        u32 frames = 0;
        AnimTreeResult result;
        const vector<Input> inputs;
        // One step of 0.1 is enough: the blend node plays first and sets the finished flag, and
        // the transition is then ended on that flag in the same call, which sets current to null.
        tree.updateTransitions(0.1f, inputs, current, nullptr, transitions, nullptr, frames, result);
        EXPECT_EQ(result.m_anims.size(), 1u) << "the blend node played first";
        EXPECT_EQ(current, finished ? nullptr : &transitions[0]) << int(finished);
    }
}

} // namespace
