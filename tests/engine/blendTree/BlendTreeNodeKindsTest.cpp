// The generic node kinds with children over a result type that records every
// merge: weighted blend along an input, choice by criteria with its fade,
// the timed branch transition and additive branches.

#include "core/memory/Memory.h"
#include "engine/blendTree/BlendTreeNodeKinds.inl"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QAN
{

// Records, for each child merged into it, the child, its weight and flags.
struct KindsTestResult : BlendTreeResult<KindsTestResult>
{
    // One entry for each call of updateBlend, in the order the node under test merged its
    // children.
    struct Merge
    {
        std::string leaf;
        f32 weight;
        int active;
        int mostSignificant;
    };

    // Only declared here, because the body needs leafName, which is defined further down.
    void updateBlend(BlendTreeResultBase* other, int active, int mostSignificant, f32 weight) override;
    void clear() override
    {
        // The log is emptied together with the base state; otherwise the merges of earlier frames
        // would show up in the next frame's text.
        merges.clear();
        BlendTreeResult<KindsTestResult>::clear();
    }

    std::vector<Merge> merges;
};

QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(KindsTestResult)
QAN_INSTANTIATE_BLEND_TREE_NODES(KindsTestResult)
QAN_INSTANTIATE_BLEND_TREE_ANIM_KINDS(KindsTestResult)

} // namespace QAN

namespace BlendTreeNodeKindsTestKinds
{

using namespace QAN;
using Result = KindsTestResult;

// Shared by all leaves of all tests. build() empties it, and a test empties it again before a step
// whose events it wants to see alone.
std::vector<std::string> g_events;

// An id is turned back into a letter by building the id of each known name and comparing. The list
// has to match the names KindFixture gives its leaves, or they show up as "?".
std::string leafName(const StringID& id)
{
    for (const char* name : {"A", "B", "C"})
        if (StringID(name) == id)
            return name;
    return "?";
}

// A leaf that reports being told it becomes active and the time it is given.
class KindsTestLeaf : public BlendTreeNode<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(KindsTestLeaf, BlendTreeNode<Result>)

public:
    void onBecomeActive(const vector<Input>&) override { g_events.push_back("active " + leafName(getId())); }
    // The event is logged before the base class runs. The time is printed with six decimals, so a
    // step of 0.1 appears as "0.100000" in the expected lists.
    void updateResult(f32 dt, const vector<Input>& inputs, BlendTreeResultBase* result) override
    {
        g_events.push_back("update " + leafName(getId()) + " " + std::to_string(dt));
        // The base call must stay: the leaf adds nothing to the result itself, while updateBlend
        // takes the leaf's name from the result's playing nodes.
        BlendTreeNode<Result>::updateResult(dt, inputs, result);
    }
};

class KindsTestLeaf_Template : public BlendTreeNodeTemplate<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(KindsTestLeaf_Template, BlendTreeNodeTemplate<Result>)

public:
    BlendTreeNode<Result>* createNode() const override { return new (MemoryId::mId_System) KindsTestLeaf(); }
};

} // namespace BlendTreeNodeKindsTestKinds

namespace QAN
{

// Notes the merge first and then lets the base class do the real one, so the node under test sees
// normal behaviour.
void KindsTestResult::updateBlend(BlendTreeResultBase* other, int active, int mostSignificant, f32 weight)
{
    const auto* child = static_cast<const KindsTestResult*>(other);
    // The child is named by the first node in its playing list. An empty list has no front to
    // read, so it is noted as "-".
    merges.push_back({child->m_playingNodes.empty() ? "-"
                                                    : BlendTreeNodeKindsTestKinds::leafName(
                                                          child->m_playingNodes.front()->getId()),
                      weight, active, mostSignificant});
    BlendTreeResult<KindsTestResult>::updateBlend(other, active, mostSignificant, weight);
}

} // namespace QAN

