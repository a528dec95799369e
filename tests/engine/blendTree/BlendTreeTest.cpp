// The generic run-time blend tree over a small result type, with leaf and
// choosing node kinds of its own: node requests, transition search and frame
// counts, additive layers, and instances cloned from an image.

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/BlendTree.inl"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/blendTree/BlendTreeTemplate.inl"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QAN
{

// Runs the generic blend tree with two test node kinds, a leaf and a chooser, whose hooks write to
// one global trace. The fixture's tests fill a template by hand, link it, build a tree from it or
// clone one from an image, and then update it with a single u32 input. They judge the outcome by
// the trace, the names of the playing nodes and the blend frame count. The trace is shared by all
// nodes, so the fixture resets it before each test and reading the events empties them. Linking
// has to come before building, and a tree is let go before its template.
struct TreeTestResult : BlendTreeResult<TreeTestResult>
{
};

QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(TreeTestResult)
QAN_INSTANTIATE_BLEND_TREE(TreeTestResult)

} // namespace QAN

// The kinds are named outside an anonymous namespace: their creators are
// only reached through the factories.
namespace BlendTreeTestKinds
{

using namespace QAN;
using Result = TreeTestResult;

// What the nodes did, in order, and how often nodes were freed and deleted.
struct Trace
{
    // In call order, which the tests compare as text; events() reads and empties it.
    std::vector<std::string> events;
    // Counts calls of free() on both kinds, whether or not the node is deleted afterwards.
    u32 frees = 0;
    // Counts destructor runs. A cloned node that is freed but never destroyed on its own leaves
    // this at 0.
    u32 deletes = 0;
};
// Global because nodes are made without arguments, by createNode or through a factory, so a test
// has no way to hand them a trace.
Trace g_trace;

// Turns an id back into text by building the id of each known name and comparing.
std::string nameOf(const StringID& id)
{
    // A node name that a test wants to see in a trace must be in this table, or it shows as "?".
    static const char* const names[] = {"Locomotion", "Idle", "Walk", "Run", "Jump", "Land", "Blend", "Inner", "Breath", "Wave"};
    for (const char* name : names)
        if (StringID(name) == id)
            return name;
    // "?" marks a valid id that is not in the table and "-" an invalid one, so the two cases can
    // be told apart in a failed comparison.
    return id.isValid() ? "?" : "-";
}

// Has no children and leaves playing nodes and results to the base class; what it adds is the
// trace of its hooks.
class TreeTestLeaf : public BlendTreeNode<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TreeTestLeaf, BlendTreeNode<Result>)
    QAN_DECLARE_CREATION()

public:
    ~TreeTestLeaf() override { ++g_trace.deletes; }
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    // Counts and does nothing more, as a leaf has no children to pass the call on to.
    void free() override { ++g_trace.frees; }
    void onBecomeActive(const vector<Input>&) override { g_trace.events.push_back("active " + nameOf(getId())); }
    void onTransitionPlay() override { g_trace.events.push_back("transition " + nameOf(getId())); }
};
QAN_IMPLEMENT_CREATION(TreeTestLeaf, mId_Serialization)

// Plays the child the u32 input "choice" names.
class TreeTestChoose : public BlendTreeNodeBlend<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TreeTestChoose, BlendTreeNodeBlend<Result>)
    QAN_DECLARE_CREATION()

public:
    // Counts this node alone; children that are leaves or choosers count themselves in their own
    // destructors.
    ~TreeTestChoose() override { ++g_trace.deletes; }
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void free() override
    {
        ++g_trace.frees;
        // The base goes on to the children in m_leafs. The clone test relies on this: it expects
        // eight frees, and four of those nodes (Idle, Walk, Run, Inner) sit below a chooser.
        BlendTreeNodeBlend<Result>::free();
    }
    // Works out the child afresh from the inputs on each call and stores nothing, so a changed
    // input switches the child without a new request. The result may be null, and both callers
    // check for that.
    BlendTreeNode<Result>* chosen(const vector<Input>& inputs) const
    {
        // An input that is not in the list shows up as an index that is not below the list's size,
        // which the next line tests before it reads.
        const u32 index = findInputIndex(inputs, StringID("choice"));
        // Without a "choice" input the choice is 0, so the first child plays.
        const u32 choice = index < inputs.size() ? inputs[index].u32Value : 0;
        // A choice past the children gives null rather than the last child: choice 1 with one
        // child finds nothing. The value is unsigned, so one bound is enough.
        return choice < m_leafs.size() ? m_leafs[choice] : nullptr;
    }
    // Lists the child's nodes before this one, which is the order the expected texts such as
    // "Idle,Locomotion" have.
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playing) override
    {
        if (BlendTreeNode<Result>* leaf = chosen(inputs))
            leaf->getPlayingNodes(inputs, playing);
        // Added even when no child is chosen, so a chooser whose choice is out of range still
        // reports itself.
        playing.push_back(this);
    }
    // Keeps the same order as getPlayingNodes: the child writes to the result first, then this
    // node.
    void updateResult(f32 dt, const vector<Input>& inputs, BlendTreeResultBase* result) override
    {
        if (BlendTreeNode<Result>* leaf = chosen(inputs))
            leaf->updateResult(dt, inputs, result);
        // Names BlendTreeNode and not the direct base, so this kind's own choice of child stands
        // and only the plain node step is added for the chooser itself.
        BlendTreeNode<Result>::updateResult(dt, inputs, result);
    }
    void onBecomeActive(const vector<Input>&) override { g_trace.events.push_back("active " + nameOf(getId())); }
    void onTransitionPlay() override { g_trace.events.push_back("transition " + nameOf(getId())); }
};
QAN_IMPLEMENT_CREATION(TreeTestChoose, mId_Serialization)

