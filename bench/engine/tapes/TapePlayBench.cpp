// Playing tapes made by the tape cooker. One frame of 200 tapes of 50 clips
// each, reported as a share of a 60 Hz frame (ratio_of_frame); and the state
// rebuild of a 10 000-clip tape after a seek, reported against a
// std::stable_sort of as many elements (ratio_to_stable_sort).

#include "TapeCook.h"

#include "engine/tapes/ITapeActorResolver.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace
{

// Two benchmarks share one generated tape source and one cooking helper. The frame benchmark
// advances many players of a single tape on a common clock; the seek benchmark repeats one state
// rebuild on a much longer tape and divides it by a separately measured sort. In both, the timer
// surrounds only the player calls, and players are released before their tape is destroyed.
constexpr double FrameNanoseconds = 16.7e6;

// Answers every path with an empty ActorRef, so the clips are given no actor and the timing leaves
// out work on real ones.
class NobodyResolver : public QAN::ITapeActorResolver
{
public:
    QAN::ActorRef resolve(const QAN::ObjectPath&) override { return QAN::ActorRef(); }
};

// Clips of two kinds, spread so that every frame some start, run and end.
std::string tapeSource(int clips, int spacing)
{
    std::string s = "name play.tape\nclock 0\n";
    for (int i = 0; i < clips; ++i)
    {
        // Spacing sets how many clips overlap. At 6, each kind starts every 12 ticks, so in
        // mid-tape about four 48-tick translation clips and two 24-tick alpha clips run at once.
        const std::string start = std::to_string(i * spacing);
        if (i % 2)
            s += "clip AlphaClip\nstart " + start + "\nduration 24\nactor hud|score\nkey curve 0 0\nkey curve 24 1\n";
        else
            s += "clip TranslationClip\nstart " + start + "\nduration 48\nactor hud|panel\nkey curve_x 0 0\n"
                 "key curve_x 48 120\n";
    }
    return s;
}

// Returns null if either cooking or reading back fails. On success the caller must hand the tape
// to destroyTape.
QAN::Tape* cook(int clips, int spacing)
{
    std::vector<u8> bytes;
    std::string error;
    if (!QANTools::cookTape(tapeSource(clips, spacing), QANTools::TapeForm::Cooked, bytes, error))
        return nullptr;
    return QANTools::readTape(bytes.data(), u32(bytes.size()), QANTools::TapeForm::Cooked);
}

void BM_TapeFrame(benchmark::State& state)
{
    constexpr int Tapes = 200;
    constexpr int Clips = 50;
    QAN::Tape* tape = cook(Clips, 6);
    if (!tape)
    {
        state.SkipWithError("the tape did not cook");
        return;
    }
    NobodyResolver resolver;
    std::vector<QAN::TapePlayer*> players;
    for (int i = 0; i < Tapes; ++i)
    {
        players.push_back(tape->createPlayer(resolver));
        players.back()->onFinalizeLoad();
        // Start values run from 0 down to -199, one per player, so the players do not all share
        // the same start.
        players.back()->playAt(-i);
    }
    const double length = tape->getDuration();
    double clock = 0.0;
    double total = 0.0;
    for (auto _ : state)
    {
        clock += 0.8; // one 60 Hz frame at 48 ticks per second
        // Past the end the clock jumps back to 0, so the players also see time go backwards once
        // per pass.
        if (clock > length)
            clock = 0.0;
        const auto begin = std::chrono::steady_clock::now();
        for (QAN::TapePlayer* player : players)
            player->update(clock);
        const auto end = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(end - begin).count();
        total += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    if (state.iterations() > 0)
        state.counters["ratio_of_frame"] = total / double(state.iterations()) / FrameNanoseconds;
    for (QAN::TapePlayer* player : players)
        tape->releasePlayer(player);
    QANTools::destroyTape(tape);
}

// Returns the mean time of one sort over 50 rounds. The fixed seed gives the same keys, 0 to
// 99999, on every run; the null pointers only give the elements a realistic size to move.
double stableSortNanoseconds(int count)
{
    std::mt19937 random(7);
    std::vector<std::pair<int, void*>> base(count);
    for (auto& entry : base)
        entry = {int(random() % 100000), nullptr};
    constexpr int Rounds = 50;
    double total = 0.0;
    for (int i = 0; i < Rounds; ++i)
    {
        // Each round sorts a fresh copy, since sorting an already sorted vector would measure a
        // different case. The copy is made before the timer starts.
        std::vector<std::pair<int, void*>> copy = base;
        const auto begin = std::chrono::steady_clock::now();
        std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(copy.data());
        total += std::chrono::duration<double, std::nano>(end - begin).count();
    }
    return total / Rounds;
}

void BM_TapeSeekRebuild(benchmark::State& state)
{
    constexpr int Clips = 10000;
    // With a spacing of 3 the last clip starts at 29997, and the latest end is 30042, from the
    // translation clip that starts at 29994.
    QAN::Tape* tape = cook(Clips, 3);
    if (!tape)
    {
        state.SkipWithError("the tape did not cook");
        return;
    }
    NobodyResolver resolver;
    QAN::TapePlayer* player = tape->createPlayer(resolver);
    const double sort = stableSortNanoseconds(Clips);
    // Seeking to the tape's full duration is the same target in every iteration.
    const double seekTo = double(tape->getDuration());
    double total = 0.0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        player->evaluateOutOfRangePreviousClips(seekTo);
        const auto end = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(end - begin).count();
        total += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    state.counters["stable_sort_ns"] = sort;
    // A value of 2 means that a rebuild takes twice as long as sorting 10 000 elements.
    if (state.iterations() > 0)
        state.counters["ratio_to_stable_sort"] = total / double(state.iterations()) / sort;
    tape->releasePlayer(player);
    QANTools::destroyTape(tape);
}

} // namespace

// Manual time makes the library report the intervals passed to SetIterationTime, leaving out the
// clock stepping around them.
BENCHMARK(BM_TapeFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapeSeekRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond);
