// The music tree's cooked side: the generic tree template (node lists made
// by the tree's own factory, transitions and their optional blend node,
// additive layers, linking by name) and the music node templates.

#include "engine/CookedHex.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Prints the highest byte first, in the form the cooked dumps are compared in: 0x80000002 becomes
// "80 00 00 02". The text takes 11 characters and a terminator, so the buffer of 16 holds it.
std::string hex32(u32 v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return buf;
}

// Joins the words with single spaces and none at either end, so {0, 2} gives "00 00 00 00 00 00 00
// 02". A stray space would break the exact comparison with the cooked dump.
std::string hexWords(std::initializer_list<u32> words)
{
    std::string out;
    for (u32 w : words)
        out += (out.empty() ? "" : " ") + hex32(w);
    return out;
}

u32 sid(const char* name)
{
    return StringID(name).getId();
}

// A null name leaves the name id at its default, which is cooked as the invalid id. The caller
// owns the new node until a tree, a parent or a transition takes it, or must release it with
// deleteCategory().
template <typename N>
N* node(const char* name)
{
    auto* n = new (MemoryId::mId_Serialization) N();
    if (name)
        n->m_nameId = StringID(name);
    return n;
}

// Fills the two name lists and leaves the rest at the class defaults, such as 4 frames from a
// transition and no blend node. An empty list is allowed and links to nothing.
MusicTreeTransition_Template transition(std::vector<const char*> from, std::vector<const char*> to)
{
    MusicTreeTransition_Template t;
    for (const char* name : from)
        t.m_fromList.push_back(StringID(name));
    for (const char* name : to)
        t.m_toList.push_back(StringID(name));
    return t;
}

// Writes with `writeFlags` and reads back with `readFlags` into `back`;
// false when either side failed or bytes were left over.
template <typename T>
bool roundTrip(T& source, T& back, u32 writeFlags, u32 readFlags)
{
    ArchiveMemory out(false);
    CSerializerObjectBinary writer;
    writer.Init(&out, 0);
    source.Serialize(&writer, writeFlags);
    if (writer.hasError())
        return false;
    return QANTest::readsWhole(out, back, readFlags);
}

// The music node templates published as the game interface publishes them.
class MusicTreeTemplateTest : public testing::Test
{
protected:
    // The factory is filled and published before a test builds its first tree, since a new tree
    // already points at the published factory. Without it, the nodes in a cooked tree could not be
    // made.
    void SetUp() override
    {
        registerMusicTreeNodeTemplates(m_factory);
        MusicTree_Template::setNodeFactory(&m_factory);
    }
    // The published pointer is static while the factory belongs to the fixture. It is cleared here
    // so that it does not point at a destroyed factory once the test ends.
    void TearDown() override { MusicTree_Template::setNodeFactory(nullptr); }

    // A tree with a named sequence of two named play nodes, a block, a
    // transition from the sequence to the block with a blend node, and a
    // layer of its own.
    void buildTree(MusicTree_Template& tree)
    {
        auto* seq = node<MusicTreeNodeSequence_Template>("seq");
        auto* intro = node<MusicTreeNodePlayMusic_Template>("intro");
        intro->m_musicName = StringID("partIntro");
        seq->m_leafs.push_back(intro);
        seq->m_leafs.push_back(node<MusicTreeNodePlayMusic_Template>("loop"));
        seq->m_useIntro = 1;
        tree.m_nodesList.push_back(seq);
        auto* block = node<MusicTreeBlockRandom_Template>("chorus");
        block->m_partList.push_back(StringID("c1"));
        block->m_partList.push_back(StringID("c2"));
        block->m_nbPartsPlayed = 3;
        tree.m_nodesList.push_back(block);
        MusicTreeTransition_Template t = transition({"seq"}, {"chorus"});
        t.m_numBlendFrames = 7;
        t.m_blendNode = node<MusicTreeNodePlayMusic_Template>("bridge");
        // The transition holds an allocated blend node, so it is moved into the list and not
        // copied.
        tree.m_nodeTransitions.emplace_back() = std::move(t);
        tree.m_nodeTransitions.emplace_back() = transition({}, {});
        MusicTreeAdditiveLayer_Template layer;
        layer.m_nodesList.push_back(node<MusicTreeBlockSequence_Template>("drums"));
        layer.m_nodeTransitions.emplace_back() = transition({"drums"}, {});
        tree.m_additiveLayers.emplace_back() = std::move(layer);
        tree.m_metronomeType = 2;
    }

