// Fuzz entry point of frieze builds from points: the input bytes give a
// configuration and a point list, and the frieze is built as a map load
// builds an uncooked one (generic method, edge list, U runs, strips, mesh).
// Layout, all little-endian f32: height, width, visual offset, corner
// factor, snap coefficient, run snap coefficient, smooth factor, flags
// (bit 0 rounded corners, bit 1 looped, bit 2 flipped U, bit 3 collision at
// the visual offset's value, bit 4 a fill at the corner factor's value,
// bit 5 the architecture method, bit 6 collision on both sides, bit 7
// rounded collision and fill at the smooth factor, bits 8 to 10 another
// method: 1 roundness, 2 and 3 extremity (ratios 0.5 and 0.25), 4 simple
// extremity, 5 pipe, 6 patched pipe, 7 frame), bits 11 and 12 water or a
// two-sided string (over bits 8 to 10), then (x, y, scale) per point.
// Whatever the values, the build ends, its vertex list stays within
// 16-bit indices, every index names a vertex, every collision point is
// finite and every fluid copy names one of the fluid quads, each cut in 1
// to 128 segments.
//
// Seeds: "square_loop" (a looped square, rounded corners), "zigzag_open" (an
// open zigzag with a repeated point and a very short edge), "nan_points"
// (an open line with NaN and infinite points), "square_loop_all" (the
// square with collision, fill, both sides and the architecture method),
// "square_loop_roundness" (the square, roundness method), "zigzag_extremity"
// (the zigzag, extremity method): the first two with bits 8 to 10 set;
// "square_loop_pipe", "zigzag_patch", "square_loop_frame" (methods 5 to 7),
// "zigzag_water" and "zigzag_string" (bits 11 and 12) the same points with
// collision.

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace QANFuzzFriezeBuild
{

class PointsFrieze : public QAN::Frise
{
public:
    explicit PointsFrieze(const QAN::FriseConfig* config) { m_templatePickable = config; }
};

f32 readFloat(const uint8_t* data)
{
    f32 v;
    std::memcpy(&v, data, 4);
    return v;
}

} // namespace QANFuzzFriezeBuild

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QANFuzzFriezeBuild;
    QAN::LogSilencer quiet;
    constexpr size_t kHeader = 8 * 4;
    constexpr size_t kPoint = 3 * 4;
    constexpr size_t kMaxPoints = 4096;
    if (size < kHeader)
        return 0;
    QAN::FriseConfig config;
    config.m_methode = 1;
    config.m_height = readFloat(data);
    config.m_width = readFloat(data + 4);
    config.m_visualOffset = readFloat(data + 8);
    config.m_cornerFactor = readFloat(data + 12);
    config.m_snapCoeff = readFloat(data + 16);
    config.m_snapCoeffUv = readFloat(data + 20);
    config.m_smoothFactorVisual = readFloat(data + 24);
    u32 flags;
    std::memcpy(&flags, data + 28, 4);
    config.m_isSmoothVisual = (flags & 1u) ? 1 : 0;
    config.m_isUvFlipX = (flags & 4u) ? 1 : 0;
    config.m_textureConfigs.resize((flags & 16u) ? 2 : 1);
    for (QAN::FriseTextureConfig& tex : config.m_textureConfigs)
        tex.m_gfxMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("fuzz/strip.tga"));
    if (flags & 8u)
    {
        config.m_collisionFrieze.m_build = 1;
        config.m_collisionFrieze.m_offset = config.m_visualOffset;
        config.m_collisionFrieze.m_methode = (flags & 64u) ? 1 : 0;
    }
    if (flags & 16u)
    {
        config.m_fill.m_idTex = 1;
        config.m_fill.m_offSet = config.m_cornerFactor;
    }
    if (flags & 32u)
        config.m_methode = 3;
    constexpr u32 kMethods[8] = {0, 0, 2, 13, 6, 5, 12, 10};
    if (const u32 pick = (flags >> 8) & 7u)
        config.m_methode = kMethods[pick];
    if (flags & 0x800u)
        config.m_methode = 4;
    if (flags & 0x1000u)
    {
        config.m_methode = 7;
        config.m_fluid.m_sideCount = 2;
    }
    if (flags & 0x1800u)
    {
        config.m_fluid.m_levelsFront = 1;
        config.m_fluid.m_perpendicularBack = 1;
    }
    if (flags & 128u)
        config.m_collisionFrieze.m_smoothFactor = config.m_fill.m_smoothFactor = config.m_smoothFactorVisual;
    config.finalizeData();
    // The configuration's own bounds decide what the build sees; the
    // values the bounds let through may still be extreme.
    PointsFrieze frieze(&config);
    const size_t points = std::min((size - kHeader) / kPoint, kMaxPoints);
    for (size_t i = 0; i < points; ++i)
    {
        const uint8_t* p = data + kHeader + i * kPoint;
        frieze.m_pointsList.addPoint(QAN::Vec2d(readFloat(p), readFloat(p + 4)), -1);
        frieze.m_pointsList.m_edgeData.back().m_scale = readFloat(p + 8);
    }
    frieze.m_pointsList.setLoop((flags & 2u) ? 1 : 0);
    frieze.forceRecomputeData(1);
    const QAN::vector<QAN::VertexPCT>& vertices = frieze.m_meshBuildData.m_staticVertexList;
    if (vertices.size() > 65536u)
        std::abort();
    for (const QAN::Frise::IndexList& list : frieze.m_meshBuildData.m_staticIndexList)
        for (u16 index : list.m_list)
            if (index >= vertices.size())
                std::abort();
    if (frieze.m_pMeshFluidData)
    {
        const QAN::DataFluid& fluid = frieze.m_pMeshFluidData->m_data;
        for (const QAN::EdgeFluid& quad : fluid.m_edgeFluidList)
            if (quad.m_lastIndex < 1 || quad.m_lastIndex > QAN::EdgeFluid::SegmentMax)
                std::abort();
        for (const QAN::EdgeFluidLevel& level : fluid.m_edgeFluidListLevels)
            if (level.m_idEdgeFluid >= fluid.m_edgeFluidList.size())
                std::abort();
    }
    if (frieze.m_pCollisionData)
        for (const QAN::PolyLine* line : frieze.m_pCollisionData->m_worldCollisionList)
            for (u32 k = 0; k < line->getPosCount(); ++k)
            {
                const QAN::Vec2d& p = line->m_edgeData.getPosAt(k);
                if (!std::isfinite(p.m_x) || !std::isfinite(p.m_y))
                    std::abort();
            }
    return 0;
}
