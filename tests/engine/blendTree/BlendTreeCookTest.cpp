// The blend-tree cooker: a readable music tree source cooked by the engine's
// serializer reads back as the tree it describes, in both forms, and a bad
// source is refused with its line.

#include "BlendTreeCook.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeMarchBlend.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayOnOff.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Nesting is given by two spaces a level. The tree has two nodes, a transition with a blend node,
// a bare transition with no ends named, and a layer with a node and transition of its own. The
// test below checks the values written here, so both must change together.
const char* const kSource = R"(# a looping intro, a chorus block, a bridge between them
tree MusicTree_Template metronome=2
node MusicTreeNodeSequence_Template seq intro=1 looping=1 ignoreRuleChange=1
  node MusicTreeNodePlayMusic_Template intro music=partIntro
  node MusicTreeNodePlayMusic_Template loop music=partLoop pauseInsensitive=3
node MusicTreeBlockRandom_Template chorus parts=c1,c2 played=3 start=0x80000001
transition from=seq to=chorus frames=7
  blend MusicTreeNodePlayMusic_Template bridge music=partBridge
transition
layer
  node MusicTreeBlockSequence_Template drums parts=d1
  transition from=drums
)";

// Reading a cooked music tree needs a factory that can make its nodes, so the fixture keeps one
// published for as long as each test runs.
class BlendTreeCookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registerMusicTreeNodeTemplates(m_factory);
        MusicTree_Template::setNodeFactory(&m_factory);
    }
    // The static pointer is reset here because m_factory is destroyed with the fixture right after
    // the test.
    void TearDown() override { MusicTree_Template::setNodeFactory(nullptr); }

    ObjectFactory m_factory{"MusicTreeNodes"};
};

// The same source is cooked twice, plain and in-place. Each form is loaded by its own reader, and
// one loop then holds both trees to the same expectations, so the two forms cannot drift apart
// unnoticed.
TEST_F(BlendTreeCookTest, CookedTreeReadsBackInBothForms)
{
    std::vector<u8> plain, lip;
    std::string error;
    ASSERT_TRUE(QANTools::cookBlendTree(kSource, false, plain, error)) << error;
    ASSERT_TRUE(QANTools::cookBlendTree(kSource, true, lip, error)) << error;
    // The in-place form carries extra size words for its loader, so it must come out longer than
    // the plain form of the same tree.
    EXPECT_GT(lip.size(), plain.size()) << "size words";

    MusicTree_Template plainTree;
    {
        ArchiveMemory in(plain.data(), u32(plain.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        plainTree.Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError());
        // Nothing may be left over: a reader that skipped a field the cooker wrote could finish
        // without an error and still leave bytes behind.
        EXPECT_EQ(in.getBytesLeft(), 0u);
    }
    ArchiveMemory in(lip.data(), u32(lip.size()));
    CSerializerLoadInPlace reader;
    // The in-place reader is given the factory directly, and before Init and the load, so that it
    // is there when nodes have to be made.
    reader.m_factory = &m_factory;
    reader.Init(&in, 0, nullptr, 0);
    MusicTree_Template* lipTree = reader.loadInPlace<MusicTree_Template>();
    ASSERT_NE(lipTree, nullptr);
    // The tree returned by loadInPlace is serialized with the same reader. Only after both calls
    // do the error flag and the count of bytes left say whether the load used up its input.
    lipTree->Serialize(&reader, CSerializerObject::Flags_Template);
    ASSERT_FALSE(reader.hasError());
    EXPECT_EQ(in.getBytesLeft(), 0u);
    reader.close();
    // The tree is marked as loaded in place before onTemplateDelete and the destructor run on it
    // further down.
    lipTree->setLoadedInPlace();

    for (MusicTree_Template* tree : {&plainTree, lipTree})
    {
        EXPECT_EQ(tree->m_metronomeType, 2u);
        ASSERT_EQ(tree->m_nodesList.size(), 2u);
        // DynamicCast gives null for a node of another class, so the assertion after it checks the
        // class as well as guarding the reads that follow.
        auto* seq = DynamicCast<MusicTreeNodeSequence_Template>(tree->m_nodesList[0]);
        ASSERT_NE(seq, nullptr);
        EXPECT_EQ(seq->m_nameId, StringID("seq"));
        EXPECT_EQ(seq->m_useIntro, 1);
        EXPECT_EQ(seq->m_looping, 1);
        EXPECT_EQ(seq->m_ignoreRuleChange, 1);
        ASSERT_EQ(seq->m_leafs.size(), 2u);
        auto* loop = DynamicCast<MusicTreeNodePlayMusic_Template>(seq->m_leafs[1]);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->m_musicName, StringID("partLoop"));
        EXPECT_EQ(loop->m_pauseInsensitiveFlags, 3u);
        auto* chorus = DynamicCast<MusicTreeBlockRandom_Template>(tree->m_nodesList[1]);
        ASSERT_NE(chorus, nullptr);
        ASSERT_EQ(chorus->m_partList.size(), 2u);
        EXPECT_EQ(chorus->m_partList[1], StringID("c2"));
        // The source writes this as the number 0x80000001, and it must come back as the named
        // constant.
        EXPECT_EQ(chorus->m_startingPart, MusicTreeBlock_Template::StartingPart_RandomNotPrevious);
        // The first transition is the one from seq to chorus, with its 7 frames and bridge node;
        // the second is the bare line, which still makes an entry but with an empty list of
        // targets.
        ASSERT_EQ(tree->m_nodeTransitions.size(), 2u);
        EXPECT_EQ(tree->m_nodeTransitions[0].m_numBlendFrames, 7u);
        ASSERT_NE(tree->m_nodeTransitions[0].m_blendNode, nullptr);
        EXPECT_EQ(tree->m_nodeTransitions[0].m_blendNode->m_nameId, StringID("bridge"));
        EXPECT_TRUE(tree->m_nodeTransitions[1].m_toList.empty());
        ASSERT_EQ(tree->m_additiveLayers.size(), 1u);
        // The layer's node and transition are counted in the layer's own lists; they do not add to
        // the two nodes and two transitions of the tree.
        EXPECT_EQ(tree->m_additiveLayers[0].m_nodesList.size(), 1u);
        EXPECT_EQ(tree->m_additiveLayers[0].m_nodeTransitions.size(), 1u);
        // Run after the field checks, because onTemplateDelete ends the template's use and the
        // expectations above still read its nodes.
        EXPECT_TRUE(tree->onTemplateLoaded(Path()));
        tree->onTemplateDelete();
    }
    // The in-place tree lives inside a block the loader allocated, so it cannot simply be deleted:
    // its destructor is called by hand first, while the memory is still there, and the block is
    // released afterwards.
    lipTree->~MusicTree_Template();
    CSerializerLoadInPlace::freeBlock(lipTree);
}