    // GoogleTest builds a new fixture for each test, so the factory starts empty every time and
    // the registered count can be checked exactly.
    ObjectFactory m_factory{"MusicTreeNodes"};
};

TEST_F(MusicTreeTemplateTest, ClassIdentityAndDefaults)
{
    struct Row
    {
        u32 actual;
        const char* name;
        u32 expected;
    };
    // The first three classes are pinned to fixed numbers, so a change of their identity shows
    // even if classCRC() changed with it. The last two are compared with the CRC of their own
    // names.
    const Row rows[] = {
        {BlendTreeTemplate<MusicTreeResult>::GetClassCRCStatic(), "BlendTreeTemplate", 0x91616057u},
        {MusicTreeNodeTemplate::GetClassCRCStatic(), "BlendTreeNodeTemplate", 0x61D64AC7u},
        {MusicTreeTransition_Template::GetClassCRCStatic(), "BlendTreeTransition_Template", 0x5F47DD70u},
        {MusicTree_Template::GetClassCRCStatic(), "MusicTree_Template", classCRC("MusicTree_Template")},
        {MusicTreeNodePlayMusic_Template::GetClassCRCStatic(), "MusicTreeNodePlayMusic_Template",
         classCRC("MusicTreeNodePlayMusic_Template")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
    MusicTree_Template tree;
    // The tree also answers to the CRC of its generic base, 0x91616057, so code that knows the
    // base class alone can still recognise it.
    EXPECT_TRUE(tree.IsClassCRC(0x91616057u));
    EXPECT_EQ(tree.m_factory, &m_factory) << "the published factory makes the nodes";
    EXPECT_EQ(tree.m_metronomeType, 0u);
    // The count is exact: registering another node kind means raising this number.
    EXPECT_EQ(m_factory.getRegisteredCount(), 7u);
    EXPECT_TRUE(m_factory.isRegistered(classCRC("BlendTreeNodeChooseBranch_Template")));
    EXPECT_TRUE(m_factory.isRegistered(classCRC("MusicTreeNodeComposite_Template")));

    // A new transition made by its class: 4 frames from a transition, no index yet.
    MusicTreeTransition_Template prototype;
    // CreateNewObject() returns a base pointer to a new object that belongs to the test, hence the
    // cast here and the deleteCategory() at the end.
    auto* made = static_cast<MusicTreeTransition_Template*>(prototype.CreateNewObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_numBlendFramesFromTransition, 4u);
    EXPECT_EQ(made->m_index, 0xFFFFFFFFu);
    EXPECT_EQ(made->m_numBlendFrames, 0u);
    EXPECT_EQ(made->m_blendNode, nullptr);
    EXPECT_TRUE(made->IsClassCRC(TemplateObj::GetClassCRCStatic()));
    EXPECT_TRUE(made->IsClassCRC(TemplateObjBase::GetClassCRCStatic()));
    deleteCategory(made);
}

TEST_F(MusicTreeTemplateTest, CookedTreeLayout)
{
    // One play node and one transition: node class, name, children (only
    // with 0x40/0x80), rule switch, pause flags, part; then the transition's
    // frames, lists and blend node (invalid CRC for none, only with
    // 0x40/0x80); no layer; the metronome.
    MusicTree_Template tree;
    auto* play = node<MusicTreeNodePlayMusic_Template>("a");
    play->m_pauseInsensitiveFlags = 5;
    play->m_musicName = StringID("m");
    tree.m_nodesList.push_back(play);
    MusicTreeTransition_Template t = transition({"a"}, {});
    t.m_numBlendFrames = 2;
    tree.m_nodeTransitions.emplace_back() = std::move(t);
    tree.m_metronomeType = 2;

    const u32 playCRC = MusicTreeNodePlayMusic_Template::GetClassCRCStatic();
    // In words: one node with its class and name, no children, rule switch 0, flags 5, part m; one
    // transition with 2 and 4 frames, one name in the from list, none in the to list, no blend
    // node; no layers; metronome 2.
    const std::string full = hexWords({1, playCRC, sid("a"), 0, 0, 5, sid("m"), 1, 2, 4, 1, sid("a"), 0,
                                       StringID::InvalidId, 0, 2});
    // Two words shorter than the full form, 14 against 16: the child count and the blend node's
    // class are missing. A reader cannot tell the two forms apart by itself, so it must use flags
    // that match the writer's.
    const std::string plain = hexWords({1, playCRC, sid("a"), 0, 5, sid("m"), 1, 2, 4, 1, sid("a"), 0, 0, 2});
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { tree.Serialize(s, CSerializerObject::Flags_Template); }),
              full);
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { tree.Serialize(s, 0); }), plain);

    MusicTree_Template back;
    // Reading the expected text back proves that both directions agree on the layout, which
    // comparing the written bytes alone would not show.
    ASSERT_TRUE(QANTest::readsHex(full, back, CSerializerObject::Flags_Template));
    ASSERT_EQ(back.m_nodesList.size(), 1u);
    auto* readPlay = DynamicCast<MusicTreeNodePlayMusic_Template>(back.m_nodesList[0]);
    ASSERT_NE(readPlay, nullptr);
    EXPECT_EQ(readPlay->m_musicName, StringID("m"));
    EXPECT_EQ(readPlay->m_pauseInsensitiveFlags, 5u);
    EXPECT_EQ(back.m_nodeTransitions[0].m_numBlendFrames, 2u);
    EXPECT_EQ(back.m_metronomeType, 2u);

    // An empty tree is three zero counts and the metronome.
    MusicTree_Template empty;
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { empty.Serialize(s, CSerializerObject::Flags_Template); }),
              hexWords({0, 0, 0, 0}));
}

