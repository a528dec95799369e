// The music tree's nodes driven update by update: blocks handing out parts
// in list or bag order under their starting rules, and the composite, random
// and sequence nodes ordering their children. Draws are pinned by resetting
// the shared generator.

#include "core/file/Path.h"
#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "engine/blendTree/MusicTree/MusicTree.h"
#include "engine/blendTree/MusicTree/MusicTreeNodes.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicManager.h"
#include "engine/sound/music/MusicPart_Template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Recovers a letter by building an id from each known name and comparing, since the id itself is
// what the nodes hand out. A valid id outside the list reads "?" and an invalid one "-", so a test
// that uses a new part name must add it here.
std::string partName(const StringID& id)
{
    for (const char* name : {"A", "B", "C", "D", "I"})
        if (StringID(name) == id)
            return name;
    return id.isValid() ? "?" : "-";
}

// Builds a block template on the heap and passes the raw pointer on: the caller gives it to a
// MusicFixture, which releases it, or to a parent's child list. The count `played` is how many
// parts come before the finished report, so 2 over A, B, C gives "A", "B", "C*".
template <typename BlockTemplate>
BlockTemplate* block(std::vector<const char*> parts, u32 played, u32 start = MusicTreeBlock_Template::StartingPart_None,
                     bool playOnce = false)
{
    auto* tpl = new (MemoryId::mId_Serialization) BlockTemplate();
    for (const char* part : parts)
        tpl->m_partList.push_back(StringID(part));
    tpl->m_nbPartsPlayed = played;
    tpl->m_startingPart = start;
    tpl->m_playOnce = playOnce;
    return tpl;
}

MusicTreeNodePlayMusic_Template* play(const char* part)
{
    auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodePlayMusic_Template();
    tpl->m_musicName = StringID(part);
    return tpl;
}

// One node built from a template it owns, bound to no inputs.
struct MusicFixture
{
    // Takes ownership of the template and brings the node to the state before activation: created,
    // filled from the template, then initialised with the inputs. Tests call activate()
    // themselves, because some must call initialize() on the block first.
    explicit MusicFixture(BlendTreeNodeTemplate<MusicTreeResult>* t) : tmpl(t)
    {
        // The generator is shared by all nodes, so it is reset before the node exists and whatever
        // it draws while being set up or stepped repeats from run to run. Building a second
        // fixture also rewinds the draws of the first.
        rand15Reset();
        node = tmpl->createNode();
        node->createFromTemplate(tmpl);
        MusicTreeInitData data;
        // The node receives a pointer to the fixture's own vector, which stays empty. The fixture
        // must therefore stay in place while the node lives.
        data.m_inputs = &inputs;
        node->init(&data, tmpl);
    }
    // Teardown runs in the reverse order of setup: the node frees its state, then is deleted, and
    // the template it was built from goes last. A copied fixture would run this twice on the same
    // pointers, so pass fixtures by reference.
    ~MusicFixture()
    {
        node->free();
        blendTreeDeleteNode(node);
        blendTreeReleaseNode(tmpl);
    }
    void activate() { node->onBecomeActive(inputs); }
    // One update: "<part>" then "*" when finished and "!" when inactive.
    std::string step()
    {
        // clear() empties the list of playing nodes but keeps the part and both flags, as the
        // MusicTreeResult test shows. A part or flag that a node does not write in this update is
        // therefore the one left by the update before.
        result.clear();
        node->updateResult(1.0f, inputs, &result);
        std::string s = partName(result.m_musicLeaf.m_partName);
        if (result.m_isfinished)
            s += "*";
        if (!result.m_nodeActive)
            s += "!";
        return s;
    }
    std::vector<std::string> steps(int n)
    {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(step());
        return out;
    }
    // The cast is unchecked: K must be the class the template really creates or one of its bases.
    // The block tests use it to reach initialize() through MusicTreeBlock.
    template <typename K>
    K& as()
    {
        return *static_cast<K*>(node);
    }

    BlendTreeNodeTemplate<MusicTreeResult>* tmpl;
    BlendTreeNode<MusicTreeResult>* node = nullptr;
    vector<Input> inputs;
    MusicTreeResult result;
};

