// The animation-tree nodes that play children in turn or at random, and the
// march blend, over leaves that finish after a set number of updates. Each
// update is traced as the leaves that played (in order) and "*" when the
// node reports its animation finished.

#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeBranchTransition.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeMarchBlend.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayOnOff.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"
#include "engine/blendTree/AnimTree/AnimTreeResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimTreeNodeOrderTestLeaf
{

using namespace QAN;

// Plays for `m_steps` updates of non-zero time (an update of zero time, a
// probe, does not advance it), reporting its position and end.
class StepLeaf : public BlendTreeNode<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(StepLeaf, BlendTreeNode<AnimTreeResult>)

public:
    void onBecomeActive(const vector<Input>&) override { m_done = 0; }
    void updateResult(f32 dt, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    u32 m_done = 0;
};

class StepLeaf_Template : public BlendTreeNodeTemplate<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(StepLeaf_Template, BlendTreeNodeTemplate<AnimTreeResult>)

public:
    BlendTreeNode<AnimTreeResult>* createNode() const override { return new (MemoryId::mId_System) StepLeaf(); }
    u32 m_steps = 2;
};

void StepLeaf::updateResult(f32 dt, const vector<Input>& inputs, BlendTreeResultBase* result)
{
    const u32 steps = static_cast<const StepLeaf_Template*>(m_template)->m_steps;
    if (dt > 0.0f)
        ++m_done;
    auto* out = static_cast<AnimTreeResult*>(result);
    BlendTreeNode<AnimTreeResult>::updateResult(dt, inputs, result);
    out->m_animPos = std::min(1.0f, static_cast<f32>(m_done) / static_cast<f32>(steps));
    out->m_animFinished = m_done >= steps;
}

} // namespace AnimTreeNodeOrderTestLeaf

namespace
{

using namespace QAN;
using namespace AnimTreeNodeOrderTestLeaf;
using V = std::vector<std::string>;

const char* const kNames[] = {"A", "B", "C", "D"};

std::string leafName(const BlendTreeNode<AnimTreeResult>* node)
{
    for (const char* name : kNames)
        if (node->getId() == StringID(name))
            return name;
    return "";
}

Input floatInput(const char* name, f32 value)
{
    Input input;
    input.m_id = StringID(name);
    input.m_type = InputType_F32;
    input.f32Value = value;
    return input;
}

template <typename KindTemplate>
struct NodeFixture
{
    explicit NodeFixture(std::vector<u32> steps, std::vector<Input> in = {})
    {
        rand15Reset();
        for (const Input& input : in)
            inputs.push_back(input);
        for (u32 i = 0; i < steps.size(); ++i)
        {
            auto* leaf = new (MemoryId::mId_Serialization) StepLeaf_Template();
            leaf->m_nameId = StringID(kNames[i]);
            leaf->m_steps = steps[i];
            tmpl.m_leafs.push_back(leaf);
        }
    }
    ~NodeFixture()
    {
        if (node)
        {
            node->free();
            blendTreeDeleteNode(node);
        }
    }
    BlendTreeNode<AnimTreeResult>& build()
    {
        node = tmpl.createNode();
        node->createFromTemplate(&tmpl);
        AnimTreeInitDataShim data;
        data.m_inputs = &inputs;
        node->init(&data, &tmpl);
        return *node;
    }
    std::string step(f32 dt = 0.1f)
    {
        result.clear();
        node->updateResult(dt, inputs, &result);
        std::string s;
        for (const BlendTreeNode<AnimTreeResult>* n : result.m_playingNodes)
            s += leafName(n);
        return result.m_animFinished ? s + "*" : s;
    }
    V steps(int n)
    {
        V out;
        for (int i = 0; i < n; ++i)
            out.push_back(step());
        return out;
    }
    template <typename K>
    K& as()
    {
        return *static_cast<K*>(node);
    }