TEST_F(MusicTreeTemplateTest, NodeKindsCookTheirFieldsInOrder)
{
    // Each kind after the common head (name, no children, rule switch).
    auto* play = node<MusicTreeNodePlayMusic_Template>(nullptr);
    play->m_pauseInsensitiveFlags = 1;
    play->m_musicName = StringID("p");
    auto* block = node<MusicTreeBlockSequence_Template>(nullptr);
    block->m_pauseInsensitiveFlags = 1;
    block->m_playOnce = 1;
    block->m_nbPartsPlayed = 3;
    // The starting rule shares its word with plain start indexes and is cooked as it stands, here
    // 0x80000002.
    block->m_startingPart = MusicTreeBlock_Template::StartingPart_NextInTurn;
    block->m_partList.push_back(StringID("x"));
    block->m_keepPositionBetweenPlay = 1;
    auto* composite = node<MusicTreeNodeComposite_Template>(nullptr);
    composite->m_pauseInsensitiveFlags = 6;
    composite->m_isLooping = 0;
    auto* random = node<MusicTreeNodeRandom_Template>(nullptr);
    // This class has a field of the same name as its base, and the unqualified name means the
    // derived one. Both are cooked: the base's 1 comes first in the tail and the derived 9 last.
    // Dropping the qualifier would set the wrong field.
    random->MusicTreeNode_Template::m_pauseInsensitiveFlags = 1;
    random->m_looping = 0;
    random->m_startingLeaf = 2;
    random->m_pauseInsensitiveFlags = 9;
    auto* sequence = node<MusicTreeNodeSequence_Template>(nullptr);
    sequence->MusicTreeNode_Template::m_pauseInsensitiveFlags = 1;
    sequence->m_startingLeaf = 2;
    // Looping and intro get different values because looping is cooked first, although intro is
    // set first here. The tail reads flags 1, starting leaf 2, looping 1, intro 0, own flags 9, so
    // a swap of the two would show.
    sequence->m_useIntro = 0;
    sequence->m_looping = 1;
    sequence->m_pauseInsensitiveFlags = 9;

    struct Row
    {
        const char* kind;
        MusicTreeNodeTemplate* node;
        std::string tail;
    };
    const Row rows[] = {
        {"play", play, hexWords({1, sid("p")})},
        {"block", block, hexWords({1, 1, 3, 0x80000002u, 1, sid("x"), 1})},
        {"composite", composite, hexWords({6, 0})},
        {"random", random, hexWords({1, 0, 2, 9})},
        {"sequence (starting leaf, looping, intro)", sequence, hexWords({1, 2, 1, 0, 9})},
    };
    // The head has no class word: a node's own Serialize() starts at its name, and the class seen
    // in the tree layout is written by the list that holds the node.
    const std::string head = hexWords({StringID::InvalidId, 0, 0});
    for (const Row& row : rows)
    {
        EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* s) { row.node->Serialize(s, CSerializerObject::Flags_Template); }),
                  head + " " + row.tail)
            << row.kind;
        // No tree took these nodes, so the test releases them itself.
        deleteCategory(row.node);
    }
}

