// The 3D animation tree, its play and sequence nodes, the clip cursor and the
// 3D animation player: merging of results, transition ends, cursor wrapping,
// the blend descriptions built from a tree's result, the cross-fade between
// transitions, the clip-mode timer and the property events, over the demo
// 3D character's clip loaded through the resource manager.

#include "BlendTreeCook.h"

#include "core/archive/ArchiveMemory.h"
#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation3D/Animation3D.h"
#include "engine/animation3D/Animation3DPlayer.h"
#include "engine/animation3D/Animation3DPlayerNode.h"
#include "engine/animation3D/Animation3DSet.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/animation3D/Skeleton3DResource.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/Anim3DTree/Animation3DTreeNodes.h"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/events/Event.h"
#include "engine/actors/ActorTestSupport.h"
#include "tests/engine/animation/AnimDemoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Branch = QAN_EdgeAnimBlendBranch;

// Id, type tag and value are set together, so the input a tree looks up by name already carries a
// float in f32Value that matches its InputType_F32 tag.
Input floatInput(const char* name, f32 value)
{
    Input input;
    input.m_id = StringID(name);
    input.m_type = InputType_F32;
    input.f32Value = value;
    return input;
}

// ---------------------------------------------------------------- result and tree

TEST(Animation3DTreeResult, MergeScalesLeavesAndTakesStateOnlyWhenAsked)
{
    // Both values of copyState run the same merge. The leaf expectations are equal in the two
    // passes, and just the position, finished and looped values differ, which shows that copying
    // state is independent of merging leaves.
    for (const int copyState : {0, 1})
    {
        Animation3DTreeResult child;
        // The two child leaves keep their default weight. It has to be 1, because the merge below
        // scales it by 0.5 and the checks expect exactly 0.5.
        child.m_anims.resize(2);
        child.m_anims[0].m_timeOffset = 0.25f;
        child.m_anims[0].m_userProperties.resize(3);
        child.m_animPos = 0.6f;
        child.m_animFinished = 1;
        child.m_animLooped = 1;

        Animation3DTreeResult parent;
        parent.m_anims.resize(1);
        parent.m_anims[0].m_weight = 0.5f;
        parent.m_animPos = 0.1f;
        // The child's two leaves are appended behind the parent's one, giving three, and the
        // factor 0.5 is applied to the appended ones alone. The parent's first leaf already had
        // weight 0.5 and must not drop to 0.25.
        parent.updateBlend(&child, copyState, 0, 0.5f);

        ASSERT_EQ(parent.m_anims.size(), 3u) << copyState;
        EXPECT_EQ(parent.m_anims[0].m_weight, 0.5f) << "its own leaf is left alone";
        EXPECT_EQ(parent.m_anims[1].m_weight, 0.5f);
        EXPECT_EQ(parent.m_anims[1].m_timeOffset, 0.25f);
        EXPECT_EQ(parent.m_anims[1].m_userProperties.size(), 3u) << "properties copied with the leaf";
        // Scaling writes into the child itself, so after a merge the child no longer holds its
        // original weights. A caller that needs them again has to read them before the merge.
        EXPECT_EQ(child.m_anims[0].m_weight, 0.5f) << "the child's leaves are scaled in place";
        EXPECT_EQ(parent.m_animPos, copyState ? 0.6f : 0.1f);
        EXPECT_EQ(parent.m_animFinished, copyState ? 1 : 0);
        EXPECT_EQ(parent.m_animLooped, copyState ? 1 : 0);

        // A layer adds its leaves unchanged and leaves the state.
        Animation3DTreeResult layer;
        layer.m_anims.resize(1);
        layer.m_anims[0].m_weight = 0.75f;
        // The layer's finished flag is the opposite of what the parent holds at this point, so a
        // flag wrongly copied by addLayer would show in either pass.
        layer.m_animFinished = !copyState;
        parent.addLayer(&layer);
        ASSERT_EQ(parent.m_anims.size(), 4u);
        EXPECT_EQ(parent.m_anims[3].m_weight, 0.75f);
        EXPECT_EQ(parent.m_animFinished, copyState ? 1 : 0);

        parent.clear();
        EXPECT_TRUE(parent.m_anims.empty());
        EXPECT_TRUE(parent.m_playingNodes.empty());
        EXPECT_EQ(parent.m_animPos, 0.0f);
        EXPECT_EQ(parent.m_animFinished, 0);
        EXPECT_EQ(parent.m_animLooped, 0);
    }
}

// A transition's blend node whose clip is finished or not.
class FinishingNode : public BlendTreeNode<Animation3DTreeResult>
{
public:
    explicit FinishingNode(bbool finished) : m_finished(finished) {}
    // Ignores time and inputs. It adds one default leaf and writes the chosen finished flag
    // straight into the result, so the tree's decision to end a transition depends on that flag
    // and the forced end alone.
    void updateResult(f32, const vector<Input>&, BlendTreeResultBase* result) override
    {
        auto* out = static_cast<Animation3DTreeResult*>(result);
        out->m_anims.push_back(Animation3DTreeResultLeaf());
        out->m_animFinished = m_finished;
    }
    bbool m_finished;
};

TEST(Animation3DTree, ATransitionEndsWhenItsClipFinishesOrItsEndIsForced)
{
    // A transition ends when the clip is finished or the end is forced, and the force flag is
    // consumed on the way. The last row has no transition running: nothing ends, and the flag
    // stays 1 for a later transition to consume.
    const struct
    {
        bool transition;
        bbool finished, forced;
        bool ends;
        bbool flagAfter;
    } cases[] = {
        {true, 0, 0, false, 0}, {true, 1, 0, true, 0}, {true, 0, 1, true, 0},
        {true, 1, 1, true, 0},  {false, 0, 1, false, 1},
    };
    for (const auto& c : cases)
    {
        Animation3DTree tree;
        tree.m_forceEndTransition = c.forced;
        Animation3DTree::TransitionList transitions;
        transitions.resize(1);
        transitions[0].m_blendNode = new (MemoryId::mId_System) FinishingNode(c.finished);
        // updateTransitions changes this pointer itself and sets it to null when the transition
        // ends. In the row without a transition it is null from the start, which is why the check
        // below also accepts null there.
        Animation3DTree::Transition* current = c.transition ? &transitions[0] : nullptr;
        u32 frames = 0;
        Animation3DTreeResult result;
        const vector<Input> inputs;
        tree.updateTransitions(0.1f, inputs, current, nullptr, transitions, nullptr, frames, result);
        EXPECT_EQ(current == nullptr, c.ends || !c.transition) << c.finished << c.forced << c.transition;
        EXPECT_EQ(tree.m_forceEndTransition, c.flagAfter) << c.finished << c.forced << c.transition;
    }
}

// ---------------------------------------------------------------- cursor

// A set of one description timed 0..2 s, no clip loaded: the cursor's time
// arithmetic needs only the description.
struct TimedSet
{
    explicit TimedSet(bool loop, bool reversed)
    {
        Animation3DInfo_Template info;
        info.m_friendlyName = StringID("two");
        info.m_stop = 2.0f;
        info.m_loop = loop;
        info.m_reversed = reversed;
        tpl.m_Animation3DList.push_back(info);
        set.setTemplate(&tpl);
    }
    // Declared before the set and so destroyed after it. The set keeps reading this object rather
    // than a copy: the play rate changed later through timed.tpl takes effect on a cursor without
    // another setTemplate.
    Animation3DSet_Template tpl;
    Animation3DSet set;
};

