// An animation tree written in text, cooked by the data cooker, over the demo
// character's real sub-animations: the choice between Idle and Walk by an
// input, the transition of 6 frames when Walk starts and nothing the update
// after, marker events from the play nodes, the leaves driving the frame
// evaluation to bone positions worked out by hand from the demo files (as in
// AnimInfoTest), and the same tree cloned through the instance factory
// playing identically. The cooked play-node templates, truncated or with
// hostile counts, fail cleanly.

#include "BlendTreeCook.h"
#include "engine/CookedHex.h"
#include "engine/animation/AnimDemoFixture.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimInterpolateCursor.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimProceduralSmooth.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/blendTree/BlendTreeNodeAddBranch.h"
#include "engine/blendTree/BlendTreeNodeBlendBranches.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

const char* const kLocomotion = R"(# Idle or Walk by the "walk" input; Walk fades in over 6 frames
tree AnimTree_Template
node BlendTreeNodeChooseBranch_Template Locomotion
  node AnimTreeNodePlayAnim_Template Idle anim=Idle when=walk<0.5
  node AnimTreeNodePlayAnim_Template Walk anim=Walk when=walk>=0.5
transition from=Idle to=Walk frames=6
)";

// Every kind the cooker knows, fields away from their defaults.
const char* const kEveryKind = R"(tree AnimTree_Template
node BlendTreeNodeAddBranch_Template Root
  node BlendTreeNodeBlendBranches_Template Speed input=speed weight=0.5 weightInput=speed:0:2:0:1:4
    node AnimTreeNodePlayAnimInterpolateCursor_Template Slow anim=Idle at=0 cursor=aim:-1:1:0:1 interpolateTime=0.5 startCursor=0.25
    node AnimTreeNodePlayAnimProceduralSmooth_Template Fast anim=Walk at=2 cursor=aim startCursor=0.5 k=80 d=6 patches=0
  node BlendTreeNodeBranchTransition_Template Turn blendTime=0.3
    node AnimTreeNodePlayAnim_Template A anim=Idle rate=speed events=0
    node AnimTreeNodePlayAnim_Template B anim=Walk
transition from=Slow to=Fast frames=3
  blend BlendTreeNodeChooseBranch_Template - blendTime=0.1 start=1 noUpdateInactive=1 ignoreRuleChange=1
    node AnimTreeNodePlayAnim_Template C anim=Idle when=|speed>1,aim!=0
)";

const f32 kFrame = 1.0f / 60.0f;