TEST_F(MusicTreeTemplateTest, FullRoundTripKeepsNestedNodesAndLayers)
{
    MusicTree_Template source;
    buildTree(source);
    MusicTree_Template back;
    // Written with the copy flag and read with the template flag: both carry children and blend
    // nodes, so the two must produce the same layout.
    ASSERT_TRUE(roundTrip(source, back, CSerializerObject::Flags_ArchiveCopy, CSerializerObject::Flags_Template));

    ASSERT_EQ(back.m_nodesList.size(), 2u);
    // The checked cast shows that the factory made the right class from the cooked CRC. The
    // children are reached by an unchecked cast further down, which relies on buildTree() having
    // put a play node first.
    auto* seq = DynamicCast<MusicTreeNodeSequence_Template>(back.m_nodesList[0]);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->m_useIntro, 1);
    ASSERT_EQ(seq->m_leafs.size(), 2u);
    EXPECT_EQ(static_cast<MusicTreeNodePlayMusic_Template*>(seq->m_leafs[0])->m_musicName, StringID("partIntro"));
    auto* block = DynamicCast<MusicTreeBlockRandom_Template>(back.m_nodesList[1]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_partList.size(), 2u);
    EXPECT_EQ(block->m_nbPartsPlayed, 3u);
    ASSERT_EQ(back.m_nodeTransitions.size(), 2u);
    // The blend node is a single optional pointer, not part of a node list, so it is checked
    // separately. The assertion stops the test before the next line would follow a null pointer.
    ASSERT_NE(back.m_nodeTransitions[0].m_blendNode, nullptr);
    EXPECT_EQ(back.m_nodeTransitions[0].m_blendNode->m_nameId, StringID("bridge"));
    EXPECT_EQ(back.m_nodeTransitions[0].m_numBlendFrames, 7u);
    ASSERT_EQ(back.m_additiveLayers.size(), 1u);
    ASSERT_EQ(back.m_additiveLayers[0].m_nodesList.size(), 1u);
    EXPECT_NE(DynamicCast<MusicTreeBlockSequence_Template>(back.m_additiveLayers[0].m_nodesList[0]), nullptr);
    EXPECT_EQ(back.m_metronomeType, 2u);
}

