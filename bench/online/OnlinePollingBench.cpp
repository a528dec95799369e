// What the online services cost a frame while they wait on a reply: the
// holder of the shared connection, and the status and error of two owners'
// requests, against one curl_multi_perform on an idle multi handle (the
// least a frame would pay driving libcurl itself). Prints the ratio.

#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"

#include "common/BenchRatio.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

void BM_OnlineFramePolling(benchmark::State& state)
{
    NHTTP::Startup();
    NHTTP::TakeControl(NHTTP::eGVX, nullptr);
    char buffer[64];
    NHTTP::CreateConnection(NHTTP::eGVX, "https://127.0.0.1:9/", NHTTP_REQMETHOD_POST, buffer, sizeof(buffer),
                            nullptr, nullptr);
    NHTTP::CreateConnection(NHTTP::eTRACKING, "https://127.0.0.1:9/", NHTTP_REQMETHOD_POST, buffer, sizeof(buffer),
                            nullptr, nullptr);
    NHTTPREQUEST& request = NHTTPREQUEST::mo_instance;
    for (auto _ : state)
    {
        for (NHTTP::eOwnerPriority owner : {NHTTP::eGVX, NHTTP::eTRACKING})
        {
            benchmark::DoNotOptimize(NHTTP::IsInControl(owner));
            benchmark::DoNotOptimize(request.GetConnectionStatus(owner));
            benchmark::DoNotOptimize(request.GetConnectionError(owner));
        }
    }
    NHTTP::DeleteConnection(NHTTP::eGVX);
    NHTTP::DeleteConnection(NHTTP::eTRACKING);
    NHTTP::ReleaseControl(NHTTP::eGVX);
    NHTTP::Cleanup();
}
BENCHMARK(BM_OnlineFramePolling);

void BM_CurlMultiPerformIdle(benchmark::State& state)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    int running = 0;
    for (auto _ : state)
    {
        curl_multi_perform(multi, &running);
        benchmark::DoNotOptimize(running);
    }
    curl_multi_cleanup(multi);
}
BENCHMARK(BM_CurlMultiPerformIdle);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qkbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double polling = reporter.nanoseconds("BM_OnlineFramePolling");
    const double perform = reporter.nanoseconds("BM_CurlMultiPerformIdle");
    if (polling > 0 && perform > 0)
        std::printf("online polling per frame / idle curl_multi_perform: %.3f\n", polling / perform);
    benchmark::Shutdown();
    return 0;
}