using V = std::vector<std::string>;

TEST(Rand15, StandardSequenceAndConversions)
{
    rand15Reset();
    // These four draws are the basis of the range check below. The first, 16838, lies just above
    // half of 32768, and the expected count of 3 fits scaling the draw over the range; taking a
    // remainder by 3 would give 2 + 2 = 4 instead.
    EXPECT_EQ(rand15(), 16838u);
    EXPECT_EQ(rand15(), 5758u);
    EXPECT_EQ(rand15(), 10113u);
    EXPECT_EQ(rand15(), 17515u);
    rand15Reset();
    // Counts from 2 to 4 from the same first four draws.
    std::vector<u32> counts;
    for (int i = 0; i < 4; ++i)
        counts.push_back(rand15Range(2, 4));
    EXPECT_EQ(counts, (std::vector<u32>{3, 2, 2, 3}));
    // An index always stays below its list, over many draws.
    for (int i = 0; i < 5000; ++i)
        ASSERT_LT(rand15Index(3), 3u);
    // No index is below zero, so an empty list also yields 0. That value is not a usable index,
    // and a caller still has to check for the empty list.
    EXPECT_EQ(rand15Index(0), 0u);
}

TEST(MusicTreeResult, NewBlendAndClear)
{
    MusicTreeResult result;
    EXPECT_FALSE(result.m_musicLeaf.m_partName.isValid());
    EXPECT_EQ(result.m_isfinished, 0);
    EXPECT_EQ(result.m_nodeActive, 1);

    MusicTreeResult source;
    source.m_musicLeaf.m_partName = StringID("A");
    source.m_isfinished = 1;
    source.m_nodeActive = 0;
    source.m_playingNodes.push_back(nullptr);
    // Blending from a single source carries over the part and the finished flag. The source's
    // inactive flag and its playing nodes stay behind, so the target remains active with an empty
    // list.
    result.updateBlend(&source, 1, 1, 1.0f);
    EXPECT_EQ(partName(result.m_musicLeaf.m_partName), "A");
    EXPECT_EQ(result.m_isfinished, 1);
    EXPECT_EQ(result.m_nodeActive, 1);
    EXPECT_TRUE(result.m_playingNodes.empty());

    source.clear();
    EXPECT_EQ(partName(source.m_musicLeaf.m_partName), "A");
    EXPECT_EQ(source.m_isfinished, 1);
    EXPECT_EQ(source.m_nodeActive, 0);
    EXPECT_TRUE(source.m_playingNodes.empty());
}

TEST(MusicTreeBlock, SequentialWrapsAndFinishesAfterItsCount)
{
    MusicFixture seq(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 10));
    seq.activate();
    EXPECT_EQ(seq.steps(5), (V{"A", "B", "C", "A", "B"}));

    // The finished report comes on the update after the last counted part, and that update already
    // carries the next part in order. With a count of 2, A and B pass plainly and the third update
    // gives C together with the flag.
    MusicFixture two(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 2));
    two.activate();
    EXPECT_EQ(two.steps(3), (V{"A", "B", "C*"}));

    // Play-once: inactive from the update that reports finished, until re-armed.
    MusicFixture once(block<MusicTreeBlockSequence_Template>({"A", "B"}, 1, MusicTreeBlock_Template::StartingPart_None,
                                                             true));
    // initialize() arms the play-once block and activate() then starts it. The first update gives
    // A as its one counted part; the second gives B, finished and inactive at once.
    once.as<MusicTreeBlock>().initialize();
    once.activate();
    EXPECT_EQ(once.steps(3), (V{"A", "B*!", "A*!"}));
    // Activation alone restarts the count, so the finished mark goes away, but the block stays
    // inactive. The position is kept too: after A, B, A the next part is B, hence "B!". Only the
    // initialize() below brings back an active block that starts at A.
    once.activate();
    EXPECT_EQ(once.step(), "B!");
    once.as<MusicTreeBlock>().initialize();
    once.activate();
    EXPECT_EQ(once.step(), "A");
}