TEST(Animation3DPlayerNode, CursorTimeWrapsOrStopsAtTheClipsEnds)
{
    // On the 2 s clip a looping 5.5 loses two full lengths and becomes 1.5, so t is 1.5 / 2 =
    // 0.75, while 4.0 lands on 0 and not on 2. Without looping the time is clamped to 0..2.
    // Reversed clips wrap alike but count the fraction from the far end: -0.5 becomes 1.5, and t
    // is 1 - 0.75 = 0.25.
    const struct
    {
        bool loop, reversed;
        f32 set, time, t;
    } cases[] = {
        {true, false, 5.5f, 1.5f, 0.75f},  {true, false, 4.0f, 0.0f, 0.0f},  {true, false, 1.25f, 1.25f, 0.625f},
        {false, false, 5.5f, 2.0f, 1.0f},  {true, true, -0.5f, 1.5f, 0.25f}, {false, true, -0.5f, 0.0f, 1.0f},
        {true, true, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        TimedSet timed(c.loop, c.reversed);
        Animation3DPlayerNode cursor(&timed.set);
        cursor.setAnimation3DIndex(0);
        EXPECT_EQ(cursor.m_time, c.reversed ? 2.0f : 0.0f) << "a selected clip starts at its start";
        cursor.setTime(c.set);
        EXPECT_FLOAT_EQ(cursor.m_time, c.time) << c.set << " loop " << c.loop << " reversed " << c.reversed;
        EXPECT_FLOAT_EQ(cursor.calculateT(), c.t) << c.set;
    }

    // Moving: by dt at the description's play rate, backwards when reversed;
    // procedurally, the fraction of the length.
    TimedSet timed(true, false);
    // At rate 2 a dt of 0.75 moves the time by 1.5. The next dt of 0.5 moves it by 1.0 to 2.5,
    // which wraps in the 2 s loop to 0.5.
    timed.tpl.m_Animation3DList[0].m_playRate = 2.0f;
    Animation3DPlayerNode cursor(&timed.set);
    cursor.setAnimation3DIndex(0);
    cursor.updateTime(0.75f);
    EXPECT_FLOAT_EQ(cursor.m_time, 1.5f);
    cursor.updateTime(0.5f);
    EXPECT_FLOAT_EQ(cursor.m_time, 0.5f);
    // In procedural mode the time is the cursor fraction times the length, 0.25 * 2 = 0.5, and dt
    // is ignored. Had the dt of 0.1 been applied at rate 2, the time would have become 0.7.
    cursor.m_procedural = true;
    cursor.m_proceduralCursor = 0.25f;
    cursor.updateTime(0.1f);
    EXPECT_FLOAT_EQ(cursor.m_time, 0.5f);

    // No clip: nothing moves, the fraction is 0 and the clip counts as done.
    Animation3DPlayerNode none(&timed.set);
    // The set holds one description, so index 5 selects nothing. The cursor must accept this and
    // later calls without reading past the list.
    none.setAnimation3DIndex(5);
    none.setTime(1.0f);
    none.updateTime(1.0f);
    EXPECT_EQ(none.m_time, 0.0f);
    EXPECT_EQ(none.calculateT(), 0.0f);
    EXPECT_TRUE(none.isAnimation3DFinished());
    EXPECT_EQ(none.getAnimation3DInfo(), nullptr);
}

// ---------------------------------------------------------------- clip timer

TEST(Animation3DPlayer, ClipTimerWrapsOnceAndKeepsThePreviousRootMatrix)
{
    // StopFrame 59 at 30 frames a second gives a length of 59 / 30, about 1.967 s, not 2 s. The
    // 2.0 s update below therefore passes the end and leaves about 0.033 s, which is frame 1.
    Animation3D clip;
    clip.m_Frequency = 30;
    clip.m_StopFrame = 59;
    Animation3DPlayer player;
    player.m_MagicBox.setTranslation(Vec3d(1.0f, 2.0f, 3.0f));
    player.setAnimation(&clip, 0.0f, nullptr);
    player.updateTimer(2.0f);
    EXPECT_EQ(player.m_Frame, 1);
    EXPECT_FLOAT_EQ(player.m_Timer, 2.0f - 59.0f / 30.0f);
    EXPECT_FLOAT_EQ(player.m_TimerSnapToFrame, 1.0f / 30.0f);
    // When the timer wraps, the root matrix from before the wrap is kept and marked valid. The
    // mark lasts for one update, so code that needs the motion across the loop point has to read
    // it before the next updateTimer.
    EXPECT_TRUE(player.m_MagicBoxPrevValid);
    EXPECT_EQ(player.m_MagicBoxPrev.T().m_y, 2.0f);
    // About 0.033 + 0.45 = 0.483 s, times 30 is 14.5. The frame is the whole part, 14, not the
    // nearest frame.
    player.updateTimer(0.45f);
    EXPECT_FALSE(player.m_MagicBoxPrevValid) << "cleared by the next update";
    EXPECT_EQ(player.m_Frame, 14);

    // Paused, the timer is pinned to the frame.
    player.m_Pause = true;
    player.updateTimer(10.0f);
    EXPECT_FLOAT_EQ(player.m_Timer, 14.0f / 30.0f);

    // The clip already playing changes nothing; another starts at its
    // fraction.
    player.m_Timer = 0.7f;
    // The clip is already playing, so the start fraction 0.5 is ignored and the timer keeps 0.7.
    // Callers can set the same clip repeatedly without restarting it.
    player.setAnimation(&clip, 0.5f, nullptr);
    EXPECT_EQ(player.m_Timer, 0.7f);
    Animation3D other;
    other.m_Frequency = 10;
    other.m_StopFrame = 40;
    // Two properties, the first without keys and the second with one key of value 7. Setting the
    // clip fills one current key per property: the keyless one gets a default key with value 0, so
    // the list still lines up with the clip's property indices.
    other.m_ListUserProperty.resize(2);
    other.m_ListUserProperty[1].m_keys.resize(1);
    other.m_ListUserProperty[1].m_keys[0].m_int = 7;
    const Vec3d at(4.0f, 5.0f, 6.0f);
    // The new clip lasts 40 / 10 = 4 s, so the fraction 0.5 starts the timer at 2 s. The optional
    // position is copied into m_PositionInit; earlier calls pass null for it.
    player.setAnimation(&other, 0.5f, &at);
    EXPECT_FLOAT_EQ(player.m_Timer, 2.0f);
    EXPECT_EQ(player.m_PositionInit, at);
    ASSERT_EQ(player.m_ListPropertyKey.size(), 2u);
    EXPECT_EQ(player.m_ListPropertyKey[0].m_int, 0);
    EXPECT_EQ(player.m_ListPropertyKey[1].m_int, 7);

    // No skeleton: nothing to update.
    vector<Animation3DPlayer::Matrix44> unused;
    EXPECT_FALSE(player.updateEdge(0.1f, unused));
}

TEST(Animation3DPlayer, StoredBlendDescriptionsMergeWithRebasedReferences)
{
    Animation3DPlayer player;
    // Makes a leaf that differs from the others just by its evaluation time, so the checks can
    // tell by that time where each leaf ended up after a merge.
    const auto leaf = [](f32 t) {
        QAN_EdgeAnimBlendLeaf l;
        l.evalTime = t;
        return l;
    };
    // One leaf now, one stored.
    player.m_BlendLeaves.push_back(leaf(0.1f));
    player.m_storeBlendLeaves.push_back(leaf(0.9f));
    player.m_blendFactor = 0.4f;
    // With one leaf on each side there are no branches to move. One new branch joins the two: the
    // high bit 0x8000 marks a leaf reference and the low bits its index, so 0x8000 is the current
    // leaf and 0x8001 the stored one, now second in the list.
    player.mergeStoredEdgeTree();
    ASSERT_EQ(player.m_BlendLeaves.size(), 2u);
    EXPECT_EQ(player.m_BlendLeaves[1].evalTime, 0.9f);
    ASSERT_EQ(player.m_BlendBranches.size(), 1u);
    EXPECT_EQ(player.m_BlendBranches[0].left, 0x8000);
    EXPECT_EQ(player.m_BlendBranches[0].right, 0x8001);
    EXPECT_EQ(player.m_BlendBranches[0].alpha, 0.4f);

    // Two leaves and a branch now, three leaves and two branches stored.
    player.buildEdgeTreeClean();
    player.m_BlendLeaves.push_back(leaf(0.1f));
    player.m_BlendLeaves.push_back(leaf(0.2f));
    Branch now;
    now.left = 0x8000;
    now.right = 0x8001;
    player.m_BlendBranches.push_back(now);
    // Drops the stored leaves and branches and sets the blend factor to -1, the value that stands
    // for no fade in progress. The factor must be set again before the next merge.
    player.storeEdgeClean();
    EXPECT_EQ(player.m_blendFactor, -1.0f);
    for (f32 t : {0.7f, 0.8f, 0.9f})
        player.m_storeBlendLeaves.push_back(leaf(t));
    Branch stored = now;
    player.m_storeBlendBranches.push_back(stored);
    // References inside the stored description count from its own lists. 0x4000 is a branch
    // reference, here to the stored branch 0, and 0x8002 is the stored leaf 2, so this branch is
    // the root of the stored tree.
    stored.left = 0x4000;
    stored.right = 0x8002;
    player.m_storeBlendBranches.push_back(stored);
    player.m_blendFactor = 0.25f;
    // Stored leaf references grow by the 2 current leaves and stored branch references by the 1
    // current branch. Thus {0x8000, 0x8001} becomes {0x8002, 0x8003} and {0x4000, 0x8002} becomes
    // {0x4001, 0x8004}. A last branch joins the current root 0x4000 to the moved stored root
    // 0x4002, with the blend factor as alpha.
    player.mergeStoredEdgeTree();
    ASSERT_EQ(player.m_BlendLeaves.size(), 5u);
    ASSERT_EQ(player.m_BlendBranches.size(), 4u);
    const u16 expected[][2] = {{0x8000, 0x8001}, {0x8002, 0x8003}, {0x4001, 0x8004}, {0x4000, 0x4002}};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(player.m_BlendBranches[i].left, expected[i][0]) << i;
        EXPECT_EQ(player.m_BlendBranches[i].right, expected[i][1]) << i;
    }
    EXPECT_EQ(player.m_BlendBranches[3].alpha, 0.25f);

    // Nothing stored: nothing merged.
    player.storeEdgeClean();
    player.mergeStoredEdgeTree();
    EXPECT_EQ(player.m_BlendBranches.size(), 4u);
}

