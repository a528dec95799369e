// One frame of Bezier vines: 20 trees whose 12 nodes all tween, each with 4
// sub-branches of 6 nodes, so every branch rebuilds its curve every frame.
// The counter gives the frame's cost as a share of a 60 Hz frame (16.67 ms).

#include "core/memory/Memory.h"
#include "gameplay/Components/Misc/BezierBranch.h"
#include "gameplay/Components/Misc/BezierSubBranch.h"
#include "gameplay/Components/Misc/BezierTree_Template.h"
#include "gameplay/Components/Misc/BezierTween.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"

#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kTrees = 20;
constexpr int kNodes = 12;
constexpr int kSubBranches = 4;
constexpr int kSubNodes = 6;

// Builds the one instruction set the nodes use: a line moving by 3 in y, followed by one moving by
// -3.
void fillTemplate(QAN::BezierTree_Template& tree)
{
    QAN::TweenInstructionSet_Template& sway = tree.m_tweenInterpreter.m_instructionSets.emplace_back();
    sway.m_name = QAN::StringID("sway");
    sway.m_iterationCount = 1;
    for (f32 y : {3.0f, -3.0f})
    {
        auto* line = new (QAN::MemoryId::mId_Serialization) QAN::TweenLine_Template();
        line->m_movement = QAN::Vec3d(0.0f, y, 0.0f);
        sway.m_instructions.push_back(line);
    }
    // Called last, once the set holds its name and both lines.
    tree.m_tweenInterpreter.onTemplateLoaded();
}

void addNodes(QAN::BezierBranch& branch, int count)
{
    for (int i = 0; i < count; ++i)
    {
        QAN::BezierNode& node = branch.m_nodes.emplace_back();
        // The first node sits at x 0 and the rest at 4, while y cycles through 0, 0.5 and 1, so
        // the curve is never a plain straight line.
        node.m_initialPos = QAN::Vec3d(i == 0 ? 0.0f : 4.0f, 0.5f * f32(i % 3), 0.0f);
        node.m_initialTangent = QAN::Vec2d(1.5f, 0.5f);
        // The scale shrinks along the branch: the last of 12 nodes gets 0.45 and the last of 6
        // gets 0.75. A count above 20 would take it to zero or below.
        node.m_initialScale = 1.0f - 0.05f * f32(i);
        node.m_tween = new (QAN::MemoryId::mId_Serialization) QAN::BezierTween();
        // Has to be the name given to the set in fillTemplate, since the tween refers to it by
        // this id.
        node.m_tween->m_set = QAN::StringID("sway");
        // Staggers the nodes by 0.1 each, from 0 to 1.1 on a main branch, so they do not all share
        // one offset.
        node.m_tween->m_offset = 0.1f * f32(i);
    }
}

// Assembles a complete branch before loading it. The branch keeps a raw pointer to the template,
// so the template must outlive it.
std::unique_ptr<QAN::BezierBranch> makeTree(const QAN::BezierTree_Template& tree, int index)
{
    auto branch = std::make_unique<QAN::BezierBranch>();
    addNodes(*branch, kNodes);
    for (int s = 0; s < kSubBranches; ++s)
    {
        auto* sub = new (QAN::MemoryId::mId_Serialization) QAN::BezierSubBranch();
        // Places the four sub-branches at 8, 16, 24 and 32, with offsets alternating between -1
        // and 1.
        sub->m_distance = 8.0f * f32(s + 1);
        sub->m_offset = s % 2 ? 1.0f : -1.0f;
        addNodes(sub->m_branch, kSubNodes);
        branch->m_subBranches.push_back(sub);
    }
    branch->setOwnerActor(nullptr, 1);
    branch->setTransform(QAN::Transform3d(QAN::Vec3d(f32(index) * 10.0f, 0.0f, 0.0f), 0.0f));
    branch->m_template = &tree;
    // Comes after the nodes, sub-branches, transform and template are set, so that loading finds
    // all of them in place.
    branch->onLoaded();
    return branch;
}

void BM_BezierTreesFrameShare(benchmark::State& state)
{
    // Declared ahead of the trees so that it is destroyed after them.
    QAN::BezierTree_Template tree;
    fillTemplate(tree);
    std::vector<std::unique_ptr<QAN::BezierBranch>> trees;
    for (int i = 0; i < kTrees; ++i)
        trees.push_back(makeTree(tree, i));
    // The trees are built outside the timed part and keep their state between iterations, so each
    // iteration advances the same vines by one more frame.
    const double seconds = qkbench::timed(state, [&] {
        for (auto& t : trees)
            t->update(1.0f / 60.0f);
        benchmark::DoNotOptimize(trees.back()->m_currentLength);
    });
    // Dividing by a sixtieth of a second gives the share: 1.67 ms comes out as about 0.1.
    state.counters["share_of_60Hz_frame"] = seconds / (1.0 / 60.0);
    // 20 trees of one main branch and four sub-branches make 100 curves.
    state.counters["branches"] = double(kTrees * (1 + kSubBranches));
}
BENCHMARK(BM_BezierTreesFrameShare);

} // namespace