TEST(MusicTreeBlock, RandomGivesEachPartOncePerPassWithoutRepeats)
{
    // Twenty passes of three parts take 60 updates, which stays below the count of 100. No
    // finished mark can appear in the strings and spoil the comparison with the plain letters.
    MusicFixture random(block<MusicTreeBlockRandom_Template>({"A", "B", "C"}, 100));
    random.activate();
    std::string last;
    for (int pass = 0; pass < 20; ++pass)
    {
        std::vector<std::string> seen = random.steps(3);
        std::vector<std::string> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (V{"A", "B", "C"})) << "pass " << pass;
        // The no-repeat rule also holds across the border between two passes: the first part of a
        // refilled bag differs from the last part of the one before. `last` starts empty, so the
        // first pass meets the check without a previous part.
        ASSERT_NE(seen.front(), last) << "pass " << pass;
        last = seen.back();
    }

    // With one part there is nothing else to choose, so the rule against repeats has to give way
    // and A comes every time.
    MusicFixture single(block<MusicTreeBlockRandom_Template>({"A"}, 100));
    single.activate();
    EXPECT_EQ(single.steps(3), (V{"A", "A", "A"}));
}

TEST(MusicTreeBlock, StartingRules)
{
    // The next part in turn, across activations that reset the position.
    MusicFixture turn(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 5,
                                                             MusicTreeBlock_Template::StartingPart_NextInTurn));
    std::string starts;
    for (int i = 0; i < 4; ++i)
    {
        // Resetting the position does not reset the turn: each new activation still begins one
        // part further, A, B, C, and then wraps to A. Without the turn surviving initialize(), the
        // string would read "AAAA".
        turn.as<MusicTreeBlock>().initialize();
        turn.activate();
        starts += turn.step();
    }
    EXPECT_EQ(starts, "ABCA");

    // A random start never repeats the previous start.
    MusicFixture random(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 5,
                                                               MusicTreeBlock_Template::StartingPart_RandomNotPrevious));
    std::string previous;
    for (int i = 0; i < 30; ++i)
    {
        random.as<MusicTreeBlock>().initialize();
        random.activate();
        const std::string start = random.step();
        ASSERT_NE(start, previous) << "activation " << i;
        previous = start;
    }

    // A fixed start, and a rule value without meaning hands out no part.
    MusicFixture fixed(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 5, 2));
    fixed.activate();
    EXPECT_EQ(fixed.steps(2), (V{"C", "A"}));
    // This value passes validation although no starting rule answers to it, so the block must cope
    // when it runs. The validation test below shows that 0x80000004 is already refused.
    MusicFixture odd(block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 5, 0x80000003u));
    EXPECT_TRUE(odd.node->validate());
    odd.activate();
    EXPECT_EQ(odd.step(), "-");
}

TEST(MusicTreeBlock, KeepsOrForgetsItsPositionWhenReArmed)
{
    for (bool keep : {false, true})
    {
        // Two updates hand out A and B, leaving the position at C. Re-arming then goes on with C
        // when the template keeps the position, and starts over at A when it does not.
        auto* tpl = block<MusicTreeBlockSequence_Template>({"A", "B", "C"}, 5);
        tpl->m_keepPositionBetweenPlay = keep;
        MusicFixture f(tpl);
        f.activate();
        f.steps(2);
        f.as<MusicTreeBlock>().initialize();
        f.activate();
        EXPECT_EQ(f.step(), keep ? "C" : "A") << keep;
    }
}