TEST(Animation3DPlayer, SharedRecordIsMadeOnceAndReleased)
{
    // The record is shared by all players in the process, so an earlier test may have left one.
    // Destroying it first gives a known start, and also shows that destroying is allowed whether
    // or not a record exists.
    Animation3DPlayer::edgeDestroy();
    EXPECT_EQ(Animation3DPlayer::getEdge(), nullptr);
    ASSERT_TRUE(Animation3DPlayer::edgeInit());
    const Animation3DPlayer::EDG* first = Animation3DPlayer::getEdge();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mp_EdgeAnimPpuContext, nullptr);
    EXPECT_EQ(first->mp_ExternalSpuStorage, nullptr);
    EXPECT_EQ(first->mp_ScratchBufferPC, nullptr);
    // A second init succeeds but keeps the existing record, so pointers taken earlier stay good.
    // There is no count of inits: the single destroy below removes the record although init was
    // called twice.
    EXPECT_TRUE(Animation3DPlayer::edgeInit());
    EXPECT_EQ(Animation3DPlayer::getEdge(), first);
    Animation3DPlayer::edgeDestroy();
    EXPECT_EQ(Animation3DPlayer::getEdge(), nullptr);
    Animation3DPlayer::edgeDestroy();
}

// ---------------------------------------------------------------- on the demo character

class Clip3DListener : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        // The cast holds because this listener is registered for the AnimMarkerEvent class alone.
        // An event of another name is recorded as "? " instead of being dropped, so it would still
        // be noticed.
        m_seen += static_cast<AnimMarkerEvent*>(event)->m_Name == StringID("clap") ? "clap " : "? ";
    }
    String8 getListenerName() const override { return "3d probe"; }
    std::string m_seen;
};

// The actor world of the actor tests, inside another fixture.
struct ActorWorld : QANTest::ActorFixture
{
    // A test fixture is abstract until it has a body, and this one is used as a plain member, so
    // it gets an empty one. The using declarations make the set-up and tear-down steps callable
    // from the fixture that holds it.
    void TestBody() override {}
    using QANTest::ActorFixture::SetUp;
    using QANTest::ActorFixture::TearDown;
};

// The demo clip (1 s at 30 frames a second) loaded under the names "sway"
// (once), "swayLoop" (looping) and "swayBack" (reversed), and the demo
// skeleton; a tree template whose nodes come from the 3D node factory.
class Animation3DDemo : public QANTest::AnimDemoFixture
{
protected:
    void SetUp() override
    {
        QANTest::AnimDemoFixture::SetUp();
        registerAnimation3DTreeNodeTemplates(m_templates);
        // One file is listed three times with different flags. The order matters, since the tests
        // pick descriptions by index: 0 plays once, 1 loops and 2 is reversed.
        const struct
        {
            const char* name;
            bool loop, reversed;
        } clips[] = {{"sway", false, false}, {"swayLoop", true, false}, {"swayBack", false, true}};
        for (const auto& c : clips)
        {
            Animation3DInfo_Template info;
            info.m_path = Path("world/demo/character3d.a3d");
            info.m_friendlyName = StringID(c.name);
            info.m_loop = c.loop;
            info.m_reversed = c.reversed;
            m_setTemplate.m_Animation3DList.push_back(info);
        }
        // Requests the three clips, so it has to come before loadResources for that pass to load
        // them together with the skeleton. resolve comes after the frames have run, because it
        // takes the clips' timing from the loaded resources.
        m_setTemplate.postSerialize(&m_container);
        m_skeleton = add(ResourceType_Skeleton3D, "character3d.s3d");
        m_container.loadResources();
        frames();
        m_set.setTemplate(&m_setTemplate);
        ASSERT_TRUE(m_set.resolve());
        m_load.m_animation3DSet = &m_set;
        m_tpl = std::make_unique<Animation3DTree_Template>();
        m_tpl->m_factory = &m_templates;
    }
    void TearDown() override
    {
        // The instance goes first, because it was made from the template and refers to it. The
        // template then releases what it holds, and the base fixture ends last since it owns the
        // resource manager.
        m_tree.reset();
        m_tpl->onTemplateDelete();
        QANTest::AnimDemoFixture::TearDown();
    }
    // Usable once the resource has been loaded. The cast relies on m_skeleton having been added
    // with the Skeleton3D resource type, as SetUp does.
    Skeleton3D* skeleton() { return static_cast<Skeleton3DResource*>(m_skeleton.getResource())->m_skeleton3D; }