class TreeTestLeaf_Template : public BlendTreeNodeTemplate<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TreeTestLeaf_Template, BlendTreeNodeTemplate<Result>)
    QAN_DECLARE_CREATION()

public:
    // Makes a bare node. The m_template link that the composite test looks at is filled in after
    // this returns.
    BlendTreeNode<Result>* createNode() const override { return new (MemoryId::mId_System) TreeTestLeaf(); }
};
QAN_IMPLEMENT_CREATION(TreeTestLeaf_Template, mId_Serialization)

class TreeTestChoose_Template : public BlendTreeNodeBlend_Template<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TreeTestChoose_Template, BlendTreeNodeBlend_Template<Result>)
    QAN_DECLARE_CREATION()

public:
    // As with the leaf, the new chooser starts without children; they are built from the
    // template's m_leafs afterwards.
    BlendTreeNode<Result>* createNode() const override { return new (MemoryId::mId_System) TreeTestChoose(); }
};
QAN_IMPLEMENT_CREATION(TreeTestChoose_Template, mId_Serialization)

class TreeTest_Template : public BlendTreeTemplate<Result>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
};

// Declares no run-time class of its own, so its class CRC stays that of BlendTree, which the
// identity test checks.
class TreeTestTree : public BlendTree<Result>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
};

} // namespace BlendTreeTestKinds

