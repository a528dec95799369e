// One frame of 100 actors' animation trees: a choice between Idle and a
// weighted blend of Walk and Run, three play nodes in all, over a set whose
// ranges are resolved by hand. The choice flips every 20 frames and fades
// over 15, and the blend's input moves every frame, so most frames evaluate
// all three play nodes.
//  - BM_AnimTreeFrame: ratio_to_plain_loop is the trees' update over a plain
//    loop advancing the same three cursors per actor (wrapping at the range
//    end) and lerping the same weights.

#include "common/BenchTiming.h"
#include "core/memory/Memory.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/BlendTreeNodeBlendBranches.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;
using R = AnimTreeResult;

// Builds one tree template, creates 100 trees from it and times a frame in which every actor gets
// new inputs and updates its tree. A hand-written loop then replays the same input functions from
// frame 0 over bare cursors and weights, and the ratio of the two times is reported. The trees
// share the template and the clip set, while each has its own input list. Those shared objects
// must therefore be complete before the trees are created and outlive them.
constexpr int kActors = 100;
constexpr f32 kDt = 1.0f / 60.0f;
const char* const kClips[] = {"Idle", "Walk", "Run"};

AnimTreeNodePlayAnim_Template* play(const char* name)
{
    auto* node = new (MemoryId::mId_Serialization) AnimTreeNodePlayAnim_Template();
    node->m_nameId = StringID(name);
    node->m_animationName = StringID(name);
    return node;
}

// Nests the blend inside the choice: Locomotion holds Idle and the Walk/Run blend. Per-child data
// and leaves are matched by index, so the order of the push_back calls decides which criterion or
// blend parameter belongs to which child. The template is told it is loaded only once the whole
// hierarchy is in place.
void buildTemplate(AnimTree_Template& tree)
{
    auto* choose = new (MemoryId::mId_Serialization) BlendTreeNodeChooseBranch_Template<R>();
    choose->m_nameId = StringID("Locomotion");
    // At 1/60 s per frame this is 15 frames, shorter than the 20 between flips, so each fade can
    // finish; the plain loop repeats the same 0.25.
    choose->m_blendTime = 0.25f;
    choose->m_childData.resize(2);
    CriteriaDesc still;
    still.m_name = StringID("walk");
    still.m_eval = StringID("<");
    still.m_value = 0.5f;
    // Idle is wanted while walk is below 0.5. The input only takes the values 0 and 1, so the
    // threshold is never met exactly.
    choose->m_childData[0].m_criteriaDesc.push_back(still);
    choose->m_leafs.push_back(play("Idle"));
    auto* move = new (MemoryId::mId_Serialization) BlendTreeNodeBlendBranches_Template<R>();
    move->m_blendInput = StringID("speed");
    move->m_blendLeafsData.resize(2);
    // Run sits at speed 1 and the first entry keeps its default; the plain loop correspondingly
    // gives Walk the weight 1 - speed.
    move->m_blendLeafsData[1].m_blendParam = 1.0f;
    move->m_leafs.push_back(play("Walk"));
    move->m_leafs.push_back(play("Run"));
    choose->m_leafs.push_back(move);
    tree.m_nodesList.push_back(choose);
    tree.onTemplateLoaded(Path());
}

// The plain loop's state of one actor: three cursors and the weights.
struct PlainActor
{
    // Cursors and leaf weights are in the order Idle, Walk, Run. chooseWeight is 0 for pure Idle
    // and 1 for pure movement; blendWeight is Run's share of the movement.
    f32 time[3] = {};
    f32 chooseWeight = 0.0f;
    f32 blendWeight = 0.0f;
    f32 leafWeights[3] = {};
};

