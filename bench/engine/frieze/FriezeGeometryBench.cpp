// The geometry stage of a frieze build: the edge list (corners, snaps) and
// the U runs of a 1,000-point loop and of a 100-point open frieze, compared
// with a plain extrusion of the same points (each segment offset along its
// normal, no corners). Then the fill of a 1,000-point loop against the
// triangulation alone of its outline, and the collision lines of a
// 1,000-edge loop against copying its edge points. The ratios print.

#include "common/BenchTiming.h"

#include "core/math/Ngon2d.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Lets the benchmarks choose the configuration directly. The frieze is handed a pointer to a
// configuration held by GeometryServices, which is a function static and so outlives it.
class GeometryBenchFrieze : public Frise
{
public:
    explicit GeometryBenchFrieze(const FriseConfig* config) { m_templatePickable = config; }
};

// Two configurations share one id server: a bare one with a single texture for the edge and U run
// timing, and one with fill and collision for the other two benchmarks.
struct GeometryServices
{
    GeometryServices()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {64};
        ids = std::make_unique<IdServer>(table);
        config.m_height = 1.f;
        config.m_width = 2.f;
        config.m_textureConfigs.resize(1);
        // A second configuration fills (texture 0) and collides along the
        // strip's middle; its strip is texture 1.
        built.m_height = 1.f;
        built.m_width = 2.f;
        built.m_textureConfigs.resize(2);
        for (FriseTextureConfig& tex : built.m_textureConfigs)
            tex.m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("bench/frieze.tga"));
        // The fill names its texture by this string. Both must match for the fill to use texture
        // 0, and BM_FriezeFillLoop1000 reads its triangles from index list 0.
        built.m_textureConfigs[0].m_friendly = StringID("fill");
        built.m_fill.m_friendly = StringID("fill");
        built.m_fill.m_offSet = 0.5f;
        built.m_collisionFrieze.m_build = 1;
        built.m_collisionFrieze.m_offset = 0.5f;
        // Runs last, once the textures, fill and collision settings are all in place.
        built.finalizeData();
    }
    std::unique_ptr<IdServer> ids;
    FriseConfig config;
    FriseConfig built;
};

GeometryServices& geometryServices()
{
    static GeometryServices s;
    return s;
}

// A wavy ring for the loop, a wave for the open frieze.
std::vector<Vec2d> shapePoints(u32 count, bool loop)
{
    std::vector<Vec2d> points;
    for (u32 i = 0; i < count; ++i)
    {
        // t stops short of 1, at 0.999 for 1,000 points, so the ring's last point does not repeat
        // its first.
        const f32 t = f32(i) / f32(count);
        if (loop)
        {
            const f32 a = 6.2831853f * t;
            // The radius swings between 47 and 53 in 37 waves around the ring, which is about 27
            // points per wave for 1,000 points.
            const f32 r = 50.f + 3.f * std::sin(a * 37.f);
            points.push_back(Vec2d(r * std::cos(a), r * std::sin(a)));
        }
        else
            points.push_back(Vec2d(f32(i) * 1.5f, 2.f * std::sin(f32(i) * 0.7f)));
    }
    return points;
}

// The reference: each segment's two border points along its normal.
void extrude(const std::vector<Vec2d>& points, bool loop, std::vector<Vec2d>& out)
{
    // Clearing keeps the capacity, so the rounds after the first do not pay for growing the
    // vector.
    out.clear();
    const size_t n = points.size();
    // A loop has a closing segment and an open line does not: 1,000 looped points give 1,000
    // segments, 100 open points give 99. The list must not be empty when open, since n - 1 would
    // wrap around.
    const size_t segments = loop ? n : n - 1;
    for (size_t i = 0; i < segments; ++i)
    {
        const Vec2d a = points[i];
        // The modulo matters for the loop's closing segment, where i = n - 1 joins back to point
        // 0.
        const Vec2d b = points[(i + 1) % n];
        Vec2d d = b - a;
        const f32 len = std::sqrt(d.sqrnorm());
        // Two equal neighbouring points give a zero direction here instead of a division by zero.
        d = len > 0.f ? d * (1.f / len) : Vec2d(0.f, 0.f);
        // Half a unit to each side makes the strip 1 wide, the same as m_height in the
        // configurations. A segment from (0, 0) to (2, 0) gets borders at y = -0.5 and y = 0.5.
        const Vec2d nrm = d.getPerpendicular() * 0.5f;
        out.push_back(a - nrm);
        out.push_back(a + nrm);
        out.push_back(b - nrm);
        out.push_back(b + nrm);
    }
}