namespace
{

using namespace QAN;
using namespace BlendTreeTestKinds;
using Image = BlendTreeInstanceImage<TreeTestTree>;


// The nodes of a result, by name.
std::string playing(const Result& result)
{
    // Keeps the order of the result, so the tests check the order of the nodes as well as their
    // presence. An empty result gives an empty string.
    std::string out;
    for (const BlendTreeNode<Result>* node : result.m_playingNodes)
        out += (out.empty() ? "" : ",") + nameOf(node->getId());
    return out;
}

// Makes a named node template of kind N. The caller puts the pointer into a list or transition of
// the template; no test deletes it itself.
template <typename N>
N* node(const char* name)
{
    auto* n = new (MemoryId::mId_Serialization) N();
    // The name is the key for requests, for transition lists and for the text in traces.
    n->m_nameId = StringID(name);
    return n;
}

// Makes a chooser template named "Locomotion" with one leaf per name. The position of a name is
// its choice value: with {"Idle", "Walk"}, choice 0 plays Idle and 1 plays Walk. Tests that need
// another name overwrite m_nameId afterwards, before the template is linked.
TreeTestChoose_Template* locomotion(std::initializer_list<const char*> leaves)
{
    auto* choose = node<TreeTestChoose_Template>("Locomotion");
    for (const char* leaf : leaves)
        choose->m_leafs.push_back(node<TreeTestLeaf_Template>(leaf));
    return choose;
}

// The tests fill this by position, as in {{"Idle"}, {"Walk"}, 6, blend}, so the order of the
// members matters.
struct TransitionSpec
{
    // An empty "from" means any node. With both lists empty the transition is a default one.
    std::vector<const char*> from, to;
    // 0 stands for a transition that names no frames of its own.
    u32 frames = 0;
    // Null gives a plain cut, which ends in the update that starts it; with a node, the transition
    // stays current and that node builds the result.
    BlendTreeNodeTemplate<Result>* blend = nullptr;
};

// Appends one transition, so the order of the calls is the index the tests later use in
// m_nodeTransitions.
void addTransition(vector<BlendTreeTransition_Template<Result>>& list, const TransitionSpec& spec)
{
    // The reference points into the list and may not outlive its next growth, so the entry is
    // filled completely here.
    BlendTreeTransition_Template<Result>& t = list.emplace_back();
    for (const char* name : spec.from)
        t.m_fromList.push_back(StringID(name));
    for (const char* name : spec.to)
        t.m_toList.push_back(StringID(name));
    t.m_numBlendFrames = spec.frames;
    t.m_blendNode = spec.blend;
}

// Holds one template, one input list and at most one directly built tree. The template factory
// serves the template, while the instance factory is used for images only.
class BlendTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trace outlives the fixture object, so what an earlier test left in it has to go
        // first.
        g_trace = Trace();
        m_templates.RegisterObject<TreeTestLeaf_Template>();
        m_templates.RegisterObject<TreeTestChoose_Template>();
        // A direct tree gets its nodes from createNode; these registrations are what writing and
        // reading an image need to know the node classes.
        m_instances.RegisterObject<TreeTestLeaf>();
        m_instances.RegisterObject<TreeTestChoose>();
        fresh();
        m_inputs = vector<Input>();
        Input choice;
        // Has to be the same text that TreeTestChoose::chosen looks up, or the chooser would stay
        // at choice 0.
        choice.m_id = StringID("choice");
        choice.m_type = InputType_U32;
        // The one input in the list, which is why update() can write to index 0.
        m_inputs.push_back(choice);
    }
    void TearDown() override
    {
        // The tree was built from the template and its nodes point to it, so it goes before the
        // template's contents are released.
        m_tree.reset();
        m_tpl->onTemplateDelete();
    }
    // An empty template made by the test's factory; the tree goes first.
    void fresh()
    {
        m_tree.reset();
        // The call from SetUp finds no template yet.
        if (m_tpl)
            m_tpl->onTemplateDelete();
        m_tpl = std::make_unique<TreeTest_Template>();
        // The template does not own the factory; the fixture does, and keeps it for longer.
        m_tpl->m_factory = &m_templates;
    }

    // Links the template and builds the tree directly from it.
    TreeTestTree& build()
    {
        // Must come before the tree is created. As an expectation and not an assertion, a failure
        // is reported but the build goes on.
        EXPECT_TRUE(m_tpl->onTemplateLoaded(Path()));
        m_tree = std::make_unique<TreeTestTree>();
        m_tree->createFromTemplate(m_tpl.get());
        // 0 because the nodes were made one by one and do not lie in an image's block.
        bind(*m_tree, 0);
        return *m_tree;
    }
    // Final step for both kinds of tree: build() calls it for a direct one and the clone test for
    // one made from an image.
    void bind(TreeTestTree& tree, bbool inPlace)
    {
        BlendTreeInitData<Result> data;
        data.m_inputs = &m_inputs;
        // 1 for a tree whose nodes came from an image, 0 for one built from the template.
        data.m_loadInPlace = inPlace;
        tree.init(&data, m_tpl.get());
    }
    // Sets the choice and then steps the tree once. The list is the fixture's, so trees updated in
    // turn see the same input.
    void update(TreeTestTree& tree, u32 choice)
    {
        m_inputs[0].u32Value = choice;
        tree.update(0.016f, m_inputs);
    }
    // Returns what was traced since the last call, joined by "; ". A bare call throws away events
    // that a test does not care about.
    std::string events()
    {
        std::string out;
        for (const std::string& e : g_trace.events)
            out += (out.empty() ? "" : "; ") + e;
        // Empties the events but leaves the free and delete counts as they are.
        g_trace.events.clear();
        return out;
    }

    // Members are destroyed in reverse order, so both factories, declared first, outlast the
    // template and the tree.
    ObjectFactory m_templates{"TreeTestTemplates"};
    ObjectFactory m_instances{"TreeTestInstances"};
    std::unique_ptr<TreeTest_Template> m_tpl;
    vector<Input> m_inputs;
    std::unique_ptr<TreeTestTree> m_tree;
};