namespace
{

using namespace QAN;
using namespace BlendTreeNodeKindsTestKinds;

// One node of a kind over leaves A, B, C..., built and bound to the inputs.
template <typename Kind>
struct KindFixture
{
    // Fills in only the template and the inputs. The node is made later, by build(), so that a
    // test can set the template's fields in between. leafCount may be at most 3, the number of
    // names below.
    explicit KindFixture(u32 leafCount, std::vector<Input> in = {})
    {
        for (const Input& input : in)
            inputs.push_back(input);
        const char* const names[] = {"A", "B", "C"};
        for (u32 i = 0; i < leafCount; ++i)
        {
            auto* leaf = new (MemoryId::mId_Serialization) KindsTestLeaf_Template();
            leaf->m_nameId = StringID(names[i]);
            tmpl.m_leafs.push_back(leaf);
        }
    }
    ~KindFixture()
    {
        // node is null if build() was never called. Otherwise free() has to run before the memory
        // is given back, and both happen while the template and the inputs, being members, still
        // exist.
        if (node)
        {
            node->free();
            deleteCategory(node);
        }
    }
    // Builds and binds the node once the template is filled in.
    Kind& build()
    {
        // The order matters: the template makes the node, the node takes its settings and children
        // from the template, and init then binds it to the inputs. The init data is a local, but
        // its pointers lead to members of the fixture.
        node = static_cast<Kind*>(tmpl.createNode());
        node->createFromTemplate(&tmpl);
        BlendTreeInitData<Result> data;
        data.m_inputs = &inputs;
        data.m_namedNodes = &named;
        node->init(&data, &tmpl);
        // Anything logged while building is dropped, so a test sees only the events it causes
        // itself.
        g_events.clear();
        return *node;
    }
    // One update: the merges and the first node reported playing.
    void update(f32 dt)
    {
        // Cleared before each step, so merged() describes the last frame alone.
        result.clear();
        node->updateResult(dt, inputs, &result);
    }
    std::string playing()
    {
        BlendTreeNode<Result>::NodeList list;
        node->getPlayingNodes(inputs, list);
        // The front of the list names the playing leaf, but only if there is more than one entry;
        // a list with a single entry or none counts as no child playing.
        return list.size() > 1 ? leafName(list.front()->getId()) : "-";
    }
    std::string merged() const
    {
        std::string text;
        // Writes, for example, "A:0.75am " for weight 0.75 with both flags set, trailing space
        // included. Cutting the text to four characters truncates instead of rounding, so 0.625
        // appears as 0.62 and 0.375 as 0.37.
        for (const Result::Merge& merge : result.merges)
            text += merge.leaf + ":" + std::to_string(merge.weight).substr(0, 4) + (merge.active ? "a" : "") +
                    (merge.mostSignificant ? "m" : "") + " ";
        return text;
    }

