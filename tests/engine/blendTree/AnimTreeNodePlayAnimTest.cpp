// The play nodes of an animation tree over a set whose ranges are resolved
// by hand (no track needed): binding by name, cursor inputs fitted to the
// range, the first update after an activation, zero time, the play-rate
// input, the interpolated and the spring-driven cursors, and the cursor
// state each emitted leaf carries.

#include "core/memory/Memory.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimInterpolateCursor.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnimProceduralSmooth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace QAN;

// A set of one sub-animation "clip" over [start, stop] seconds.
struct PlaySet
{
    PlaySet(f32 start, f32 stop, u32 loop)
    {
        tpl.m_subAnimList.resize(1);
        SubAnim_Template& e = tpl.m_subAnimList[0];
        e.m_friendlyName = StringID("clip");
        e.m_start = start;
        e.m_stop = stop;
        e.m_loop = loop;
        tpl.postSerialize(nullptr);
        set.setTemplate(&tpl);
        load.m_subAnimSet = &set;
    }
    SubAnimSet_Template tpl;
    SubAnimSet set;
    AnimTreeLoadResource load;
};

// An input read as it stands over [-8, 8] (a power of two wide, so the
// mapping is exact for the values below).
ProceduralInputData readAsIs(const char* name)
{
    ProceduralInputData data;
    data.m_input = StringID(name);
    data.m_minInput = data.m_minVal = -8.0f;
    data.m_maxInput = data.m_maxVal = 8.0f;
    return data;
}

// One play node of a kind, built, bound to its inputs and to the set, and
// activated.
template <typename Node>
struct PlayFixture
{
    PlayFixture(f32 start, f32 stop, u32 loop) : clip(start, stop, loop) {}
    ~PlayFixture()
    {
        if (node)
        {
            node->free();
            deleteCategory(node);
        }
    }
    template <typename KindTemplate>
    Node& build(KindTemplate& kind, const char* name = "clip")
    {
        kind.m_animationName = StringID(name);
        tmpl = &kind;
        node = static_cast<Node*>(kind.createNode());
        node->createFromTemplate(&kind);
        BlendTreeInitData<AnimTreeResult> data;
        data.m_inputs = &inputs;
        node->init(&data, &kind);
        node->onLoadResource(&clip.load);
        node->onBecomeActive(inputs);
        return *node;
    }
    void set(const char* name, f32 value)
    {
        for (Input& input : inputs)
            if (input.m_id == StringID(name))
                input.f32Value = value;
    }
    void add(const char* name, f32 value)
    {
        Input input;
        input.m_id = StringID(name);
        input.m_type = InputType_F32;
        input.f32Value = value;
        inputs.push_back(input);
    }
    const AnimTreeResult& update(f32 dt)
    {
        result.clear();
        node->updateResult(dt, inputs, &result);
        return result;
    }

    PlaySet clip;
    const AnimTreeNodePlayAnim_Template* tmpl = nullptr;
    Node* node = nullptr;
    vector<Input> inputs;
    AnimTreeResult result;
};

} // namespace

TEST(AnimTreeNodePlayAnimTest, CursorInputIsFittedToTheRange)
{
    const struct
    {
        f32 input;
        u32 loop;
        f32 cursor;
    } rows[] = {
        {1.25f, 1, 0.25f}, {1.0f, 1, 0.0f},  {-0.75f, 1, 0.25f}, {0.0f, 1, 0.0f},
        {1.25f, 0, 1.0f},  {-0.5f, 0, 0.0f}, {0.4f, 0, 0.4f},    {1.0f, 0, 1.0f},
    };
    for (const auto& row : rows)
    {
        PlayFixture<AnimTreeNodePlayAnim> f(1.0f, 3.0f, row.loop);
        f.add("cursor", row.input);
        AnimTreeNodePlayAnim_Template kind;
        kind.m_proceduralCursor = readAsIs("cursor");
        AnimTreeNodePlayAnim& node = f.build(kind);
        // A cursor input makes the cursor placed and the first update place it.
        EXPECT_EQ(node.m_anim.m_procedural, 1);
        const AnimTreeResult& r = f.update(0.1f);
        const std::string what = std::to_string(row.input) + (row.loop ? " looping" : " not looping");
        EXPECT_NEAR(node.m_anim.m_proceduralCursor, row.cursor, 1e-6f) << what;
        EXPECT_NEAR(node.m_anim.getCurTime(), 1.0f + 2.0f * row.cursor, 1e-5f) << what;
        ASSERT_EQ(r.m_anims.size(), 1u) << what;
        EXPECT_EQ(r.m_anims[0].m_subAnim, &node.m_anim);
        EXPECT_EQ(r.m_anims[0].m_weight, 1.0f);
        EXPECT_NEAR(r.m_animPos, row.cursor, 1e-5f) << what;
        EXPECT_EQ(r.m_animLooped, bbool(row.loop)) << what;
        EXPECT_EQ(r.m_animFinished, bbool(!row.loop && row.cursor == 1.0f)) << what;
        ASSERT_EQ(r.m_playingNodes.size(), 1u);
        EXPECT_EQ(r.m_playingNodes[0], &node);
    }
}