class AnimTreeDemoTest : public QANTest::AnimDemoFixture
{
protected:
    void SetUp() override
    {
        AnimDemoFixture::SetUp();
        registerAnimTreeNodeTemplates(m_nodeTemplates);
        registerAnimTreeNodeInstances(m_nodeInstances);
        AnimTree_Template::setNodeFactory(&m_nodeTemplates);
        // The demo character breathing (Idle) and waving (Walk).
        m_tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
        for (const auto& [name, track] : {std::pair{"Idle", "idle"}, std::pair{"Walk", "wave"}})
        {
            const std::string path = std::string("world/demo/") + track + ".anm";
            AnimPathAABB listed;
            listed.m_name = StringID(track);
            listed.m_path = Path(path.c_str());
            m_tpl.m_animResourcePackage.m_animPathAABB.push_back(listed);
            SubAnim_Template entry;
            entry.m_friendlyName = StringID(name);
            entry.m_animPath = Path(path.c_str());
            entry.m_loop = 1;
            m_tpl.m_subAnimList.push_back(entry);
        }
        m_tpl.postSerialize(&m_container);
        m_set.setTemplate(&m_tpl);
        m_set.linkSubAnimToTrack(&m_container);
        {
            LogSilencer quiet;
            m_container.loadResources();
            frames();
        }
        String8 error;
        ASSERT_TRUE(m_set.resolveMarkers(error, &m_container, nullptr));
        m_info.m_subAnimSet = &m_set;
        m_info.m_Pos = Vec3d(10.f, 5.f, 0.f);
        Input walk;
        walk.m_id = StringID("walk");
        walk.m_type = InputType_F32;
        walk.f32Value = 0.0f;
        m_inputs.push_back(walk);
    }
    void TearDown() override
    {
        AnimTree_Template::setNodeFactory(nullptr);
        AnimDemoFixture::TearDown();
    }
    // Cooks the source and reads it back as the game reads a tree template.
    void loadTemplate(const char* source, AnimTree_Template& tree)
    {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookBlendTree(source, false, bytes, error)) << error;
        ASSERT_TRUE(QANTest::readsWhole(ArchiveMemory(bytes.data(), u32(bytes.size())), tree,
                                        CSerializerObject::Flags_Template));
        ASSERT_TRUE(tree.onTemplateLoaded(Path()));
    }
    void bind(AnimTree& tree, const AnimTree_Template& tpl, bbool inPlace)
    {
        AnimTreeInitData data;
        data.m_inputs = &m_inputs;
        data.m_loadInPlace = inPlace;
        tree.init(&data, &tpl);
        AnimTreeLoadResource load;
        load.m_subAnimSet = &m_set;
        tree.onLoadResource(&load);
    }
    // The leaves as the owner hands them to the frame evaluation.
    void evaluate(const AnimTreeResult& result)
    {
        m_info.m_frameInfo.clear();
        for (const AnimTreeResultLeaf& leaf : result.m_anims)
        {
            AnimFrameInfo info;
            info.m_subAnimIdx = u32(leaf.m_subAnim->getSubAnimIndex());
            info.m_fFrame = leaf.m_subAnim->getFrame();
            info.m_percent = leaf.m_weight;
            m_info.m_frameInfo.push_back(info);
        }
        m_info.m_globalData.reset();
        m_info.SetFrame();
    }
    const Vec2d& bone(u32 index) { return m_info.getCurrentBones()[index].m_Pos; }

    // One update: the cross-fade count, then each leaf's name, frame and
    // weight, and the events it carries.
    std::string update(AnimTree& tree, f32 walk)
    {
        m_inputs[0].f32Value = walk;
        tree.update(kFrame, m_inputs);
        std::string line = std::to_string(tree.m_blendFramesResult);
        for (const AnimTreeResultLeaf& leaf : tree.getResult().m_anims)
        {
            const SubAnim* subAnim = leaf.m_subAnim->getSubAnim();
            line += subAnim->m_template->m_friendlyName == StringID("Idle") ? " Idle@" : " Walk@";
            line += std::to_string(SubAnimFrameInfo::frameOf(leaf.m_subAnim->getCurTime()));
            line += "x" + std::to_string(leaf.m_weight).substr(0, 4);
            for (const AnimMarkerEvent* event : leaf.m_events)
            {
                for (const char* name : {"start", "stop"})
                    if (event->m_Name == StringID(name))
                        line += std::string(" ") + name;
                EXPECT_EQ(event->m_animFriendly, subAnim->m_template->m_friendlyName);
            }
        }
        return line;
    }

    ObjectFactory m_nodeTemplates{"AnimTreeNode"};
    ObjectFactory m_nodeInstances{"AnimTreeNodeInstance"};
    SubAnimSet_Template m_tpl;
    SubAnimSet m_set;
    AnimInfo m_info;
    vector<Input> m_inputs;
};

} // namespace

TEST_F(AnimTreeDemoTest, LocomotionChoosesCrossFadesAndPosesTheCharacter)
{
    AnimTree_Template tpl;
    loadTemplate(kLocomotion, tpl);
    AnimTree tree;
    tree.createFromTemplate(&tpl);
    bind(tree, tpl, 0);
    ASSERT_TRUE(tree.validate());

    // Nothing plays before a node is asked for.
    tree.update(kFrame, m_inputs);
    EXPECT_TRUE(tree.getResult().m_anims.empty());
    tree.playNode(StringID("Locomotion"));
    std::vector<std::string> lines;
    // The first update shows Idle's first frame; nothing played before, so
    // nothing fades.
    lines.push_back(update(tree, 0.0f));
    // Zero time moves nothing.
    tree.update(0.0f, m_inputs);
    EXPECT_EQ(SubAnimFrameInfo::frameOf(tree.getResult().m_anims[0].m_subAnim->getCurTime()), 0);
    for (int i = 0; i < 30; ++i)
        lines.push_back(update(tree, 0.0f));
    // Idle at half a second: the body's key reaches 0.11 at frame 30.
    evaluate(tree.getResult());
    EXPECT_NEAR(bone(1).m_x, 10.f, 2e-4f);
    EXPECT_NEAR(bone(1).m_y, 5.21f, 2e-4f);
    EXPECT_NEAR(bone(2).m_y, 5.61f, 2e-4f);

    // Walk starts: the transition's 6 frames, then no change.
    lines.push_back(update(tree, 1.0f));
    lines.push_back(update(tree, 1.0f));
    for (int i = 0; i < 14; ++i)
        update(tree, 1.0f);
    // Walk at a quarter of a second: the arm raised by 1.2 rad.
    evaluate(tree.getResult());
    const f32 c = std::cos(1.2f), s = std::sin(1.2f);
    EXPECT_NEAR(bone(4).m_x, 10.05f, 2e-4f);
    EXPECT_NEAR(bone(5).m_x, 10.05f + 0.2f * c, 1e-3f);
    EXPECT_NEAR(bone(5).m_y, 5.15f + 0.2f * s, 1e-3f);

    EXPECT_EQ(lines[0], "4294967295 Idle@0x1.00");
    // Leaving frame 0 crosses Idle's "start" marker; the first update, at
    // frame 0, moved nothing and crossed nothing.
    EXPECT_EQ(lines[1], "4294967295 Idle@1x1.00 start");
    EXPECT_EQ(lines[30], "4294967295 Idle@30x1.00");
    EXPECT_EQ(lines[31], "6 Walk@0x1.00");
    // The wave has its own "start" marker on frame 0.
    EXPECT_EQ(lines[32], "4294967295 Walk@1x1.00 start");
    int markers = 0;
    for (const std::string& line : lines)
        markers += line.find("start") != std::string::npos;
    EXPECT_EQ(markers, 2);
    EXPECT_EQ(tree.getResult().m_animLooped, 1);
    EXPECT_EQ(tree.getResult().m_animFinished, 0);
}