    template <typename N>
    static N* node(const char* name)
    {
        // Allocated from the serialization memory like nodes of a loaded template. The caller
        // hands the node to a template's node list or to a parent's children and doesn't delete
        // it; release goes through the template's onTemplateDelete.
        auto* n = new (MemoryId::mId_Serialization) N();
        n->m_nameId = StringID(name);
        return n;
    }
    static Animation3DTreeNodePlayAnim_Template* play(const char* name, const char* clip)
    {
        auto* n = node<Animation3DTreeNodePlayAnim_Template>(name);
        // With a null clip the animation name stays unset. That differs from a name that isn't in
        // the set: the unset one fails validation, the unknown one passes it.
        if (clip)
            n->m_animationName = StringID(clip);
        return n;
    }
    Animation3DTree& build()
    {
        // The steps depend on each other: the template is finished, the instance is created from
        // it, init gives it the inputs, and onLoadResource binds the clip set that resolves clip
        // names to indices. Nodes and inputs must be in place before this call. The returned tree
        // belongs to m_tree and is replaced by the next build.
        EXPECT_TRUE(m_tpl->onTemplateLoaded(Path()));
        m_tree = std::make_unique<Animation3DTree>();
        m_tree->createFromTemplate(m_tpl.get());
        Animation3DTreeInitData data;
        data.m_inputs = &m_inputs;
        m_tree->init(&data, m_tpl.get());
        m_tree->onLoadResource(&m_load);
        return *m_tree;
    }
    Animation3DTreeResultLeaf leafOf(int clip, f32 weight, f32 time = 0.0f)
    {
        Animation3DTreeResultLeaf leaf;
        // A negative index gives a leaf without a clip, the kind a play node produces when its
        // clip isn't found.
        leaf.m_animation3DInfo = clip < 0 ? nullptr : m_set.getAnimation3DInfo(clip);
        leaf.m_weight = weight;
        leaf.m_timeOffset = time;
        return leaf;
    }

    ObjectFactory m_templates{"Animation3DTreeTestTemplates"};
    Animation3DSet_Template m_setTemplate;
    Animation3DSet m_set;
    Animation3DTreeLoadResource m_load;
    ResourceID m_skeleton;
    std::unique_ptr<Animation3DTree_Template> m_tpl;
    std::unique_ptr<Animation3DTree> m_tree;
    vector<Input> m_inputs;
};

TEST_F(Animation3DDemo, CursorFinishesOnTheNearestFrameAndSamplesProperties)
{
    Animation3DPlayerNode cursor(&m_set);
    cursor.setAnimation3DIndex(0);
    EXPECT_EQ(m_set.getAnimation3DInfo(0)->m_template->m_stop, 1.0f);
    // The end is reached when the time rounds to the last frame, 30. 0.98 s is frame 29.4, which
    // rounds to 29, so the clip is still playing; 0.985 s is frame 29.55, which rounds to 30, so
    // it is finished.
    const struct
    {
        f32 time;
        bool finished;
    } forwards[] = {{0.0f, false}, {0.98f, false}, {0.985f, true}, {1.0f, true}};
    for (const auto& c : forwards)
    {
        cursor.m_time = c.time;
        EXPECT_EQ(cursor.isAnimation3DFinished(), c.finished) << c.time;
    }
    Animation3DPlayerNode back(&m_set);
    back.setAnimation3DIndex(2);
    EXPECT_TRUE(back.m_reversed);
    EXPECT_EQ(back.m_time, 1.0f);
    // A reversed clip finishes at frame 0 by the same rounding: 0.02 s is frame 0.6 and rounds to
    // 1, and 0.015 s is frame 0.45 and rounds to 0.
    back.m_time = 0.02f;
    EXPECT_FALSE(back.isAnimation3DFinished());
    back.m_time = 0.015f;
    EXPECT_TRUE(back.isAnimation3DFinished());

    // Properties at frame 15 (0.5 s): clap on, beat 1, lean 0.5; the
    // previous sampling kept.
    vector<Animation3D::UserPropertyKey> work;
    // This first sampling, at frame 3 with clap off, becomes the previous one when the second is
    // taken at frame 15 with clap on. Keeping both lets a change from off to on be told from a
    // value that was already on.
    cursor.m_time = 0.1f;
    cursor.updateProperties(work);
    ASSERT_EQ(cursor.m_userProperties.size(), 3u);
    EXPECT_EQ(cursor.m_userProperties[0].m_bool, 0);
    cursor.m_time = 0.5f;
    cursor.updateProperties(work);
    EXPECT_EQ(cursor.m_userProperties[0].m_bool, 1);
    EXPECT_EQ(cursor.m_userProperties[1].m_int, 1);
    EXPECT_FLOAT_EQ(cursor.m_userProperties[2].m_float, 0.5f);
    ASSERT_EQ(cursor.m_previousUserProperties.size(), 3u);
    EXPECT_EQ(cursor.m_previousUserProperties[0].m_bool, 0);
}