TEST(AnimTreeNodePlayAnimTest, PlaysFromTheStartAndFinishesOnlyWithoutLoop)
{
    for (u32 loop : {1u, 0u})
    {
        PlayFixture<AnimTreeNodePlayAnim> f(2.0f, 2.5f, loop);
        AnimTreeNodePlayAnim_Template kind;
        kind.m_usePatches = 0;
        AnimTreeNodePlayAnim& node = f.build(kind);
        EXPECT_EQ(node.m_anim.m_procedural, 0);
        EXPECT_TRUE(node.validate());
        // The first update after an activation shows the start frame.
        node.m_anim.m_currentTime = 2.3f;
        node.onBecomeActive(f.inputs);
        const AnimTreeResult* r = &f.update(0.1f);
        EXPECT_EQ(node.m_anim.getCurTime(), 2.0f);
        EXPECT_EQ(r->m_animPos, 0.0f);
        EXPECT_EQ(r->m_anims[0].m_usePatches, 0);
        EXPECT_EQ(r->m_anims[0].m_useEvents, 1);
        // No time, no move.
        r = &f.update(0.0f);
        EXPECT_EQ(node.m_anim.getCurTime(), 2.0f);
        r = &f.update(0.2f);
        EXPECT_NEAR(node.m_anim.getCurTime(), 2.2f, 1e-5f);
        EXPECT_NEAR(r->m_animPos, 0.4f, 1e-5f);
        EXPECT_EQ(r->m_animFinished, 0);
        bool finished = false;
        for (int i = 0; i < 10; ++i)
            finished = finished || f.update(0.2f).m_animFinished;
        EXPECT_EQ(finished, loop == 0) << "loop " << loop;
        EXPECT_EQ(f.result.m_animLooped, bbool(loop));
    }
}

TEST(AnimTreeNodePlayAnimTest, PlayRateInputScalesTheAdvance)
{
    PlayFixture<AnimTreeNodePlayAnim> f(0.0f, 10.0f, 0);
    f.add("rate", 3.0f);
    AnimTreeNodePlayAnim_Template kind;
    kind.m_proceduralPlayRate = readAsIs("rate");
    AnimTreeNodePlayAnim& node = f.build(kind);
    f.update(0.5f); // the start frame
    f.update(0.5f);
    EXPECT_FLOAT_EQ(node.m_anim.m_currentPlayRate, 3.0f);
    EXPECT_NEAR(node.m_anim.getCurTime(), 1.5f, 1e-5f);

    // Without the input the sub-animation's own rate stays.
    PlayFixture<AnimTreeNodePlayAnim> plain(0.0f, 10.0f, 0);
    plain.add("rate", 3.0f);
    AnimTreeNodePlayAnim_Template unnamed;
    AnimTreeNodePlayAnim& still = plain.build(unnamed);
    plain.update(0.5f);
    plain.update(0.5f);
    EXPECT_EQ(still.m_anim.m_currentPlayRate, 1.0f);
    EXPECT_NEAR(still.m_anim.getCurTime(), 0.5f, 1e-5f);
}

TEST(AnimTreeNodePlayAnimTest, UnknownNameLeavesTheNodeUnboundAndSilent)
{
    PlayFixture<AnimTreeNodePlayAnim> f(0.0f, 1.0f, 1);
    AnimTreeNodePlayAnim_Template kind;
    AnimTreeNodePlayAnim& node = f.build(kind, "nobody");
    EXPECT_FALSE(node.validate());
    EXPECT_EQ(node.m_anim.getSubAnim(), nullptr);
    const AnimTreeResult& r = f.update(0.1f);
    EXPECT_TRUE(r.m_anims.empty());
    EXPECT_EQ(r.m_playingNodes.size(), 1u);
    EXPECT_EQ(r.m_animPos, 0.0f);

    // An invalid name binds nothing either.
    PlayFixture<AnimTreeNodePlayAnim> g(0.0f, 1.0f, 1);
    AnimTreeNodePlayAnim_Template none;
    AnimTreeNodePlayAnim& unnamed = g.build(none, "clip");
    none.m_animationName = StringID();
    EXPECT_FALSE(unnamed.validate());
}

TEST(AnimTreeNodePlayAnimTest, InterpolatedCursorReachesTheInputThenFollowsIt)
{
    PlayFixture<AnimTreeNodePlayAnimInterpolateCursor> f(0.0f, 1.0f, 0);
    f.add("cursor", 1.0f);
    AnimTreeNodePlayAnimInterpolateCursor_Template kind;
    kind.m_proceduralCursor = readAsIs("cursor");
    AnimTreeNodePlayAnimInterpolateCursor& node = f.build(kind);
    // From 0.5 to the input in 0.2 s of updates.
    for (f32 expected : {0.625f, 0.75f, 0.875f, 1.0f})
    {
        f.update(0.05f);
        EXPECT_NEAR(node.m_anim.m_proceduralCursor, expected, 1e-5f);
    }
    f.set("cursor", 0.3f);
    f.update(0.05f);
    EXPECT_NEAR(node.m_anim.m_proceduralCursor, 0.3f, 1e-5f);
    EXPECT_NEAR(node.m_anim.getCurTime(), 0.3f, 1e-5f);
    // A new activation starts again from 0.5.
    node.onBecomeActive(f.inputs);
    f.update(0.1f);
    EXPECT_NEAR(node.m_anim.m_proceduralCursor, 0.4f, 1e-5f);

    // Without interpolation time the input places the cursor at once, fitted.
    PlayFixture<AnimTreeNodePlayAnimInterpolateCursor> g(0.0f, 1.0f, 1);
    g.add("cursor", 1.25f);
    AnimTreeNodePlayAnimInterpolateCursor_Template instant;
    instant.m_proceduralCursor = readAsIs("cursor");
    instant.m_interpolateTime = 0.0f;
    AnimTreeNodePlayAnimInterpolateCursor& at = g.build(instant);
    g.update(0.05f);
    EXPECT_FLOAT_EQ(at.m_anim.m_proceduralCursor, 0.25f);
}

