// The build of a 100-point generic frieze (edge list, U run and strip
// vertices) against a plain offset-strip extrusion of the same points, and a
// frame of overlay offsets for 500 friezes against the same sines and
// cosines computed in a bare loop. The ratios print.

#include "common/BenchTiming.h"

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace
{

using namespace QAN;

// Binds a frieze to the configuration it is given. The one used here is held by a function static
// and outlives the friezes.
class MethodsBenchFrieze : public Frise
{
public:
    explicit MethodsBenchFrieze(const FriseConfig* config) { m_templatePickable = config; }
};

// Holds one animated configuration for both benchmarks. The overlay benchmark uses it as it is,
// while the build benchmark works on a copy with the animation stopped.
struct MethodsServices
{
    MethodsServices()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {64};
        ids = std::make_unique<IdServer>(table);
        config.m_methode = 1;
        config.m_height = 1.f;
        config.m_width = 2.f;
        config.m_textureConfigs.resize(1);
        config.m_textureConfigs[0].m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(
            Path("bench/frieze.tga"));
        // The overlay benchmark's reference loop reads these same fields, so changing them alters
        // both sides of its ratio alike.
        config.m_vtxAnim.m_globalSpeed = 1.3f;
        config.m_vtxAnim.m_sync = 0.4f;
        config.m_vtxAnim.m_syncX = 0.3f;
        config.m_vtxAnim.m_syncY = 0.2f;
        config.m_vtxAnim.m_amplitudeX = 0.2f;
        config.m_vtxAnim.m_amplitudeY = 0.1f;
        // Called after the last setting, so it processes the complete configuration. The copy made
        // in BM_FriezeGenericBuild100 starts from this finalized state.
        config.finalizeData();
    }
    std::unique_ptr<IdServer> ids;
    FriseConfig config;
};

MethodsServices& methodsServices()
{
    static MethodsServices s;
    return s;
}

// Each segment's four border points along its normal: the least a strip
// builder must do.
void extrudeStrip(const std::vector<Vec2d>& points, std::vector<Vec2d>& out)
{
    out.clear();
    // Writing the test as i + 1 < size lets an empty or one-point list produce nothing, where size
    // - 1 would wrap around on an empty one. 100 points give 99 segments and 396 border points.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        Vec2d d = points[i + 1] - points[i];
        const f32 len = std::sqrt(d.sqrnorm());
        // A segment of zero length keeps a zero direction, so its four points fall on the centre
        // line and nothing is divided by zero.
        d = len > 0.f ? d * (1.f / len) : Vec2d(0.f, 0.f);
        const Vec2d n = d.getPerpendicular() * 0.5f;
        out.push_back(points[i] - n);
        out.push_back(points[i] + n);
        out.push_back(points[i + 1] - n);
        out.push_back(points[i + 1] + n);
    }
}

void BM_FriezeGenericBuild100(benchmark::State& state)
{
    MethodsServices& s = methodsServices();
    std::vector<Vec2d> points;
    for (u32 i = 0; i < 100; ++i)
        points.push_back(Vec2d(f32(i) * 1.5f, 2.f * std::sin(f32(i) * 0.7f)));
    MethodsBenchFrieze f(&s.config);
    for (const Vec2d& p : points)
        f.m_pointsList.addPoint(p, -1);
    // The polyline is recomputed once, ahead of the timing; the passes below only read the result
    // of this step.
    f.m_pointsList.executeRecomputeData();
    // Still: the plain strip builder.
    FriseConfig still = s.config;
    still.m_vtxAnim.m_globalSpeed = 0.f;

    std::vector<Vec2d> extruded;
    constexpr int kRounds = 200;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] {
            extrudeStrip(points, extruded);
            benchmark::DoNotOptimize(extruded.data());
        });
    plain /= kRounds;

    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    const double seconds = qkbench::timed(state, [&] {
        // Setting up the working data is part of the timed build here, and it precedes the other
        // steps because the build works from it.
        f.initDatas(&still, 1, 0);
        f.checkDataConsistency(&still);
        // One index list for the single texture, in place before the strip is built.
        f.m_meshBuildData.m_staticIndexList.resize(1);
        // The vectors are declared outside the timed body and only emptied here, so their memory
        // can be reused from one pass to the next.
        edges.clear();
        runs.clear();
        f.buildFrieze_InGeneric(edges, runs);
        benchmark::DoNotOptimize(f.m_meshBuildData.m_staticVertexList.data());
    });
    if (plain > 0.0)
    {
        state.counters["ratio_to_offset_strip"] = seconds / plain;
        std::printf("generic build of a 100-point frieze (%u vertices): %.1f times an offset-strip extrusion\n",
                    f.m_meshBuildData.m_staticVertexList.size(), seconds / plain);
    }
}
BENCHMARK(BM_FriezeGenericBuild100)->Unit(benchmark::kMicrosecond);