TEST_F(Animation3DDemo, PlayNodeCursorInputsWrapOrClamp)
{
    // A looping clip wraps the cursor into 0..1, so 1.25 becomes 0.25, -0.25 becomes 0.75 and 2.0
    // becomes 0. A clip played once clamps it, so 1.25 becomes 1 and -0.5 becomes 0.
    const struct
    {
        const char* clip;
        f32 input;
        f32 cursor;
    } cases[] = {
        {"swayLoop", 1.25f, 0.25f}, {"sway", 1.25f, 1.0f}, {"swayLoop", -0.25f, 0.75f},
        {"swayLoop", 2.0f, 0.0f},   {"sway", -0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Animation3DTreeNodePlayAnim_Template* tpl = play("P", c.clip);
        // Input and output ranges are both -10 to 10, so the mapping leaves the input unchanged.
        // Values outside 0..1 then reach the node's own wrap or clamp, which is what the table
        // checks.
        tpl->m_proceduralCursor.m_input = StringID("cursor");
        tpl->m_proceduralCursor.m_minInput = -10.0f;
        tpl->m_proceduralCursor.m_maxInput = 10.0f;
        tpl->m_proceduralCursor.m_minVal = -10.0f;
        tpl->m_proceduralCursor.m_maxVal = 10.0f;
        m_tpl->m_nodesList.push_back(tpl);
        // Replaced rather than appended to, so each case has exactly one "cursor" input, and done
        // before build because init receives the list.
        m_inputs = vector<Input>();
        m_inputs.push_back(floatInput("cursor", c.input));
        Animation3DTree& tree = build();
        auto* node = static_cast<Animation3DTreeNodePlayAnim*>(tree.getNode(StringID("P")));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->m_animNode.m_procedural);
        Animation3DTreeResult result;
        node->updateResult(0.1f, m_inputs, &result);
        EXPECT_FLOAT_EQ(node->m_animNode.m_proceduralCursor, c.cursor) << c.clip << " " << c.input;
        ASSERT_EQ(result.m_anims.size(), 1u);
        EXPECT_FLOAT_EQ(result.m_anims[0].m_timeOffset, c.cursor) << "the cursor places the time (1 s clip)";
        // The node list belongs to the template, so each case needs a fresh one; otherwise a
        // second node named "P" would join the first. The tree is dropped before the template it
        // came from.
        m_tree.reset();
        m_tpl->onTemplateDelete();
        m_tpl = std::make_unique<Animation3DTree_Template>();
        m_tpl->m_factory = &m_templates;
    }

    // "frameStartOffset" places the cursor at activation, then time moves it.
    Animation3DTreeNodePlayAnim_Template* tpl = play("P", "swayLoop");
    tpl->m_proceduralCursor.m_input = StringID("frameStartOffset");
    m_tpl->m_nodesList.push_back(tpl);
    m_inputs = vector<Input>();
    m_inputs.push_back(floatInput("frameStartOffset", 0.5f));
    auto* node = static_cast<Animation3DTreeNodePlayAnim*>(build().getNode(StringID("P")));
    ASSERT_NE(node, nullptr);
    // The input is read here, at activation, and gives a cursor of 0.5. The change to 0.9
    // afterwards has no effect: the update adds 0.125 s over the 1 s length and reaches 0.625.
    node->onBecomeActive(m_inputs);
    EXPECT_FLOAT_EQ(node->m_animNode.m_proceduralCursor, 0.5f);
    m_inputs[0].f32Value = 0.9f;
    Animation3DTreeResult result;
    node->updateResult(0.125f, m_inputs, &result);
    EXPECT_FLOAT_EQ(node->m_animNode.m_proceduralCursor, 0.625f) << "dt over the clip's length, not the input";
    EXPECT_FLOAT_EQ(node->m_animNode.m_time, 0.625f);
    // The looped flag is set although the cursor just moved from 0.5 to 0.625 and never passed the
    // end. It tells that the clip is a looping one, not that a wrap happened in this update.
    EXPECT_EQ(result.m_animLooped, 1);
    EXPECT_EQ(result.m_animFinished, 0);
}

TEST_F(Animation3DDemo, PlayNodesBindByNameAndReportTheirClip)
{
    m_tpl->m_nodesList.push_back(play("Known", "sway"));
    m_tpl->m_nodesList.push_back(play("Unknown", "nosuchclip"));
    m_tpl->m_nodesList.push_back(play("Nameless", nullptr));
    Animation3DTree& tree = build();
    const auto nodeOf = [&](const char* name) {
        return static_cast<Animation3DTreeNodePlayAnim*>(tree.getNode(StringID(name)));
    };
    // Validation asks for a valid clip name and a bound set, not for a match. A name that isn't
    // found passes and shows up as index -1, so code after validation still has to handle a
    // missing clip.
    EXPECT_TRUE(nodeOf("Known")->validate());
    EXPECT_TRUE(nodeOf("Unknown")->validate()) << "a valid name with a bound set";
    EXPECT_FALSE(nodeOf("Nameless")->validate());
    EXPECT_EQ(nodeOf("Unknown")->m_animNode.m_animation3DIndex, -1);

    // The unknown clip: a clipless leaf, finished.
    Animation3DTreeResult result;
    // A missing clip reports itself as finished at once. Whatever waits for the end of the clip,
    // such as a running transition, can therefore move on.
    nodeOf("Unknown")->updateResult(0.1f, m_inputs, &result);
    ASSERT_EQ(result.m_anims.size(), 1u);
    EXPECT_EQ(result.m_anims[0].m_animation3DInfo, nullptr);
    EXPECT_TRUE(result.m_anims[0].m_userProperties.empty());
    EXPECT_EQ(result.m_animFinished, 1);

    // The known one plays on by dt and finishes at its end.
    Animation3DTreeNodePlayAnim* known = nodeOf("Known");
    known->onBecomeActive(m_inputs);
    // The times add up to 0.25, 0.75 and 1.0 s on the 1 s clip, so just the third update reports
    // the end. The result is cleared before each update because the node appends its leaf.
    const f32 steps[] = {0.25f, 0.5f, 0.25f};
    const bbool finished[] = {0, 0, 1};
    for (u32 i = 0; i < 3; ++i)
    {
        result.clear();
        known->updateResult(steps[i], m_inputs, &result);
        ASSERT_EQ(result.m_anims.size(), 1u);
        EXPECT_EQ(result.m_anims[0].m_animation3DInfo, m_set.getAnimation3DInfo(0));
        EXPECT_EQ(result.m_anims[0].m_weight, 1.0f);
        EXPECT_EQ(result.m_anims[0].m_userProperties.size(), 3u);
        // The current properties are held in the leaf, but the previous ones are a pointer into
        // the node's cursor. A leaf must not be used after its node is gone, and the next update
        // of the node changes what it points at.
        EXPECT_EQ(result.m_anims[0].m_previousUserProperties, &known->m_animNode.m_previousUserProperties);
        EXPECT_EQ(result.m_animFinished, finished[i]) << i;
    }
    EXPECT_EQ(result.m_anims[0].m_timeOffset, 1.0f);
}