    using AnimTreeInitDataShim = BlendTreeInitData<AnimTreeResult>;
    KindTemplate tmpl;
    BlendTreeNode<AnimTreeResult>* node = nullptr;
    vector<Input> inputs;
    AnimTreeResult result;
};

TEST(AnimTreeNodeSequence, LoopCounts)
{
    struct Case
    {
        s32 loopCount;
        int updates;
        V trace;
    };
    const Case cases[] = {
        {0, 5, {"A", "A", "B", "B*", "B*"}},
        {1, 9, {"A", "A", "B", "B", "A", "A", "B", "B*", "B*"}},
        {-1, 9, {"A", "A", "B", "B", "A", "A", "B", "B", "A"}},
        // Another negative count plays once, like 0.
        {-3, 4, {"A", "A", "B", "B*"}},
    };
    for (const Case& c : cases)
    {
        NodeFixture<AnimTreeNodeSequence_Template> f({2, 2});
        f.tmpl.m_loopCount = c.loopCount;
        f.build().onBecomeActive(f.inputs);
        EXPECT_EQ(f.steps(c.updates), c.trace) << c.loopCount;
    }
}

TEST(AnimTreeNodeSequence, RandomLoopCountAndEmptySequence)
{
    NodeFixture<AnimTreeNodeSequence_Template> f({1});
    f.tmpl.m_randomizeLoopCount = 1;
    // Given the wrong way round: drawn in the swapped range.
    f.tmpl.m_randomLoopCountMin = 4;
    f.tmpl.m_randomLoopCountMax = 2;
    f.build();
    std::vector<s32> counts;
    for (int i = 0; i < 4; ++i)
    {
        f.node->onBecomeActive(f.inputs);
        counts.push_back(f.as<AnimTreeNodeSequence>().m_loopCount);
    }
    EXPECT_EQ(counts, (std::vector<s32>{3, 2, 2, 3}));

    NodeFixture<AnimTreeNodeSequence_Template> empty({});
    empty.build();
    EXPECT_EQ(empty.step(), "");
    empty.node->onBecomeActive(empty.inputs);
    EXPECT_EQ(empty.step(), "");
    EXPECT_EQ(empty.result.m_playingNodes.size(), 1u);
}

TEST(AnimTreeNodeBranchTransition, FadesToTheNextChildWhenOneFinishes)
{
    NodeFixture<AnimTreeNodeBranchTransition_Template> f({2, 2, 2});
    f.tmpl.m_blendTime = 0.2f;
    f.build().onBecomeActive(f.inputs);
    EXPECT_EQ(f.steps(7), (V{"A", "A", "AB", "B", "BC", "C*", "C*"}));

    NodeFixture<AnimTreeNodeBranchTransition_Template> start({2, 2, 2});
    start.tmpl.m_startingLeaf = 1;
    start.build().onBecomeActive(start.inputs);
    EXPECT_EQ(start.step(), "B");
}

TEST(AnimTreeNodeRandomBranch, DrawsAChildAndLoopsOrFinishes)
{
    // The first draw (16838 of 32768) picks the second of three children.
    NodeFixture<AnimTreeNodeRandomBranch_Template> once({2, 2, 2});
    once.tmpl.m_loop = 0;
    once.build().onBecomeActive(once.inputs);
    EXPECT_EQ(once.steps(3), (V{"B", "B*", "B*"}));

    NodeFixture<AnimTreeNodeRandomBranch_Template> looping({1, 1, 1});
    looping.build().onBecomeActive(looping.inputs);
    int seen[3] = {};
    for (int i = 0; i < 300; ++i)
    {
        const std::string s = looping.step();
        ASSERT_EQ(s.size(), 1u) << "never finished, one child at a time";
        ++seen[s[0] - 'A'];
    }
    for (int n : seen)
        EXPECT_GT(n, 60);
}

TEST(AnimTreeNodeBranchNodes, ChildlessNodesAreInvalidAndStayInactive)
{
    NodeFixture<AnimTreeNodeBranchTransition_Template> ordered({});
    NodeFixture<AnimTreeNodeRandomBranch_Template> random({});
    NodeFixture<AnimTreeNodeMarchBlend_Template> march({1, 1, 1});
    ordered.build();
    random.build();
    march.build();
    EXPECT_FALSE(ordered.node->validate());
    EXPECT_FALSE(random.node->validate());
    EXPECT_FALSE(march.node->validate());
    ordered.node->onBecomeActive(ordered.inputs);
    random.node->onBecomeActive(random.inputs);
    EXPECT_EQ(ordered.step(), "");
    EXPECT_EQ(random.step(), "");
}

// Actions A (speed < 0.5) and B (speed >= 0.5), transitions C (leaving A)
// and D (leaving B), each of ten steps.
CriteriaDesc criterion(const char* op, f32 value, bool alternative = false)
{
    CriteriaDesc desc;
    desc.m_name = StringID("speed");
    desc.m_eval = StringID(op);
    desc.m_value = value;
    desc.m_or = alternative;
    return desc;
}

struct MarchFixture : NodeFixture<AnimTreeNodeMarchBlend_Template>
{
    // `alternativeOnA`: A's rule is an alternative "< 0.5" and a required
    // "> 100" that never holds.
    explicit MarchFixture(bool alternativeOnA = false) : NodeFixture({100, 100, 10, 10}, {floatInput("speed", 0.2f)})
    {
        tmpl.m_blendTime = 0.2f;
        tmpl.m_childData.resize(4);
        tmpl.m_childData[0].m_criteriaDesc.push_back(criterion("<", 0.5f, alternativeOnA));
        if (alternativeOnA)
            tmpl.m_childData[0].m_criteriaDesc.push_back(criterion(">", 100.0f));
        tmpl.m_childData[1].m_criteriaDesc.push_back(criterion(">=", 0.5f));
        build().onBecomeActive(inputs);
    }
    AnimTreeNodeMarchBlend& march() { return as<AnimTreeNodeMarchBlend>(); }
    void speed(f32 v) { inputs[0].f32Value = v; }
};

TEST(AnimTreeNodeMarchBlend, TransitionOnChangeThenTheNewAction)
{
    MarchFixture f;
    ASSERT_TRUE(f.node->validate());
    EXPECT_EQ(f.step(), "A");
    f.speed(0.8f);
    // The transition leaving A plays at once, to its end, then B at once.
    EXPECT_EQ(f.steps(10), (V{"C", "C", "C", "C", "C", "C", "C", "C", "C", "C*"}));
    EXPECT_EQ(f.step(), "B");
    EXPECT_EQ(f.march().m_activeTransition, AnimTreeNodeMarchBlend::InvalidLeaf);
}

TEST(AnimTreeNodeMarchBlend, InterruptedTransitionFadesBackOrOnward)
{
    for (int at : {3, 7})
    {
        MarchFixture f;
        f.step();
        f.speed(0.8f);
        f.steps(at);
        f.speed(0.2f);
        const std::string s = f.step();
        if (at == 3)
        {
            // Before the halfway mark: abandoned, a fade straight back to A.
            EXPECT_EQ(s, "AC");
            EXPECT_EQ(f.march().m_activeTransition, AnimTreeNodeMarchBlend::InvalidLeaf);
            EXPECT_EQ(f.march().m_activeLeaf, 0u);
        }
        else
        {
            // Past it: a fade into the transition leaving B.
            EXPECT_EQ(s, "CD");
            EXPECT_EQ(f.march().m_activeTransition, 3u);
            EXPECT_EQ(f.march().m_activeLeaf, 3u);
        }
    }
}

TEST(AnimTreeNodeMarchBlend, EveryCriterionMustHoldAndResetOnTransitionPlay)
{
    // A plain choice would take A on its alternative that holds; here A's
    // required criterion fails, B's too, and C (without criteria) qualifies.
    MarchFixture alternative(true);
    EXPECT_EQ(alternative.march().m_activeAction, 2u);
    EXPECT_EQ(alternative.step(), "C");

    MarchFixture f;
    f.step();
    f.speed(0.9f);
    f.step();
    EXPECT_EQ(f.march().m_activeAction, 1u);
    f.node->onTransitionPlay();
    EXPECT_EQ(f.march().m_activeAction, AnimTreeNodeMarchBlend::InvalidLeaf);
    EXPECT_EQ(f.march().m_activeTransition, AnimTreeNodeMarchBlend::InvalidLeaf);
    // Chosen afresh, with force: B at once, no transition.
    EXPECT_EQ(f.step(), "B");
}

// An on/off node with step leaves A (on) and B (off) and both transitions
// playing one clip of one second, non-looping; on while "on" >= 0.5.
struct OnOffFixture
{
    OnOffFixture()
    {
        setTemplate.m_subAnimList.resize(1);
        SubAnim_Template& clip = setTemplate.m_subAnimList[0];
        clip.m_friendlyName = StringID("switch");
        clip.m_start = 0.0f;
        clip.m_stop = 1.0f;
        clip.m_loop = 0;
        setTemplate.postSerialize(nullptr);
        set.setTemplate(&setTemplate);
        load.m_subAnimSet = &set;

        inputs.push_back(floatInput("on", 0.0f));
        auto* on = new (MemoryId::mId_Serialization) StepLeaf_Template();
        on->m_nameId = StringID("A");
        on->m_steps = 100;
        auto* off = new (MemoryId::mId_Serialization) StepLeaf_Template();
        off->m_nameId = StringID("B");
        off->m_steps = 100;
        tmpl.m_animOn = on;
        tmpl.m_animOff = off;
        tmpl.m_transOn.m_animationName = StringID("switch");
        tmpl.m_transOff.m_animationName = StringID("switch");
        CriteriaDesc desc;
        desc.m_name = StringID("on");
        desc.m_eval = StringID(">=");
        desc.m_value = 0.5f;
        tmpl.m_criteriaOnDesc.push_back(desc);
    }
    ~OnOffFixture()
    {
        if (node)
        {
            node->free();
            deleteCategory(node);
        }
    }
    AnimTreeNodePlayOnOff& build(bbool loadInPlace = 0)
    {
        node = static_cast<AnimTreeNodePlayOnOff*>(tmpl.createNode());
        node->createFromTemplate(&tmpl);
        BlendTreeInitData<AnimTreeResult> data;
        data.m_inputs = &inputs;
        data.m_loadInPlace = loadInPlace;
        node->init(&data, &tmpl);
        node->onLoadResource(&load);
        node->onBecomeActive(inputs);
        return *node;
    }
    // "<state>:<leaf, or the transition's cursor time in hundredths of a
    // second>" after one update of a quarter second.
    std::string step()
    {
        result.clear();
        node->updateResult(0.25f, inputs, &result);
        std::string leaf;
        for (const BlendTreeNode<AnimTreeResult>* n : result.m_playingNodes)
            leaf += leafName(n);
        if (leaf.empty() && !result.m_anims.empty())
            leaf = std::to_string(static_cast<int>(result.m_anims.back().m_subAnim->getCurTime() * 100.0f + 0.5f));
        return std::to_string(static_cast<int>(node->m_state)) + ":" + leaf;
    }
    V steps(int n)
    {
        V out;
        for (int i = 0; i < n; ++i)
            out.push_back(step());
        return out;
    }

