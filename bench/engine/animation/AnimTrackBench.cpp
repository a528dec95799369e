// Animation tracks made by the animation cooker: 40 bones of 15 position keys
// (600 keys) with a depth key each.
//  - BM_AnimTrackLoad/0 plain, /1 compressed: the reader over the cooked
//    bytes; ratio_to_memcpy is load time over a memcpy of the same bytes.
//  - BM_AnimKeyCache: one frame of UseTrack over 50 compressed tracks in
//    rotation (each used every other frame, so each frame decodes 25 and
//    frees 25); ratio_to_lzo is that over liblzo2 decoding the same 25
//    blocks directly.

#include "AnimCook.h"
#include "common/BenchTiming.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimTrack.h"

#include <benchmark/benchmark.h>

#include <lzo/lzo1x.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int Bones = 40;
constexpr int KeysPerBone = 15;
constexpr int Tracks = 50;

std::string trackSource(int seed)
{
    std::string s = "endFrame 599\nmaxima 3.2 200 4\n";
    for (int b = 0; b < Bones; ++b)
    {
        s += "bone\n";
        for (int k = 0; k < KeysPerBone; ++k)
        {
            const int v = (b * 31 + k * 17 + seed * 7) % 97;
            s += "pas " + std::to_string(k * 40) + " " + std::to_string(v * 0.03) + " " + std::to_string(v - 48) + " "
                 + std::to_string(48 - v) + " 1 " + std::to_string(1 + v * 0.01) + " " + std::to_string(k % 29) + "\n";
        }
        s += "zal 0 " + std::to_string(b) + " 255\n";
    }
    return s;
}

const std::vector<u8>& cooked(bool lzo, int seed = 0)
{
    static std::vector<u8> forms[2][Tracks];
    std::vector<u8>& out = forms[lzo][seed];
    if (out.empty())
    {
        std::string error;
        QANTools::cookTrack(trackSource(seed), lzo, out, error);
    }
    return out;
}

void BM_AnimTrackLoad(benchmark::State& state)
{
    QANTools::ScopedAnimManager manager;
    const std::vector<u8>& bytes = cooked(state.range(0) != 0);
    const double copy = qkbench::memcpyNanoseconds(bytes);
    const double load = qkbench::timed(state, [&] {
        QAN::AnimTrack track;
        benchmark::DoNotOptimize(QANTools::readTrack(bytes.data(), u32(bytes.size()), track));
    });
    state.counters["bytes"] = double(bytes.size());
    state.counters["ratio_to_memcpy"] = copy > 0 ? load * 1e9 / copy : 0.0;
}
BENCHMARK(BM_AnimTrackLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AnimKeyCache(benchmark::State& state)
{
    QANTools::ScopedAnimManager scoped;
    QAN::AnimManager& manager = *QAN::AnimManager::getptr();
    std::vector<std::unique_ptr<QAN::AnimTrack>> tracks;
    for (int i = 0; i < Tracks; ++i)
    {
        tracks.push_back(std::make_unique<QAN::AnimTrack>());
        QANTools::readTrack(cooked(true, i).data(), u32(cooked(true, i).size()), *tracks.back());
    }
    // The same work without the cache: decoding 25 blocks into a buffer.
    lzo_init();
    std::vector<u8> out(tracks[0]->m_trackListPASSize);
    const double direct = qkbench::secondsOf([&] {
        for (int round = 0; round < 200; ++round)
            for (int i = round % 2; i < Tracks; i += 2)
            {
                lzo_uint size = out.size();
                lzo1x_decompress_safe(tracks[i]->m_compressedTrackListPAS, tracks[i]->m_trackListPASCompressedSize,
                                      out.data(), &size, nullptr);
                benchmark::ClobberMemory();
            }
    }) / 200.0;
    int frame = 0;
    const double cached = qkbench::timed(state, [&] {
        for (int i = frame % 2; i < Tracks; i += 2)
            manager.UseTrack(tracks[i].get());
        manager.synchronize();
        ++frame;
    });
    state.counters["ratio_to_lzo"] = direct > 0 ? cached / direct : 0.0;
}
BENCHMARK(BM_AnimKeyCache)->Unit(benchmark::kMicrosecond);

} // namespace