// Follows requests through a tree without transitions: the first one, a repeated one, an unknown
// name and a switch.
TEST_F(BlendTreeTest, NodeRequests)
{
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk"}));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    TreeTestTree& tree = build();

    // An arbitrary mark; if it is still there after the update, the update did not touch the
    // count.
    tree.m_blendFramesResult = 123;
    update(tree, 0);
    EXPECT_EQ(tree.m_blendFramesResult, 123u) << "nothing plays before a request";
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(tree.getResult().m_playingNodes.empty());

    tree.playNode(StringID("Locomotion"));
    update(tree, 0);
    EXPECT_EQ(events(), "active Locomotion");
    // All ones means that no blend starts, unlike 0, which asks for a cut.
    EXPECT_EQ(tree.m_blendFramesResult, 0xFFFFFFFFu) << "nothing played before";
    EXPECT_EQ(playing(tree.getResult()), "Idle,Locomotion");
    update(tree, 0);
    EXPECT_EQ(events(), "") << "activated once";

    tree.playNode(StringID("Locomotion"));
    update(tree, 0);
    EXPECT_EQ(events(), "") << "the current node is not restarted";
    tree.playNode(StringID("Nowhere"));
    update(tree, 0);
    EXPECT_EQ(events(), "active Locomotion") << "an unknown name restarts what plays";
    EXPECT_EQ(playing(tree.getResult()), "Idle,Locomotion");

    tree.playNode(StringID("Jump"));
    update(tree, 0);
    EXPECT_EQ(events(), "active Jump");
    EXPECT_EQ(tree.m_blendFramesResult, 0u) << "a switch with no transition cuts at once";
    EXPECT_EQ(playing(tree.getResult()), "Jump");

    EXPECT_EQ(tree.getNodeID(1), StringID("Jump"));
    // Compares addresses: past the two nodes the function gives the shared Invalid object itself
    // and not a copy.
    EXPECT_EQ(&tree.getNodeID(2), &StringID::Invalid);
    // Nodes below a chooser can be found by name from the tree as well; Walk is the second child,
    // hence index 1.
    EXPECT_EQ(tree.getNode(StringID("Walk")), tree.m_nodesList[0] ? static_cast<TreeTestChoose*>(tree.m_nodesList[0])->m_leafs[1] : nullptr);
    EXPECT_EQ(tree.getNode(StringID::Invalid), nullptr);
    EXPECT_TRUE(tree.validate());
}

TEST_F(BlendTreeTest, TransitionBetweenChildrenOfThePlayingNode)
{
    // Idle to Walk over 6 frames: a plain cut, then the same with a blend node.
    for (const bool withBlendNode : {false, true})
    {
        SCOPED_TRACE(withBlendNode ? "blend node" : "plain cut");
        m_tpl->onTemplateDelete();
        m_tpl->~TreeTest_Template();
        new (m_tpl.get()) TreeTest_Template();
        m_tpl->m_factory = &m_templates;
        m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk"}));
        addTransition(m_tpl->m_nodeTransitions,
                      {{"Idle"}, {"Walk"}, 6, withBlendNode ? node<TreeTestLeaf_Template>("Blend") : nullptr});
        TreeTestTree& tree = build();
        // Starts on Idle and drops the activation event, so that what follows traces the
        // transition alone.
        tree.playNode(StringID("Locomotion"));
        update(tree, 0);
        events();

        // Only the input changes here. The tree notices that Walk plays in place of Idle and looks
        // for a transition without a request.
        update(tree, 1);
        EXPECT_EQ(tree.m_blendFramesResult, 6u);
        if (withBlendNode)
        {
            EXPECT_EQ(events(), "transition Locomotion; active Blend");
            EXPECT_EQ(playing(tree.getResult()), "Blend") << "the blend node builds the result";
            // Transitions of the tree stand in the template's order, so index 0 is the one added
            // above.
            EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[0]);
        }
        else
        {
            EXPECT_EQ(events(), "transition Locomotion");
            EXPECT_EQ(playing(tree.getResult()), "Walk,Locomotion");
            EXPECT_EQ(tree.m_currentTransition, nullptr) << "a plain cut ends at once";
        }
        // Same choice again: the 6 frames are reported only by the update that starts the
        // transition, although the blend node goes on playing.
        update(tree, 1);
        EXPECT_EQ(tree.m_blendFramesResult, 0xFFFFFFFFu);
        EXPECT_EQ(playing(tree.getResult()), withBlendNode ? "Blend" : "Walk,Locomotion");
        EXPECT_EQ(events(), "");
    }
}