TEST_F(MusicTreeTemplateTest, BlendNodeOnlyTravelsWithTheFullDataFlags)
{
    struct Row
    {
        const char* what;
        u32 writeFlags;
        u32 readFlags;
        bool sourceHasBlend;
        bool targetHadBlend;
        bool expectBlend;
    };
    // The fourth and fifth rows differ in whether the stream has a word for the blend node.
    // Without the flags there is none, so the target's node stays; with 0x40 a missing node is
    // written as the invalid class, and reading that clears the target.
    const Row rows[] = {
        {"0x40 carries it", 0x40, 0x40, true, false, true},
        {"0x80 carries it", 0x80, 0x80, true, false, true},
        {"without the flags it is neither written nor read", 0, 0, true, false, false},
        {"without the flags an existing one stays untouched", 0, 0, true, true, true},
        {"an absent one read with 0x40 removes an existing one", 0x40, 0x40, false, true, false},
    };
    for (const Row& row : rows)
    {
        MusicTreeTransition_Template source = transition({"a"}, {"b"});
        if (row.sourceHasBlend)
            source.m_blendNode = node<MusicTreeNodePlayMusic_Template>("bridge");
        MusicTreeTransition_Template target;
        if (row.targetHadBlend)
            target.m_blendNode = node<MusicTreeNodePlayMusic_Template>("old");
        // The tree installs its factory around its transitions; alone, the
        // serializer's default factory is the global one, so read through a tree.
        MusicTree_Template sourceTree;
        sourceTree.m_nodeTransitions.emplace_back() = std::move(source);
        MusicTree_Template targetTree;
        // The target tree already has one transition before the read. For the untouched case to
        // hold, reading a list of one must fill this existing element in place; rebuilding the
        // list would lose the old blend node.
        targetTree.m_nodeTransitions.emplace_back() = std::move(target);
        ASSERT_TRUE(roundTrip(sourceTree, targetTree, row.writeFlags, row.readFlags)) << row.what;
        EXPECT_EQ(targetTree.m_nodeTransitions[0].m_blendNode != nullptr, row.expectBlend) << row.what;
        // The name list arrives in every row, with or without a blend node. This shows that
        // leaving the node out does not shift the fields around it.
        EXPECT_EQ(targetTree.m_nodeTransitions[0].m_toList.size(), 1u) << row.what;
    }
}

TEST_F(MusicTreeTemplateTest, LinkingByNameLevelByLevel)
{
    MusicTree_Template tree;
    buildTree(tree);
    // A third transition names a node that does not exist next to one that does.
    tree.m_nodeTransitions.emplace_back() = transition({"chorus", "nowhere"}, {"loop"});
    // One unknown name makes the whole load report failure, yet the links that could be made stay
    // in place for the checks below.
    EXPECT_FALSE(tree.onTemplateLoaded(Path("actors/music.act")));

    // Every named node at any depth is found; the later transitions were
    // still linked, the missing name aside.
    for (const char* name : {"seq", "intro", "loop", "chorus"})
        EXPECT_NE(tree.m_namedNodes.find(StringID(name)), tree.m_namedNodes.end()) << name;
    EXPECT_EQ(tree.m_namedNodes.find(StringID("bridge")), tree.m_namedNodes.end()) << "blend nodes are not named nodes";
    // The index is the position in the list, and it is set even for the transition with the
    // missing name.
    for (u32 i = 0; i < tree.m_nodeTransitions.size(); ++i)
        EXPECT_EQ(tree.m_nodeTransitions[i].m_index, i);
    auto* seq = static_cast<MusicTreeNodeSequence_Template*>(tree.m_nodesList[0]);
    auto* chorus = tree.m_nodesList[1];
    // A transition from the sequence is known to the nodes below it.
    ASSERT_EQ(seq->m_leafs[1]->m_transitionsFrom.size(), 1u);
    // Nodes keep pointers to the elements of the transition list. The list must not grow or shrink
    // while they are linked, which is why onTemplateDelete() comes before removeAt() further down.
    EXPECT_EQ(seq->m_leafs[1]->m_transitionsFrom[0], &tree.m_nodeTransitions[0]);
    EXPECT_EQ(seq->m_leafs[1]->m_transitionsTo.size(), 1u) << "the third transition enters 'loop'";
    // The first transition enters the block and the third leaves it, so there is one link in each
    // direction. The unknown name next to it did not cost the third transition its valid link.
    EXPECT_EQ(chorus->m_transitionsTo.size(), 1u);
    EXPECT_EQ(chorus->m_transitionsFrom.size(), 1u);
    // The failure stopped the layers from being linked.
    EXPECT_TRUE(tree.m_additiveLayers[0].m_namedNodes.empty());

    // Undoes the links, also after a failed load. The nodes themselves remain, so `seq` and
    // `chorus` can still be read and the same tree loaded again.
    tree.onTemplateDelete();
    EXPECT_TRUE(tree.m_namedNodes.empty());
    EXPECT_TRUE(seq->m_leafs[1]->m_transitionsFrom.empty());
    EXPECT_TRUE(chorus->m_transitionsTo.empty());

    // Without the bad transition the tree and its layer link.
    tree.m_nodeTransitions.removeAt(2);
    EXPECT_TRUE(tree.onTemplateLoaded(Path()));
    // Indexes start at 0 again in each layer, so an index identifies a transition only together
    // with the list it came from.
    EXPECT_EQ(tree.m_additiveLayers[0].m_nodeTransitions[0].m_index, 0u);
    EXPECT_EQ(tree.m_additiveLayers[0].m_nodesList[0]->m_transitionsFrom.size(), 1u);
    tree.onTemplateDelete();

    // A layer sees only its own nodes.
    tree.m_additiveLayers[0].m_nodeTransitions.emplace_back() = transition({}, {"chorus"});
    EXPECT_FALSE(tree.onTemplateLoaded(Path()));
    tree.onTemplateDelete();
}

