// One second of singing at 16 kHz through the karaoke evaluator (62.5
// windows of 256 samples with pitch detection, trajectory correction,
// smoothing and scoring), fed as 60 frames. Printed as ratios: to a naive
// pitch search that computes the same windows' autocorrelation with two
// O(n^2) DFTs ("vs_naive"), and to the 16.7 ms of one frame at 60 Hz
// ("of_frame": the evaluator's share of a frame is this divided by 60).

#include "core/container/vector.h"
#include "engine/karaoke/KaraokeEvaluator.h"
#include "engine/karaoke/SignalAnalysis.h"
#include "engine/karaoke/SignalAnnotation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace KaraokeScoring;

namespace
{

// Times two ways of following the pitch of one synthetic second of singing. The naive benchmark
// cuts the signal into 256-sample windows, applies a Hann window to each and searches its
// autocorrelation for a peak, then leaves its mean time in s_naiveSeconds. The evaluator benchmark
// feeds the same signal in frame-sized chunks to a KaraokeEvaluator holding four notes, and
// divides its own mean by that number. The naive benchmark therefore has to run first for the
// vs_naive counter to appear.
constexpr s32 SampleRate = 16000;
constexpr s32 Window = 256;
constexpr s32 FrameSamples = 267; // 16000 / 60, rounded up
constexpr f64 FrameSeconds = 1.0 / 60.0;

// A sung line: a voice-like tone (fundamental and four harmonics) gliding
// from 220 to 330 Hz with a 5 Hz vibrato.
std::vector<f32> singingSecond()
{
    std::vector<f32> out(SampleRate);
    f64 phase = 0.0;
    for (s32 i = 0; i < SampleRate; ++i)
    {
        const f64 t = static_cast<f64>(i) / SampleRate;
        const f64 hz = (220.0 + 110.0 * t) * (1.0 + 0.01 * std::sin(2.0 * M_PI * 5.0 * t));
        // The phase is summed sample by sample because the frequency keeps changing; sin(2 * pi *
        // hz * t) would sweep faster than hz says. At 220 Hz one step adds about 0.086 radians.
        phase += 2.0 * M_PI * hz / SampleRate;
        f64 v = 0.0;
        for (s32 h = 1; h <= 5; ++h)
            v += std::sin(h * phase) / h;
        // The harmonic weights 1 + 1/2 + 1/3 + 1/4 + 1/5 sum to about 2.28, so the signal stays
        // below 13,700 in magnitude, within the range of 16-bit samples.
        out[static_cast<size_t>(i)] = static_cast<f32>(6000.0 * v);
    }
    return out;
}

// The same lag search as the evaluator's detector, on an autocorrelation
// taken through two naive DFTs.
f32 naivePitch(const f32* x, s32 n, const std::vector<f32>& cosTable, const std::vector<f32>& sinTable)
{
    std::vector<f32> power(static_cast<size_t>(n));
    for (s32 k = 0; k < n; ++k)
    {
        f32 re = 0.0f;
        f32 im = 0.0f;
        for (s32 t = 0; t < n; ++t)
        {
            // The angles repeat after n steps, so one table of n entries serves all pairs of k and
            // t. With n = 256 the product is at most 255 * 255 = 65,025, far from overflowing s32.
            const size_t a = static_cast<size_t>((k * t) % n);
            re += x[t] * cosTable[a];
            im -= x[t] * sinTable[a];
        }
        power[static_cast<size_t>(k)] = re * re + im * im;
    }
    std::vector<f32> acf(static_cast<size_t>(n));
    for (s32 lag = 0; lag < n; ++lag)
    {
        // The power spectrum of a real signal is even, so the sine terms of the inverse transform
        // cancel and the cosine table is enough. With no zero padding this is the circular
        // autocorrelation, in which lag 129 mirrors lag 127.
        f32 re = 0.0f;
        for (s32 k = 0; k < n; ++k)
            re += power[static_cast<size_t>(k)] * cosTable[static_cast<size_t>((k * lag) % n)];
        acf[static_cast<size_t>(lag)] = re / static_cast<f32>(n);
    }
    // acf[0] is the window's energy and the divisor below. Silence gives 0 and so no pitch; the
    // negated test also turns away NaN.
    if (!(acf[0] > 0.0f))
        return 0.0f;
    const s32 h = n / 2;
    const s32 minLag = 17;
    const s32 maxLag = h;
    f32 best = -1.0f;
    s32 bestLag = minLag;
    // Lags 18 to 128 cover about 889 down to 125 Hz. minLag itself is not tested, so it can stand
    // for "no peak found" after the loop.
    for (s32 lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const f32 v = acf[static_cast<size_t>(lag)] / acf[0];
        // A candidate has to be a local peak too, so the slope falling away from lag 0 cannot win.
        // A 220 Hz tone has a period of 72.7 samples, and lag 73 would return 219.2 Hz.
        if (v > best && acf[static_cast<size_t>(lag - 1)] / acf[0] <= v && acf[static_cast<size_t>(lag + 1)] / acf[0] <= v)
        {
            best = v;
            bestLag = lag;
        }
    }
    return bestLag == minLag ? 0.0f : static_cast<f32>(SampleRate) / static_cast<f32>(bestLag);
}

// Mean seconds per iteration of the naive benchmark; 0 means it has not run, and the evaluator
// then leaves out its ratio.
double s_naiveSeconds = 0.0;

void BM_NaiveDftPitchSearch(benchmark::State& state)
{
    const std::vector<f32> signal = singingSecond();
    std::vector<f32> cosTable(Window), sinTable(Window);
    for (s32 i = 0; i < Window; ++i)
    {
        cosTable[static_cast<size_t>(i)] = static_cast<f32>(std::cos(2.0 * M_PI * i / Window));
        sinTable[static_cast<size_t>(i)] = static_cast<f32>(std::sin(2.0 * M_PI * i / Window));
    }
    double total = 0.0;
    std::vector<f32> window(Window);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // 62 whole windows fit into 16,000 samples; the last 128 samples are not searched.
        for (s32 at = 0; at + Window <= SampleRate; at += Window)
        {
            window.assign(signal.begin() + at, signal.begin() + at + Window);
            SignalAnalysis::HannWindowApply(window.data(), Window);
            benchmark::DoNotOptimize(naivePitch(window.data(), Window, cosTable, sinTable));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    s_naiveSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NaiveDftPitchSearch)->Unit(benchmark::kMillisecond);

void BM_KaraokeEvaluatorOneSecond(benchmark::State& state)
{
    std::vector<f32> signal = singingSecond();
    QAN::vector<SignalAnnotation> notes;
    for (s32 i = 0; i < 4; ++i)
    {
        SignalAnnotation note;
        // Steps of two semitones: about 220, 247, 277 and 311 Hz, a staircase under the gliding
        // tone.
        note.m_pitch = 220.0f * std::pow(2.0f, static_cast<f32>(i) * 2.0f / 12.0f);
        note.m_startTime = 0.25f * static_cast<f32>(i);
        note.m_endTime = note.m_startTime + 0.25f;
        // The 50 ms margins make neighbouring notes overlap: the first is accepted until 0.30 s,
        // the second from 0.20 s.
        note.m_tolerance.m_startTime = note.m_startTime - 0.05f;
        note.m_tolerance.m_endTime = note.m_endTime + 0.05f;
        note.m_tolerance.m_pitchLow = 90.0f;
        note.m_tolerance.m_pitchHigh = 900.0f;
        note.m_tolerance.m_semitoneTolerance = 2.0f;
        notes.push_back(note);
    }
    KaraokeEvaluator evaluator;
    evaluator.SetAnalyzerParameteres(LiveSignalAnalyzerParameters());
    evaluator.SetReferenceAnnotations(&notes, static_cast<s32>(notes.size()));
    double total = 0.0;
    for (auto _ : state)
    {
        evaluator.ResetScore(0);
        const auto start = std::chrono::steady_clock::now();
        for (s32 at = 0; at < SampleRate; at += FrameSamples)
        {
            SamplesSet set;
            set.m_samples = signal.data() + at;
            // 59 full chunks cover 15,753 samples, so the 60th holds the remaining 247. The time
            // passed to Update is the end of the chunk, reaching 1.0 on the last one.
            set.m_numberOfSamples = std::min(FrameSamples, SampleRate - at);
            set.m_samplingRate = static_cast<f32>(SampleRate);
            evaluator.Update(set, static_cast<f32>(at + set.m_numberOfSamples) / SampleRate);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(evaluator.GetCurrentGrade());
    }
    const double seconds = total / static_cast<double>(state.iterations());
    if (s_naiveSeconds > 0.0)
        state.counters["vs_naive"] = seconds / s_naiveSeconds;
    state.counters["of_frame"] = seconds / FrameSeconds;
    state.counters["points"] = evaluator.getDataPointsCount();
}
BENCHMARK(BM_KaraokeEvaluatorOneSecond)->Unit(benchmark::kMicrosecond);

} // namespace
