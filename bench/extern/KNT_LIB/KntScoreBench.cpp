// The motion scoring's share of a 60 Hz frame: four players' managers fed a
// frame's readings each (a remote reads about 200 times a second), and the
// frame in which all four end a move and compute every result the game asks
// for, against a packed classifier of all 50 measures. Each benchmark prints
// its time as a fraction of the 16.7 ms frame ("frame_ratio").

#include "extern/KNT_LIB/ScoreManager.h"
#include "tools/kntclassifier/ClassifierDescription.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kManagers = 4;
constexpr int kReadingsPerFrame = 4;
constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr float kMoveSeconds = 2.0f;

std::vector<std::uint8_t> packedClassifier()
{
    kntclassifier::ClassifierDescription d;
    d.duration = kMoveSeconds;
    d.packed = true;
    d.low = 0.5f;
    d.high = 2.0f;
    for (unsigned id : {50u, 51u, 52u, 56u, 61u})
        d.mask |= 1ull << id;
    d.energies = {1.3f, 5.0f};
    std::vector<float> means, weights;
    for (int i = 0; i < 50; ++i)
        means.push_back(0.1f * static_cast<float>(i % 7));
    for (int i = 0; i < 50; ++i)
        for (int j = i; j < 50; ++j)
            weights.push_back(i == j ? 1.5f : 0.01f);
    d.means = means;
    d.weights = weights;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!kntclassifier::writeClassifier(d, bytes, error))
        std::fprintf(stderr, "classifier: %s\n", error.c_str());
    return bytes;
}

struct Players
{
    std::vector<std::uint8_t> classifier = packedClassifier();
    std::array<std::unique_ptr<KNT_LIB::ScoreManager>, kManagers> managers;
    int frame = 0;

    Players()
    {
        for (auto& manager : managers)
        {
            manager = std::make_unique<KNT_LIB::ScoreManager>();
            manager->bInit(classifier.data(), static_cast<KNT_LIB::u32>(classifier.size()), 0.5f, 2.0f, 60.0f);
        }
        startMoves();
    }
    void startMoves()
    {
        for (auto& manager : managers)
            manager->bStartMoveAnalysis(classifier.data(), static_cast<KNT_LIB::u32>(classifier.size()));
        frame = 0;
    }
    bool moveOver() const { return (frame + 1) * kFrameSeconds >= kMoveSeconds; }
    // One frame's readings for every player.
    void feedFrame()
    {
        for (int m = 0; m < kManagers; ++m)
            for (int r = 0; r < kReadingsPerFrame; ++r)
            {
                const float seconds =
                    static_cast<float>((frame + (r + 0.5) / kReadingsPerFrame) * kFrameSeconds);
                managers[m]->bUpdateFromProgressRatioAndAccels(seconds / kMoveSeconds, std::sin(7.0f * seconds + m),
                                                               0.3f * std::cos(3.0f * seconds), 1.0f);
            }
        ++frame;
    }
    // What the game asks of each manager when a move ends.
    float endMoves()
    {
        float sum = 0.0f;
        for (auto& manager : managers)
        {
            manager->StopMoveAnalysis();
            sum += manager->fGetLastMoveStatisticalDistance(false, false);
            sum += manager->fGetLastMoveRatioScore(false, false);
            sum += manager->fGetLastMoveEnergyAmount(0.1f);
            sum += manager->fGetLastMoveEnergyFactor(0.667f);
            sum += manager->fGetAutoCorrelationValidationTime(0.02f, 0.5f, 0.7f, -1.0f);
            if (manager->bCanComputeDirectionStatDistsByPart())
                sum += manager->ucGetSureRightDirectionPartsCount(0.1f) + manager->ucGetSureWrongDirectionPartsCount(0.1f);
        }
        return sum;
    }
};

// Times only the measured part of an iteration (set-up between iterations is
// left out) and reports it as the benchmark's time.
class FrameTimer
{
public:
    explicit FrameTimer(benchmark::State& state) : m_state(state), m_start(std::chrono::steady_clock::now()) {}
    ~FrameTimer()
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        m_state.SetIterationTime(seconds);
        s_total += seconds;
    }
    static void reset() { s_total = 0.0; }
    // Mean iteration time as a fraction of the 16.7 ms frame.
    static void report(benchmark::State& state)
    {
        if (state.iterations() > 0)
            state.counters["frame_ratio"] = s_total / static_cast<double>(state.iterations()) / kFrameSeconds;
    }

private:
    benchmark::State& m_state;
    std::chrono::steady_clock::time_point m_start;
    static inline double s_total = 0.0;
};

void BM_FourManagersFrameOfReadings(benchmark::State& state)
{
    Players players;
    FrameTimer::reset();
    for (auto _ : state)
    {
        if (players.moveOver())
        {
            players.endMoves();
            players.startMoves();
        }
        FrameTimer timer(state);
        players.feedFrame();
    }
    FrameTimer::report(state);
}
BENCHMARK(BM_FourManagersFrameOfReadings)->UseManualTime();

void BM_FourManagersFrameEndingMoves(benchmark::State& state)
{
    Players players;
    FrameTimer::reset();
    for (auto _ : state)
    {
        players.startMoves();
        while (!players.moveOver())
            players.feedFrame();
        FrameTimer timer(state);
        players.feedFrame();
        benchmark::DoNotOptimize(players.endMoves());
    }
    FrameTimer::report(state);
}
BENCHMARK(BM_FourManagersFrameEndingMoves)->UseManualTime();

} // namespace