// Each source has one mistake, and the full message is compared. Mistakes found on a line are
// reported with its number; a missing tree header and a transition naming an unknown node are
// reported without one.
TEST_F(BlendTreeCookTest, BadSourcesAreRefusedWithTheirLine)
{
    // Two pairs are easy to confuse. One leading space is refused as half a level, while two are a
    // full level with no parent to take the node. In the last case a does exist in the tree, but a
    // transition inside a layer can name only the layer's own nodes.
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"node MusicTreeNodePlayMusic_Template a\n", "the source starts with 'tree <TreeClass>'"},
        {"tree Animation3DTree\n", "line 1: unknown tree class 'Animation3DTree'"},
        {"tree MusicTree_Template tempo=3\n", "line 1: bad field 'tempo=3'"},
        {"tree MusicTree_Template\nnode Nothing a\n", "line 2: unknown node class 'Nothing'"},
        {"tree MusicTree_Template\nnode MusicTreeNodePlayMusic_Template a looping=1\n",
         "line 2: bad field 'looping=1'"},
        {"tree MusicTree_Template\nnode MusicTreeNodeSequence_Template a intro=2\n", "line 2: bad field 'intro=2'"},
        {"tree MusicTree_Template\n node MusicTreeNodePlayMusic_Template a\n", "line 2: indent with two spaces a level"},
        {"tree MusicTree_Template\n  node MusicTreeNodePlayMusic_Template a\n",
         "line 2: indented under nothing that takes children"},
        {"tree MusicTree_Template\ntransition frames=x\n", "line 2: bad field 'frames=x'"},
        {"tree MusicTree_Template\ntransition\n  node MusicTreeNodePlayMusic_Template a\n",
         "line 3: only a 'blend' node nests under a transition"},
        {"tree MusicTree_Template\nlayer\n  layer\n", "line 3: 'layer' is not a statement of this level"},
        {"tree MusicTree_Template\nnode MusicTreeNodePlayMusic_Template a\ntransition from=a to=b\n",
         "a transition names a node its level does not hold"},
        {"tree MusicTree_Template\nnode MusicTreeNodePlayMusic_Template a\nlayer\n  transition from=a\n",
         "a transition names a node its level does not hold"},
    };
    for (const auto& c : cases)
    {
        std::vector<u8> out;
        std::string error;
        EXPECT_FALSE(QANTools::cookBlendTree(c.source, false, out, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

// The animation kinds that order their children, and the on/off node with
// its two children, transitions and criteria, cooked and read back.
TEST(BlendTreeCookAnimKinds, OrderingAndOnOffNodesReadBack)
{
    // The bounds in 4:2 are reversed on purpose. The bar in front of the second speed criterion
    // joins it with "or", and the on/off node takes its first child as the on animation and its
    // second as the off one.
    const char* const source = R"(tree AnimTree_Template
node AnimTreeNodeSequence_Template idle randomLoop=4:2
  node AnimTreeNodeRandomBranch_Template pick loop=0
    node AnimTreeNodePlayAnim_Template a anim=x
  node AnimTreeNodePlayAnim_Template b anim=y
node AnimTreeNodeMarchBlend_Template march posToBlend=0.25
  node AnimTreeNodePlayAnim_Template l anim=x when=speed<0.5
  node AnimTreeNodePlayAnim_Template r anim=y when=|speed>=0.5
node AnimTreeNodePlayOnOff_Template wave on=walk>=1 transOn=up transOff=down
  node AnimTreeNodePlayAnim_Template high anim=x
  node AnimTreeNodePlayAnim_Template low anim=y
)";
    std::vector<u8> cooked;
    std::string error;
    ASSERT_TRUE(QANTools::cookBlendTree(source, false, cooked, error)) << error;
    ObjectFactory factory("AnimTreeNode");
    registerAnimTreeNodeTemplates(factory);
    // Published before the tree is constructed in the block below, as in the fixture above, which
    // this plain TEST does not use.
    AnimTree_Template::setNodeFactory(&factory);
    {
        // The inner block makes sure the tree is destroyed before the factory pointer is taken
        // back and the local factory goes away.
        AnimTree_Template tree;
        ArchiveMemory in(cooked.data(), u32(cooked.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        tree.Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError());
        EXPECT_EQ(in.getBytesLeft(), 0u);
        ASSERT_EQ(tree.m_nodesList.size(), 3u);

        auto* sequence = DynamicCast<AnimTreeNodeSequence_Template>(tree.m_nodesList[0]);
        ASSERT_NE(sequence, nullptr);
        // The source never names this flag; giving randomLoop its bounds is what turns it on.
        EXPECT_EQ(sequence->m_randomizeLoopCount, 1);
        // Bounds given the wrong way round are swapped as they are read.
        EXPECT_EQ(sequence->m_randomLoopCountMin, 2u);
        EXPECT_EQ(sequence->m_randomLoopCountMax, 4u);
        ASSERT_EQ(sequence->m_leafs.size(), 2u);
        auto* random = DynamicCast<AnimTreeNodeRandomBranch_Template>(sequence->m_leafs[0]);
        ASSERT_NE(random, nullptr);
        EXPECT_EQ(random->m_loop, 0);

        auto* march = DynamicCast<AnimTreeNodeMarchBlend_Template>(tree.m_nodesList[1]);
        ASSERT_NE(march, nullptr);
        // Comparing floats exactly is fine here, since 0.25 has an exact binary form.
        EXPECT_EQ(march->m_animPosToBlend, 0.25f);
        // The source gives no capacity and only two children, yet the node reports 4, so this
        // number is not the child count.
        EXPECT_EQ(march->getCapacity(), 4u);
        ASSERT_EQ(march->m_childData.size(), 2u);
        EXPECT_EQ(march->m_childData[1].m_criteriaDesc[0].m_or, 1);

        auto* onOff = DynamicCast<AnimTreeNodePlayOnOff_Template>(tree.m_nodesList[2]);
        ASSERT_NE(onOff, nullptr);
        ASSERT_NE(onOff->m_animOn, nullptr);
        ASSERT_NE(onOff->m_animOff, nullptr);
        EXPECT_EQ(onOff->m_animOn->m_nameId, StringID("high"));
        EXPECT_EQ(onOff->m_animOff->m_nameId, StringID("low"));
        EXPECT_EQ(onOff->m_transOn.m_animationName, StringID("up"));
        EXPECT_EQ(onOff->m_transOff.m_animationName, StringID("down"));
        ASSERT_EQ(onOff->m_criteriaOnDesc.size(), 1u);
        EXPECT_EQ(onOff->m_criteriaOnDesc[0].m_name, StringID("walk"));
        tree.onTemplateDelete();
    }
    AnimTree_Template::setNodeFactory(nullptr);

    const struct
    {
        const char* source;
        const char* error;
    } bad[] = {
        {"tree AnimTree_Template\nnode AnimTreeNodeSequence_Template s randomLoop=2\n", "line 2: bad field 'randomLoop=2'"},
        {"tree AnimTree_Template\nnode AnimTreeNodePlayOnOff_Template w\n  node AnimTreeNodePlayAnim_Template a\n"
         "  node AnimTreeNodePlayAnim_Template b\n  node AnimTreeNodePlayAnim_Template c\n",
         "line 5: an on/off node takes an on and an off child, without child fields"},
        {"tree AnimTree_Template\nnode AnimTreeNodePlayOnOff_Template w\n  node AnimTreeNodePlayAnim_Template a when=x<1\n",
         "line 3: an on/off node takes an on and an off child, without child fields"},
    };
    for (const auto& c : bad)
    {
        std::vector<u8> out;
        EXPECT_FALSE(QANTools::cookBlendTree(c.source, false, out, error)) << c.source;
        // error is the string declared at the top of the test and is shared by all cases, so each
        // refusal has to replace its text rather than add to it.
        EXPECT_EQ(error, c.error) << c.source;
    }
}

} // namespace