TEST_F(Animation3DDemo, SequencePlaysItsChildrenForItsLoopCount)
{
    // Children A and B play the 1 s clip in two half-second updates each.
    const auto trace = [](const Animation3DTreeResult& r) {
        // Turns one result into a short word: the letter of the playing child, and a star if the
        // sequence is finished. Nodes other than A and B in the playing list are skipped.
        std::string s;
        for (const auto* n : r.m_playingNodes)
            if (n->getId() == StringID("A") || n->getId() == StringID("B"))
                s += n->getId() == StringID("A") ? "A" : "B";
        return r.m_animFinished ? s + "*" : s;
    };
    // The loop count is the number of repeats after the first pass: 0 plays A and B once, 1 plays
    // them twice, and -1 never ends. The star comes at B's second half second of the last pass,
    // not of earlier ones, and a finished sequence stays on B and keeps reporting the end.
    const struct
    {
        s32 loopCount;
        std::vector<std::string> steps;
    } cases[] = {
        {0, {"A", "A", "B", "B*", "B*"}},
        {1, {"A", "A", "B", "B", "A", "A", "B", "B*"}},
        {-1, {"A", "A", "B", "B", "A", "A", "B", "B", "A"}},
    };
    for (const auto& c : cases)
    {
        auto* seq = node<Animation3DTreeNodeSequence_Template>("Seq");
        seq->m_loopCount = c.loopCount;
        seq->m_leafs.push_back(play("A", "sway"));
        seq->m_leafs.push_back(play("B", "sway"));
        m_tpl->m_nodesList.push_back(seq);
        auto* sequence = static_cast<Animation3DTreeNodeSequence*>(build().getNode(StringID("Seq")));
        ASSERT_NE(sequence, nullptr);
        sequence->onBecomeActive(m_inputs);
        std::vector<std::string> seen;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            Animation3DTreeResult result;
            sequence->updateResult(0.5f, m_inputs, &result);
            seen.push_back(trace(result));
        }
        EXPECT_EQ(seen, c.steps) << c.loopCount;
        m_tree.reset();
        m_tpl->onTemplateDelete();
        m_tpl = std::make_unique<Animation3DTree_Template>();
        m_tpl->m_factory = &m_templates;
    }

    // A drawn count between 2 and 4 (bounds given either way round) under
    // pinned draws.
    auto* seq = node<Animation3DTreeNodeSequence_Template>("Seq");
    seq->m_randomizeLoopCount = 1;
    seq->m_randomLoopCountMin = 2;
    seq->m_randomLoopCountMax = 4;
    seq->m_leafs.push_back(play("A", "sway"));
    m_tpl->m_nodesList.push_back(seq);
    auto* sequence = static_cast<Animation3DTreeNodeSequence*>(build().getNode(StringID("Seq")));
    // The generator is reset before both series, so six activations must give the same six numbers
    // as six direct draws from 2 to 4. This also requires each activation to take exactly one
    // draw; an extra one would shift the rest of the series.
    rand15Reset();
    std::vector<s32> drawn;
    for (int i = 0; i < 6; ++i)
    {
        sequence->onBecomeActive(m_inputs);
        drawn.push_back(sequence->m_loopCount);
    }
    rand15Reset();
    std::vector<s32> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back(s32(rand15Range(2, 4)));
    EXPECT_EQ(drawn, expected);
    for (s32 n : drawn)
        EXPECT_TRUE(n >= 2 && n <= 4) << n;
    // The instance reads the bounds from its template at each activation, so changing them here
    // works without rebuilding the tree. After the reset, the swapped pair must give the first
    // number of the earlier series.
    seq->m_randomLoopCountMin = 4;
    seq->m_randomLoopCountMax = 2;
    rand15Reset();
    sequence->onBecomeActive(m_inputs);
    EXPECT_EQ(sequence->m_loopCount, expected[0]) << "swapped bounds draw in the same range";
}

TEST_F(Animation3DDemo, ResultsBecomeNormalisedLeftLeaningBlends)
{
    Animation3DPlayer player;
    const auto build3 = [&](std::initializer_list<Animation3DTreeResultLeaf> leaves) {
        Animation3DTreeResult result;
        for (const Animation3DTreeResultLeaf& leaf : leaves)
            result.m_anims.push_back(leaf);
        player.buildEdgeTree(&result);
    };
    // Each branch adds one leaf on the right, and alpha is that leaf's share of the weight
    // gathered so far: 0.25 / (0.5 + 0.25) = 1/3, then 0.25 / 1 = 0.25. Multiplied out, the leaves
    // get 0.75 * 2/3 = 0.5, 0.75 * 1/3 = 0.25 and 0.25, their original weights.
    build3({leafOf(0, 0.5f, 0.1f), leafOf(1, 0.25f, 0.2f), leafOf(2, 0.25f, 0.3f)});
    ASSERT_EQ(player.m_BlendLeaves.size(), 3u);
    ASSERT_EQ(player.m_BlendBranches.size(), 2u);
    EXPECT_EQ(player.m_BlendBranches[0].left, 0x8000);
    EXPECT_EQ(player.m_BlendBranches[0].right, 0x8001);
    EXPECT_FLOAT_EQ(player.m_BlendBranches[0].alpha, 1.0f / 3.0f);
    EXPECT_EQ(player.m_BlendBranches[1].left, 0x4000);
    EXPECT_EQ(player.m_BlendBranches[1].right, 0x8002);
    EXPECT_FLOAT_EQ(player.m_BlendBranches[1].alpha, 0.25f);
    EXPECT_EQ(player.m_BlendLeaves[2].evalTime, 0.3f);
    const Animation3D* clip = m_set.getAnimation3DInfo(0)->m_template->getAnimation3D();
    // The description points into the clip's data instead of copying it, so the clip has to stay
    // loaded while the description is used. The header size comes from the big-endian 16-bit value
    // at byte 12 of that data.
    EXPECT_EQ(player.m_BlendLeaves[0].animationHeaderEa, clip->m_edgeAnimation.data()) << "the blob's own address";
    EXPECT_EQ(player.m_BlendLeaves[0].animationHeaderSize, clip->m_edgeAnimation.readU16BE(12));

    // The weights sum to 2, not 1. Dividing by the running sum gives 1 / (1 + 1) = 0.5, so callers
    // don't have to normalise weights themselves.
    build3({leafOf(0, 1.0f), leafOf(1, 1.0f)});
    ASSERT_EQ(player.m_BlendBranches.size(), 1u);
    EXPECT_FLOAT_EQ(player.m_BlendBranches[0].alpha, 0.5f);

    // Abandoned: a weight of 0, or a clipless leaf among two or more; a lone
    // clipless leaf gives nothing either, but a leaf at its end is noted.
    const struct
    {
        // The fourth row keeps its leaf although its weight is 0. A lone leaf needs no branch, so
        // its weight is never divided or checked, while the same weight beside a second leaf in
        // the first row drops both.
        std::vector<Animation3DTreeResultLeaf> leaves;
        size_t leafCount;
    } cases[] = {
        {{leafOf(0, 0.0f), leafOf(1, 1.0f)}, 0},
        {{leafOf(0, 1.0f), leafOf(-1, 1.0f)}, 0},
        {{leafOf(-1, 1.0f)}, 0},
        {{leafOf(0, 0.0f)}, 1},
        {{}, 0},
    };
    for (const auto& c : cases)
    {
        Animation3DTreeResult result;
        for (const Animation3DTreeResultLeaf& leaf : c.leaves)
            result.m_anims.push_back(leaf);
        player.buildEdgeTree(&result);
        EXPECT_EQ(player.m_BlendLeaves.size(), c.leafCount) << c.leaves.size();
        // When the leaves are abandoned the branches have to go too, as they would refer to leaves
        // that no longer exist. The player is reused across rows, so this also shows that nothing
        // from an earlier row survives.
        if (c.leafCount == 0)
        {
            EXPECT_TRUE(player.m_BlendBranches.empty());
        }
    }
    Animation3DTreeResult ending;
    ending.m_anims.push_back(leafOf(-1, 1.0f));
    // A leaf marked as having reached its end makes the previous root matrix valid even though it
    // has no clip and yields no description. The flag is cleared first so that the check sees it
    // being set.
    ending.m_anims[0].m_reachEnd = 1;
    player.m_MagicBoxPrevValid = false;
    player.buildEdgeTree(&ending);
    EXPECT_TRUE(player.m_MagicBoxPrevValid);
}

