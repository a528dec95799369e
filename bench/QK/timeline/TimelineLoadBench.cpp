// Loading a song timeline made by the timeline cooker (several thousand
// pictos, moves, lyrics and blocks with parameters) in each cooked form,
// sorting and coach caching included, beside the time of a plain memcpy of
// the same bytes: the counter ratio_to_memcpy is load time over copy time.

#include "TimelineCook.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr int Beats = 1500;

std::string bigTimelineSource()
{
    std::string s = "song \"bench\"\nlayer id=1 name=\"Moves1\"\nlayer id=2 name=\"Moves2\"\nlayer id=9 name=\"Lyrics\"\n";
    for (int m = 0; m < 40; ++m)
        s += "modelmove name=\"move" + std::to_string(m) + "\" length=8\nmodelpicto name=\"move" + std::to_string(m) +
             "\"\n";
    // Written back to front so the load has real sorting to do.
    for (int i = Beats - 1; i >= 0; --i)
    {
        const std::string beat = std::to_string(i);
        const std::string name = "\"move" + std::to_string(i % 40) + "\"";
        s += "picto start=" + beat + " name=" + name + " layer=1 texture=\"world/songs/bench/pictos/p.png\"\n";
        s += "move name=" + name + " layer=" + std::to_string(1 + i % 2) + " start=" + beat + " end=" +
             std::to_string(i + 2) + " classifier=\"world/songs/bench/moves/m.msm\"\n";
        if (i % 2 == 0)
            s += "lyric text=\"la la\" layer=9 start=" + beat + " end=" + std::to_string(i + 1) + "\n";
        if (i % 4 == 0)
            s += "block id=\"b\" start=" + beat + " end=" + std::to_string(i + 4) + " model=\"" +
                 (i % 8 == 0 ? "GoldMove" : "KaraokeScoring") + "\"\n  param flag value=1 type=141\n  param float value=2\n";
    }
    return s;
}

const std::vector<u8>& bytesOf(QANTools::TimelineForm form)
{
    static std::vector<u8> cooked[2];
    std::vector<u8>& out = cooked[int(form)];
    if (out.empty())
    {
        std::string error;
        QANTools::cookTimeline(bigTimelineSource(), form, out, error);
    }
    return out;
}

void BM_TimelineLoad(benchmark::State& state)
{
    const auto form = QANTools::TimelineForm(state.range(0));
    const std::vector<u8>& bytes = bytesOf(form);
    const double copy = qkbench::memcpyNanoseconds(bytes);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        QANTools::TimelineFile file = QANTools::readTimeline(bytes.data(), u32(bytes.size()), form);
        const auto end = std::chrono::steady_clock::now();
        const bool loaded = file.timeline != nullptr;
        QANTools::destroyTimelineFile(file);
        if (!loaded)
        {
            state.SkipWithError("the timeline did not load");
            break;
        }
        const double ns = std::chrono::duration<double, std::nano>(end - begin).count();
        total += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["memcpy_ns"] = copy;
    if (state.iterations() > 0)
        state.counters["ratio_to_memcpy"] = total / double(state.iterations()) / copy;
}

} // namespace

BENCHMARK(BM_TimelineLoad)
    ->ArgName("form")
    ->Arg(int(QANTools::TimelineForm::Cooked))
    ->Arg(int(QANTools::TimelineForm::CookedLoadInPlace))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