TEST_F(BlendTreeTest, FrameCountsOfStartingTransitions)
{
    // Locomotion: Idle, Walk, Run. Idle->Walk blends through a node; Walk->Run
    // names no frames of its own; anything->Jump takes 5; Run->Land 0.
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk", "Run"}));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Land"));
    addTransition(m_tpl->m_nodeTransitions, {{"Idle"}, {"Walk"}, 3, node<TreeTestLeaf_Template>("Blend")});
    addTransition(m_tpl->m_nodeTransitions, {{"Walk"}, {"Run"}, 0, node<TreeTestLeaf_Template>("Inner")});
    addTransition(m_tpl->m_nodeTransitions, {{}, {"Jump"}, 5});
    // Starts from the chooser, which plays along with whichever child is chosen, so it applies
    // while Run is the child.
    addTransition(m_tpl->m_nodeTransitions, {{"Locomotion"}, {"Land"}, 0, node<TreeTestLeaf_Template>("Wave")});
    TreeTestTree& tree = build();
    tree.playNode(StringID("Locomotion"));
    update(tree, 0);

    update(tree, 1);
    EXPECT_EQ(tree.m_blendFramesResult, 3u);
    update(tree, 2);
    // 4 is the count of neither transition: the interrupted one names 3 and the starting one 0.
    EXPECT_EQ(tree.m_blendFramesResult, 4u) << "interrupting a transition without frames of its own";
    EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[1]);

    // A request drops the playing transition before the search, so the
    // transition found starts with none before it.
    tree.playNode(StringID("Land"));
    update(tree, 2);
    // The starting transition names 0 frames here too, but with no transition interrupted the
    // count stays 0 instead of becoming 4.
    EXPECT_EQ(tree.m_blendFramesResult, 0u);
    EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[3]);
    EXPECT_EQ(playing(tree.getResult()), "Wave");

    tree.playNode(StringID("Jump"));
    update(tree, 0);
    EXPECT_EQ(tree.m_blendFramesResult, 5u) << "a transition from any node";
    // This transition has no blend node, so it is over within the update that found it.
    EXPECT_EQ(tree.m_currentTransition, nullptr);
    EXPECT_EQ(playing(tree.getResult()), "Jump");

    tree.playNode(StringID("Locomotion"));
    // From Jump back to Idle: the destinations are Walk, Run, Jump and Land, so neither Locomotion
    // nor Idle is among them and the switch is a cut.
    update(tree, 0);
    EXPECT_EQ(tree.m_blendFramesResult, 0u) << "no transition leads there";

    // A resetting tree drops its transitions without a search.
    update(tree, 1);
    // The steps below prove something only if a transition is playing at this point.
    ASSERT_NE(tree.m_currentTransition, nullptr);
    tree.m_resetTransition = 1;
    // Walk to Run would otherwise start the second transition, as it did above.
    update(tree, 2);
    EXPECT_EQ(tree.m_currentTransition, nullptr);
    EXPECT_EQ(tree.m_blendFramesResult, 0xFFFFFFFFu);
    EXPECT_EQ(playing(tree.getResult()), "Run,Locomotion");
}

TEST_F(BlendTreeTest, WhichTransitionIsChosen)
{
    // Idle->{Walk, Run} through a blend node; from any node to {Run, Idle};
    // two default transitions (the last one counts).
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk", "Run"}));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    addTransition(m_tpl->m_nodeTransitions, {{"Idle"}, {"Walk", "Run"}, 2, node<TreeTestLeaf_Template>("Blend")});
    addTransition(m_tpl->m_nodeTransitions, {{}, {"Run", "Idle"}, 7});
    addTransition(m_tpl->m_nodeTransitions, {{}, {}, 8});
    addTransition(m_tpl->m_nodeTransitions, {{}, {}, 9, node<TreeTestLeaf_Template>("Breath")});
    TreeTestTree& tree = build();
    // Both entries with empty lists qualify, so the one with 9 frames replaces the one with 8.
    EXPECT_EQ(tree.m_defaultTransition, &tree.m_nodeTransitions[3]) << "the last default wins";
    tree.playNode(StringID("Locomotion"));
    update(tree, 0);

    update(tree, 1);
    ASSERT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[0]);
    update(tree, 2);
    EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[0]) << "Run is one of its destinations";
    // No new transition starts, so no count is reported.
    EXPECT_EQ(tree.m_blendFramesResult, 0xFFFFFFFFu);

    // Back to Idle with nothing playing: the any-node transition also leads
    // to Run, which was playing, so it is discarded; Locomotion still plays,
    // so no default.
    tree.m_resetTransition = 1;
    update(tree, 2);
    update(tree, 0);
    EXPECT_EQ(tree.m_currentTransition, nullptr);
    EXPECT_EQ(tree.m_blendFramesResult, 0u);
    EXPECT_EQ(playing(tree.getResult()), "Idle,Locomotion");

    // Idle straight to Run: the previous node leaves by the first one.
    update(tree, 2);
    EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[0]);
    // 2 and not 7: the transition from any node also leads to Idle, which was playing, so the rule
    // above discards it here too.
    EXPECT_EQ(tree.m_blendFramesResult, 2u);

    // Walk to Run with nothing playing: the first one leads from Idle, which
    // was not playing, and also to Walk, which was; the one from any node
    // is taken.
    update(tree, 1);
    tree.m_resetTransition = 1;
    update(tree, 1);
    ASSERT_EQ(tree.m_currentTransition, nullptr);
    update(tree, 2);
    EXPECT_EQ(tree.m_blendFramesResult, 7u);
    EXPECT_EQ(tree.m_currentTransition, nullptr) << "a plain cut";

    // Every playing node new and nothing else applies: the default.
    tree.playNode(StringID("Jump"));
    update(tree, 0);
    EXPECT_EQ(tree.m_currentTransition, &tree.m_nodeTransitions[3]);
    // No destination list names Jump and its only playing node is new, so the default with 9
    // frames and its blend node "Breath" is taken.
    EXPECT_EQ(tree.m_blendFramesResult, 9u);
    EXPECT_EQ(playing(tree.getResult()), "Breath");
}

