// One frame of 100 actors' idle-variation trees: a looping sequence of a
// random branch (three short idles, drawn anew as each ends) and a longer
// stretch, over non-looping clips whose ranges are resolved by hand, so the
// sequence and the branch change child every few frames.
//  - BM_AnimTreeSequenceFrame: ratio_to_plain_loop is the trees' update over
//    a plain loop advancing one cursor per actor and moving to the next clip
//    (drawn the same way for the idles) when it reaches its end.

#include "common/BenchTiming.h"
#include "core/math/Rand15.h"
#include "core/memory/Memory.h"
#include "engine/actors/components/AnimTreeLoadResource.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/blendTree/AnimTree/AnimTree.h"
#include "engine/blendTree/AnimTree/AnimTreeNodePlayAnim.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeRandomBranch.h"
#include "engine/blendTree/AnimTree/AnimTreeNodeSequence.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kActors = 100;
constexpr f32 kDt = 1.0f / 60.0f;
const char* const kClips[] = {"IdleA", "IdleB", "IdleC", "Stretch"};
const f32 kStops[] = {0.2f, 0.25f, 0.3f, 0.5f};

AnimTreeNodePlayAnim_Template* play(const char* name)
{
    auto* node = new (MemoryId::mId_Serialization) AnimTreeNodePlayAnim_Template();
    node->m_animationName = StringID(name);
    return node;
}

void buildTemplate(AnimTree_Template& tree)
{
    auto* sequence = new (MemoryId::mId_Serialization) AnimTreeNodeSequence_Template();
    sequence->m_nameId = StringID("Fidget");
    sequence->m_loopCount = -1;
    auto* random = new (MemoryId::mId_Serialization) AnimTreeNodeRandomBranch_Template();
    random->m_loop = 0;
    random->m_childData.resize(3);
    for (int i = 0; i < 3; ++i)
        random->m_leafs.push_back(play(kClips[i]));
    sequence->m_leafs.push_back(random);
    sequence->m_leafs.push_back(play(kClips[3]));
    tree.m_nodesList.push_back(sequence);
    tree.onTemplateLoaded(Path());
}

// The plain loop's state of one actor: the clip playing and its cursor.
struct PlainActor
{
    int clip = 0;
    f32 time = 0.0f;
    bool stretching = false;
};

void BM_AnimTreeSequenceFrame(benchmark::State& state)
{
    SubAnimSet_Template setTemplate;
    for (int i = 0; i < 4; ++i)
    {
        SubAnim_Template& clip = setTemplate.m_subAnimList.emplace_back();
        clip.m_friendlyName = StringID(kClips[i]);
        clip.m_start = 0.0f;
        clip.m_stop = kStops[i];
        clip.m_loop = 0;
    }
    setTemplate.postSerialize(nullptr);
    SubAnimSet set;
    set.setTemplate(&setTemplate);
    AnimTreeLoadResource load;
    load.m_subAnimSet = &set;

    rand15Reset();
    AnimTree_Template treeTemplate;
    buildTemplate(treeTemplate);
    std::vector<std::unique_ptr<AnimTree>> trees;
    vector<Input> inputs;
    for (int a = 0; a < kActors; ++a)
    {
        auto& tree = trees.emplace_back(std::make_unique<AnimTree>());
        tree->createFromTemplate(&treeTemplate);
        AnimTreeInitData data;
        data.m_inputs = &inputs;
        tree->init(&data, &treeTemplate);
        tree->onLoadResource(&load);
        tree->playNode(StringID("Fidget"));
    }
    if (!trees[0]->validate())
    {
        state.SkipWithError("the tree does not bind");
        return;
    }

    const double treeSeconds = qkbench::timed(state, [&] {
        for (int a = 0; a < kActors; ++a)
        {
            trees[a]->update(kDt, inputs);
            benchmark::DoNotOptimize(trees[a]->getResult().m_anims.size());
        }
    });

    std::vector<PlainActor> plain(kActors);
    const double plainSeconds = qkbench::secondsOf([&] {
        const int rounds = 2000;
        for (int r = 0; r < rounds; ++r)
            for (int a = 0; a < kActors; ++a)
            {
                PlainActor& p = plain[a];
                p.time += kDt;
                if (p.time >= kStops[p.stretching ? 3 : p.clip])
                {
                    p.time = 0.0f;
                    p.stretching = !p.stretching;
                    if (!p.stretching)
                        p.clip = int(rand15Index(3));
                }
                benchmark::DoNotOptimize(p);
            }
    }) / 2000.0;
    state.counters["ratio_to_plain_loop"] = treeSeconds / plainSeconds;
    state.counters["frame_us"] = treeSeconds * 1e6;
    trees.clear();
    treeTemplate.onTemplateDelete();
}
BENCHMARK(BM_AnimTreeSequenceFrame);

} // namespace
