#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/math/FloatToUnsigned.h"
#include "core/math/Ngon2d.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Frieze/FriezeMath.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/material/MaterialLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Overlay decorations (quads scattered along the edges, swayed per frame by
// eight offsets) and atlas shapes (one atlas entry stretched along the frieze
// or laid as a mesh).

namespace QAN
{

namespace FriezeOverlayImpl
{
constexpr u32 kMaxVertices = 65536;
constexpr int kOverlayVertexFormat = 0x17;
// Every step along an edge advances at least this much, so no edge, however
// its atlas entry or scale is set, decorates forever.
constexpr f32 kMinStep = 0.01f;
// Quads a single edge may carry, a bound on the work of a huge edge.
constexpr u32 kMaxQuadsPerEdge = 4096;

struct Entry
{
    f32 uFirst = 0.f, vFirst = 0.f, w = 0.f, h = 0.f;
    bool usable = false;
};

// An entry needs its first two points and a positive width; anything else
// draws nothing.
Entry entryAt(const UVAtlas& atlas, u32 index, f32 scale)
{
    Entry e;
    const UVdata& data = atlas.getUVDatabyIndex(int(index));
    if (data.m_UV.size() < 2)
        return e;
    e.uFirst = data.m_UV[0].m_x;
    e.vFirst = data.m_UV[0].m_y;
    e.w = data.m_UV[1].m_x - data.m_UV[0].m_x;
    e.h = data.m_UV[1].m_y - data.m_UV[0].m_y;
    e.usable = e.w > 0.f && e.w * scale > 0.f && std::isfinite(e.w * scale);
    return e;
}
} // namespace FriezeOverlayImpl

// ---- overlay mesh

bool Frise::buildVB_Overlay_Quad(const Vec2d pos[4], const Vec2d uv[4], const ColorInteger colors[4], u32 quadNumber)
{
    vector<VertexPCBT>& v = m_meshBuildData.m_overlayVertexList;
    if (v.size() + 4u > FriezeOverlayImpl::kMaxVertices)
    {
        QAN_LOG_ERROR_ONCE("Frieze '%s': overlay passes %u vertices; the rest is not built", getUserFriendly().cStr(),
                           FriezeOverlayImpl::kMaxVertices);
        return false;
    }
    const u16 n = u16(v.size());
    for (u32 i = 0; i < 4; ++i)
    {
        VertexPCBT vertex;
        vertex.m_pos = pos[i].to3d(0.f);
        vertex.m_color = colors[i].getAsU32();
        vertex.m_blendindices = (i & 1) ? (quadNumber & 0xFFu) : 0u;
        vertex.m_uv = uv[i];
        v.push_back(vertex);
    }
    const u16 tail[6] = {n, u16(n + 1), u16(n + 2), u16(n + 1), u16(n + 3), u16(n + 2)};
    for (u16 i : tail)
        m_meshBuildData.m_overlayIndexList.m_list.push_back(i);
    return true;
}

void Frise::buildMesh_Overlay(u32 idTexConfig)
{
    MeshBuildData& b = m_meshBuildData;
    if (b.m_overlayVertexList.size() < 3 || b.m_overlayIndexList.m_list.size() < 3)
    {
        b.m_overlayVertexList.clear();
        b.m_overlayIndexList.m_list.clear();
        return;
    }
    b.m_overlayIndexList.m_idTexConfig = idTexConfig;
    clearMeshOverlayData();
    m_pMeshOverlayData = new (MemoryId::mId_Frieze) MeshOverlayData();
    if (!buildMesh_OverlayFinal())
    {
        clearMeshOverlayData();
        return;
    }
    AABB box(b.m_overlayVertexList[0].m_pos);
    for (const VertexPCBT& v : b.m_overlayVertexList)
        box.grow(v.m_pos);
    growAabbLocalFromVertexAnim(box);
    m_pMeshOverlayData->m_aabbLocal = box;
}

bool Frise::buildMesh_OverlayFinal()
{
    if (!m_pMeshOverlayData)
        return false;
    const MeshBuildData& b = m_meshBuildData;
    const u32 vertexCount = b.m_overlayVertexList.size();
    const IndexList& list = b.m_overlayIndexList;
    if (!indexListsFit("overlay", &list, 1, vertexCount))
        return false;
    QAN_Mesh& mesh = m_pMeshOverlayData->m_mesh;
    void* room = Memory::alignedMallocCategory(sizeof(QAN_Mesh::Matrix44), 16, MemoryId::mId_Frieze);
    if (!room)
        return false;
    mesh.m_pMatrixOverlay = new (room) QAN_Mesh::Matrix44();
    std::memset(static_cast<void*>(mesh.m_pMatrixOverlay), 0, sizeof(QAN_Mesh::Matrix44));
    mesh.createVertexBuffer(vertexCount, FriezeOverlayImpl::kOverlayVertexFormat, sizeof(VertexPCBT),
                            vbLockType_static, VB_T_FRIEZEOVERLAY);
    void* data = nullptr;
    mesh.LockVertexBuffer(&data);
    if (data)
    {
        std::memcpy(data, b.m_overlayVertexList.data(), size_t(vertexCount) * sizeof(VertexPCBT));
        mesh.UnlockVertexBuffer();
    }
    QAN_MeshElement& element = addMeshElementWithIndices(mesh, list);
    mesh.getMaterial(element.m_materialIdx).m_materialType = GFX_MAT_FRIEZEOVERLAY;
    return true;
}

void Frise::setMeshOverlayDataMatrix(const VertexAnim& a)
{
    if (!m_pMeshOverlayData || !m_pMeshOverlayData->m_mesh.m_pMatrixOverlay)
        return;
    const f32 cosA = m_pMeshOverlayData->m_cosAngle;
    const f32 sinA = m_pMeshOverlayData->m_sinAngle;
    const f32 base = m_time * a.m_globalSpeed + m_animGlobalSync;
    f32 offsets[16];
    for (u32 i = 0; i < 8; ++i)
    {
        const f32 g = base + a.m_sync * f32(i);
        const f32 cx = a.m_amplitudeX * std::cos(g * a.m_speedX + a.m_syncX * f32(i));
        const f32 sy = a.m_amplitudeY * std::sin(g * a.m_speedY + a.m_syncY * f32(i));
        offsets[2 * i] = cx * cosA - sy * sinA;
        offsets[2 * i + 1] = cx * sinA + sy * cosA;
    }
    SIMDSoftware::simd::Matrix44& m = *m_pMeshOverlayData->m_mesh.m_pMatrixOverlay;
    for (u32 k = 0; k < 4; ++k)
    {
        SIMDSoftware::simd::Float4& line = m.m_lines[k];
        line.m_x = offsets[4 * k];
        line.m_y = offsets[4 * k + 1];
        line.m_z = offsets[4 * k + 2];
        line.m_w = offsets[4 * k + 3];
    }
}

// ---- overlay method

f32 Frise::overlayUnitFloat(u32 state)
{
    const u32 bits = 0x3F800000u | (state >> 9);
    f32 f;
    std::memcpy(&f, &bits, sizeof(f));
    return f - 1.f;
}

const UVAtlas* Frise::getTextureAtlas(const FriseTextureConfig& tex)
{
    if (!tex.hasTexture())
        return nullptr;
    const Texture* texture = tex.m_gfxMaterial.getTexture(TEXSET_ID_DIFFUSE);
    const UVAtlas* atlas = texture ? texture->getUVAtlas() : nullptr;
    return atlas && atlas->getNumberUV() > 0 ? atlas : nullptr;
}

void Frise::buildFrieze_InOverlay(vector<edgeFrieze>& edgeList)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pRecomputeData || !m_pRecomputeData->m_anim)
        return;
    const int idTex = getFirstNoFillTextureIndex(config);
    if (idTex < 0)
        return;
    const FriseTextureConfig& tex = config->m_textureConfigs[u32(idTex)];
    copyEdgeFromPolyline(edgeList);
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    buildVB_InOverlay(config, tex, edgeList);
    buildMesh_Overlay(u32(idTex));
}