    typename Kind::KindTemplate tmpl;
    Kind* node = nullptr;
    // Tests change the values in here between updates, and the node sees the change on its next
    // update.
    vector<Input> inputs;
    map<StringID, BlendTreeNode<Result>*> named;
    Result result;
};

Input floatInput(const char* name, f32 value)
{
    Input input;
    input.m_id = StringID(name);
    input.m_type = InputType_F32;
    input.f32Value = value;
    return input;
}

using Branches = BlendTreeNodeBlendBranches<Result>;
using Choose = BlendTreeNodeChooseBranch<Result>;
using Transition = BlendTreeNodeBranchTransition<Result>;
using AddBranch = BlendTreeNodeAddBranch<Result>;

// Adds one position per leaf, matched by index, so the list should be as long as the fixture's
// leaf count. It has to be called before build().
void placeBranches(KindFixture<Branches>& f, std::initializer_list<f32> positions)
{
    for (f32 position : positions)
    {
        Branches::KindTemplate::BlendLeaf leaf;
        leaf.m_blendParam = position;
        f.tmpl.m_blendLeafsData.push_back(leaf);
    }
    f.tmpl.m_blendInput = StringID("speed");
}

// With children at 0, 1 and 2, an input of 0.25 gives A 0.75 and B 0.25. Inputs below 0 or above 2
// are held at the nearest end. At the even split of 1.5 the merge flags B, while the playing list
// names C first.
TEST(BlendTreeNodeKindsTest, WeightedBlendFollowsTheInput)
{
    struct Case
    {
        f32 input;
        f32 w0, w1, w2;
        const char* merged;
        const char* playing;
    };
    const Case cases[] = {
        {0.25f, 0.75f, 0.25f, 0.0f, "A:0.75am B:0.25 ", "A"},
        {1.5f, 0.0f, 0.5f, 0.5f, "B:0.50am C:0.50 ", "C"},
        {-3.0f, 1.0f, 0.0f, 0.0f, "A:1.00am ", "A"},
        {2.0f, 0.0f, 0.0f, 1.0f, "C:1.00am ", "C"},
        {7.0f, 0.0f, 0.0f, 1.0f, "C:1.00am ", "C"},
    };
    for (const Case& c : cases)
    {
        KindFixture<Branches> f(3, {floatInput("speed", c.input)});
        placeBranches(f, {0.0f, 1.0f, 2.0f});
        f.build();
        f.update(1.0f / 60.0f);
        const auto& w = f.node->m_blendLeafsData;
        EXPECT_FLOAT_EQ(w[0].m_currentWeight, c.w0) << c.input;
        EXPECT_FLOAT_EQ(w[1].m_currentWeight, c.w1) << c.input;
        EXPECT_FLOAT_EQ(w[2].m_currentWeight, c.w2) << c.input;
        // A child with zero weight is not merged at all, so it is missing from the text rather
        // than listed with 0.00.
        EXPECT_EQ(f.merged(), c.merged) << c.input;
        EXPECT_EQ(f.playing(), c.playing) << c.input;
    }
}

// A lone child and a missing input both end in no merge at all, whereas an input of the wrong type
// still plays a child.
TEST(BlendTreeNodeKindsTest, WeightedBlendWithoutAUsableInputPlaysNoChild)
{
    Input unsignedSpeed;
    unsignedSpeed.m_id = StringID("speed");
    unsignedSpeed.m_type = InputType_U32;
    // Read as a number, 2 would select C at position 2. The expected A shows that the value is not
    // converted.
    unsignedSpeed.u32Value = 2;
    struct Case
    {
        const char* what;
        u32 leafs;
        Input input;
        const char* merged;
    };
    const Case cases[] = {
        {"one child", 1, floatInput("speed", 0.5f), ""},
        {"input the tree lacks", 3, floatInput("other", 1.5f), ""},
        // An unsigned input reads as 0, the first position.
        {"unsigned input", 3, unsignedSpeed, "A:1.00am "},
    };
    for (const Case& c : cases)
    {
        KindFixture<Branches> f(c.leafs, {c.input});
        if (c.leafs == 1)
            placeBranches(f, {0.0f});
        else
            placeBranches(f, {0.0f, 1.0f, 2.0f});
        f.build();
        f.update(0.1f);
        EXPECT_EQ(f.merged(), c.merged) << c.what;
    }
}

TEST(BlendTreeNodeKindsTest, WeightedBlendNotifiesChildrenWhoseWeightLeavesZero)
{
    KindFixture<Branches> f(3, {floatInput("speed", 0.25f)});
    placeBranches(f, {0.0f, 1.0f, 2.0f});
    f.build().onBecomeActive(f.inputs);
    EXPECT_EQ(g_events, (std::vector<std::string>{"active A", "active B"}));
    g_events.clear();
    f.inputs[0].f32Value = 1.5f;
    f.update(0.5f);
    // B already had weight; only C is told, before any child updates.
    EXPECT_EQ(g_events, (std::vector<std::string>{"active C", "update B 0.500000", "update C 0.500000"}));
}

// A and B share position 1. With the input at 0.5, below both, the whole weight goes to B, and at
// 1.5 it is B again that shares evenly with C; A gets nothing either time.
TEST(BlendTreeNodeKindsTest, WeightedBlendGivesTheUpperOfTwoEqualPositionsTheWeight)
{
    KindFixture<Branches> f(3, {floatInput("speed", 0.5f)});
    placeBranches(f, {1.0f, 1.0f, 2.0f});
    f.build();
    f.update(0.1f);
    EXPECT_EQ(f.merged(), "B:1.00am ");
    f.inputs[0].f32Value = 1.5f;
    f.update(0.1f);
    EXPECT_EQ(f.merged(), "B:0.50am C:0.50 ");
}

// Child i plays while the float input "choice" equals i; a last child may
// match always.
void chooseByInput(KindFixture<Choose>& f, u32 ruled, bool fallback)
{
    // The criterion compares for equality, which is exact here because small whole numbers have
    // exact float forms.
    for (u32 i = 0; i < ruled; ++i)
    {
        CriteriaDesc desc;
        desc.m_name = StringID("choice");
        desc.m_eval = StringID("==");
        desc.m_value = f32(i);
        Choose::KindTemplate::BlendLeaf leaf;
        leaf.m_criteriaDesc.push_back(desc);
        f.tmpl.m_childData.push_back(leaf);
    }
    if (fallback)
        f.tmpl.m_childData.push_back({});
}

// Each step of 0.125 is a quarter of the 0.5 blend time, and the fade already moves in the update
// that sees the new choice. The new child is active from its first frame, while the most
// significant flag follows the weight and stays with A at the tie.
TEST(BlendTreeNodeKindsTest, ChoiceFadesLinearlyToTheNewChild)
{
    KindFixture<Choose> f(2, {floatInput("choice", 0.0f)});
    chooseByInput(f, 2, false);
    f.tmpl.m_blendTime = 0.5f;
    f.build().onBecomeActive(f.inputs);
    // The first child does not fade in: it has full weight from its first update.
    f.update(0.125f);
    EXPECT_EQ(f.merged(), "A:1.00am ");
    f.inputs[0].f32Value = 1.0f;
    const char* const frames[] = {
        "A:0.75m B:0.25a ", "A:0.50m B:0.50a ", "A:0.25 B:0.75am ", "B:1.00am ", "B:1.00am ",
    };
    for (const char* expected : frames)
    {
        f.update(0.125f);
        EXPECT_EQ(f.merged(), expected);
    }
    EXPECT_EQ(f.playing(), "B");
}

// After two steps both weights are 0.5. Going back to A starts a new fade over the whole blend
// time, so A becomes 0.5 + 0.5 * 0.25 = 0.625 and B 0.375, and three more steps are needed to
// finish.
TEST(BlendTreeNodeKindsTest, ChoiceSwitchingBackMidFadeRestartsFromTheReachedWeights)
{
    KindFixture<Choose> f(2, {floatInput("choice", 0.0f)});
    chooseByInput(f, 2, false);
    f.tmpl.m_blendTime = 0.5f;
    f.build().onBecomeActive(f.inputs);
    f.inputs[0].f32Value = 1.0f;
    f.update(0.125f);
    f.update(0.125f);
    EXPECT_EQ(f.merged(), "A:0.50m B:0.50a ");
    f.inputs[0].f32Value = 0.0f;
    g_events.clear();
    f.update(0.125f);
    // From (0.5, 0.5) toward (1, 0) over the full 0.5: a quarter of the way.
    EXPECT_EQ(f.merged(), "A:0.62am B:0.37 ");
    // A is told it becomes active again, although its weight never reached zero.
    EXPECT_EQ(g_events.front(), "active A");
    f.update(0.125f);
    f.update(0.125f);
    f.update(0.125f);
    EXPECT_EQ(f.merged(), "A:1.00am ");
}

// Every update here is 0.1, a fifth of the 0.5 blend time, hence the 0.20 and 0.80 in the table.
// The row for a child that holds still shows that it does get an update, but with a time of 0.
TEST(BlendTreeNodeKindsTest, ChoiceSwitchesAndRulesAsItsTemplateSays)
{
    struct Case
    {
        const char* what;
        f32 blendTime;
        // ~0u stands for no starting child; any other value sends the case down its own path in
        // the loop.
        u32 startingLeaf;
        bbool ignoreRuleChange;
        bbool noUpdateInactive;
        f32 choiceAtStart;
        // An empty text means that no criterion matched and nothing was merged; the case then ends
        // before the switch to B.
        const char* firstUpdate;
        const char* afterSwitchToB;
        const char* events;
    };
    const Case cases[] = {
        {"no blend time jumps", 0.0f, ~0u, 0, 0, 0.0f, "A:1.00am ", "B:1.00am ", "active B|update B 0.100000|"},
        {"starting child, then the rules", 0.5f, 2u, 0, 0, 0.0f, "A:0.20a C:0.80m ", "", ""},
        {"ignored rule changes", 0.5f, ~0u, 1, 0, 0.0f, "A:1.00am ", "A:1.00am ", "update A 0.100000|"},
        {"fading-out child holds still", 0.5f, ~0u, 0, 1, 0.0f, "A:1.00am ", "A:0.80m B:0.20a ",
         "active B|update A 0.000000|update B 0.100000|"},
        {"no match", 0.5f, ~0u, 0, 0, 5.0f, "", "", ""},
    };
    for (const Case& c : cases)
    {
        KindFixture<Choose> f(3, {floatInput("choice", c.choiceAtStart)});
        chooseByInput(f, 3, false);
        f.tmpl.m_blendTime = c.blendTime;
        // With leaf 2 as the start, C has full weight on activation. The first update then follows
        // the rules and fades toward A, giving A 0.20 and C 0.80.
        f.tmpl.m_startingLeaf = c.startingLeaf;
        f.tmpl.m_ignoreRuleChange = c.ignoreRuleChange;
        f.tmpl.m_noUpdateInactive = c.noUpdateInactive;
        f.build().onBecomeActive(f.inputs);
        if (c.startingLeaf != ~0u)
        {
            // The starting child plays at once; the rules (A) then fade back.
            EXPECT_EQ(g_events, (std::vector<std::string>{"active C"})) << c.what;
            f.update(0.1f);
            EXPECT_EQ(g_events[1], "active A") << c.what;
            EXPECT_EQ(f.merged(), c.firstUpdate) << c.what;
            continue;
        }
        f.update(0.1f);
        EXPECT_EQ(f.merged(), c.firstUpdate) << c.what;
        if (std::string(c.firstUpdate).empty())
        {
            EXPECT_EQ(f.playing(), "-") << c.what;
            continue;
        }
        f.inputs[0].f32Value = 1.0f;
        // The log is emptied just before the switch, so the joined events hold only what the
        // switch itself causes.
        g_events.clear();
        f.update(0.1f);
        EXPECT_EQ(f.merged(), c.afterSwitchToB) << c.what;
        std::string events;
        for (const std::string& event : g_events)
            events += event + "|";
        EXPECT_EQ(events, c.events) << c.what;
        if (c.ignoreRuleChange)
        {
            EXPECT_EQ(f.playing(), "A") << c.what;
        }
    }
}

// Each step is a quarter of the 0.25 fade. The weights are those of the time before the step, so
// the first frame is A alone. The playing list names B from the first update on, even while A
// still carries all the weight, and at the tie it is B that gets both flags.
TEST(BlendTreeNodeKindsTest, BranchTransitionFadesFromTheFirstChildToTheSecond)
{
    KindFixture<Transition> f(2);
    f.tmpl.m_blendTime = 0.25f;
    f.build().onBecomeActive(f.inputs);
    // Both children are told at once, since each of them will play during the fade.
    EXPECT_EQ(g_events, (std::vector<std::string>{"active A", "active B"}));
    EXPECT_EQ(f.playing(), "A");
    const char* const frames[] = {
        "A:1.00am ", "A:0.75m B:0.25a ", "A:0.50 B:0.50am ", "A:0.25 B:0.75am ", "B:1.00am ", "B:1.00am ",
    };
    for (const char* expected : frames)
    {
        f.update(0.0625f);
        EXPECT_EQ(f.merged(), expected);
        EXPECT_EQ(f.playing(), "B");
    }
    // Becoming active again starts over on the first child.
    f.node->onBecomeActive(f.inputs);
    f.update(0.0625f);
    EXPECT_EQ(f.merged(), "A:1.00am ");
    // A step past the fade ends it.
    f.update(1.0f);
    // The frame given the long step still shows the weights reached before it, so its effect can
    // only be seen in this next update.
    f.update(0.0625f);
    EXPECT_EQ(f.merged(), "B:1.00am ");
}

// Without a blend time this node never leaves its first child, unlike the choice node, which jumps
// straight to the new child.
TEST(BlendTreeNodeKindsTest, BranchTransitionWithoutBlendTimeStaysOnTheFirstChild)
{
    KindFixture<Transition> f(2);
    f.tmpl.m_blendTime = 0.0f;
    f.build().onBecomeActive(f.inputs);
    for (int i = 0; i < 3; ++i)
    {
        f.update(0.1f);
        EXPECT_EQ(f.merged(), "A:1.00am ");
    }
}

// The record names no input, so its weight stays fixed at the given value.
BlendTreeBranchWeight constantWeight(f32 weight)
{
    BlendTreeBranchWeight record;
    record.m_weight = weight;
    return record;
}

// Without records each child gets full weight. A weight of 0, or one that follows an input the
// tree does not have, leaves the child out. Merged children all carry both flags, and the playing
// list names the last weighted one.
TEST(BlendTreeNodeKindsTest, AdditiveBranchesMergeEveryWeightedChild)
{
    struct Case
    {
        const char* what;
        std::vector<BlendTreeBranchWeight> weights;
        const char* merged;
        const char* playing;
    };
    BlendTreeBranchWeight missingInput;
    missingInput.m_proceduralWeight.m_input = StringID("absent");
    const Case cases[] = {
        {"no records", {}, "A:1.00am B:1.00am ", "B"},
        {"1 and 0.5", {constantWeight(1.0f), constantWeight(0.5f)}, "A:1.00am B:0.50am ", "B"},
        {"0 and an input the tree lacks", {constantWeight(0.0f), missingInput}, "", "-"},
    };
    for (const Case& c : cases)
    {
        KindFixture<AddBranch> f(2);
        for (const BlendTreeBranchWeight& weight : c.weights)
            f.tmpl.m_weights.push_back(weight);
        f.build();
        f.update(0.1f);
        EXPECT_EQ(f.merged(), c.merged) << c.what;
        EXPECT_EQ(f.playing(), c.playing) << c.what;
    }
}

// The node compares each weight with the one from the update before and tells a child when its
// weight rises from zero. A is therefore told in the first update, without onBecomeActive being
// called here, and B once "w" reaches 0.5.
TEST(BlendTreeNodeKindsTest, AdditiveBranchActivatesAChildWhoseWeightComesBack)
{
    KindFixture<AddBranch> f(2, {floatInput("w", 0.0f)});
    BlendTreeBranchWeight following;
    following.m_proceduralWeight.m_input = StringID("w");
    f.tmpl.m_weights.push_back(constantWeight(1.0f));
    f.tmpl.m_weights.push_back(following);
    f.build();
    f.update(0.1f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"active A", "update A 0.100000"}));
    // The remembered weight is still zero after the first update, which is what makes the next one
    // count as B coming back.
    EXPECT_FLOAT_EQ(f.node->m_prevWeights[1], 0.0f);
    g_events.clear();
    f.inputs[0].f32Value = 0.5f;
    f.update(0.1f);
    // B is told after A has already been updated: children are handled one after another here, not
    // all told first as in the weighted blend.
    EXPECT_EQ(g_events, (std::vector<std::string>{"update A 0.100000", "active B", "update B 0.100000"}));
    EXPECT_EQ(f.merged(), "A:1.00am B:0.50am ");
}

} // namespace
