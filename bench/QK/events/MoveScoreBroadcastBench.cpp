// The cost of the game-wide broadcaster. BM_MoveScoreBroadcast sends one
// move score through the module manager to 8 listeners registered for move
// feedback, beside 8 direct virtual calls of the same listeners' onEvent:
// the counter ratio_to_direct is the broadcast's time over the direct calls'.

#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "common/BenchTiming.h"
#include "core/strings/String8.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 Listeners = 8;

// Adds up the points of the move scores it hears.
class ScoreListener : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* score = DynamicCast<QK_EventMoveScore>(event))
            m_total += score->m_moveScore;
        benchmark::DoNotOptimize(m_total);
    }
    String8 getListenerName() const override { return String8("ScoreListener"); }
    f32 m_total = 0.0f;
};

void BM_MoveScoreBroadcast(benchmark::State& state)
{
    QK_GameModulesManager::create();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    std::vector<std::unique_ptr<ScoreListener>> listeners;
    std::vector<IEventListener*> direct;
    for (u32 i = 0; i < Listeners; ++i)
    {
        listeners.push_back(std::make_unique<ScoreListener>());
        direct.push_back(listeners.back().get());
        modules->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), listeners.back().get());
    }
    QK_MoveFeedback feedback;
    feedback.m_feedback = 0.8f;
    QK_EventMoveScore score;
    score.m_feedback = &feedback;
    score.m_moveScore = 0.01f;

    const double directCall = qkbench::secondsOf([&] {
        for (int round = 0; round < 20000; ++round)
            for (IEventListener* listener : direct)
                listener->onEvent(&score);
    }) / 20000.0;
    const double broadcast = qkbench::timed(state, [&] { modules->broadcastEvent(&score); });
    if (listeners.front()->m_total <= 0.0f)
        state.SkipWithError("the listeners heard nothing");
    state.counters["listeners"] = double(Listeners);
    state.counters["direct_ns"] = directCall * 1e9;
    state.counters["ratio_to_direct"] = directCall > 0.0 ? broadcast / directCall : 0.0;
    for (const auto& listener : listeners)
        modules->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), listener.get());
    QK_GameModulesManager::destroy();
}
BENCHMARK(BM_MoveScoreBroadcast)->Unit(benchmark::kNanosecond);

} // namespace