// Gives each frieze just the overlay data that setMeshOverlayDataMatrix works on, with no mesh
// build, then times that method over all 500.
void BM_FriezeOverlayOffsets500(benchmark::State& state)
{
    MethodsServices& s = methodsServices();
    constexpr u32 kFriezes = 500;
    std::vector<std::unique_ptr<MethodsBenchFrieze>> friezes;
    for (u32 i = 0; i < kFriezes; ++i)
    {
        friezes.push_back(std::make_unique<MethodsBenchFrieze>(&s.config));
        MethodsBenchFrieze& f = *friezes.back();
        f.m_pMeshOverlayData = new (MemoryId::mId_Frieze) Frise::MeshOverlayData();
        // The matrix is constructed in place in memory aligned to 16 bytes. It must be attached
        // before the timed loop, which fills it through this pointer.
        void* room = Memory::alignedMallocCategory(sizeof(QAN_Mesh::Matrix44), 16, MemoryId::mId_Frieze);
        f.m_pMeshOverlayData->m_mesh.m_pMatrixOverlay = new (room) QAN_Mesh::Matrix44();
        // An angle of 0.3 radians. The reference loop has the same values written out, 0.9553365
        // for the cosine and 0.2955202 for the sine, so a new angle must be changed in both
        // places.
        f.m_pMeshOverlayData->m_cosAngle = std::cos(0.3f);
        f.m_pMeshOverlayData->m_sinAngle = std::sin(0.3f);
        // The sync of 0.01 * i and the time of 1 reappear in the reference's base term, and have
        // to stay equal to it for the two sides to compute the same offsets.
        f.m_animGlobalSync = 0.01f * f32(i);
        f.m_time = 1.f;
    }
    // The reference: the same sixteen numbers per frieze in a bare loop.
    const VertexAnim& a = s.config.m_vtxAnim;
    // Eight x and y pairs per frieze make 16 floats, so 500 friezes need 8,000.
    std::vector<f32> out(kFriezes * 16);
    constexpr int kRounds = 200;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] {
            for (u32 k = 0; k < kFriezes; ++k)
            {
                // The phase at the start of a frieze: for k = 100 it is 1 * 1.3 + 0.01 * 100 =
                // 2.3. Each of the eight offsets then adds 0.4 * i, so i = 2 has g = 3.1.
                const f32 base = 1.f * a.m_globalSpeed + 0.01f * f32(k);
                for (u32 i = 0; i < 8; ++i)
                {
                    const f32 g = base + a.m_sync * f32(i);
                    const f32 cx = a.m_amplitudeX * std::cos(g * a.m_speedX + a.m_syncX * f32(i));
                    const f32 sy = a.m_amplitudeY * std::sin(g * a.m_speedY + a.m_syncY * f32(i));
                    // Turns the offset (cx, sy) by the 0.3 radian angle: x is cx * cos - sy * sin,
                    // and y on the next line is cx * sin + sy * cos.
                    out[k * 16 + 2 * i] = cx * 0.9553365f - sy * 0.2955202f;
                    out[k * 16 + 2 * i + 1] = cx * 0.2955202f + sy * 0.9553365f;
                }
            }
            benchmark::DoNotOptimize(out.data());
        });
    plain /= kRounds;
    const double seconds = qkbench::timed(state, [&] {
        for (auto& f : friezes)
            f->setMeshOverlayDataMatrix(a);
        benchmark::DoNotOptimize(friezes.front()->m_pMeshOverlayData->m_mesh.m_pMatrixOverlay);
    });
    if (plain > 0.0)
    {
        state.counters["ratio_to_trig_loop"] = seconds / plain;
        std::printf("overlay offsets of %u friezes in a frame: %.2f times the bare sine and cosine loop\n", kFriezes,
                    seconds / plain);
    }
}
BENCHMARK(BM_FriezeOverlayOffsets500)->Unit(benchmark::kMicrosecond);

} // namespace
