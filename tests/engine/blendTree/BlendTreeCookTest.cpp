// The blend-tree cooker: a readable music tree source cooked by the engine's
// serializer reads back as the tree it describes, in both forms, and a bad
// source is refused with its line.

#include "BlendTreeCook.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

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

class BlendTreeCookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registerMusicTreeNodeTemplates(m_factory);
        MusicTree_Template::setNodeFactory(&m_factory);
    }
    void TearDown() override { MusicTree_Template::setNodeFactory(nullptr); }

    ObjectFactory m_factory{"MusicTreeNodes"};
};

TEST_F(BlendTreeCookTest, CookedTreeReadsBackInBothForms)
{
    std::vector<u8> plain, lip;
    std::string error;
    ASSERT_TRUE(QANTools::cookBlendTree(kSource, false, plain, error)) << error;
    ASSERT_TRUE(QANTools::cookBlendTree(kSource, true, lip, error)) << error;
    EXPECT_GT(lip.size(), plain.size()) << "size words";

    MusicTree_Template plainTree;
    {
        ArchiveMemory in(plain.data(), u32(plain.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        plainTree.Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError());
        EXPECT_EQ(in.getBytesLeft(), 0u);
    }
    ArchiveMemory in(lip.data(), u32(lip.size()));
    CSerializerLoadInPlace reader;
    reader.m_factory = &m_factory;
    reader.Init(&in, 0, nullptr, 0);
    MusicTree_Template* lipTree = reader.loadInPlace<MusicTree_Template>();
    ASSERT_NE(lipTree, nullptr);
    lipTree->Serialize(&reader, CSerializerObject::Flags_Template);
    ASSERT_FALSE(reader.hasError());
    EXPECT_EQ(in.getBytesLeft(), 0u);
    reader.close();
    lipTree->setLoadedInPlace();

    for (MusicTree_Template* tree : {&plainTree, lipTree})
    {
        EXPECT_EQ(tree->m_metronomeType, 2u);
        ASSERT_EQ(tree->m_nodesList.size(), 2u);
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
        EXPECT_EQ(chorus->m_startingPart, MusicTreeBlock_Template::StartingPart_RandomNotPrevious);
        ASSERT_EQ(tree->m_nodeTransitions.size(), 2u);
        EXPECT_EQ(tree->m_nodeTransitions[0].m_numBlendFrames, 7u);
        ASSERT_NE(tree->m_nodeTransitions[0].m_blendNode, nullptr);
        EXPECT_EQ(tree->m_nodeTransitions[0].m_blendNode->m_nameId, StringID("bridge"));
        EXPECT_TRUE(tree->m_nodeTransitions[1].m_toList.empty());
        ASSERT_EQ(tree->m_additiveLayers.size(), 1u);
        EXPECT_EQ(tree->m_additiveLayers[0].m_nodesList.size(), 1u);
        EXPECT_EQ(tree->m_additiveLayers[0].m_nodeTransitions.size(), 1u);
        EXPECT_TRUE(tree->onTemplateLoaded(Path()));
        tree->onTemplateDelete();
    }
    lipTree->~MusicTree_Template();
    CSerializerLoadInPlace::freeBlock(lipTree);
}

TEST_F(BlendTreeCookTest, BadSourcesAreRefusedWithTheirLine)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"node MusicTreeNodePlayMusic_Template a\n", "the source starts with 'tree <TreeClass>'"},
        {"tree Animation3DTree_Template\n", "line 1: unknown tree class 'Animation3DTree_Template'"},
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

} // namespace
