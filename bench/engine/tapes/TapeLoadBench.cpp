// Loading a tape made by the tape cooker (a few thousand clips of the common
// kinds) in each form, reported beside the time of a plain memcpy of the same
// bytes: the counter ratio_to_memcpy is load time over copy time.

#include "TapeCook.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Generates one large tape as text, cooks it once per form and times readTape on the resulting
// bytes. The memcpy reference is measured on those same bytes before the loop, so each form is
// compared with a copy of its own size. Every loaded tape is destroyed before the next load.
constexpr int ClipCount = 3000;

std::string bigTapeSource()
{
    std::string s = "name bench.tape\ntrack 1 0 none main\n";
    for (int i = 0; i < ClipCount; ++i)
    {
        const std::string start = std::to_string(i * 12);
        // The remainder spreads the 3000 clips evenly, 600 of each kind. Starts are 12 apart, so
        // the longer kinds overlap their successors: clip 1 runs from 12 to 60, past the starts of
        // clips 2, 3 and 4.
        switch (i % 5)
        {
        case 0:
            s += "clip AlphaClip\nstart " + start + "\nduration 24\nactor hud|score\nkey curve 0 0\nkey curve 24 1\n";
            break;
        case 1:
            s += "clip TranslationClip\nstart " + start + "\nduration 48\nactor hud|panel\nkey curve_x 0 0\n"
                 "key curve_x 48 120\nkey curve_y 0 0 8 4 16 10\n";
            break;
        case 2:
            s += "clip TextClip\nstart " + start + "\nduration 12\nactor hud|title\nlocId 4021\n";
            break;
        case 3:
            s += "clip SoundSetClip\nstart " + start + "\nduration 6\nactor hud|speaker\nsoundSet sound/ui/tick.tpl\n";
            break;
        default:
            s += "clip MaterialGraphicUVScrollClip\nstart " + start + "\nduration 96\nactor bg\nlayer 1\n"
                 "key curve_scrollU 0 0\nkey curve_scrollU 96 1\n";
            break;
        }
    }
    return s;
}

// Cooks on first use and keeps the bytes, because the library may call a benchmark function
// several times while it settles on an iteration count. An empty vector marks a form not cooked
// yet. The form is the array index, so its value must lie between 0 and 2.
const std::vector<u8>& bytesOf(QANTools::TapeForm form)
{
    static std::vector<u8> cooked[3];
    std::vector<u8>& out = cooked[int(form)];
    if (out.empty())
    {
        std::string error;
        QANTools::cookTape(bigTapeSource(), form, out, error);
    }
    return out;
}

void BM_TapeLoad(benchmark::State& state)
{
    const auto form = QANTools::TapeForm(state.range(0));
    const std::vector<u8>& bytes = bytesOf(form);
    const double copy = qkbench::memcpyNanoseconds(bytes);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        QAN::Tape* tape = QANTools::readTape(bytes.data(), u32(bytes.size()), form);
        const auto end = std::chrono::steady_clock::now();
        if (!tape)
        {
            state.SkipWithError("the tape did not load");
            break;
        }
        // Runs after the end time is taken, so destruction is not counted as load time.
        QANTools::destroyTape(tape);
        const double ns = std::chrono::duration<double, std::nano>(end - begin).count();
        total += ns;
        state.SetIterationTime(ns * 1e-9);
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["memcpy_ns"] = copy;
    // Mean load time over copy time: loads averaging 300 000 ns against a 100 000 ns copy give 3.
    // The guard avoids dividing by zero iterations when the first load fails.
    if (state.iterations() > 0)
        state.counters["ratio_to_memcpy"] = total / double(state.iterations()) / copy;
}

} // namespace

// Each form travels as an integer argument and is cast back from state.range(0).
BENCHMARK(BM_TapeLoad)
    ->ArgName("form")
    ->Arg(int(QANTools::TapeForm::Cooked))
    ->Arg(int(QANTools::TapeForm::CookedLoadInPlace))
    ->Arg(int(QANTools::TapeForm::Blob))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