// A layer plays on top of the tree's own nodes, and its names are kept apart from theirs.
TEST_F(BlendTreeTest, AdditiveLayers)
{
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk"}));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    AdditiveLayer_Template<Result>& layer = m_tpl->m_additiveLayers.emplace_back();
    layer.m_nodesList.push_back(node<TreeTestLeaf_Template>("Breath"));
    // Never appears in the results below: the layer plays its first node, and this one serves to
    // check the layer's own name map.
    layer.m_nodesList.push_back(node<TreeTestLeaf_Template>("Wave"));
    TreeTestTree& tree = build();
    EXPECT_EQ(tree.getNode(StringID("Breath")), nullptr) << "layer nodes are the layer's";
    EXPECT_NE(tree.m_additiveLayers[0].m_namedNodes.find(StringID("Wave")), tree.m_additiveLayers[0].m_namedNodes.end());

    update(tree, 0);
    EXPECT_EQ(events(), "") << "layers wait for the tree";
    tree.playNode(StringID("Locomotion"));
    update(tree, 0);
    EXPECT_EQ(events(), "active Locomotion; active Breath");
    // The layer's node comes after those of the tree.
    EXPECT_EQ(playing(tree.getResult()), "Idle,Locomotion,Breath");
    tree.playNode(StringID("Jump"));
    update(tree, 1);
    tree.playNode(StringID("Locomotion"));
    update(tree, 1);
    // Covers the last two updates, as the events were not read in between; Breath is missing
    // although it still plays.
    EXPECT_EQ(events(), "active Jump; active Locomotion") << "the layer root is activated once";
    EXPECT_EQ(playing(tree.getResult()), "Walk,Locomotion,Breath");
}

