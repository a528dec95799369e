// Cooked friezes. Loading: 200 friezes of 64 static strip cross-sections
// each, written once by the serializer, are read back, and the time is
// compared with a memcpy of the same bytes followed by a byte swap of every
// 4-byte word (the least a big-endian reader must do). A frame: 1,000
// static-only friezes run their update and queue their meshes into a view,
// compared with queuing the same meshes directly. The ratios print.

#include "common/BenchTiming.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/View.h"
#include "engine/scene/WorldManager.h"
#include "tests/engine/display/MeshGFXAdapter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kLoaded = 200;
constexpr u32 kPairs = 64;
constexpr u32 kFrame = 1000;

// Takes its configuration straight from the constructor argument instead of looking up a template.
// The configuration passed here belongs to Services, a function static, so it outlives the friezes
// built on it.
class BenchFrieze : public Frise
{
public:
    explicit BenchFrieze(const FriseConfig* config) { m_templatePickable = config; }
};

// What the friezes of this file need in place before they are made: an id server and one shared
// configuration with a single texture entry.
struct Services
{
    Services()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        // The first entry is 4 * 1000 = 4000, four times the number of friezes the frame benchmark
        // keeps alive together. The braces set any further entries to zero.
        u32 table[IdServer::ThreadsWithTable] = {4 * kFrame};
        ids = std::make_unique<IdServer>(table);
        config.m_textureConfigs.resize(1);
    }
    std::unique_ptr<IdServer> ids;
    FriseConfig config;
};

// Built on the first call, so a benchmark must come through here, directly or by way of
// cookedFriezes(), before it constructs a frieze.
Services& services()
{
    static Services s;
    return s;
}

// Writes the mesh data by hand, without running a geometry build. 64 pairs of vertices give 128
// vertices, 63 quads and 63 * 6 = 378 indices, all in one index list.
void fillStrip(Frise& f)
{
    f.m_preComputedForCook = 1;
    Frise::IndexList list;
    for (u32 i = 0; i < kPairs; ++i)
    {
        for (u32 k = 0; k < 2; ++k)
        {
            VertexPCT v;
            v.m_pos = Vec3d(f32(i), f32(k), 0.f);
            v.m_color = 0xFFFFFFFFu;
            v.m_uv = Vec2d(f32(i) * 0.25f, f32(k));
            f.m_meshBuildData.m_staticVertexList.push_back(v);
        }
        // The first pair has no pair before it to join, and 2 * i - 2 would wrap around for i = 0.
        if (i == 0)
            continue;
        // Joins pair i - 1 to pair i with two triangles. For i = 1 the indices are d0 = 0, u0 = 1,
        // d1 = 2, u1 = 3, giving (0, 1, 3) and (0, 3, 2). The largest index is 127, well inside a
        // u16.
        const u16 d0 = u16(2 * i - 2), u0 = u16(d0 + 1), d1 = u16(2 * i), u1 = u16(d1 + 1);
        for (u16 index : {d0, u0, u1, d0, u1, d1})
            list.m_list.push_back(index);
    }
    f.m_meshBuildData.m_staticIndexList.push_back(list);
    f.m_pMeshStaticData = new (MemoryId::mId_Frieze) Frise::MeshStaticData();
}

// Cooks on the first call and returns the same bytes afterwards. Both loading benchmarks call it
// ahead of their timed body, so cooking is not measured and both work on identical files.
const std::vector<std::vector<u8>>& cookedFriezes()
{
    static const std::vector<std::vector<u8>> files = [] {
        std::vector<std::vector<u8>> out;
        for (u32 i = 0; i < kLoaded; ++i)
        {
            BenchFrieze f(&services().config);
            fillStrip(f);
            ArchiveMemory archive;
            CSerializerObjectBinary writer;
            writer.Init(&archive, 0);
            f.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
            // The bytes are copied out because the archive is local to this pass of the loop.
            out.emplace_back(archive.getData(), archive.getData() + archive.getSize());
        }
        return out;
    }();
    return files;
}

// Result of the copy-and-swap benchmark, read by the loading benchmark as its divisor. It stays 0
// until the former has run, so the former is registered first; if it is filtered out, no ratio
// prints.
double s_swapSeconds = 0.0;