TEST_F(Animation3DDemo, TreeTransitionsCrossFadeAndPassTheFadesTime)
{
    // A plays once, B loops; A to B blends over 30 frames (half a second).
    m_tpl->m_nodesList.push_back(play("A", "sway"));
    m_tpl->m_nodesList.push_back(play("B", "swayLoop"));
    BlendTreeTransition_Template<Animation3DTreeResult>& t = m_tpl->m_nodeTransitions.emplace_back();
    t.m_fromList.push_back(StringID("A"));
    t.m_toList.push_back(StringID("B"));
    // Blend frames are counted at 60 a second, whatever the clip's own 30: 30 frames last 0.5 s,
    // and the player's blend speed becomes 60 / 30 = 2 per second.
    t.m_numBlendFrames = 30;
    Animation3DTree& tree = build();

    Animation3DPlayer player;
    player.setSkeleton(skeleton());
    // The player holds plain pointers to the tree and the input list, and both stay owned by the
    // fixture. They are set before setAction, which needs the tree to look the action up.
    player.m_animation3DTree = &tree;
    player.m_inputList = &m_inputs;
    EXPECT_FALSE(player.readyToPlay()) << "neither an action nor a clip";
    player.setAction(StringID("A"));
    EXPECT_EQ(player.m_action, StringID("A"));
    EXPECT_TRUE(player.readyToPlay());
    vector<Animation3DPlayer::Matrix44> unused;
    // The first action has nothing to fade from, so there is one leaf and no branch, and the clip
    // simply advances by dt.
    ASSERT_TRUE(player.updateEdge(0.25f, unused));
    ASSERT_EQ(player.m_BlendLeaves.size(), 1u);
    EXPECT_EQ(player.m_BlendLeaves[0].evalTime, 0.25f);
    // Locals are the bind pose; the root matrix is bone 0's.
    const Skeleton3D* bones = skeleton();
    for (u32 i = 0; i < bones->m_ListBones.size(); ++i)
        EXPECT_EQ(player.m_ListMatrix[i].T().m_y, bones->m_ListBones[i].m_Matrix.T().m_y) << i;
    EXPECT_EQ(player.m_MagicBox.T().m_y, bones->m_ListBones[0].m_Matrix.T().m_y);

    player.setAction(StringID("B"));
    // The player stores A's last description and builds B's, then joins them with B on the left
    // and A on the right. The factor is the share of the right side and starts at 1 without being
    // reduced in this update, so the first pose of the fade is still entirely A.
    ASSERT_TRUE(player.updateEdge(0.125f, unused));
    EXPECT_EQ(tree.m_blendFramesResult, 30u);
    EXPECT_EQ(player.m_blendFactor, 1.0f);
    EXPECT_EQ(player.m_blendSpeed, 2.0f);
    ASSERT_EQ(player.m_BlendLeaves.size(), 2u) << "B, then the stored A";
    EXPECT_EQ(player.m_BlendLeaves[0].evalTime, 0.125f);
    EXPECT_EQ(player.m_BlendLeaves[1].evalTime, 0.25f) << "the outgoing clip is frozen";
    ASSERT_EQ(player.m_BlendBranches.size(), 1u);
    EXPECT_EQ(player.m_BlendBranches[0].left, 0x8000);
    EXPECT_EQ(player.m_BlendBranches[0].right, 0x8001);
    EXPECT_EQ(player.m_BlendBranches[0].alpha, 1.0f);

    // The factor falls by dt times speed, 1 - 0.25 * 2 = 0.5. B's clip runs on during the fade,
    // from 0.125 to 0.375 s.
    ASSERT_TRUE(player.updateEdge(0.25f, unused));
    EXPECT_EQ(player.m_blendFactor, 0.5f);
    EXPECT_EQ(player.m_BlendBranches.back().alpha, 0.5f);
    EXPECT_EQ(player.m_BlendLeaves[0].evalTime, 0.375f);

    // Spent: the fade's length goes to the next tree update, the tree is told
    // to end its transition, and only B is left.
    ASSERT_TRUE(player.updateEdge(0.375f, unused));
    // 0.5 - 0.375 * 2 is below 0, so the fade ends and the factor returns to -1. The offset of 0.5
    // s is noted now but not yet added to B, which stands at 0.375 + 0.375 = 0.75 s.
    EXPECT_EQ(player.m_blendFactor, -1.0f);
    EXPECT_EQ(player.m_blendOffset, 0.5f);
    EXPECT_EQ(tree.m_forceEndTransition, 1) << "no transition runs to consume it";
    EXPECT_EQ(player.m_BlendLeaves.size(), 1u);
    EXPECT_EQ(player.m_BlendLeaves[0].evalTime, 0.75f);
    ASSERT_TRUE(player.updateEdge(0.125f, unused));
    // The offset is used for one tree update and then cleared. If it stayed, B would jump ahead by
    // half a second on each update.
    EXPECT_EQ(player.m_blendOffset, 0.0f);
    EXPECT_FLOAT_EQ(player.m_BlendLeaves[0].evalTime, 0.375f) << "0.75 + 0.5 + 0.125 wrapped in the 1 s loop";

    // An unknown action returns to clip mode and drops the descriptions.
    player.setAction(StringID("Nowhere"));
    EXPECT_FALSE(player.m_action.isValid());
    EXPECT_TRUE(player.m_BlendLeaves.empty());
    EXPECT_EQ(tree.m_resetTree, 1);
    EXPECT_FALSE(player.updateEdge(0.1f, unused)) << "clip mode without a clip";

    // A skeleton without blob never updates, even in tree mode.
    Skeleton3D bare;
    bare.m_ListBones.resize(1);
    player.setSkeleton(&bare);
    player.setAction(StringID("A"));
    EXPECT_FALSE(player.updateEdge(0.1f, unused));
}

// The actor world (and its id server) exists before the loader thread starts
// and goes after it stops: that thread reads the id server every frame.
class Animation3DDemoWithActors : public Animation3DDemo
{
protected:
    void SetUp() override
    {
        m_world.SetUp();
        Animation3DDemo::SetUp();
    }
    void TearDown() override
    {
        Animation3DDemo::TearDown();
        m_world.TearDown();
    }
    ActorWorld m_world;
};

TEST_F(Animation3DDemoWithActors, PropertyEventsReachTheActorOnceOnTheirRisingEdge)
{
    {
        QANTest::ActorPtr actor = QANTest::newActor("dancer3d");
        Clip3DListener listener;
        // The actor keeps a pointer to this listener on the stack. The listener is destroyed
        // before the actor, which was declared first, so it has to be unregistered at the end of
        // the scope.
        actor->registerEvent(AnimMarkerEvent::GetClassCRCStatic(), &listener);
        m_tpl->m_nodesList.push_back(play("A", "swayLoop"));
        Animation3DTree& tree = build();
        Animation3DPlayer player;
        player.setSkeleton(skeleton());
        player.m_animation3DTree = &tree;
        player.m_inputList = &m_inputs;
        player.setAction(StringID("A"));
        vector<Animation3DPlayer::Matrix44> unused;
        // "clap" is on from frame 15 to 19 of each 1 s loop.
        std::string perUpdate;
        // Five updates cover one loop of the 1 s clip, and clap spans about 0.5 to 0.63 s of it.
        // Times 0.6 and 1.6 fall inside, which are the third and the eighth update.
        for (int i = 0; i < 12; ++i)
        {
            ASSERT_TRUE(player.updateEdge(0.2f, unused));
            // Cleared after the update and before sending, so a mark in the string stands for an
            // event sent by this sendProperties call and not for one left from before.
            listener.m_seen.clear();
            player.sendProperties(actor.get());
            perUpdate += listener.m_seen.empty() ? "." : "C";
        }
        // Times 0.2, 0.4, 0.6 (frame 18: on), 0.8, 1.0 -> 0, ...
        EXPECT_EQ(perUpdate, "..C....C....");
        actor->unregisterListener(&listener);
    }
}

} // namespace