TEST_F(AnimTreeDemoTest, ClonedTreePlaysLikeTheDirectOne)
{
    AnimTree_Template tpl;
    loadTemplate(kLocomotion, tpl);
    AnimTree direct;
    direct.createFromTemplate(&tpl);
    bind(direct, tpl, 0);

    AnimTree prototype;
    prototype.createFromTemplate(&tpl);
    BlendTreeInstanceImage<AnimTree> image;
    ASSERT_TRUE(image.write(prototype, m_nodeInstances));
    AnimTree* clone = image.instantiate();
    ASSERT_NE(clone, nullptr);
    bind(*clone, tpl, 1);
    EXPECT_TRUE(clone->validate());

    std::vector<std::string> traces[2];
    AnimTree* trees[2] = {&direct, clone};
    for (int t = 0; t < 2; ++t)
    {
        trees[t]->playNode(StringID("Locomotion"));
        for (int i = 0; i < 40; ++i)
            traces[t].push_back(update(*trees[t], i < 12 || i > 30 ? 0.0f : 1.0f));
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0][12], "6 Walk@0x1.00");
    // Back to Idle: no transition leads there, so the switch is at once.
    EXPECT_EQ(traces[0][31], "0 Idle@0x1.00");
    BlendTreeInstanceImage<AnimTree>::destroy(clone);
}

TEST_F(AnimTreeDemoTest, EveryKindCooksReadsBackAndDamagedCopiesFailCleanly)
{
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookBlendTree(kEveryKind, false, bytes, error)) << error;
    AnimTree_Template tpl;
    ASSERT_TRUE(QANTest::readsWhole(ArchiveMemory(bytes.data(), u32(bytes.size())), tpl,
                                    CSerializerObject::Flags_Template));
    ASSERT_TRUE(tpl.onTemplateLoaded(Path()));
    const auto* slow = DynamicCast<AnimTreeNodePlayAnimInterpolateCursor_Template>(tpl.m_namedNodes.find(StringID("Slow"))->second);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->m_animationName, StringID("Idle"));
    EXPECT_EQ(slow->m_proceduralCursor.m_input, StringID("aim"));
    EXPECT_EQ(slow->m_proceduralCursor.m_minInput, -1.0f);
    EXPECT_EQ(slow->m_interpolateTime, 0.5f);
    EXPECT_EQ(slow->m_startCursor, 0.25f);
    const auto* fast = DynamicCast<AnimTreeNodePlayAnimProceduralSmooth_Template>(tpl.m_namedNodes.find(StringID("Fast"))->second);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->m_k, 80.0f);
    EXPECT_EQ(fast->m_d, 6.0f);
    EXPECT_EQ(fast->m_usePatches, 0);
    const auto* a = DynamicCast<AnimTreeNodePlayAnim_Template>(tpl.m_namedNodes.find(StringID("A"))->second);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_proceduralPlayRate.m_input, StringID("speed"));
    EXPECT_EQ(a->m_useEvents, 0);
    const auto* speed = DynamicCast<BlendTreeNodeBlendBranches_Template<AnimTreeResult>>(tpl.m_namedNodes.find(StringID("Speed"))->second);
    ASSERT_NE(speed, nullptr);
    ASSERT_EQ(speed->m_blendLeafsData.size(), 2u);
    EXPECT_EQ(speed->m_blendLeafsData[1].m_blendParam, 2.0f);
    const auto* root = DynamicCast<BlendTreeNodeAddBranch_Template<AnimTreeResult>>(tpl.m_nodesList[0]);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->m_weights.size(), 2u);
    EXPECT_EQ(root->m_weights[0].m_weight, 0.5f);
    EXPECT_EQ(root->m_weights[0].m_proceduralWeight.m_flags, 4u);
    EXPECT_EQ(root->m_weights[1].m_weight, 1.0f);
    const auto* blend = DynamicCast<BlendTreeNodeChooseBranch_Template<AnimTreeResult>>(tpl.m_nodeTransitions[0].m_blendNode);
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->m_childData.size(), 1u);
    ASSERT_EQ(blend->m_childData[0].m_criteriaDesc.size(), 2u);
    EXPECT_EQ(blend->m_childData[0].m_criteriaDesc[0].m_or, 1);
    EXPECT_EQ(blend->m_childData[0].m_criteriaDesc[1].m_eval, StringID("!="));
    tpl.onTemplateDelete();

    // A tree built from it plays: every leaf is bound to the demo set.
    AnimTree_Template linked;
    ASSERT_TRUE(QANTest::readsWhole(ArchiveMemory(bytes.data(), u32(bytes.size())), linked,
                                    CSerializerObject::Flags_Template));
    ASSERT_TRUE(linked.onTemplateLoaded(Path()));
    AnimTree tree;
    tree.createFromTemplate(&linked);
    bind(tree, linked, 0);
    EXPECT_TRUE(tree.validate());

    LogSilencer quiet;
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
        bad[at] = 0x7F;
        bad[at + 1] = bad[at + 2] = bad[at + 3] = 0xFF;
        AnimTree_Template t;
        QANTest::readsWhole(ArchiveMemory(bad.data(), u32(bad.size())), t, CSerializerObject::Flags_Template);
    }
}