// Runs the same steps on a tree built from the template and on one cloned from an image, and
// expects identical traces. Then it checks how each of them gives up its nodes.
TEST_F(BlendTreeTest, ClonedInstancesTraceLikeDirectOnes)
{
    // A blend node with a named node inside, a layer, a default transition.
    auto* blend = locomotion({"Inner"});
    // The helper names its chooser "Locomotion"; the new name has to be in place before the
    // template is linked.
    blend->m_nameId = StringID("Blend");
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk", "Run"}));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    addTransition(m_tpl->m_nodeTransitions, {{"Idle"}, {"Walk"}, 6, blend});
    addTransition(m_tpl->m_nodeTransitions, {{}, {}, 2});
    m_tpl->m_additiveLayers.emplace_back().m_nodesList.push_back(node<TreeTestLeaf_Template>("Breath"));
    TreeTestTree& direct = build();
    EXPECT_NE(direct.getNode(StringID("Inner")), nullptr) << "named nodes inside blend nodes";
    // The template's own map does not list what lies inside a blend node, although the tree finds
    // it.
    EXPECT_EQ(m_tpl->m_namedNodes.find(StringID("Inner")), m_tpl->m_namedNodes.end());

    // A second tree that is neither bound nor updated, so the image holds the state right after
    // creation.
    TreeTestTree source;
    source.createFromTemplate(m_tpl.get());
    Image image;
    ASSERT_TRUE(image.write(source, m_instances));
    const u32 nodes = 8; // Locomotion, Idle, Walk, Run, Jump, Blend, Inner, Breath
    // Clears the counts so that the check below sees only what instantiating does.
    g_trace = Trace();
    TreeTestTree* clone = image.instantiate();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(g_trace.deletes, 0u);
    bind(*clone, 1);
    EXPECT_TRUE(clone->validate());

    struct Step
    {
        // Null means that this step makes no request and changes at most the choice.
        const char* request;
        u32 choice;
    } steps[] = {{nullptr, 0}, {"Locomotion", 0}, {nullptr, 1}, {nullptr, 1}, {nullptr, 2},
                 {"Jump", 2},  {"Locomotion", 0}, {nullptr, 1}, {"Nowhere", 1}};
    std::vector<std::string> traces[2];
    TreeTestTree* trees[2] = {&direct, clone};
    // One tree goes through all the steps before the other starts, since both write to the same
    // trace and input.
    for (int t = 0; t < 2; ++t)
    {
        for (const Step& step : steps)
        {
            if (step.request)
                trees[t]->playNode(StringID(step.request));
            update(*trees[t], step.choice);
            // One line per step holds the events, the frame count and the playing nodes, so a
            // mismatch shows the step at which the trees part.
            traces[t].push_back(events() + " | " + std::to_string(trees[t]->m_blendFramesResult) + " | " +
                                playing(trees[t]->getResult()));
        }
    }
    EXPECT_EQ(traces[0], traces[1]);
    // The blend node's choice, 1, is past its single child: it reports
    // itself alone.
    EXPECT_EQ(traces[0][2], "transition Locomotion; active Blend | 6 | Blend,Breath");

    // The clone's nodes live in its block: freed, never deleted one by one.
    g_trace = Trace();
    Image::destroy(clone);
    EXPECT_EQ(g_trace.deletes, 0u);
    EXPECT_EQ(g_trace.frees, nodes);
    g_trace = Trace();
    m_tree.reset();
    // The source tree is still alive at this point, so its nodes do not add to the count.
    EXPECT_EQ(g_trace.deletes, nodes) << "a direct tree deletes each node once";
}

TEST_F(BlendTreeTest, DamagedImagesFailCleanly)
{
    // A leaf at the top, a choosing node blending a transition, a layer.
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Jump"));
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Land"));
    addTransition(m_tpl->m_nodeTransitions, {{"Jump"}, {"Land"}, 6, locomotion({"Idle"})});
    m_tpl->m_additiveLayers.emplace_back().m_nodesList.push_back(node<TreeTestLeaf_Template>("Breath"));
    TreeTestTree& source = build();
    Image image;
    ASSERT_TRUE(image.write(source, m_instances));
    const ArchiveMemory& bytes = image.getImage();
    // The undamaged image has to load first, or the refusals below would prove nothing.
    TreeTestTree* whole = Image::instantiateFrom(bytes.getData(), bytes.getSize(), m_instances);
    EXPECT_NE(whole, nullptr);
    Image::destroy(whole);
    // Tries the prefixes in steps of one word, from empty up to one step short of the full image;
    // none of them may give a tree.
    for (u32 cut = 0; cut < bytes.getSize(); cut += 4)
    {
        TreeTestTree* tree = Image::instantiateFrom(bytes.getData(), cut, m_instances);
        EXPECT_EQ(tree, nullptr) << cut;
        // Gets null whenever the check above holds, so destroy has to accept it.
        Image::destroy(tree);
    }

    // An instance factory without a node's class refuses the image, for a
    // node of the list and for a transition's blend node alike.
    ObjectFactory leavesOnly{"LeavesOnly"};
    leavesOnly.RegisterObject<TreeTestLeaf>();
    ObjectFactory choicesOnly{"ChoicesOnly"};
    choicesOnly.RegisterObject<TreeTestChoose>();
    // The first factory lacks the chooser, used as the blend node; the second lacks the leaf, used
    // in the node list.
    for (ObjectFactory* partial : {&leavesOnly, &choicesOnly})
    {
        LogSilencer quiet;
        EXPECT_EQ(Image::instantiateFrom(bytes.getData(), bytes.getSize(), *partial), nullptr);
    }

    // Each word in turn all ones (hostile counts, sizes and classes): the
    // read fails, or what it gives fits in the bytes it had.
    const std::vector<u8> good(bytes.getData(), bytes.getData() + bytes.getSize());
    u32 refused = 0;
    for (u32 at = 0; at + 4 <= good.size(); at += 4)
    {
        // Starts from the good bytes again, so that exactly one word is damaged at a time.
        std::vector<u8> copy = good;
        copy[at] = copy[at + 1] = copy[at + 2] = copy[at + 3] = 0xFF;
        LogSilencer quiet;
        TreeTestTree* tree = Image::instantiateFrom(copy.data(), u32(copy.size()), m_instances);
        if (!tree)
        {
            ++refused;
        }
        else
        {
            // An entry takes at least one word, so a tree read from 400 bytes could have at most
            // 100 entries in these lists together.
            EXPECT_LE(tree->m_nodesList.size() + tree->m_nodeTransitions.size() + tree->m_additiveLayers.size(),
                      copy.size() / 4)
                << at;
        }
        Image::destroy(tree);
    }
    // Guards against a loop that checks nothing: at least one damaged word must have been refused.
    EXPECT_GT(refused, 0u);
}