TEST(MusicTreeBlock, InvalidBlocksFailValidationAndHandOutNothing)
{
    struct Case
    {
        std::vector<const char*> parts;
        u32 played;
        u32 start;
        bool valid;
    };
    // One valid row is followed by one broken condition in each of the others: a count of zero, an
    // empty list, a start index of 2 where a list of two allows 0 and 1, and a rule value out of
    // range.
    const Case cases[] = {
        {{"A"}, 1, MusicTreeBlock_Template::StartingPart_None, true},
        {{"A"}, 0, MusicTreeBlock_Template::StartingPart_None, false},
        {{}, 1, MusicTreeBlock_Template::StartingPart_None, false},
        {{"A", "B"}, 1, 2, false},
        {{"A", "B"}, 1, 0x80000004u, false},
    };
    for (const Case& c : cases)
    {
        // Both kinds of block get the same parameters and must agree, so the conditions do not
        // depend on whether parts come in list or bag order.
        MusicFixture seq(block<MusicTreeBlockSequence_Template>(c.parts, c.played, c.start));
        MusicFixture rnd(block<MusicTreeBlockRandom_Template>(c.parts, c.played, c.start));
        EXPECT_EQ(seq.node->validate(), c.valid);
        EXPECT_EQ(rnd.node->validate(), c.valid);
    }
    // An empty list at run time, under every starting rule: the invalid part,
    // no division by zero.
    for (u32 start : {MusicTreeBlock_Template::StartingPart_None, MusicTreeBlock_Template::StartingPart_NextInTurn,
                      MusicTreeBlock_Template::StartingPart_RandomNotPrevious})
    {
        MusicFixture seq(block<MusicTreeBlockSequence_Template>({}, 1, start));
        MusicFixture rnd(block<MusicTreeBlockRandom_Template>({}, 1, start));
        seq.activate();
        rnd.activate();
        // The update count runs on even though no part can be handed out: with a count of 1 the
        // first update is plain and the second reports finished. A parent waiting for the block to
        // end is therefore not held up by an empty list.
        EXPECT_EQ(seq.steps(2), (V{"-", "-*"}));
        EXPECT_EQ(rnd.steps(2), (V{"-", "-*"}));
    }
}

TEST(MusicTreeNodeComposite, PlaysBlocksInTurnThenStaysFinished)
{
    auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    // Without looping, the end of the last block ends the composite. The second block gives C as
    // its counted part, then C again with the finished report, which now passes up because no
    // block follows.
    tpl->m_isLooping = 0;
    tpl->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"A", "B"}, 2));
    tpl->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"C"}, 1));
    MusicFixture f(tpl);
    ASSERT_TRUE(f.node->validate());
    f.activate();
    // A's third part passes up unfinished and hands over to B.
    EXPECT_EQ(f.steps(6), (V{"A", "B", "A", "C", "C*", "C*"}));
}

TEST(MusicTreeNodeComposite, LoopingDropsExhaustedPlayOnceBlocksUntilReactivated)
{
    auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    tpl->m_isLooping = 1;
    tpl->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"A"}, 1));
    tpl->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"B"}, 1, MusicTreeBlock_Template::StartingPart_None,
                                                                  true));
    MusicFixture f(tpl);
    ASSERT_TRUE(f.node->validate());
    // Each block has a count of 1 and lasts two updates, the counted part and the one that reports
    // finished. The first round is A, A, B, B; after it the play-once block is used up, so further
    // rounds hold only A, A.
    f.activate();
    // The block's own inactive flag stays with the composite, which passes
    // the part up.
    EXPECT_EQ(f.steps(8), (V{"A", "A", "B", "B", "A", "A", "A", "A"}));
    // Activating the composite arms its blocks again, the play-once block included, and starts
    // from the first child. That is why B returns without any call to initialize() from the test.
    f.activate();
    EXPECT_EQ(f.steps(4), (V{"A", "A", "B", "B"}));
}

TEST(MusicTreeNodeComposite, Validation)
{
    auto* onlyPlayOnce = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    onlyPlayOnce->m_leafs.push_back(
        block<MusicTreeBlockSequence_Template>({"A"}, 1, MusicTreeBlock_Template::StartingPart_None, true));
    // A composite whose children all play once is refused. The looping flag is left at its default
    // in this case.
    MusicFixture a(onlyPlayOnce);
    EXPECT_FALSE(a.node->validate());

    auto* notBlock = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    // Looping is switched off and the child is a node with a part of its own, so what is left to
    // refuse is that the child is not a block.
    notBlock->m_isLooping = 0;
    notBlock->m_leafs.push_back(play("A"));
    MusicFixture b(notBlock);
    EXPECT_FALSE(b.node->validate());

    auto* empty = new (MemoryId::mId_Serialization) MusicTreeNodeComposite_Template();
    MusicFixture c(empty);
    EXPECT_FALSE(c.node->validate());
    // The node is run although validation refused it: with no child to ask, it gives the invalid
    // part and reports finished on the first update.
    c.activate();
    EXPECT_EQ(c.step(), "-*");
}

