// What a dance-floor reply costs the frame that reads it: a rank reply of
// about 3 KB (the reply buffer's size) checked against its CRC-32 and split
// into its pairs, as a ratio to zlib's crc32 over the same bytes alone.

#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "common/BenchTiming.h"

#include <zlib.h>

#include <string>

namespace
{

std::string rankReply()
{
    std::string text = "method_id=914;stat=1;err=0;count=64;total=64;myrank=3;numscores=64;";
    for (int i = 0; i < 80 && text.size() < 2950; ++i)
        text += "avatar" + std::to_string(i) + "=" + std::to_string(i % 7) + ";name" + std::to_string(i) +
                "=Dancer" + std::to_string(i) + ";pays" + std::to_string(i) + "=33;score" + std::to_string(i) + "=" +
                std::to_string(9000 - i * 17) + ";rank" + std::to_string(i) + "=" + std::to_string(i + 1) + ";";
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
    return text + "check=" + std::to_string(crc);
}

void GvxReplyCheck(benchmark::State& state)
{
    using namespace QAN;
    const std::string reply = rankReply();
    const std::string checked = reply.substr(0, reply.rfind(';') + 1);
    constexpr int rounds = 2000;
    const double crcOnly = qkbench::secondsOf([&] {
        for (int i = 0; i < rounds; ++i)
            benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(checked.data()), uInt(checked.size())));
    }) * 1e9 / rounds;
    const double seconds = qkbench::timed(state, [&] {
        u32 crc = 0;
        benchmark::DoNotOptimize(GaveloxWiiManager::ComputeReplyCheck(reply.c_str(), crc));
        map<String8, String8> pairs = GaveloxWiiManager::mapResponse(reply.c_str());
        benchmark::DoNotOptimize(GaveloxWiiManager::ReadU32(pairs, "check") == crc);
    });
    state.counters["bytes"] = double(reply.size());
    state.counters["crc32_ns"] = crcOnly;
    if (crcOnly > 0.0)
        state.counters["ratio_to_crc32"] = seconds * 1e9 / crcOnly;
}
BENCHMARK(GvxReplyCheck);

} // namespace
