// Sorting 500 shop packs by title, folding included, against std::sort on
// keys folded beforehand: what the fold costs a sort. Prints the ratio.

#include "online/shop/STanDard/UnicodeFolding.h"
#include "online/shop/Wii/SHO.h"
#include "online/shop/Wii/WiiShopInterface.h"

#include "common/BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int PACKS = 500;

// Titles with accents, capitals and shared beginnings, in no order.
std::string titleOf(int i)
{
    // The sharp s literal is split before the "e" because a hex escape takes in every hex digit
    // that follows, and "e" is one.
    static const char* const words[] = {"\xC3\x89toile", "amour", "Bolero", "caf\xC3\xA9", "Stra\xC3\x9F" "e", "zebra"};
    // For i = 1 this gives "amour zebra 919". As 7919 shares no factor with 1000, the numbers
    // differ for all 500 packs, so no two titles are equal.
    return std::string(words[(i * 7) % 6]) + " " + words[(i * 11) % 6] + " " + std::to_string((i * 7919) % 1000);
}

// Built on the first call and kept for the process, so repeated runs of the benchmark share one
// list, in the order the last run left it.
QAN::SHO& frontOf500()
{
    static std::unique_ptr<QAN::SHO> front = [] {
        std::vector<QAN::ECContentCatalogInfo> sets(PACKS);
        for (int i = 0; i < PACKS; ++i)
        {
            sets[i].titleId = 0x0001000573514b45ull;
            // The packs share one title id and are told apart by content index, 1 for the first
            // and 500 for the last.
            sets[i].contentIndexes = {static_cast<u16>(i + 1)};
            sets[i].attributes = {{"name", titleOf(i)}};
        }
        QAN::WiiShopInterface* store = QAN::WiiShopInterface::CreateInstance();
        store->engine().GetCatalog().Add(sets);
        auto f = std::make_unique<QAN::SHO>(*store);
        f->FillDatas();
        return f;
    }();
    return *front;
}

void BM_ShopPackSortByTitle(benchmark::State& state)
{
    QAN::SHO& front = frontOf500();
    for (auto _ : state)
    {
        // A reversed list each time, so every sort has the same work.
        std::reverse(front.mo_packVector.begin(), front.mo_packVector.end());
        front.SetSortOrder(QAN::SHO::Order_Title, 0, 0);
        // front() needs a non-empty vector, so the catalog must have yielded at least one pack.
        benchmark::DoNotOptimize(front.mo_packVector.front().get());
    }
}
BENCHMARK(BM_ShopPackSortByTitle);

void BM_SortPrefoldedTitles(benchmark::State& state)
{
    // Folded once, outside the loop, and never resized afterwards: the sort moves only pointers
    // into this vector.
    std::vector<QAN::FoldedText> keys(PACKS);
    for (int i = 0; i < PACKS; ++i)
        QAN::UTF8_To_NFD(titleOf(i).c_str(), keys[static_cast<size_t>(i)]);
    std::vector<const QAN::FoldedText*> order(PACKS);
    for (auto _ : state)
    {
        // Restores the same reversed order before every sort, starting with keys[499], so no pass
        // begins with sorted input.
        for (int i = 0; i < PACKS; ++i)
            order[static_cast<size_t>(i)] = &keys[static_cast<size_t>(PACKS - 1 - i)];
        std::sort(order.begin(), order.end(),
                  [](const QAN::FoldedText* a, const QAN::FoldedText* b) { return QAN::NFDstrCmp(*a, *b) < 0; });
        benchmark::DoNotOptimize(order.front());
    }
}
BENCHMARK(BM_SortPrefoldedTitles);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qkbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered benchmark functions exactly. With 300,000 ns against
    // 200,000 ns the line printed ends in 1.500.
    const double packs = reporter.nanoseconds("BM_ShopPackSortByTitle");
    const double prefolded = reporter.nanoseconds("BM_SortPrefoldedTitles");
    if (packs > 0 && prefolded > 0)
        std::printf("pack sort with folding / sort of pre-folded keys: %.3f\n", packs / prefolded);
    benchmark::Shutdown();
    return 0;
}