void Frise::buildVB_InOverlay(const FriseConfig* config, const FriseTextureConfig& tex, vector<edgeFrieze>& edgeList)
{
    if (const UVAtlas* atlas = getTextureAtlas(tex))
        buildVB_InOverlayWith(config, tex, *atlas, edgeList);
}

void Frise::buildVB_InOverlayWith(const FriseConfig* config, const FriseTextureConfig& tex, const UVAtlas& atlasRef,
                                  vector<edgeFrieze>& edgeList)
{
    using namespace FriezeOverlayImpl;
    const UVAtlas* atlas = &atlasRef;
    const u32 n = atlas->getNumberUV();
    if (n == 0)
        return;
    const f32 density = std::clamp(std::isfinite(config->m_density) ? config->m_density : 0.f, 0.f, 1.f);
    const f32 spacing = 1.f - density;
    const f32 scale = config->m_scale;
    const f32 heightScale = m_pRecomputeData->m_heightScale;
    ColorInteger up, plain;
    setVtxColor(tex, up, plain);
    const ColorInteger colors[4] = {plain, up, plain, up};
    u32 quadNumber = 0;
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    for (u32 e = 0; e < count; ++e)
    {
        const edgeFrieze& edge = edgeList[e];
        if (edge.m_snap || isEdgeWithHoleVisual(edge))
            continue;
        // Seeded from the edge itself: a rebuild scatters the same quads.
        u32 state = f32ToU32Saturate(edge.m_norm * std::fabs(edge.m_points[0].m_x));
        u32 entry = 0;
        if (n > 1)
        {
            state = nextOverlayState(state);
            entry = state % n;
        }
        auto fraction = [](f32 r) {
            const f32 f = 10.f * r - std::floor(10.f * r);
            return f > 0.f && f < 1.f ? f : 0.f;
        };
        state = nextOverlayState(state);
        u32 shift = state % 101u;
        state = nextOverlayState(state);
        f32 mirror = 20.f * overlayUnitFloat(state) - 10.f;
        state = nextOverlayState(state);
        f32 vertical = fraction(overlayUnitFloat(state));
        state = nextOverlayState(state);
        f32 s = 2.f * spacing * overlayUnitFloat(state);
        f32 size = 1.f;
        for (u32 placed = 0; placed < kMaxQuadsPerEdge; ++placed)
        {
            const Entry en = entryAt(*atlas, entry, scale);
            if (!en.usable)
                break;
            const f32 width = en.w * scale * size;
            const f32 height = en.h * scale;
            if (!(s + width <= edge.m_norm))
                break;
            Vec2d pos[4];
            pos[0] = edge.m_points[0] + edge.m_sightNormalized * s + edge.m_normal * (heightScale * vertical);
            pos[1] = pos[0] + edge.m_normal * height;
            pos[2] = pos[0] + edge.m_sightNormalized * width;
            pos[3] = pos[2] + edge.m_normal * height;
            f32 uA = en.uFirst + en.w * f32(shift);
            f32 uB = en.uFirst + en.w + en.w * f32(shift);
            if (mirror <= 0.f)
                std::swap(uA, uB);
            const f32 vSecond = en.vFirst + en.h;
            const Vec2d uv[4] = {Vec2d(uA, vSecond), Vec2d(uA, en.vFirst), Vec2d(uB, vSecond), Vec2d(uB, en.vFirst)};
            quadNumber = quadNumber % 8u + 1u;
            if (!buildVB_Overlay_Quad(pos, uv, colors, quadNumber))
                return;
            state = nextOverlayState(state);
            s += std::max({0.5f * width, 2.f * spacing * overlayUnitFloat(state), kMinStep});
            state = nextOverlayState(state);
            entry = (state % 1001u) % n;
            state = nextOverlayState(state);
            size = 0.8f + 0.4f * overlayUnitFloat(state);
            state = nextOverlayState(state);
            shift = state % 101u;
            state = nextOverlayState(state);
            mirror = 20.f * overlayUnitFloat(state) - 10.f;
            state = nextOverlayState(state);
            vertical = fraction(overlayUnitFloat(state));
        }
    }
}