TEST(MusicTreeNodeRandom, OnePassWithoutLoopingThenFinished)
{
    auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodeRandom_Template();
    tpl->m_looping = 0;
    for (const char* p : {"A", "B", "C"})
        tpl->m_leafs.push_back(play(p));
    MusicFixture f(tpl);
    f.activate();
    std::vector<std::string> first = f.steps(3);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (V{"A", "B", "C"}));
    // The sort above destroyed the order of `first`, so the last part is read from the fixture's
    // result instead. Once the pass is over, the node repeats that part with the finished mark.
    const std::string last = f.result.m_musicLeaf.m_partName == StringID("A")   ? "A*"
                             : f.result.m_musicLeaf.m_partName == StringID("B") ? "B*"
                                                                                : "C*";
    EXPECT_EQ(f.steps(2), (V{last, last}));
}

TEST(MusicTreeNodeRandom, StartingChildAndLoopingRefill)
{
    auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodeRandom_Template();
    // Child 0 is set as the starting child. It opens the sequence and is then left out of the
    // draws, so the 30 updates after it choose between A and B.
    tpl->m_startingLeaf = 0;
    for (const char* p : {"I", "A", "B"})
        tpl->m_leafs.push_back(play(p));
    MusicFixture f(tpl);
    f.activate();
    EXPECT_EQ(f.step(), "I");
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(f.step(), "I") << i;
}

TEST(MusicTreeNodeSequence, IntroThenLoop)
{
    for (bool looping : {true, false})
    {
        auto* tpl = new (MemoryId::mId_Serialization) MusicTreeNodeSequence_Template();
        // The intro flag sets the first child apart: it plays once and the loop runs over the
        // children after it. Without looping, the last part comes again with the finished mark,
        // and one more update starts afresh from the intro.
        tpl->m_useIntro = 1;
        tpl->m_looping = looping;
        for (const char* p : {"I", "A", "B"})
            tpl->m_leafs.push_back(play(p));
        MusicFixture f(tpl);
        ASSERT_TRUE(f.node->validate());
        f.activate();
        if (looping)
            EXPECT_EQ(f.steps(6), (V{"I", "A", "B", "A", "B", "A"}));
        else
            EXPECT_EQ(f.steps(5), (V{"I", "A", "B", "B*", "I"}));
    }
    // A looping sequence over nothing is invalid and hands out nothing.
    auto* empty = new (MemoryId::mId_Serialization) MusicTreeNodeSequence_Template();
    empty->m_looping = 1;
    MusicFixture e(empty);
    EXPECT_FALSE(e.node->validate());
    e.activate();
    EXPECT_EQ(e.steps(2), (V{"-*", "-*"}));
}

// A whole tree through the generic update: a sequence of blocks named "menu"
// hands out its intro, then loops over its verses.
TEST(MusicTree, UpdateNamesTheNextPart)
{
    MusicTree_Template tpl;
    auto* root = new (MemoryId::mId_Serialization) MusicTreeNodeSequence_Template();
    root->m_nameId = StringID("menu");
    root->m_useIntro = 1;
    root->m_looping = 1;
    root->m_leafs.push_back(play("I"));
    root->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"A", "B"}, 1));
    tpl.m_nodesList.push_back(root);
    // Loading links the nodes by name, so it comes before the tree is created and before
    // playNode() looks for "menu". The template must outlive the tree, which is freed first at the
    // end.
    ASSERT_TRUE(tpl.onTemplateLoaded(Path()));
    MusicTree tree;
    tree.createFromTemplate(&tpl);
    vector<Input> inputs;
    MusicTreeInitData data;
    data.m_inputs = &inputs;
    tree.init(&data, &tpl);
    ASSERT_TRUE(tree.validate());
    tree.playNode(StringID("menu"));
    std::string parts;
    for (int i = 0; i < 5; ++i)
    {
        tree.update(1.0f, inputs);
        parts += partName(tree.getResult().m_musicLeaf.m_partName);
    }
    // The block steps one part at each of the sequence's visits.
    EXPECT_EQ(parts, "IABAB");
    tree.free();
    tpl.onTemplateDelete();
}