TEST_F(BlendTreeTest, CompositeNodesBuildAndCheckTheirSubtree)
{
    auto* empty = node<TreeTestChoose_Template>("Locomotion");
    m_tpl->m_nodesList.push_back(empty);
    m_tpl->m_nodesList.push_back(locomotion({"Idle", "Walk"}));
    // Renamed because the helper would give both choosers the name "Locomotion". Its child Walk
    // shares a name with the leaf added next on purpose.
    m_tpl->m_nodesList[1]->m_nameId = StringID("Jump");
    m_tpl->m_nodesList.push_back(node<TreeTestLeaf_Template>("Walk"));
    TreeTestTree& tree = build();
    auto* none = static_cast<TreeTestChoose*>(tree.m_nodesList[0]);
    auto* two = static_cast<TreeTestChoose*>(tree.m_nodesList[1]);
    EXPECT_TRUE(none->m_leafs.empty());
    EXPECT_TRUE(none->validate()) << "no children is valid";
    ASSERT_EQ(two->m_leafs.size(), 2u);
    // A child keeps a link to the template at the same position, here index 1.
    EXPECT_EQ(two->m_leafs[1]->m_template, static_cast<TreeTestChoose_Template*>(m_tpl->m_nodesList[1])->m_leafs[1]);
    // Two nodes of one name: the later one in visiting order holds it.
    EXPECT_EQ(m_tpl->m_namedNodes[StringID("Walk")], m_tpl->m_nodesList[2]);
    EXPECT_EQ(tree.getNode(StringID("Walk")), tree.m_nodesList[2]);
    EXPECT_EQ(tree.getNode(StringID("Idle")), two->m_leafs[0]);
    blendTreeDeleteNode(two->m_leafs[0]);
    EXPECT_FALSE(tree.validate()) << "a missing child";
    g_trace = Trace();
    tree.free();
    // Five nodes were built: two choosers, Idle and two named Walk. Without the deleted Idle, 4
    // remain, so free() has to pass over the gap.
    EXPECT_EQ(g_trace.frees, 4u) << "every present node";
}

// Pins the class CRCs, which come from the class name without its result type.
TEST(BlendTreeClassTest, IdentityIsTheBareClassName)
{
    // Shared by every result type and by the concrete trees.
    EXPECT_EQ(BlendTree<Result>::GetClassCRCStatic(), 0x3B47A4C6u);
    // The derived test tree gives the same value as BlendTree, as it declares no class of its own.
    EXPECT_EQ(TreeTestTree().GetObjectClassCRC(), 0x3B47A4C6u);
    EXPECT_EQ(BlendTreeNode<Result>::GetClassCRCStatic(), 0xF7DC9A49u);
    EXPECT_EQ(BlendTreeNodeBlend<Result>::GetClassCRCStatic(), classCRC("BlendTreeNodeBlend"));
    EXPECT_EQ(BlendTreeNodeBlend_Template<Result>::GetClassCRCStatic(), classCRC("BlendTreeNodeBlend_Template"));
    const TreeTestChoose choose;
    EXPECT_TRUE(choose.IsClassCRC(0xF7DC9A49u)) << "a node kind is a node";
    // The qualified call bypasses the override of the test kind and reaches the base's version.
    EXPECT_EQ(choose.BlendTreeNodeBlend<Result>::CreateNewObject(), nullptr) << "the base kinds are never made";
    // The printed name carries "<T>", while the CRCs above are taken from the name without it.
    EXPECT_STREQ(BlendTreeNode<Result>::getObjName(), "BlendTreeNode<T>");
    EXPECT_STREQ(AdditiveLayer<Result>::getObjName(), "AdditiveLayer<T>");
    EXPECT_STREQ(BlendTreeTransition_Template<Result>::getObjName(), "BlendTreeTransition_Template<T>");
    IRTTIObject* made = BlendTree<Result>().CreateNewObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetObjectClassCRC(), 0x3B47A4C6u);
    // The object belongs to the caller and is released by the memory system's own function, not by
    // plain delete.
    deleteCategory(made);
}

} // namespace
