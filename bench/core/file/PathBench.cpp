// Cost of making and copying paths. A copy must stay far cheaper than setting
// a text (a fixed-size copy and a count increment against a normalising pass,
// a hash and a locked dictionary lookup): BM_PathCopy reports its cost as a
// fraction of BM_PathSetKnownDirectory's in the counter "copy/set".

#include "core/file/Path.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using QAN::Path;

std::vector<std::string> makeTexts()
{
    std::vector<std::string> texts;
    char text[128];
    for (int i = 0; i < 256; ++i)
    {
        snprintf(text, sizeof(text), "World\\Level%02d\\Actors\\Props\\Prop_%03d.TPL", i % 16, i);
        texts.push_back(text);
    }
    return texts;
}

std::vector<Path> makePaths(const std::vector<std::string>& texts)
{
    std::vector<Path> paths;
    for (const std::string& t : texts)
        paths.emplace_back(t.c_str());
    return paths;
}

double setNsPerPath(const std::vector<std::string>& texts, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& t : texts)
        {
            Path p(t.c_str());
            benchmark::DoNotOptimize(p);
        }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return ns / (static_cast<double>(rounds) * static_cast<double>(texts.size()));
}

void BM_PathSetKnownDirectory(benchmark::State& state)
{
    const std::vector<std::string> texts = makeTexts();
    const std::vector<Path> keep = makePaths(texts); // directories already known
    size_t i = 0;
    for (auto _ : state)
    {
        Path p(texts[i++ & 255].c_str());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PathSetKnownDirectory);

void BM_PathCopy(benchmark::State& state)
{
    const std::vector<std::string> texts = makeTexts();
    const std::vector<Path> paths = makePaths(texts);
    const double setNs = setNsPerPath(texts, 20);
    const auto start = std::chrono::steady_clock::now();
    size_t i = 0;
    for (auto _ : state)
    {
        Path copy(paths[i++ & 255]);
        benchmark::DoNotOptimize(copy);
    }
    const double copyNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    state.counters["copy/set"] = setNs > 0 ? copyNs / setNs : 0;
}
BENCHMARK(BM_PathCopy);

} // namespace