// ---- atlas method

bool Frise::getUvData(const FriseTextureConfig& tex, const UVdata*& uvData, const UVparameters*& uvParameters)
{
    const UVAtlas* atlas = getTextureAtlas(tex);
    if (!atlas)
        return false;
    m_atlasIndex = std::min(m_atlasIndex, atlas->getNumberUV() - 1);
    uvData = &atlas->getUVDatabyIndex(int(m_atlasIndex));
    uvParameters = atlas->getUvParameterByIndex(int(m_atlasIndex));
    return true;
}

void Frise::buildFrieze_InAtlas(vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList, u32)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pRecomputeData || config->m_textureConfigs.empty())
        return;
    const int idTex = getFirstNoFillTextureIndex(config);
    if (idTex < 0)
        return;
    const UVdata* uvData = nullptr;
    const UVparameters* uvParameters = nullptr;
    if (!getUvData(config->m_textureConfigs[u32(idTex)], uvData, uvParameters) || !uvData)
        return;
    buildFrieze_InAtlasWith(config, u32(idTex), *uvData, uvParameters, edgeList, edgeRunList);
}

void Frise::buildFrieze_InAtlasWith(const FriseConfig* config, u32 idTex, const UVdata& uvData,
                                    const UVparameters* uvParameters, vector<edgeFrieze>& edgeList,
                                    vector<edgeRun>& edgeRunList)
{
    if (uvData.m_UV.empty())
        return;
    if (uvData.m_UV.size() == 2)
        buildFrieze_InAtlasFromRectangle(config, uvData, edgeList, edgeRunList);
    else
        buildFrieze_InAtlasPolygon(config, uvData, uvParameters, idTex,
                                   uvParameters && !uvParameters->m_triangles.empty());
}