TEST_F(AnimTreeDemoTest, CookerRefusesFieldsAKindDoesNotTake)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"tree AnimTree_Template\nnode AnimTreeNodePlayAnim_Template a k=3\n", "line 2: bad field 'k=3'"},
        {"tree AnimTree_Template\nnode AnimTreeNodePlayAnim_Template a cursor=x:1:2\n",
         "line 2: bad field 'cursor=x:1:2'"},
        {"tree AnimTree_Template\nnode AnimTreeNodePlayAnim_Template a when=x<1\n",
         "line 2: a child field outside a parent"},
        {"tree AnimTree_Template\nnode BlendTreeNodeChooseBranch_Template c\n  node AnimTreeNodePlayAnim_Template a at=1\n",
         "line 3: a child field its parent does not take"},
        {"tree AnimTree_Template\nnode BlendTreeNodeChooseBranch_Template c\n  node AnimTreeNodePlayAnim_Template a when=x~1\n",
         "line 3: a child field its parent does not take"},
        {"tree AnimTree_Template\nnode BlendTreeNodeBranchTransition_Template t blendTime=fast\n",
         "line 2: bad field 'blendTime=fast'"},
        {"tree AnimTree_Template metronome=1\n", "line 1: bad field 'metronome=1'"},
    };
    for (const auto& c : cases)
    {
        std::vector<u8> out;
        std::string error;
        EXPECT_FALSE(QANTools::cookBlendTree(c.source, false, out, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST_F(AnimTreeDemoTest, ZeroTimeCollectsNoMarkersEvenWhenTheCursorJumps)
{
    AnimTreeNodePlayAnim_Template kind;
    kind.m_animationName = StringID("Idle");
    kind.m_proceduralCursor.m_input = StringID("walk");
    BlendTreeNode<AnimTreeResult>* made = kind.createNode();
    auto* node = static_cast<AnimTreeNodePlayAnim*>(made);
    node->createFromTemplate(&kind);
    AnimTreeInitData data;
    data.m_inputs = &m_inputs;
    node->init(&data, &kind);
    AnimTreeLoadResource load;
    load.m_subAnimSet = &m_set;
    node->onLoadResource(&load);
    node->onBecomeActive(m_inputs);
    AnimTreeResult result;
    // Placed from frame 0 to 54 it leaves the start marker (frame 0) behind;
    // frame 54 back to frame 6 of a loop passes the end ("stop", frame 59)
    // and the start again. Without time the same jump collects nothing.
    auto place = [&](f32 cursor, f32 dt) {
        m_inputs[0].f32Value = cursor;
        result.clear();
        node->updateResult(dt, m_inputs, &result);
        std::string names;
        for (const AnimMarkerEvent* event : result.m_anims[0].m_events)
            names += event->m_Name == StringID("stop") ? "stop " : event->m_Name == StringID("start") ? "start " : "? ";
        return std::to_string(SubAnimFrameInfo::frameOf(node->m_anim.getCurTime())) + " " + names;
    };
    EXPECT_EQ(place(0.9f, kFrame), "54 start ");
    EXPECT_EQ(place(0.1f, 0.0f), "6 ");
    EXPECT_EQ(place(0.9f, kFrame), "54 ");
    EXPECT_EQ(place(0.1f, kFrame), "6 stop start ");
    node->free();
    deleteCategory(made);
}