    SubAnimSet_Template setTemplate;
    SubAnimSet set;
    AnimTreeLoadResource load;
    AnimTreeNodePlayOnOff_Template tmpl;
    AnimTreeNodePlayOnOff* node = nullptr;
    vector<Input> inputs;
    AnimTreeResult result;
};

TEST(AnimTreeNodePlayOnOff, SwitchesThroughItsTransitionsAndReversesThem)
{
    OnOffFixture f;
    f.build();
    // States: 0 on, 1 off, 2 switching on, 3 switching off.
    EXPECT_EQ(f.step(), "1:B");
    f.inputs[0].f32Value = 1.0f;
    // The on-transition from its start; half-way the input drops.
    EXPECT_EQ(f.steps(3), (V{"2:0", "2:25", "2:50"}));
    f.inputs[0].f32Value = 0.0f;
    EXPECT_EQ(f.step(), "2:25");
    // Back on again: forward from where it is, to its end, then the on child
    // from the next update.
    f.inputs[0].f32Value = 1.0f;
    EXPECT_EQ(f.steps(4), (V{"2:50", "2:75", "0:100", "0:A"}));
    // Off: the off-transition; reversed at once and played back to its
    // start, which leaves the node on.
    f.inputs[0].f32Value = 0.0f;
    EXPECT_EQ(f.steps(2), (V{"3:0", "3:25"}));
    f.inputs[0].f32Value = 1.0f;
    EXPECT_EQ(f.steps(3), (V{"0:0", "0:A", "0:A"}));
}

TEST(AnimTreeNodePlayOnOff, ReversedOnTransitionEndsOffAndChildrenStayWhenInPlace)
{
    OnOffFixture f;
    f.build();
    f.inputs[0].f32Value = 1.0f;
    f.steps(2);
    f.inputs[0].f32Value = 0.0f;
    EXPECT_EQ(f.steps(2), (V{"1:0", "1:B"}));

    // Empty criteria hold: the node starts on.
    OnOffFixture always;
    always.tmpl.m_criteriaOnDesc.clear();
    always.build();
    EXPECT_EQ(always.step(), "0:A");

    // A node read in place leaves its children to the block's owner.
    OnOffFixture inPlace;
    AnimTreeNodePlayOnOff& node = inPlace.build(1);
    BlendTreeNode<AnimTreeResult>* on = node.m_animOn;
    BlendTreeNode<AnimTreeResult>* off = node.m_animOff;
    node.free();
    deleteCategory(inPlace.node);
    inPlace.node = nullptr;
    blendTreeDeleteNode(on);
    blendTreeDeleteNode(off);
}

} // namespace
