#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "core/system/ThreadInfo.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using QAN::String8;
using QAN::StringID;
using QAN::ThreadInfo;

// Identifier-like texts of the given length (class names, paths, actions).
std::vector<std::string> makeTexts(size_t length)
{
    std::vector<std::string> texts;
    for (u32 i = 0; i < 64; ++i)
    {
        std::string t = "Component_Template_" + std::to_string(i * 7919u);
        while (t.size() < length)
            t += t;
        t.resize(length);
        texts.push_back(t);
    }
    return texts;
}

template <typename F>
double timeNs(F&& f)
{
    return 1e9 * qkbench::secondsOf(f);
}

// The case-folding, signed-byte lookup2 hash against the standard library's
// string hash over the same bytes. Counter stringid_over_std is the ratio of
// their times per text (below 1: StringID is faster).
void BM_StringIDHashVsStdHash(benchmark::State& state)
{
    const std::vector<std::string> texts = makeTexts(size_t(state.range(0)));
    const std::hash<std::string_view> stdHash;
    double idNs = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        idNs += timeNs([&] {
            for (const std::string& t : texts)
                benchmark::DoNotOptimize(StringID::StrToCRC(t.data(), u32(t.size())));
        });
        stdNs += timeNs([&] {
            for (const std::string& t : texts)
                benchmark::DoNotOptimize(stdHash(std::string_view(t)));
        });
    }
    const double count = double(state.iterations()) * double(texts.size());
    state.counters["stringid_ns"] = idNs / count;
    state.counters["std_hash_ns"] = stdNs / count;
    state.counters["stringid_over_std"] = stdNs > 0 ? idNs / stdNs : 0;
}
BENCHMARK(BM_StringIDHashVsStdHash)->Arg(5)->Arg(14)->Arg(36)->Arg(128);

// Creating (and dropping) a String8 from a text against a std::string. Short
// texts take a reserve slot of the registered engine thread; long ones, and
// every text of a string outside the stack window, a heap buffer. Counter
// string8_over_std is the ratio of their times per string.
void BM_String8CreateVsStdString(benchmark::State& state)
{
    const std::vector<std::string> texts = makeTexts(size_t(state.range(0)));
    ThreadInfo::registerThreadEngineIndex(0);
    String8::createThreadsData();
    double s8Ns = 0;
    double stdNs = 0;
    for (auto _ : state)
    {
        s8Ns += timeNs([&] {
            for (const std::string& t : texts)
            {
                String8 s(t.c_str());
                benchmark::DoNotOptimize(s.cStr());
            }
        });
        stdNs += timeNs([&] {
            for (const std::string& t : texts)
            {
                std::string s(t.c_str());
                benchmark::DoNotOptimize(s.data());
            }
        });
    }
    String8::deleteThreadsData();
    ThreadInfo::unregisterThreadEngineIndex();
    const double count = double(state.iterations()) * double(texts.size());
    state.counters["string8_ns"] = s8Ns / count;
    state.counters["std_string_ns"] = stdNs / count;
    state.counters["string8_over_std"] = stdNs > 0 ? s8Ns / stdNs : 0;
}
BENCHMARK(BM_String8CreateVsStdString)->Arg(14)->Arg(64)->Arg(300);

} // namespace