TEST(AnimTreeNodePlayAnimTest, SpringCursorSnapsThenSpringsInsideTheRange)
{
    PlayFixture<AnimTreeNodePlayAnimProceduralSmooth> f(0.0f, 1.0f, 1);
    f.add("cursor", 0.8f);
    AnimTreeNodePlayAnimProceduralSmooth_Template kind;
    kind.m_proceduralCursor = readAsIs("cursor");
    AnimTreeNodePlayAnimProceduralSmooth& node = f.build(kind);
    const f32 dt = 1.0f / 60.0f;
    f.update(dt);
    EXPECT_NEAR(node.m_anim.m_proceduralCursor, 0.8f, 1e-6f);
    // k (0.2 - 0.8) = -72, speed -1.2, position 0.8 - 1.2 dt.
    f.set("cursor", 0.2f);
    f.update(dt);
    EXPECT_NEAR(node.m_v, -1.2f, 1e-5f);
    EXPECT_NEAR(node.m_anim.m_proceduralCursor, 0.78f, 1e-5f);
    // Pulled to the top it overshoots, held at 1; it never leaves [0, 1]
    // (nor wraps, although the sub-animation loops) and settles there.
    f.set("cursor", 1.0f);
    f32 highest = 0.0f;
    f32 lowest = 1.0f;
    for (int i = 0; i < 240; ++i)
    {
        f.update(dt);
        highest = std::max(highest, node.m_anim.m_proceduralCursor);
        lowest = std::min(lowest, node.m_anim.m_proceduralCursor);
    }
    EXPECT_EQ(highest, 1.0f);
    EXPECT_GE(lowest, 0.0f);
    EXPECT_NEAR(node.m_anim.m_proceduralCursor, 1.0f, 1e-3f);

    // A start cursor of its own starts the spring there.
    PlayFixture<AnimTreeNodePlayAnimProceduralSmooth> g(0.0f, 1.0f, 0);
    g.add("cursor", 1.0f);
    AnimTreeNodePlayAnimProceduralSmooth_Template started;
    started.m_proceduralCursor = readAsIs("cursor");
    started.m_startCursor = 0.0f;
    AnimTreeNodePlayAnimProceduralSmooth& spring = g.build(started);
    g.update(0.01f);
    // a = 120, v = 1.2, d = 0.012
    EXPECT_NEAR(spring.m_anim.m_proceduralCursor, 0.012f, 1e-5f);
}

TEST(AnimTreeNodePlayAnimTest, ClassesAnswerForTheirBases)
{
    AnimTreeNodePlayAnimProceduralSmooth smooth;
    AnimTreeNodePlayAnimInterpolateCursor interpolate;
    for (const IRTTIObject* node : {static_cast<const IRTTIObject*>(&smooth), static_cast<const IRTTIObject*>(&interpolate)})
    {
        EXPECT_TRUE(node->IsClassCRC(classCRC("AnimTreeNodePlayAnim")));
        EXPECT_TRUE(node->IsClassCRC(classCRC("BlendTreeNode")));
    }
    EXPECT_FALSE(smooth.IsClassCRC(classCRC("AnimTreeNodePlayAnimInterpolateCursor")));
    AnimTreeNodePlayAnimProceduralSmooth_Template smoothTemplate;
    EXPECT_TRUE(smoothTemplate.IsClassCRC(classCRC("AnimTreeNodePlayAnim_Template")));
    EXPECT_TRUE(smoothTemplate.IsClassCRC(classCRC("BlendTreeNodeTemplate")));
    EXPECT_EQ(smoothTemplate.GetObjectClassCRC(), classCRC("AnimTreeNodePlayAnimProceduralSmooth_Template"));
    // Template defaults.
    EXPECT_EQ(smoothTemplate.m_k, 120.0f);
    EXPECT_EQ(smoothTemplate.m_d, 10.0f);
    AnimTreeNodePlayAnimInterpolateCursor_Template interpolateTemplate;
    EXPECT_EQ(interpolateTemplate.m_interpolateTime, 0.2f);
    EXPECT_EQ(interpolateTemplate.m_startCursor, 0.5f);
    EXPECT_EQ(interpolateTemplate.getCapacity(), 0u);
}