// Prepares the polyline and the frieze's working data once, times the plain extrusion as the
// reference, then times the edge list and U runs. The preparation is kept out of both timings.
void runGeometry(benchmark::State& state, u32 count, bool loop)
{
    GeometryServices& s = geometryServices();
    const std::vector<Vec2d> points = shapePoints(count, loop);
    GeometryBenchFrieze f(&s.config);
    for (const Vec2d& p : points)
        f.m_pointsList.addPoint(p, -1);
    // The loop flag goes in before checkLoop and the recompute, so that both work on the final
    // state of the list.
    f.m_pointsList.setLoop(loop ? 1 : 0);
    f.m_pointsList.checkLoop();
    f.m_pointsList.executeRecomputeData();
    f.initDatas(&s.config, 1, 0);
    f.checkDataConsistency(&s.config);

    std::vector<Vec2d> extruded;
    constexpr int kRounds = 200;
    double plain = 0.0;
    // Each round is timed on its own and the sum is divided by the number of rounds below, giving
    // the mean time of one extrusion.
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] {
            extrude(points, loop, extruded);
            benchmark::DoNotOptimize(extruded.data());
        });
    plain /= kRounds;

    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
    const double seconds = qkbench::timed(state, [&] {
        // Each pass begins with a new copy of the polyline, so buildEdgeList does not start from
        // edges that an earlier pass has already worked on.
        f.copyEdgeFromPolyline(edges);
        f.buildEdgeList(edges, 1);
        // Without this the runs would pile up, and runs[0] would remain the run of the first pass.
        runs.clear();
        Frise::edgeRun run;
        // One run covers the whole edge list, so the count is read only after the list has been
        // built. Texture 0 is the only one this configuration has.
        run.m_edgeCount = f.m_pRecomputeData->m_edgeListCount;
        run.m_idTex = 0;
        runs.push_back(run);
        f.setEdgeRunCoeffUv(&s.config, edges, runs[0]);
        benchmark::DoNotOptimize(runs[0].m_coeff);
    });
    if (plain > 0.0)
    {
        state.counters["ratio_to_plain_extrusion"] = seconds / plain;
        std::printf("edge list and U runs of a %u-point %s frieze: %.1f times a plain extrusion\n", count,
                    loop ? "looped" : "open", seconds / plain);
    }
}

void BM_FriezeGeometryLoop1000(benchmark::State& state)
{
    runGeometry(state, 1000, true);
}
BENCHMARK(BM_FriezeGeometryLoop1000)->Unit(benchmark::kMicrosecond);

void BM_FriezeGeometryOpen100(benchmark::State& state)
{
    runGeometry(state, 100, false);
}
BENCHMARK(BM_FriezeGeometryOpen100)->Unit(benchmark::kMicrosecond);

} // namespace