void BM_CopyAndSwapFriezeBytes(benchmark::State& state)
{
    const auto& files = cookedFriezes();
    std::vector<std::vector<u8>> copies;
    // The destination buffers get their full size here, which keeps allocation out of the timed
    // body.
    for (const auto& f : files)
        copies.emplace_back(f.size());
    s_swapSeconds = qkbench::timed(state, [&] {
        for (size_t i = 0; i < files.size(); ++i)
        {
            std::memcpy(copies[i].data(), files[i].data(), files[i].size());
            u8* p = copies[i].data();
            // Only whole words are swapped. A 10-byte file would have the words at 0 and 4 swapped
            // and its last two bytes merely copied.
            for (size_t k = 0; k + 4 <= copies[i].size(); k += 4)
            {
                u32 w;
                // Going through memcpy keeps the word access valid whatever the alignment of p +
                // k.
                std::memcpy(&w, p + k, 4);
                w = __builtin_bswap32(w);
                std::memcpy(p + k, &w, 4);
            }
        }
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_CopyAndSwapFriezeBytes);

void BM_Load200CookedFriezes(benchmark::State& state)
{
    const auto& files = cookedFriezes();
    const double seconds = qkbench::timed(state, [&] {
        for (const auto& bytes : files)
        {
            // A new frieze, archive and reader are made for each file, so their construction and
            // destruction count in the loading time along with the read and the recompute step
            // that follows it.
            BenchFrieze f(&services().config);
            ArchiveMemory archive(bytes.data(), u32(bytes.size()));
            CSerializerObjectBinary reader;
            reader.Init(&archive, 0);
            f.Serialize(&reader, CSerializerObject::Flags_Template);
            f.executeRecomputeDataCooked();
            benchmark::DoNotOptimize(f.m_pMeshStaticData);
        }
    });
    if (s_swapSeconds > 0.0)
    {
        state.counters["ratio_to_copy_and_swap"] = seconds / s_swapSeconds;
        std::printf("loading %u cooked friezes: %.1f times a copy and byte swap of their bytes\n", kLoaded,
                    seconds / s_swapSeconds);
    }
}
BENCHMARK(BM_Load200CookedFriezes)->Unit(benchmark::kMicrosecond);

void BM_FrameOf1000StaticFriezes(benchmark::State& state)
{
    services();
    auto worlds = std::make_unique<WorldManager>();
    DisplayTest::MeshGFXAdapter gfx;
    View* view = View::createView("bench", 0, 1);
    view->createCamera();
    view->m_isActive = 1;
    // The id must be set before getNodeAt below, which uses it to find the list this view draws
    // from.
    view->setZlistID(gfx.m_ZlistManager.createZListView());
    vector<View*> views;
    views.push_back(view);
    ZListViewNode* node = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID);
    {
        // This inner block destroys the friezes before View::deleteAll() runs and before the
        // adapter and the world manager go out of scope.
        std::vector<std::unique_ptr<BenchFrieze>> friezes;
        for (u32 i = 0; i < kFrame; ++i)
        {
            auto f = std::make_unique<BenchFrieze>(&services().config);
            fillStrip(*f);
            f->executeRecomputeDataCooked();
            f->m_updateOnlyOnChange = 1;
            f->m_hasChangedForUpdate = 1;
            f->m_querriedRecomputeData = false;
            friezes.push_back(std::move(f));
        }
        // The reference: the same meshes queued directly, averaged.
        constexpr int kRounds = 200;
        double direct = 0.0;
        for (int r = 0; r < kRounds; ++r)
        {
            direct += qkbench::secondsOf([&] {
                for (auto& f : friezes)
                    AddPrimitiveInZList<0>(views, &f->m_pMeshStaticData->m_mesh, f->getDepth(), f->getRef());
            });
            // Resetting between rounds keeps one round's 1,000 meshes from piling onto the next.
            // It sits outside secondsOf, so the reference covers the queuing alone.
            if (node)
                node->m_renderZlist.reset();
        }
        direct /= kRounds;
        const double seconds = qkbench::timed(state, [&] {
            for (auto& f : friezes)
            {
                f->update(1.f / 60.f);
                f->batchPrimitives(views);
            }
            // Here the reset belongs to the timed body, because each timed pass has to start from
            // a reset list too.
            if (node)
                node->m_renderZlist.reset();
            benchmark::ClobberMemory();
        });
        if (direct > 0.0)
        {
            state.counters["ratio_to_direct_queue"] = seconds / direct;
            std::printf("a frame of %u static friezes: %.2f times queuing their meshes directly\n", kFrame,
                        seconds / direct);
        }
    }
    View::deleteAll();
}
BENCHMARK(BM_FrameOf1000StaticFriezes)->Unit(benchmark::kMicrosecond);

} // namespace
