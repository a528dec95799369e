// The feedback lookup: getFeedback with four actor tags and four target tags
// over a table of 200 controls, against one direct hash lookup of the
// (actor, target, action) triple in an unordered map. The ratio counter says
// how many direct lookups one fallback walk costs.
//
// The table: 10 actor types × 10 target types × 2 actions. The asked tags
// find their control only at the third step (specific actor, generic
// target), so the walk makes 9 quick-filter tests and 3 exact lookups.

#include "engine/actors/managers/FeedbackFXManager.h"

#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace
{

struct Table
{
    QAN::FeedbackFXManager_Template tpl;
    QAN::FeedbackFXManager manager;
    QAN::vector<QAN::StringID> actorTags;
    QAN::vector<QAN::StringID> targetTags;
    QAN::StringID action{"hit"};
    std::unordered_map<u64, const QAN::FXControl*> direct;

    Table()
    {
        const char* actions[] = {"hit", "step"};
        for (int a = 0; a < 10; ++a)
            for (int t = 0; t < 10; ++t)
                for (const char* act : actions)
                {
                    const std::string actor = a == 9 ? "AnyActor" : "actor" + std::to_string(a);
                    const std::string target = t == 9 ? "AnyMaterial" : "target" + std::to_string(t);
                    // Only the generic target pairs with the asked actors.
                    if (a < 3 && t != 9)
                        continue;
                    tpl.m_actors[QAN::StringID(actor.c_str())].m_targets[QAN::StringID(target.c_str())]
                            .m_actions[QAN::StringID(act)]
                            .m_sounds.push_back(QAN::StringID("s"));
                }
        // Pad to 200 controls with target types no one asks for.
        for (int extra = 0; extra < 200; ++extra)
        {
            u32 count = 0;
            for (const auto& actor : tpl.m_actors)
                for (const auto& target : actor.second.m_targets)
                    count += target.second.m_actions.size();
            if (count >= 200)
                break;
            tpl.m_actors[QAN::StringID("actor5")].m_targets[QAN::StringID(("pad" + std::to_string(extra)).c_str())]
                    .m_actions[QAN::StringID("hit")];
        }
        manager.setTemplate(&tpl);
        for (const char* tag : {"actor0", "actor1", "actor2", "AnyActor"})
            actorTags.push_back(QAN::StringID(tag));
        for (const char* tag : {"target0", "target1", "target2", "AnyMaterial"})
            targetTags.push_back(QAN::StringID(tag));
        const QAN::FXControl* found = manager.getFeedback(actorTags, action, targetTags);
        direct[key(QAN::StringID("actor2"), QAN::StringID("AnyMaterial"))] = found;
        for (int i = 0; i < 200; ++i)
            direct[key(QAN::StringID(("k" + std::to_string(i)).c_str()), action)] = nullptr;
    }

    u64 key(const QAN::StringID& actor, const QAN::StringID& target) const
    {
        // The action folds in: one hash of the whole triple.
        return (u64(actor.getId()) << 32 | target.getId()) ^ (u64(action.getId()) * 0x9E3779B97F4A7C15ull);
    }
};

void BM_FeedbackLookupRatio(benchmark::State& state)
{
    Table table;
    const QAN::StringID actor("actor2");
    const QAN::StringID target("AnyMaterial");
    if (!table.manager.getFeedback(table.actorTags, table.action, table.targetTags))
        state.SkipWithError("the table lacks the asked control");
    const double walk = qkbench::timed(state, [&] {
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(table.manager.getFeedback(table.actorTags, table.action, table.targetTags));
    });
    const double hash = qkbench::secondsOf([&] {
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(table.direct.find(table.key(actor, target)));
    }) / 1000.0;
    state.counters["walk_over_hash"] = hash > 0.0 ? walk / hash : 0.0;
}
BENCHMARK(BM_FeedbackLookupRatio);

} // namespace