TEST_F(MusicTreeTemplateTest, BadCookedTreesFailCleanly)
{
    MusicTree_Template source;
    buildTree(source);
    ArchiveMemory good(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&good, 0);
        source.Serialize(&writer, CSerializerObject::Flags_Template);
        ASSERT_FALSE(writer.hasError());
    }
    const std::vector<u8> bytes(good.getData(), good.getData() + good.getSize());
    // Reads prefixes of 0 up to size - 2 bytes, and each must be refused wherever the cut falls,
    // in the middle of a word too. Adding to `cut` avoids subtracting from an unsigned size.
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut)
    {
        MusicTree_Template t;
        const ArchiveMemory part(bytes.data(), u32(cut));
        EXPECT_FALSE(QANTest::readsWhole(part, t, CSerializerObject::Flags_Template)) << cut;
    }

    struct Row
    {
        const char* what;
        // Counted from the start of the data, where the version takes the first 4 bytes. The node
        // count follows at 4, the first node's class at 8, its name at 12 and its child count at
        // 16.
        u32 offset; // of a word after the data version
        u32 value;
    };
    const u32 afterVersion = 4;
    // The class in the first row belongs to another kind of tree and is not registered with the
    // music factory. The two counts are far larger than the data that follows, so reading has to
    // stop with an error.
    const Row rows[] = {
        {"unknown class of the first node", afterVersion + 4, classCRC("AnimTreeNodePlayAnim_Template")},
        {"hostile node count", afterVersion, 0x7FFFFFFFu},
        {"hostile child count", afterVersion + 12, 0x40000000u},
    };
    for (const Row& row : rows)
    {
        std::vector<u8> bad = bytes;
        // Writes the value with its highest byte first, as the cooked data stores its words:
        // 0x40000000 becomes 40 00 00 00 at the offset.
        for (u32 i = 0; i < 4; ++i)
            bad[row.offset + i] = u8(row.value >> (24 - 8 * i));
        MusicTree_Template t;
        const ArchiveMemory in(bad.data(), u32(bad.size()));
        EXPECT_FALSE(QANTest::readsWhole(in, t, CSerializerObject::Flags_Template)) << row.what;
    }

    // The failure names the class it could not make.
    {
        std::vector<u8> bad = bytes;
        const u32 foreign = classCRC("AnimTreeNodePlayAnim_Template");
        for (u32 i = 0; i < 4; ++i)
            bad[afterVersion + 4 + i] = u8(foreign >> (24 - 8 * i));
        char named[16];
        std::snprintf(named, sizeof named, "0x%08X", foreign);
        MusicTree_Template t;
        const ArchiveMemory in(bad.data(), u32(bad.size()));
        // Capturing starts before the read so that its error message is caught. The result of the
        // read is ignored here, since the first row above already checks that it fails.
        testing::internal::CaptureStderr();
        QANTest::readsWhole(in, t, CSerializerObject::Flags_Template);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(named), std::string::npos);
    }

    // A tree read without the music node factory knows none of its nodes.
    MusicTree_Template::setNodeFactory(nullptr);
    MusicTree_Template orphan;
    EXPECT_FALSE(QANTest::readsWhole(good, orphan, CSerializerObject::Flags_Template));
}

} // namespace
