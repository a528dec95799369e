#pragma once

// Timing helpers shared by the benchmarks. They measure the host on its
// steady clock on purpose: a benchmark compares real costs (a frame's budget,
// a memcpy of the same bytes), which the console clock of the engine does not
// see.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace qkbench
{

// Seconds one call of f takes.
template <typename F>
double secondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the benchmark's loop with f as its body and gives the mean seconds of
// one call, for benchmarks that print a ratio against a reference.
template <typename F>
double timed(benchmark::State& state, F&& f)
{
    double total = 0.0;
    for (auto _ : state)
        total += secondsOf(f);
    return state.iterations() > 0 ? total / double(state.iterations()) : 0.0;
}

// Nanoseconds of one memcpy of `bytes`, averaged over `rounds` copies.
inline double memcpyNanoseconds(const std::vector<unsigned char>& bytes, int rounds = 2000)
{
    std::vector<unsigned char> target(bytes.size());
    const double seconds = secondsOf([&] {
        for (int i = 0; i < rounds; ++i)
        {
            std::memcpy(target.data(), bytes.data(), bytes.size());
            benchmark::ClobberMemory();
        }
    });
    return seconds * 1e9 / double(rounds);
}

// Bytes per second of memcpy over a buffer of this size, copied again and
// again for about 200 ms.
inline double memcpyRate(const std::vector<unsigned char>& source)
{
    std::vector<unsigned char> target(source.size());
    const auto begin = std::chrono::steady_clock::now();
    std::size_t rounds = 0;
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(200))
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        ++rounds;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return double(rounds) * double(source.size()) / seconds;
}

} // namespace qkbench