void Frise::buildFrieze_InAtlasFromRectangle(const FriseConfig* config, const UVdata& uvData,
                                             vector<edgeFrieze>& edgeList, vector<edgeRun>& edgeRunList)
{
    const Vec2d a = uvData.m_UV[0], b = uvData.m_UV[1];
    const Vec2d uvUp(a.m_x, a.m_y), uvDown(a.m_x, b.m_y);
    m_pRecomputeData->m_texRatio = std::fabs(b.m_x - a.m_x);
    // The height follows the points before the edges take it.
    const f32 target = setRatioFixed_InAtlas(config, edgeList, uvUp, uvDown);
    copyEdgeFromPolyline(edgeList);
    buildEdgeList(edgeList, 1);
    if (m_pRecomputeData->m_edgeListCount == 0)
        return;
    MatchEdgesWithRatioFixed(edgeList, target);
    if (!buildEdgeRunList_InGeneric(edgeList, edgeRunList))
        return;
    edgeRun& run = edgeRunList[0];
    setEdgeRunNormUv(config, edgeList, run);
    setEdgeRunCoeffUv_InAtlas(edgeList, run);
    buildVB_InAtlas(edgeList, run, uvUp, uvDown);
}

f32 Frise::setRatioFixed_InAtlas(const FriseConfig* config, const vector<edgeFrieze>&, const Vec2d& uvUp,
                                 const Vec2d& uvDown)
{
    RecomputeData& r = *m_pRecomputeData;
    // The point list's entries each start an edge; an open list's last one
    // leads nowhere.
    const u32 points = m_pointsList.getPosCount();
    if (!config->m_isRatioFixed || !(r.m_texRatio > 0.f) || points < 2)
        return 0.f;
    f32 length = 0.f;
    for (u32 i = 0; i + 1 < points; ++i)
        length += FriezeMath::length(m_pointsList.getPosAt(i + 1) - m_pointsList.getPosAt(i));
    r.m_heightScale = length * std::fabs(uvUp.m_y - uvDown.m_y) * r.m_heightScale / (r.m_widthScale * r.m_texRatio);
    r.m_heightScaleInv = r.m_heightScale > 0.f ? 1.f / r.m_heightScale : 0.f;
    return length;
}

void Frise::MatchEdgesWithRatioFixed(vector<edgeFrieze>& edgeList, f32 targetLength) const
{
    const u32 count = std::min(m_pRecomputeData ? m_pRecomputeData->m_edgeListCount : 0u, edgeList.size());
    if (targetLength == 0.f || count == 0)
        return;
    f32 sum = 0.f;
    for (u32 i = 0; i < count; ++i)
        sum += edgeList[i].m_norm;
    const f32 d = 0.5f * (targetLength - sum);
    if (!(d > 0.00001f))
        return;
    edgeFrieze& first = edgeList[0];
    edgeFrieze& last = edgeList[count - 1];
    const Vec2d back = first.m_sightNormalized * d;
    const Vec2d ahead = last.m_sightNormalized * d;
    // The first edge grows backwards, the last forwards (one edge does both).
    first.m_snap = false;
    first.m_norm += d;
    first.m_sight += back;
    first.m_pos -= back;
    first.m_points[0] -= back;
    first.m_points[1] -= back;
    first.m_interDown = first.m_points[0];
    first.m_interUp = first.m_points[1];
    last.m_snap = false;
    last.m_norm += d;
    last.m_sight += ahead;
    last.m_points[2] += ahead;
    last.m_points[3] += ahead;
}