namespace
{

using namespace QAN;

// A cooked 3D tree: a choice between the demo clip played once and looped,
// by the input "move", with a half-second transition between the two.
const char* const kChoiceTree = R"(tree Animation3DTree_Template
node BlendTreeNodeChooseBranch_Template Dance
  node Animation3DTreeNodePlayAnim_Template Still anim=sway when=move<0.5
  node Animation3DTreeNodePlayAnim_Template Moving anim=swayLoop when=move>=0.5
transition from=Still to=Moving frames=30
)";

TEST_F(Animation3DDemo, CookedTreeChoosesByItsInputAndCrossFades)
{
    std::vector<u8> cooked;
    std::string error;
    ASSERT_TRUE(QANTools::cookBlendTree(kChoiceTree, false, cooked, error)) << error;
    {
        ArchiveMemory in(cooked.data(), u32(cooked.size()));
        CSerializerObjectBinary reader;
        // The reader creates each node from the class stored in the bytes, and needs the factory
        // with the 3D node templates registered to do so.
        reader.m_factory = &m_templates;
        reader.Init(&in, 0);
        m_tpl->Serialize(&reader, CSerializerObject::Flags_Template);
        ASSERT_FALSE(reader.hasError());
        // The reader must use up exactly what the cooker wrote. Leftover bytes would mean that the
        // two disagree about the format even though no error was raised.
        EXPECT_EQ(in.getBytesLeft(), 0u);
    }
    // Still and Moving are children of Dance, so the top-level list has one entry. The transition
    // nevertheless names the two children.
    ASSERT_EQ(m_tpl->m_nodesList.size(), 1u);
    ASSERT_TRUE(m_tpl->onTemplateLoaded(Path()));

    // Each actor's tree is read in place from the image written once.
    ObjectFactory instances{"Animation3DTreeTestInstances"};
    // A second factory is used because the instance classes differ from the template classes in
    // m_templates: those are read from cooked bytes, these are written to and made from the image.
    registerAnimation3DTreeNodeInstances(instances);
    BlendTreeInstanceImage<Animation3DTree> image;
    {
        // The prototype ends with this scope, once the image is written. Instances are made from
        // the image alone, though init still needs the template, which has to outlive them.
        Animation3DTree prototype;
        prototype.createFromTemplate(m_tpl.get());
        ASSERT_TRUE(image.write(prototype, instances));
    }
    Animation3DTree* tree = image.instantiate();
    ASSERT_NE(tree, nullptr);
    Input move = floatInput("move", 0.0f);
    m_inputs.push_back(move);
    Animation3DTreeInitData data;
    data.m_inputs = &m_inputs;
    // Tells init that the tree came from an image and was not built by createFromTemplate, the
    // other way a tree is set up in these tests.
    data.m_loadInPlace = 1;
    tree->init(&data, m_tpl.get());
    tree->onLoadResource(&m_load);
    EXPECT_TRUE(tree->validate());

    Animation3DPlayer player;
    player.setSkeleton(skeleton());
    player.m_animation3DTree = tree;
    player.m_inputList = &m_inputs;
    // The action names the choice node, not a clip. With move at 0 the condition move<0.5 holds,
    // so the first child plays clip 0.
    player.setAction(StringID("Dance"));
    vector<Animation3DPlayer::Matrix44> unused;
    ASSERT_TRUE(player.updateEdge(0.25f, unused));
    ASSERT_EQ(player.m_BlendLeaves.size(), 1u);
    EXPECT_EQ(tree->getResult().m_anims[0].m_animation3DInfo, m_set.getAnimation3DInfo(0));

    // The input is changed in place, and setAction isn't called again. The next update
    // re-evaluates the conditions, selects Moving and starts the transition by itself.
    m_inputs[0].f32Value = 1.0f;
    ASSERT_TRUE(player.updateEdge(0.125f, unused));
    EXPECT_EQ(tree->m_blendFramesResult, 30u);
    EXPECT_EQ(tree->getResult().m_anims[0].m_animation3DInfo, m_set.getAnimation3DInfo(1)) << "the looping clip";
    ASSERT_EQ(player.m_BlendLeaves.size(), 2u);
    EXPECT_EQ(player.m_BlendLeaves[1].evalTime, 0.25f) << "the clip left behind, frozen";
    EXPECT_EQ(player.m_BlendBranches.back().alpha, 1.0f);
    ASSERT_TRUE(player.updateEdge(0.25f, unused));
    EXPECT_EQ(player.m_BlendBranches.back().alpha, 0.5f);
    // The factor stood at 0.5 and would lose 0.5 * 2 = 1, so the fade is over and the stored clip
    // is dropped.
    ASSERT_TRUE(player.updateEdge(0.5f, unused));
    EXPECT_EQ(player.m_BlendLeaves.size(), 1u) << "the fade is spent";
    // This tree came from instantiate, so it goes back through the image type's destroy. The
    // fixture's m_tree never held it, and TearDown won't release it.
    BlendTreeInstanceImage<Animation3DTree>::destroy(tree);

    // The cooked bytes cut anywhere fail; any word made a hostile count
    // neither overruns nor takes the memory it asks for (the sanitizers
    // watch both).
    for (size_t cut = 0; cut < cooked.size(); ++cut)
    {
        // The length runs from 0 to one byte short of the whole, since the full data is valid.
        // Each cut gets its own reader and template, so an error from one can't make the next one
        // pass.
        ArchiveMemory in(cooked.data(), u32(cut));
        CSerializerObjectBinary reader;
        reader.m_factory = &m_templates;
        reader.Init(&in, 0);
        Animation3DTree_Template damaged;
        damaged.Serialize(&reader, CSerializerObject::Flags_Template);
        EXPECT_TRUE(reader.hasError()) << cut;
    }
    for (size_t at = 0; at + 4 <= cooked.size(); at += 4)
    {
        std::vector<u8> bad = cooked;
        // The four bytes become 0x7FFFFFFF in big-endian order, the largest signed 32-bit value,
        // so a count read from them is huge but not negative. Not every word is a count, so some
        // changes read without error, and the loop doesn't demand a failure.
        bad[at] = 0x7F;
        bad[at + 1] = bad[at + 2] = bad[at + 3] = 0xFF;
        ArchiveMemory in(bad.data(), u32(bad.size()));
        CSerializerObjectBinary reader;
        reader.m_factory = &m_templates;
        reader.Init(&in, 0);
        Animation3DTree_Template damaged;
        damaged.Serialize(&reader, CSerializerObject::Flags_Template);
        // Whatever reads holds no more entries than the bytes could carry.
        if (!reader.hasError())
        {
            // An entry takes at least 4 bytes in the data, so 200 bytes could carry 50 at most.
            // More than that would mean that a list was sized from the claimed count instead of
            // from what was read.
            EXPECT_LE((damaged.m_nodesList.size() + damaged.m_nodeTransitions.size()) * 4, bad.size()) << at;
        }
    }
}

} // namespace
