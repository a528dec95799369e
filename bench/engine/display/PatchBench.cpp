/*
 * Measures how fast patches are turned into vertices in ring memory, against copying as many
 * bytes. An adapter backed by host memory supplies the ring, and a mesh with a dynamic vertex
 * buffer is the target of a patch batch. Each round initialises the batch, locks it, draws every
 * patch into it and unlocks it, in that order, then rewinds the ring outside the timed span. The
 * copy loop afterwards runs for the same number of rounds, so the two totals can be divided
 * directly.
 */
#include "core/ColorInteger.h"
#include "core/math/vec2d.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Patch32Data.h"
#include "engine/display/Primitives/QAN_Mesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// A device whose buffers are host memory, so the ring is real.
class PatchBenchAdapter : public GFXAdapter
{
public:
    // The ring is made in the constructor body and deleted in the destructor body because only
    // there are this class's overrides in effect and m_blocks alive. Its 4 MiB hold a batch of
    // 480,000 bytes with room to spare.
    PatchBenchAdapter() { m_VertexBufferManager.createDynamicRingVB(4u << 20, 32); }
    ~PatchBenchAdapter() override { m_VertexBufferManager.deleteDynamicRingVB(); }
    const char* getRenderName() override { return "bench"; }
    void createVertexBuffer(QAN_VertexBuffer* vb) override
    {
        // A size of zero still gets one byte, so the buffer always has real storage behind it.
        m_blocks.push_back(std::make_unique<u8[]>(vb->m_size ? vb->m_size : 1));
        vb->mp_VertexBuffer = m_blocks.back().get();
    }
    // Only the pointer is cleared; the block itself stays in m_blocks until the adapter is
    // destroyed.
    void releaseVertexBuffer(QAN_VertexBuffer* vb) override { vb->mp_VertexBuffer = nullptr; }
    void LockVertexBuffer(QAN_VertexBuffer* vb, void** data, u32 offset, u32, u32) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
    }
    std::vector<std::unique_ptr<u8[]>> m_blocks;
};

constexpr u32 kPatches = 1000;
constexpr u32 kColumns = 4;
constexpr u32 kRows = 3;
// A grid of 4 x 3 cells has 5 x 4 = 20 corner vertices per patch.
constexpr u32 kVertices = (kColumns + 1) * (kRows + 1);

// 1,000 coloured patches of 4 x 3 cells tessellated through the write-gather
// pipe, reported against a plain memcpy of the same bytes ("x_memcpy").
void BM_Patch32PCT_1000x4x3(benchmark::State& state)
{
    PatchBenchAdapter gfx;
    QAN_Mesh mesh;
    mesh.createVertexBuffer(kPatches * kVertices, 7, 24, vbLockType_dynDiscard, VB_T_ANIMFRIZE);
    mesh.addElementAndMaterial();
    Patch32Data batch(7, 0);
    const Vec2d points[16] = {
        Vec2d(10, 20), Vec2d(30, 5),  Vec2d(60, 35),  Vec2d(90, 20), Vec2d(12, 80),    Vec2d(35, 95),
        Vec2d(58, 70), Vec2d(88, 85), Vec2d(0, 0),    Vec2d(0.3f, 0.1f), Vec2d(0.6f, 0.0f), Vec2d(1, 0),
        Vec2d(0, 1),   Vec2d(0.4f, 0.9f), Vec2d(0.7f, 1.0f), Vec2d(1, 1),
    };
    const ColorInteger colors[4] = {ColorInteger(0xFF0000FF), ColorInteger(0x00FF00FF), ColorInteger(0x0000FFFF),
                                    ColorInteger(0x80808080)};
    // 1000 * 20 * 24 = 480,000 bytes. The 24 is the vertex size passed to the mesh above, and the
    // two must stay equal for the ratio to hold.
    const u32 bytes = kPatches * kVertices * 24;
    std::vector<u8> source(bytes, 0x5A), target(bytes);

    double tessSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        batch.init(&mesh, 7);
        void* data = batch.LockVBuff();
        for (u32 p = 0; p < kPatches; ++p)
            gfx.drawPatch32PCT(&batch, nullptr, points, kColumns, kRows, colors, 0.5f);
        batch.UnlockVBuff();
        benchmark::DoNotOptimize(data);
        tessSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Rewinds the ring after the clock has stopped. Without it successive rounds would keep
        // moving through the ring, which holds only eight whole batches.
        gfx.m_VertexBufferManager.DynamicRingVBresetOffsets();
    }
    double copySeconds = 0.0;
    for (int64_t i = 0; i < state.iterations(); ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        // Makes the copied bytes count as observed, so the repeated copy cannot be dropped.
        benchmark::ClobberMemory();
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["x_memcpy"] = copySeconds > 0.0 ? tessSeconds / copySeconds : 0.0;
    mesh.removeVertexBuffer(0);
}
BENCHMARK(BM_Patch32PCT_1000x4x3);

} // namespace