namespace
{

// A 1,000-point wavy ring's edge list and single run, built once.
struct BuiltLoop
{
    // Goes through the same steps as runGeometry, but in a constructor, so that the fill and
    // collision benchmarks time their own stage alone. The configuration must outlive this object.
    explicit BuiltLoop(const FriseConfig* config) : frieze(config)
    {
        for (const Vec2d& p : shapePoints(1000, true))
            frieze.m_pointsList.addPoint(p, -1);
        frieze.m_pointsList.setLoop(1);
        frieze.m_pointsList.checkLoop();
        frieze.m_pointsList.executeRecomputeData();
        frieze.initDatas(config, int(config->m_textureConfigs.size()), 0);
        frieze.checkDataConsistency(config);
        frieze.copyEdgeFromPolyline(edges);
        frieze.buildEdgeList(edges, 1);
        Frise::edgeRun run;
        run.m_edgeCount = frieze.m_pRecomputeData->m_edgeListCount;
        // Texture 1 is the strip's; texture 0 is kept for the fill.
        run.m_idTex = 1;
        runs.push_back(run);
    }
    GeometryBenchFrieze frieze;
    vector<Frise::edgeFrieze> edges;
    vector<Frise::edgeRun> runs;
};

void BM_FriezeFillLoop1000(benchmark::State& state)
{
    GeometryServices& s = geometryServices();
    BuiltLoop loop(&s.built);
    Frise& f = loop.frieze;
    // The reference: the triangulation alone of the cleaned fill outline.
    vector<Vec2d> outline, cleaned;
    // The outline is made and cleaned by the frieze's own methods, so the reference triangulates
    // the polygon that the fill is expected to triangulate, and the ratio shows what the fill
    // adds.
    f.buildFilling_Points(&s.built, outline, loop.edges, loop.runs);
    f.setFillingSafe(&s.built, outline, cleaned);
    // A simple polygon of n points splits into n - 2 triangles, so 3 * n indices leave enough
    // room.
    std::vector<u16> indices(3 * cleaned.size());
    constexpr int kRounds = 50;
    u32 triangles = 0;
    double ngon = 0.0;
    for (int r = 0; r < kRounds; ++r)
        ngon += qkbench::secondsOf([&] {
            triangles = FillNgon(cleaned.data(), cleaned.size(), indices.data());
            benchmark::DoNotOptimize(indices.data());
        });
    ngon /= kRounds;
    const double seconds = qkbench::timed(state, [&] {
        // The previous pass's vertices and indices are dropped before each fill. The check after
        // the timing relies on this, as list 0 must hold the triangles of a single pass. There is
        // one index list per texture, hence 2.
        f.m_meshBuildData.m_staticVertexList.clear();
        f.m_meshBuildData.m_staticIndexList.resize(2);
        f.m_meshBuildData.m_staticIndexList[0].m_list.clear();
        f.buildFilling(loop.edges, loop.runs);
        benchmark::DoNotOptimize(f.m_meshBuildData.m_staticIndexList[0].m_list.data());
    });
    // A fill that did not triangulate would time nothing worth comparing.
    if (triangles == 0 || f.m_meshBuildData.m_staticIndexList[0].m_list.size() != 3 * triangles)
    {
        std::printf("fill outline %u points, %u triangles, %u indices\n", u32(cleaned.size()), triangles,
                    u32(f.m_meshBuildData.m_staticIndexList[0].m_list.size()));
        state.SkipWithError("the ring's fill did not triangulate");
        return;
    }
    state.counters["ratio_to_fillngon"] = seconds / ngon;
    std::printf("fill of a 1000-point loop (%u outline points, %u triangles): %.2f times its triangulation alone\n",
                u32(cleaned.size()), triangles, seconds / ngon);
}
BENCHMARK(BM_FriezeFillLoop1000)->Unit(benchmark::kMicrosecond);

void BM_FriezeCollisionLoop1000(benchmark::State& state)
{
    GeometryServices& s = geometryServices();
    BuiltLoop loop(&s.built);
    Frise& f = loop.frieze;
    // The reference: copying the edges' points into a list.
    std::vector<Vec2d> copy;
    constexpr int kRounds = 200;
    double plain = 0.0;
    for (int r = 0; r < kRounds; ++r)
        plain += qkbench::secondsOf([&] {
            // The vector is emptied but keeps its memory, so after the first round this measures
            // copying and not allocation.
            copy.clear();
            for (u32 i = 0; i < f.m_pRecomputeData->m_edgeListCount; ++i)
                copy.push_back(loop.edges[i].m_pos);
            benchmark::DoNotOptimize(copy.data());
        });
    plain /= kRounds;
    vector<Frise::collisionRun> collisions;
    const double seconds = qkbench::timed(state, [&] {
        // Starts each pass with no collision runs, so a pass handles only those of this loop.
        collisions.clear();
        f.buildCollision_InExtremity(loop.edges, loop.runs, collisions);
        benchmark::DoNotOptimize(f.m_pCollisionData);
    });
    // The null test comes first because the size is read through the pointer. Asking for exactly
    // one line also makes element 0 valid for the report below, and would reveal passes that added
    // lines instead of replacing them.
    if (!f.m_pCollisionData || f.m_pCollisionData->m_worldCollisionList.size() != 1)
    {
        state.SkipWithError("the ring built no collision line");
        return;
    }
    state.counters["ratio_to_point_copy"] = seconds / plain;
    std::printf("collision of a 1000-edge loop (%u points): %.1f times copying its edge points\n",
                f.m_pCollisionData->m_worldCollisionList[0]->getPosCount(), seconds / plain);
}
BENCHMARK(BM_FriezeCollisionLoop1000)->Unit(benchmark::kMicrosecond);

} // namespace