void Frise::setEdgeRunCoeffUv_InAtlas(const vector<edgeFrieze>& edgeList, edgeRun& run) const
{
    f32 sum = 0.f;
    const u32 count = std::min(m_pRecomputeData->m_edgeListCount, edgeList.size());
    for (u32 i = 0; i < count; ++i)
        sum += edgeList[i].m_normUv;
    if (sum > 0.f)
        run.m_coeff = m_pRecomputeData->m_texRatio / sum;
}

void Frise::buildVB_InAtlas(vector<edgeFrieze>& edgeList, const edgeRun& run, Vec2d uvUp, Vec2d uvDown)
{
    const FriseConfig* config = getConfig();
    if (!config || run.m_idTex < 0 || u32(run.m_idTex) >= config->m_textureConfigs.size() ||
        u32(run.m_idTex) >= m_meshBuildData.m_staticIndexList.size())
        return;
    RecomputeData& r = *m_pRecomputeData;
    if (r.m_isUvFlipY)
        std::swap(uvUp.m_y, uvDown.m_y);
    if (r.m_uvXsign < 0.f)
        uvUp.m_x = uvDown.m_x = uvUp.m_x + r.m_texRatio;
    const FriseTextureConfig& tex = config->m_textureConfigs[u32(run.m_idTex)];
    ColorInteger up, down, upBorder, downBorder;
    if (std::min(r.m_edgeListCount, edgeList.size()) > 1)
        setVtxColorWithExtrem(tex, up, down, upBorder, downBorder, 0);
    else
    {
        setVtxColor(tex, up, down);
        upBorder = up;
        downBorder = down;
    }
    u16 idxUp = 0, idxDown = 0;
    AnimSpan span = beginAnimSpan();
    buildVB_Static_EdgeRun(config, edgeList, run, m_meshBuildData.m_staticIndexList[u32(run.m_idTex)], up, down,
                           upBorder, downBorder, idxUp, idxDown, uvUp, uvDown, r.m_uvXsign);
    endAnimSpan(span);
}

f32 Frise::getAnimAngle_InAtlas(const FriseConfig* config) const
{
    if (config->m_vtxAnim.m_angleUsed)
        return config->m_vtxAnim.m_angle.m_value;
    if (m_pointsList.getPosCount() > 1)
    {
        const Vec2d d = m_pointsList.getPosAt(1) - m_pointsList.getPosAt(0);
        const f32 len = FriezeMath::length(d);
        if (len > 0.f)
        {
            const Vec2d n(d.m_x / len, d.m_y / len);
            if (std::fabs(n.sqrnorm() - 1.f) <= 0.00001f)
                return std::atan2(n.m_y, n.m_x);
        }
    }
    return 0.f;
}