// A descriptor builds its tree from the component's tree template, bound to
// its own inputs; the manager's inputs reach the tree's choice even while no
// music instance plays.
TEST(MusicDescriptor, OwnsItsTreeAndTheManagersInputsChooseTheBranch)
{
    MusicTree_Template tpl;
    tpl.m_metronomeType = 1;
    auto* menu = new (MemoryId::mId_Serialization) BlendTreeNodeChooseBranch_Template<MusicTreeResult>();
    menu->m_nameId = StringID("menu");
    menu->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"A", "B"}, 100));
    menu->m_leafs.push_back(block<MusicTreeBlockSequence_Template>({"C", "D"}, 100));
    // Child data runs parallel to the children, one entry for each branch. The first gets the test
    // mood < 1; the second has no criteria and takes over when the first does not match.
    menu->m_childData.resize(2);
    CriteriaDesc calm;
    calm.m_name = StringID("mood");
    calm.m_eval = StringID("<");
    calm.m_value = 1.0f;
    menu->m_childData[0].m_criteriaDesc.push_back(calm);
    tpl.m_nodesList.push_back(menu);
    ASSERT_TRUE(tpl.onTemplateLoaded(Path()));

    vector<Input> inputs;
    Input mood;
    mood.m_id = StringID("mood");
    mood.m_type = InputType_U32;
    inputs.push_back(mood);
    MusicPartSet_Template parts;
    MusicDescriptor descriptor;
    // Before any template is held there is no tree, and an update answers with the invalid id
    // instead of failing.
    EXPECT_EQ(descriptor.updateMusicTree(1.0f), StringID::Invalid);
    descriptor.init(parts, inputs, tpl.m_metronomeType, nullptr);
    descriptor.holdTemplates(nullptr, &tpl, nullptr);
    ASSERT_NE(descriptor.getMusicTree(), nullptr);
    MusicManager manager;
    manager.registerMusicDescriptor(&descriptor);

    descriptor.getMusicTree()->playNode(StringID("menu"));
    std::string heard;
    for (int i = 0; i < 3; ++i)
        heard += partName(descriptor.updateMusicTree(1.0f));
    // The input rises to 1 and 1 < 1 is false, so the choice moves to the second branch, which
    // starts at its own first part. The first three updates gave A, B, A; the next three give C,
    // D, C.
    manager.setInput(StringID("mood"), 1);
    for (int i = 0; i < 3; ++i)
        heard += partName(descriptor.updateMusicTree(1.0f));
    EXPECT_EQ(heard, "ABACDC");

    // The manager works with a pointer to the descriptor, so the descriptor is unregistered before
    // it is destroyed. The template is unlinked last, when no tree built from it is left.
    manager.unregisterMusicDescriptor(&descriptor);
    descriptor.destroy();
    EXPECT_EQ(descriptor.getMusicTree(), nullptr);
    tpl.onTemplateDelete();
}

// An invalid tree is built but never updated.
TEST(MusicDescriptor, InvalidTreeHandsOutNoPart)
{
    MusicTree_Template tpl;
    auto* root = block<MusicTreeBlockSequence_Template>({}, 1);
    root->m_nameId = StringID("menu");
    tpl.m_nodesList.push_back(root);
    // Loading succeeds because it only links names; the empty part list is found later by
    // validate(). The tree therefore exists, and the descriptor must refuse to update it.
    ASSERT_TRUE(tpl.onTemplateLoaded(Path()));
    MusicPartSet_Template parts;
    MusicDescriptor descriptor;
    descriptor.init(parts, {}, 0, nullptr);
    descriptor.holdTemplates(nullptr, &tpl, nullptr);
    ASSERT_NE(descriptor.getMusicTree(), nullptr);
    EXPECT_FALSE(descriptor.getMusicTree()->validate());
    descriptor.getMusicTree()->playNode(StringID("menu"));
    EXPECT_EQ(descriptor.updateMusicTree(1.0f), StringID::Invalid);
    descriptor.destroy();
    tpl.onTemplateDelete();
}

} // namespace