void BM_AnimTreeFrame(benchmark::State& state)
{
    SubAnimSet_Template setTemplate;
    for (int i = 0; i < 3; ++i)
    {
        SubAnim_Template& clip = setTemplate.m_subAnimList.emplace_back();
        clip.m_friendlyName = StringID(kClips[i]);
        clip.m_start = 0.0f;
        // The ranges last 1, 1.5 and 2 seconds, so the three cursors wrap at different frames.
        clip.m_stop = 1.0f + 0.5f * f32(i);
        clip.m_loop = 1;
    }
    setTemplate.postSerialize(nullptr);
    SubAnimSet set;
    set.setTemplate(&setTemplate);
    AnimTreeLoadResource load;
    load.m_subAnimSet = &set;

    AnimTree_Template treeTemplate;
    buildTemplate(treeTemplate);
    std::vector<std::unique_ptr<AnimTree>> trees;
    // Sized up front and not grown afterwards, because each tree is initialised with the address
    // of its own element.
    std::vector<vector<Input>> inputs(kActors);
    for (int a = 0; a < kActors; ++a)
    {
        // The order matters: the timed loop writes walk at index 0 and speed at index 1 without
        // looking up their ids.
        for (const char* name : {"walk", "speed"})
        {
            Input& input = inputs[a].emplace_back();
            input.m_id = StringID(name);
            input.m_type = InputType_F32;
            input.f32Value = 0.0f;
        }
        auto& tree = trees.emplace_back(std::make_unique<AnimTree>());
        tree->createFromTemplate(&treeTemplate);
        AnimTreeInitData data;
        data.m_inputs = &inputs[a];
        tree->init(&data, &treeTemplate);
        tree->onLoadResource(&load);
        tree->playNode(StringID("Locomotion"));
    }
    // One tree stands for all of them, since they share the template, the clip set and the same
    // input names.
    if (!trees[0]->validate())
    {
        state.SkipWithError("the tree does not bind");
        return;
    }

    u32 frame = 0;
    // The actors' inputs for a frame, the same for both loops.
    auto walkOf = [](u32 f, int a) { return f32(((f + u32(a)) / 20u) % 2u); };
    auto speedOf = [](u32 f, int a) { return 0.5f + 0.5f * std::sin(0.05f * f32(f) + f32(a)); };
    const double treeSeconds = qkbench::timed(state, [&] {
        for (int a = 0; a < kActors; ++a)
        {
            inputs[a][0].f32Value = walkOf(frame, a);
            inputs[a][1].f32Value = speedOf(frame, a);
            trees[a]->update(kDt, inputs[a]);
            benchmark::DoNotOptimize(trees[a]->getResult().m_anims.size());
        }
        ++frame;
    });

    std::vector<PlainActor> plain(kActors);
    const f32 stops[3] = {setTemplate.m_subAnimList[0].m_stop, setTemplate.m_subAnimList[1].m_stop,
                          setTemplate.m_subAnimList[2].m_stop};
    u32 plainFrame = 0;
    const double plainSeconds = qkbench::secondsOf([&] {
        // The divisor after the lambda repeats this count as a literal, so the two have to change
        // together.
        const int rounds = 2000;
        for (int r = 0; r < rounds; ++r, ++plainFrame)
            for (int a = 0; a < kActors; ++a)
            {
                PlainActor& p = plain[a];
                const f32 target = walkOf(plainFrame, a);
                // Moves towards the target by at most kDt / 0.25, about 0.067, and by less when
                // the gap is smaller, so it cannot overshoot. Going from 0 to 1 takes about 15
                // frames; at the target the step is 0 and the sign is irrelevant.
                p.chooseWeight += std::fmin(std::fabs(target - p.chooseWeight), kDt / 0.25f) *
                                  (target > p.chooseWeight ? 1.0f : -1.0f);
                p.blendWeight = speedOf(plainFrame, a);
                // The three weights sum to 1: with chooseWeight 0.5 and blendWeight 0.2 they are
                // 0.5, 0.4 and 0.1.
                p.leafWeights[0] = 1.0f - p.chooseWeight;
                p.leafWeights[1] = p.chooseWeight * (1.0f - p.blendWeight);
                p.leafWeights[2] = p.chooseWeight * p.blendWeight;
                for (int c = 0; c < 3; ++c)
                {
                    // Subtracting the range keeps the overshoot instead of restarting at 0. One
                    // subtraction is enough because kDt is far shorter than the shortest range.
                    p.time[c] += kDt;
                    if (p.time[c] >= stops[c])
                        p.time[c] -= stops[c];
                }
                benchmark::DoNotOptimize(p);
            }
    }) / 2000.0;
    state.counters["ratio_to_plain_loop"] = treeSeconds / plainSeconds;
    state.counters["frame_us"] = treeSeconds * 1e6;
    // The trees go first, as they were created from the template that is torn down next.
    trees.clear();
    treeTemplate.onTemplateDelete();
}
BENCHMARK(BM_AnimTreeFrame);

} // namespace