void Frise::buildFrieze_InAtlasPolygon(const FriseConfig* config, const UVdata& uvData,
                                       const UVparameters* uvParameters, u32 idTex, bool mesh)
{
    RecomputeData& r = *m_pRecomputeData;
    r.m_useAtlasPolygone = true;
    const u32 n = uvData.m_UV.size();
    if (n < 3 || n > Space_HACH_2DLInes::MaxPoints || idTex >= m_meshBuildData.m_staticIndexList.size())
        return;
    // Parameters apply point by point only when there is one for each.
    const bool withParams = uvParameters && uvParameters->m_Params.size() == n;
    vector<Vec2d> uv;
    uv.resize(n);
    Vec2d c(0.f, 0.f);
    if (mesh)
    {
        Vec2d lo = uvData.m_UV[0], hi = uvData.m_UV[0];
        for (u32 i = 0; i < n; ++i)
        {
            uv[i] = uvData.m_UV[i];
            lo = Vec2d(std::min(lo.m_x, uv[i].m_x), std::min(lo.m_y, uv[i].m_y));
            hi = Vec2d(std::max(hi.m_x, uv[i].m_x), std::max(hi.m_y, uv[i].m_y));
        }
        c = (lo + hi) * 0.5f;
    }
    else
    {
        m_atlasTessellationIndex = std::min(m_atlasTessellationIndex, n - 1);
        for (u32 i = 0; i < n; ++i)
        {
            uv[i] = uvData.m_UV[(i + m_atlasTessellationIndex) % n];
            c += uv[i];
        }
        c = c * (1.f / f32(n));
    }
    vector<Vec2d> pos;
    pos.resize(n);
    Vec2d lo(0.f, 0.f), hi(0.f, 0.f);
    for (u32 i = 0; i < n; ++i)
    {
        pos[i] = Vec2d((uv[i].m_x - c.m_x) * r.m_widthScale, (c.m_y - uv[i].m_y) * r.m_heightScale);
        lo = i == 0 ? pos[i] : Vec2d(std::min(lo.m_x, pos[i].m_x), std::min(lo.m_y, pos[i].m_y));
        hi = i == 0 ? pos[i] : Vec2d(std::max(hi.m_x, pos[i].m_x), std::max(hi.m_y, pos[i].m_y));
    }
    const f32 sx = hi.m_x - lo.m_x, sy = hi.m_y - lo.m_y;
    const f32 invX = sx > 0.00001f ? 1.f / sx : 0.f;
    const f32 invY = sy > 0.00001f ? 1.f / sy : 0.f;

    vector<u16> triangles;
    if (mesh)
    {
        // A triangle naming a point the entry lacks builds nothing at all.
        for (const UVparameters::Triangle& t : uvParameters->m_triangles)
            for (s32 k : t.m_index)
            {
                if (k < 0 || u32(k) >= n)
                {
                    QAN_LOG_ERROR("Frieze '%s': atlas triangle names point %d of %u", getUserFriendly().cStr(), k, n);
                    return;
                }
                triangles.push_back(u16(k));
            }
    }
    else
    {
        triangles.resize(4 * n);
        const u32 made = FillNgon(pos.data(), n, triangles.data());
        triangles.resize(3 * made);
        if (triangles.size() < 3)
            return;
    }

    const u32 start = r.m_anim ? m_meshBuildData.m_animVertexList.size() : m_meshBuildData.m_staticVertexList.size();
    if (start + u64(n) > FriezeOverlayImpl::kMaxVertices)
        return;
    const FriseTextureConfig& tex = config->m_textureConfigs[idTex];
    const f32 angle = r.m_anim ? getAnimAngle_InAtlas(config) : 0.f;
    for (u32 i = 0; i < n; ++i)
    {
        const Vec2d& p = pos[i];
        f32 z = config->m_zVtxExtrudeDown + config->m_zVtxExtrudeStart +
                (config->m_zVtxExtrudeStop - config->m_zVtxExtrudeStart) * (p.m_x - lo.m_x) * invX +
                (config->m_zVtxExtrudeUp - config->m_zVtxExtrudeDown) * (p.m_y - lo.m_y) * invY;
        const u32 source = mesh ? i : (i + m_atlasTessellationIndex) % n;
        if (withParams)
        {
            z += uvParameters->m_Params[source].m_depth;
            m_aabbMinZ = std::min(m_aabbMinZ, z);
            m_aabbMaxZ = std::max(m_aabbMaxZ, z);
        }
        if (r.m_anim)
        {
            VertexPNC3T v;
            v.m_pos = p.to3d(z);
            v.m_color = tex.m_color.getAsU32();
            v.m_uv = uv[i];
            setVtxAnim(config->m_vtxAnim, v);
            v.m_uv3.w = angle;
            if (withParams)
            {
                v.m_uv3.x *= uvParameters->m_Params[source].m_Weight;
                v.m_uv3.y *= uvParameters->m_Params[source].m_Weight;
            }
            m_meshBuildData.m_animVertexList.push_back(v);
        }
        else
            addStaticVertex(p.to3d(z), tex.m_color, uv[i]);
    }
    vector<IndexList>& lists = r.m_anim ? m_meshBuildData.m_animIndexList : m_meshBuildData.m_staticIndexList;
    if (idTex >= lists.size())
        return;
    for (u16 k : triangles)
        lists[idTex].m_list.push_back(u16(start + k));
}

} // namespace QAN
